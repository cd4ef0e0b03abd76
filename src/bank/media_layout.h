#pragma once
#include "bank/media.h"
#include <QByteArray>
#include <functional>

// How a writer is described: each record a table of fields (width, what fills it), read by
// one line builder; a writer's own code is only what its layout does that no other does.
namespace lorq::bank::media {

// What a field is being filled for.
struct Context {
    const Input& input;
    const Params& params;        // after the writer's defaults
    const QList<Payee>& payees;  // in the order written
    const Payee* payee = nullptr; // the detail row, or none for header and trailer records
    int sequence = 0;            // the detail's ordinal, from 1
    int line = 0;                // the line number in the file, from 1
};

// A value that does not fit: the builder names the person and the field.
struct Overflow {
    QString value;
    bool negative = false;
    int digits = 0; // the places the value had (0: the field's width)
};

// A field: its width in bytes, the caption messages give it, and its value. A value is text
// (placed left-justified, blank-filled, cut at a character boundary) unless `exact` is set,
// when it is already the field's exact characters (numbers, checked by their helper).
struct Field {
    int width = 0;
    QString caption;
    std::function<QString(const Context&)> value;
};
using Record = QList<Field>;

enum class Rule { Exact, DefaultExtension, Own };

struct Writer {
    QString key;
    int lineWidth = 0;
    QList<Record> head;
    Record detail;
    QList<Record> tail;
    Rule rule = Rule::DefaultExtension;
    // Own name: the name built (without a ".txt" that `ownTxt` appends when it has no
    // extension), and the files removed once the new one is in place.
    std::function<QString(const Params&)> ownName;
    bool ownTxt = false;
    std::function<QStringList(const Params&, const QString& built)> removeAlso;
    // Defaults for empty values, applied before anything is built.
    std::function<void(Params&)> defaults;
    bool byAccount = false; // detail lines in the byte order of the stored account
    // The check value 核, from the lines as written.
    std::function<QString(const Context&, const QList<QByteArray>& lines)> check;
    // Files written beside the text file (returns their paths).
    std::function<QStringList(const Context&, const QString& textPath)> extra;
    QString shownName;      // the institution's name in the end message, when not the key
    bool fileWord = false;  // "媒體檔案" in place of "媒體磁片"
};

// ---- Field helpers ----------------------------------------------------------------------
Field lit(const QString& text, int width = -1);  // a literal, left-justified (default: its own width)
Field blank(int width);
enum class P { Code, Date, Memo, UnitAccount, UnitCode, BusinessNo, Remark };
QString param(const Params& p, P which);
QString caption(P which);
Field param(P which, int width);
Field transferDate();   // yymmdd (6)
Field runDate();        // today as yymmdd (6)
Field roc7();
Field roc8();
Field greg8();
// The payee's amount zero-filled in `digits`, then `suffix` ("00", "0", ".00").
Field amount(int digits, const QString& suffix = {});
Field spaceAmount(int width);
Field count(int digits);                          // 筆 of the totals row
Field total(int digits, const QString& suffix = {}); // 金 of the totals row
Field account(int digits);                        // the zero-filled account
Field accountStored(int width);
Field accountChars(int from, int to);             // characters from..to (1-based) of the account
Field id(int width = 10);
Field name(int width);
Field mail(int width);
Field remark(int width);
Field unitName(int width);
Field sequence(int digits);                       // the detail's ordinal
Field custom(int width, const QString& caption, std::function<QString(const Context&)> value);

// Zero-filled digits of a whole number; throws Overflow when it does not fit or is negative.
QString zeros(qint64 value, int digits);
// The zero-filled account of a text: its leading digits (without leading zeros) in `digits`.
QString zeroAccount(QStringView account, int digits);

// ---- The families ------------------------------------------------------------------------
QList<Writer> farmers71Writers();
QList<Writer> shortDetailWriters();
QList<Writer> checkDigitWriters();
QList<Writer> ownDetailWriters();
QList<Writer> trailerWriters();
QList<Writer> twoDateWriters();
QList<Writer> spreadsheetWriters();
QList<Writer> wideWriters();
QList<Writer> controlRecordWriters();
QList<Writer> totalsHeaderWriters();
QList<Writer> mirroredWriters();
QList<Writer> farmers150Writers();
QList<Writer> threeRecordWriters();
QList<Writer> verificationWriters();

const Writer* findWriter(const QString& key);

} // namespace lorq::bank::media
