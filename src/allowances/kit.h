#pragma once
#include "allowances/pay_parts.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include <QHash>
#include <functional>
#include <optional>

// What the payment ledgers of overtime, untaken leave, the education subsidy and back pay
// share: a ledger row by month and person, the staff, unit and class look-ups of their
// prints, the unit-record switches and the person lists of their screens.
namespace lorq::allowances {

// Fields of the work tables of the prints, by their UTF-8 names.
namespace fields {
dbf::FieldDef num(const char* name, int width, int decimals = 0);
dbf::FieldDef txt(const char* name, int width);
} // namespace fields

// A field of a permanent table's layout, optionally under another name.
dbf::FieldDef fieldOf(QStringView table, QStringView field);
dbf::FieldDef fieldOf(QStringView table, QStringView field, const QString& name);

// The first visible, undeleted row whose trimmed month key equals `month` and whose trimmed
// staff number equals `no`, searched in stored order; -1 when none.
int findLedgerRow(const dbf::Table& ledger, QStringView month, QStringView no, QStringView monthField = u"年月");
// The row, appended with `no` and the month key when missing.
int ledgerRow(dbf::Table& ledger, const QString& month, const QString& no, QStringView monthField = u"年月");
// Deletes every row of the month and packs the ledger; the number removed.
int removeMonth(dbf::Table& ledger, QStringView month, QStringView monthField = u"年月");

// The unit record's first row (lorq::Error when it has none).
int unitRow(const dbf::Table& a1);
bool flag(const dbf::Table& a1, QStringView field);
RegionalLevels regionalLevels(const dbf::Table& a1);

// Look-ups of the prints, on trimmed values, first match in stored order.
class Lookups {
public:
    Lookups(const dbf::Table& b1, const dbf::Table* a7, const dbf::Table* a6, const dbf::Table* a9);
    int staff(QStringView no) const;      // b1 row, -1 when missing
    std::optional<QString> unitOrder(QStringView unit) const;  // a7.inx of the unit
    std::optional<QString> titleOrder(QStringView title) const; // a6.inx of the title
    std::optional<QString> className(QStringView code) const;  // a9.支薪 of the class code
private:
    QHash<QString, int> m_staff;
    QHash<QString, QString> m_units, m_titles, m_classes;
};

// The undeleted staff rows that match, ordered by name (the bytes of its Big5 form).
QList<int> staffInNameOrder(const dbf::Table& b1, const std::function<bool(const dbf::Table&, int)>& match);

// Sorting helper: the rows of a set ordered by keys, then the columns kept.
dbf::RowSet orderedSelection(const dbf::RowSet& rows, const QList<dbf::RowSet::SortKey>& keys, const QStringList& keep);

// The text form of STR(x, width): right-aligned, asterisks when it does not fit.
QString strN(int64_t value, int width);

} // namespace lorq::allowances
