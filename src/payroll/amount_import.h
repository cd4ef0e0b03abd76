#pragma once
#include "platform/core/decimal.h"
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

// The CSV import of per-person amounts of one item: a Big5 comma-separated file whose
// heading line is skipped, lines matched to staff by name or by national ID, amounts of one
// person added up, the lines that match nobody written to 未讀.txt in the installation root
// and opened in the text editor.
namespace lorq::payroll {

// The columns of a line, by position: name, amount, then the tax column when the layout
// has one, then the national ID when lines are matched by ID. Each is read as text and cut
// to its width in bytes.
struct AmountFileLayout {
    bool taxColumn = false;
    bool matchById = false;
};

inline constexpr int kImportNameWidth = 20;
inline constexpr int kImportAmountWidth = 20;
inline constexpr int kImportTaxWidth = 20;
inline constexpr int kImportIdWidth = 10;

struct AmountLine {
    QString name;   // column 1
    QString amount; // column 2
    QString tax;    // the tax column (empty without one)
    QString id;     // the national ID (empty unless matching by ID)
};

// Reads the file into lines (a missing column reads empty, further columns are ignored)
// and writes them to the work table sql/讀 (a name, b amount, then c and d for the tax and
// ID columns that the layout has). lorq::Error when the file cannot be read or is not Big5.
QList<AmountLine> readAmountFile(const QString& path, const AmountFileLayout& layout);

// A number read from the leading characters of a text, as a clerk's spreadsheet writes it:
// blanks, a sign, digits and one decimal point; the first other character (a thousands
// separator, say) ends it; no digits read 0.
Decimal leadingNumber(QStringView text);

// The keys of a staff record that lines are matched by.
struct StaffMatchKey {
    QString no;   // trimmed
    QString name; // 姓名, trimmed
    QString id;   // 身分證, trimmed
};
// Every visible staff record of an open b1, of every pay class, in stored order.
QList<StaffMatchKey> staffMatchKeys(const dbf::Table& b1);

struct AmountImportResult {
    int lines = 0;   // lines read: matched lines with an amount other than 0, one per person matched
    int persons = 0; // persons whose row the import appended
    QList<AmountLine> unread; // lines whose name (or ID) matches no staff record
    QString unreadFile;       // the file of unread lines, when written
};

// Called once per matched line and person with an amount other than 0 (whole dollars,
// rounded half away): finds or appends the person's row, adds the amount, and returns true
// when the row was appended.
using ApplyAmount = std::function<bool(const QString& no, const AmountLine& line, int64_t amount)>;

// The import of a chosen file: reads it, matches its lines (an empty key column matches
// nobody; namesakes each get the line), runs `replace` (the deletion of the rows that the
// import replaces) before any amount is written, applies every line, reports the counts
// (title "薪資管理系統"), and when lines are unread reports them, writes 未讀.txt (the
// columns at their widths, CR LF) and starts the text editor on it without waiting.
AmountImportResult importAmounts(const QString& path, const AmountFileLayout& layout,
                                 const QList<StaffMatchKey>& staff, const std::function<void()>& replace,
                                 const ApplyAmount& apply);

} // namespace lorq::payroll
