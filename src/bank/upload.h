#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>

namespace lorq::dbf {
class Table;
}

// The remuneration upload for the government personnel system: one month's pay items of every
// person as lines tagged with the personnel system's item codes (the table 中 under `up`),
// under one header (首), written as a fixed-width Big5 file of 180-byte lines.
namespace lorq::bank::upload {

// The item boxes of the upload screen, in the order their lines are made.
enum class Item {
    Salary,       // 薪資
    Regional,     // 地域加給
    Education,    // 子女教育補助
    Marriage,     // 結婚補助(非固定)
    Birth,        // 生育補助(非固定)
    Funeral,      // 喪葬補助(非固定)
    Overtime,     // 加班費(非固定)
    Duty,         // 值班費(非固定)
    UntakenLeave, // 不休假加班費
    Vacation,     // 休假補助(非固定)
    YearEnd,      // 年終工作獎金
    Assessment,   // 考績獎金
};
QList<Item> items();
QString caption(Item item);

// The tables the lines come from; a ledger that the installation lacks is nullptr.
struct Sources {
    const dbf::Table& b1;
    const dbf::Table* b3 = nullptr;
    const dbf::Table* b4 = nullptr;
    const dbf::Table* a2 = nullptr;
    const dbf::Table* c4 = nullptr;
    const dbf::Table* c5 = nullptr;
    const dbf::Table* c6 = nullptr;
    const dbf::Table* c7 = nullptr;
};

// Which boxes the month's data ticks, and the year-end box, which it only enables.
struct Offered {
    QSet<Item> ticked;
    bool yearEnd = false;
};
Offered offered(const Sources& s, const QString& monthKey, const QString& year);

// What the making takes from the header.
struct HeaderInput {
    QString agency;   // a01
    QString budget;   // 類
    QString regional; // 地
};

// One upload line: fields a01..a34 (index 1..34; 0 unused).
struct Line {
    std::array<QString, 35> a;
    QString who; // the person's name (the agency for its own lines), for messages
};

struct Making {
    QList<Line> lines;
    QString persons;   // a08, six digits
    QString count;     // a09, six digits
    QString month;     // a11, the month key in five digits
    QString stamp;     // a13, seven-digit ROC date and hhmmss
};

// The month key in five digits, zero-filled on the left ("9912" 09912).
QString fiveDigitMonth(const QString& monthKey);
// An ID split as the lines carry it: a11 the first character, a31 the next four, a04 the last five.
void splitId(const QString& id, Line& line);

// Makes the lines of the ticked boxes in their order, with the counts and stamp. An amount
// below 0 or wider than eight digits refuses the whole making (lorq::Error naming the person
// and the item code).
Making make(const Sources& s, const HeaderInput& header, const QString& monthKey, const QSet<Item>& ticked,
            const QDateTime& now);

// Replaces every row of 中 with the lines and writes the computed fields of 首.
void store(dbf::Table& lines, dbf::Table& header, const Making& making);
// Empties the computed fields of 首 (a08, a09, a11, a13).
void clearComputed(dbf::Table& header);
// Makes sure 首 has a row (a blank one when it has none) and returns it.
int headerRow(dbf::Table& header);

// The file's lines: the header's a01..a14 and each line's a01..a34 at their stored widths,
// laid end to end, padded with blanks and cut at 180 bytes; the lines ordered by a11, a31,
// a04, a01 (stable).
QList<QByteArray> fileLines(const dbf::Table& header, const dbf::Table& lines);
inline constexpr int kLineWidth = 180;

// The file's name: the agency code, ".", the thirteen digits of the making. Refused
// (lorq::Error naming the field) when the agency code is empty or holds other than file-name
// characters, or the making's stamp is missing.
QString fileName(const dbf::Table& header);

// Writes the scratch table 上傳 (one text column a of 180) and the file into `folder`,
// replacing a file of that name; returns the path written.
QString writeFile(const dbf::Table& header, const dbf::Table& lines, const QString& folder);

} // namespace lorq::bank::upload
