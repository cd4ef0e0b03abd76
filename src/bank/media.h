#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The bank media writers: one per bank key, each turning the transfer detail of one run into
// the fixed-width file of its institution. They are functions of the program, found by the
// exact bank key; nothing is loaded from the installation root.
namespace lorq::bank::media {

// The seven values of a writer call, each trimmed, and the shared values the writer reads.
struct Params {
    QString code;      // 代號: the institution's code for the unit's bank or branch
    QString date;      // 日期: the transfer date, six digits yymmdd (ROC year modulo 100)
    QString fileName;  // 檔名: output folder followed by the profile's file name
    QString memo;      // 摘要
    QString unitAccount; // 單帳 (for 世華銀行 the unit weight 權數)
    QString unitCode;  // 單代
    QString businessNo; // 統編
    QString folder;    // 行: the output folder
    QString remark;    // 備註
};

// One transfer detail row, as the writers read it.
struct Payee {
    QString no;
    QString name;    // 姓名
    QString id;      // 身分證
    QString account; // 帳號, as stored
    QString mail;
    qint64 amount = 0;
};

struct Totals {
    qint64 count = 0; // 筆
    qint64 sum = 0;   // 金
};

struct Input {
    Params params;
    QList<Payee> payees; // in the order the lines are written
    Totals totals;
    QString unitName;    // a1.校名
    QDate today;         // the run date
};

struct Result {
    QString fileName;    // 檔名 as handed back
    QString path;        // the exact path written
    QString checkValue;  // 核, empty when the writer computes none
    QStringList others;  // further files written beside it (a spreadsheet)
};

// The six digits yymmdd of a date (ROC year modulo 100).
QString sixDigits(const QDate& date);

// The bank keys that have a writer, in the order of the writers' table.
QStringList keys();
bool hasWriter(const QString& key);

// Writes the file of the bank key's writer and shows its end message. Throws lorq::Error,
// writing nothing, for a key with no writer, a value that does not fit its field, a negative
// amount, a file name that is not one, or a write error (an earlier file is left as it was).
Result write(const QString& key, const Input& input);
// The same without the end message (benchmarks, tests of many writers).
Result writeQuietly(const QString& key, const Input& input);

// The lines a writer would write (without CR LF), for tests.
QList<QByteArray> lines(const QString& key, const Input& input);
// The name of the file the writer would write, and the name it hands back.
struct Naming {
    QString path;
    QString handedBack;
};
Naming naming(const QString& key, const Params& params);

// The end message of a writer ("「郵政儲金媒體磁片」製作完畢!!" and the bell).
QString endMessage(const QString& key);

// The value forms of the layouts.
namespace forms {
QString rocDate7(const QString& six);      // "1" + yymmdd
QString rocDate8(const QString& six);      // "01" + yymmdd
QString gregorianDate8(const QString& six); // yymmdd + 20110000 in eight digits
// Leading digits after leading blanks, read as a whole number (0 when there are none).
qint64 leadingNumber(QStringView text);
// The leading digits of the text as written (leading zeros kept), after leading blanks.
QString leadingDigits(QStringView text);
} // namespace forms

} // namespace lorq::bank::media
