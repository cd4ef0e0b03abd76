#pragma once
#include "platform/dbf/query.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace lorq::dbf {
class Table;
}

// What every print and mail run of the system shares: the signature line, the remark, the
// display period, the print mark, the register order and the preview-or-printer choice.
namespace lorq::payroll {

// ---- Signature line `印` ------------------------------------------------------------------
//
// The unit's signature captions spread over the width of the page: each caption taken,
// trimmed, is followed by g ideographic spaces, g = INT((W - a) / d), where a is the number of
// characters of the captions taken; a gap below 1 gives no spaces.
enum class SignatureForm {
    SevenCaptions, // the non-empty ones of 印1..印7, W = 65, d = 6
    NineCaptions,  // the non-empty ones of 印1..印9, W as the screen says (110 or 80), d = their number
    AllCaptions,   // all of 印1..印7, an empty one adding its gap alone, W = 70, d = 6
};

// `captions` are 印1, 印2, ... in number order as stored (missing ones read empty). `width`
// is used by the nine-caption form only.
QString signatureLine(const QStringList& captions, SignatureForm form, int width = 110);
// The captions 印1..印9 of the unit record (an older record without 印8 and 印9 reads them empty).
QStringList signatureCaptions(const dbf::Table& a1);

// The run-wide texts that layouts print as $印 and $備. Each is created by the first print
// that sets it and keeps its value, after its screen closes too, until the next print
// rebuilds it.
void setSignature(const QString& line);
// Builds the line from the unit record, keeps it as $印 and returns it.
QString buildSignature(const dbf::Table& a1, SignatureForm form, int width = 110);
void setRemark(const QString& remark);
// The run values that have been set ({"印": ..., "備": ...}), for the report writer.
QHash<QString, QString> printValues();
// Forgets them (a new run; tests).
void clearPrintValues();

// ---- Display period a1.年月 and notice remark a1.通知 ----------------------------------
//
// The period of the non-fixed item screens: "113 年 05 月".
QString monthPeriod(int rocYear, int month);
// Writes the title text that the next report or mail shows as its period.
void writeDisplayPeriod(dbf::Table& a1, const QString& period);

// ---- Print mark `印` ------------------------------------------------------------------------
inline const QString kMarkField = QStringLiteral("印");
inline const QString kMark = QStringLiteral("*");

bool isMarked(QStringView mark);
// A click on a mark cell: blank becomes "*", "*" becomes blank.
QString toggledMark(QStringView mark);
// Toggles the mark of one row of a screen's person table; returns the new mark.
QString toggleMark(dbf::Table& persons, int row, const QString& markField = kMarkField);
// The trimmed keys of the marked persons.
QSet<QString> markedKeys(const dbf::RowSet& persons, const QString& keyField = QStringLiteral("no"),
                         const QString& markField = kMarkField);
// The data set of a print or mail run: with at least one person marked, only the rows of the
// marked persons (matched on trimmed keys); with none marked, the whole set.
dbf::RowSet keepMarked(const dbf::RowSet& data, const dbf::RowSet& persons,
                       const QString& dataKey = QStringLiteral("no"), const QString& personKey = QStringLiteral("no"),
                       const QString& markField = kMarkField);

// ---- Register order a1.序 ----------------------------------------------------------------
//
// The persons of a register after the register's own leading keys: 1 by name; 2 by pay grade
// (the staff record's grade key 月支), highest first, then name; 3 by title order (a6's report
// order, carried in the field the register names), then pay grade highest first, then name.
struct RegisterFields {
    QString name = QStringLiteral("姓名");
    QString grade = QStringLiteral("月支");
    QString titleOrder; // needed by order 3
};
// The setting a1.序 of the unit record.
int registerOrderSetting(const dbf::Table& a1);
// The sort keys; a setting other than 2 and 3 orders by name. Throws lorq::Error for order 3
// without a title-order field.
QList<dbf::RowSet::SortKey> registerOrder(int setting, const QList<dbf::RowSet::SortKey>& leading = {},
                                          const RegisterFields& fields = {});
dbf::RowSet orderedForRegister(const dbf::RowSet& rows, int setting, const QList<dbf::RowSet::SortKey>& leading = {},
                               const RegisterFields& fields = {});

// ---- Preview or printer -------------------------------------------------------------------
enum class PrintChoice { Preview, Printer }; // Printer: after the printer dialog

inline const QString kPreviewQuestion = QStringLiteral("是否預覽列印??");
inline const QString kPreviewBox = QStringLiteral("預覽");
// The question form: "是否預覽列印??" (Yes, No; question icon; "薪資管理作業"). Yes previews.
PrintChoice askPrintChoice();
// The check-box form: ticked previews.
inline PrintChoice printChoice(bool previewTicked) { return previewTicked ? PrintChoice::Preview : PrintChoice::Printer; }
// A three-copy print goes to the printer this many times without the dialog.
inline constexpr int kThreeCopies = 3;

} // namespace lorq::payroll
