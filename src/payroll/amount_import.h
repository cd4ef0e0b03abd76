#pragma once
#include "platform/core/decimal.h"
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

// The CSV import of per-person amounts of one item: a Big5 comma-separated file whose
// heading line is skipped, lines matched to staff by name or by national ID, amounts of one
// person added up, the lines that are not read written to 未讀.txt in the installation root
// for the text editor.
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

// Rewrites the work table sql/讀 with the lines given, in the columns of the layout.
void writeAmountWorkTable(const QList<AmountLine>& lines, const AmountFileLayout& layout);

// An amount as a clerk's spreadsheet writes it: blanks around, a sign, ASCII digits with
// or without thousands separators ("12,000", "1,234,567"), and a decimal part. An empty
// column reads 0. Anything else (a misplaced separator, full-width digits, "$1234", a NUL,
// more than fifteen digits) does not read: nullopt.
std::optional<Decimal> readAmount(QStringView text);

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
    // Lines not read: those whose name (or ID) matches no staff record, and matched lines
    // whose amount (or the tax taken from the file) does not read or does not fit its field.
    QList<AmountLine> unread;
    QString unreadFile; // the file of unread lines, when written
};

// How the counts of the messages are written: in plain digits, or in four places at most (a
// larger count shows as asterisks), as the deductions import has them.
enum class CountForm { Plain, FourAtMost };

// What the import says to the clerk (title "薪資管理系統"): the counts, and when lines are
// unread, their count.
QString importReadMessage(const AmountImportResult& r, CountForm form = CountForm::FourAtMost);
QString importUnreadMessage(const AmountImportResult& r, CountForm form = CountForm::FourAtMost);

// Called once per matched line and person with an amount other than 0 (whole dollars,
// rounded half away): finds or appends the person's row, adds the amount, and returns true
// when the row was appended.
using ApplyAmount = std::function<bool(const QString& no, const AmountLine& line, int64_t amount)>;
// Called once per person before anything is deleted, with the person's summed amount and
// last line: the text of a refusal when the row would not fit its fields, else empty.
using CheckPerson = std::function<QString(const QString& no, const AmountLine& last, int64_t sum)>;

struct AmountImportRules {
    int amountWidth = 7;     // the width of the amount field N(w) the amounts go into
    bool taxRead = false;    // the tax column is taken: a tax that does not read leaves the line unread
    CheckPerson check = {};  // the person's row against its fields
};

// The import of a chosen file: reads it, matches its lines (an empty key column matches
// nobody; namesakes each get the line), checks every line and every person's sum against
// the fields, and only then runs `replace` (the deletion of the rows that the import
// replaces) and applies every line. A person whose sum does not fit refuses the whole
// import (lorq::Error naming the person and the field) before anything is deleted. Unread
// lines are written to 未讀.txt (the columns at their widths, CR LF); showing the counts and
// opening that file is the screen's.
AmountImportResult importAmounts(const QString& path, const AmountFileLayout& layout,
                                 const QList<StaffMatchKey>& staff, const std::function<void()>& replace,
                                 const ApplyAmount& apply, const AmountImportRules& rules = {});

// Whether a whole amount fits a number field N(width) of no decimals.
bool fitsWidth(int64_t amount, int width);

} // namespace lorq::payroll
