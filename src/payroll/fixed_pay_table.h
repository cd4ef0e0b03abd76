#pragma once
#include "payroll/fixed_pay.h"

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

// The monthly fixed-pay rows in the table b4 and the month computation that fills them.
// There is at most one row per month key and staff number, both compared trimmed.
namespace lorq::payroll {

// The operations on an open b4. Removing rows deletes and packs them, so the table must be
// open exclusively for those.
class FixedPayTable {
public:
    explicit FixedPayTable(dbf::Table& b4) : m_table(b4) {}

    // The stored row of a month key and staff number (trimmed), -1 when there is none.
    int find(QStringView monthKey, QStringView no) const;
    // Whether the month key has any row.
    bool hasMonth(QStringView monthKey) const;
    // The rows of a month key, in stored order.
    QList<int> monthRows(QStringView monthKey) const;

    FixedPayRow read(int row) const;
    // Appends a row; lorq::Error when an amount does not fit its field (nothing appended).
    int append(const FixedPayRow& row);
    // Appends a month's rows: every row is checked against the field widths first, so that
    // either all are written or none is.
    void appendAll(const QList<FixedPayRow>& rows);
    // Writes the taxable income, the tax and the supplementary premium of a stored row.
    void writeTax(int row, const FixedPayRow& values);

    // Removes every row of a month, or one person's row of a month.
    void removeMonth(QStringView monthKey);
    void removePerson(QStringView monthKey, QStringView no);

private:
    dbf::Table& m_table;
};

// Whether the month computation takes the person: a name, a pay class other than A to D
// (an empty class is taken), and a base-pay grade key or a supervisory key.
bool takenByMonthComputation(const StaffRecord& staff);

// The month's rows for every person taken, in the order of `staff`.
QList<FixedPayRow> computeMonth(const UnitRates& unit, const master::PayStandards& standards,
                                const QList<StaffRecord>& staff, const InsuredOverrides& overrides,
                                const PayMonth& month);

// The month computation over an open b4: refuses a month that already has rows (lorq::Error
// with the message of the month screen); otherwise appends one row per person taken and
// returns the number of rows written.
int writeMonth(dbf::Table& b4, const UnitRates& unit, const master::PayStandards& standards,
               const QList<StaffRecord>& staff, const InsuredOverrides& overrides, const PayMonth& month);

// The per-person recompute: removes the person's row of the month, computes it afresh for the
// whole month, prorates it by the day counts and appends it. Returns the row written.
FixedPayRow recomputePerson(dbf::Table& b4, const PersonInputs& in, const PayMonth& month,
                            const DayCounts& days);

// After a correction of a stored row: the withholding step on its current amounts, writing
// 所得, 稅 and 補充保費 back. Returns the row as it now stands.
FixedPayRow recomputeTax(dbf::Table& b4, int row, const StaffRecord& staff, const UnitRates& unit);

} // namespace lorq::payroll
