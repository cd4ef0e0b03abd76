#pragma once
#include "payroll/fixed_pay.h"
#include "payroll/month_views.h"
#include "platform/dbf/query.h"
#include <optional>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

// The work of the fixed-pay month screen on its open tables, without widgets: the month
// computation of the whole staff, the removal of a month or of one person's row, the
// recompute of one person with a partial month, the withholding step after a correction,
// the supplementary-premium override and the query that the grid shows.
namespace lorq::payroll {

// The month key of the chosen year and month texts: both trimmed, joined. A month picked
// without a year gives the month alone ("03"), a key that no row has.
QString chosenMonthKey(QStringView year, QStringView month);
// The pay month of the texts; nullopt unless both are chosen.
std::optional<PayMonth> chosenPayMonth(QStringView year, QStringView month);
// The day count of the chosen month (an empty year reads 0); 0 without a month.
int chosenMonthDays(QStringView year, QStringView month);

// The grid table before any query: a table with the single field `no` and no row.
void writeEmptyGrid(const QString& path);

class MonthWork {
public:
    // The unit record, the pay standards, the staff records and the overrides are read; the
    // monthly rows are written (b4 must be open exclusively for the removals).
    MonthWork(const dbf::Table& a1, const dbf::Table& a2, const dbf::Table& b1, const dbf::Table& b2,
              dbf::Table& b4);

    bool hasRows(QStringView key) const;

    // Computes every person that the month computation takes, in the stored order of the
    // staff table, without proration. lorq::Error for a month that already has rows (with
    // the refusal of the screen) or a value that does not fit (nothing written).
    int computeMonth(const PayMonth& month);

    void deleteMonth(QStringView key);
    void deletePerson(QStringView key, QStringView no);

    // The staff record of a staff number (trimmed; the first one shown), nullopt when none.
    std::optional<StaffRecord> staff(QStringView no) const;

    // Removes the person's row of the month, computes it afresh whatever the pay class and
    // keys, prorates it by the day counts and appends it. lorq::Error when the person has
    // no staff record.
    FixedPayRow recomputePerson(const PayMonth& month, QStringView no, const DayCounts& days);

    // The withholding step on a stored row after a correction, with the person's staff
    // record; writes 所得, 稅 and 補充保費 and returns the row as it now stands. nullopt (and
    // nothing written) when the row's person has no staff record.
    std::optional<FixedPayRow> recomputeTax(int b4Row);

    // The override of the supplementary premium and of its base (健額) of the person's row of
    // the month; no recomputation follows. False when the person has no row in the month.
    bool setSupplementaryPremium(QStringView key, QStringView no, int64_t premium);
    bool setPremiumBase(QStringView key, QStringView no, int64_t base);

    // The grid's rows: the month's rows joined to their staff records (rows without one are
    // left out), of the staff in the group, ordered by name, with `no`, `姓名` and the
    // fields of the view.
    dbf::RowSet query(QStringView key, MonthView view, const dbf::RowSet::Predicate& inGroup) const;

private:
    const dbf::Table& m_a1;
    const dbf::Table& m_a2;
    const dbf::Table& m_b1;
    const dbf::Table& m_b2;
    dbf::Table& m_b4;
};

// Appends to the grid table, in the stored order of the staff table, every staff record of
// the group (of any pay class) whose number has no row in it, with only `no` and `姓名`.
// Returns the number of rows appended.
int addPersons(dbf::Table& grid, const dbf::Table& b1, const dbf::RowSet::Predicate& inGroup);

} // namespace lorq::payroll
