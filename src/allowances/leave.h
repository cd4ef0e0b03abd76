#pragma once
#include "allowances/kit.h"
#include "master/standards.h"
#include "payroll/records.h"
#include "platform/dbf/query.h"
#include <optional>

// Pay for leave not taken: the ledger c5 (one row per person and pay month), its person list
// 加, the pay sum and daily rate, the days and subsidy-days edits, the default days, the data
// sets of the prints and the mail, the rate table and the one-day deduction.
namespace lorq::allowances {

QList<dbf::FieldDef> leavePersonFields();

class LeaveWork {
public:
    LeaveWork(const dbf::Table& a1, const dbf::Table& a2, const dbf::Table& b1, dbf::Table& c5, const dbf::Table& a6,
              const dbf::Table& a7, const dbf::Table& a9);

    // The box "依勞基法" of the screen (not stored).
    void setLabourStandards(bool ticked) { m_labour = ticked; }

    PartSwitches switches() const;
    std::optional<payroll::StaffRecord> staff(QStringView no) const;
    PayParts parts(const payroll::StaffRecord& s) const;
    int64_t dailyRate(LeaveCaller caller, const payroll::StaffRecord& s, const PayParts& p) const;

    // 應稅 of a ledger row from its own fields and a1.休_稅.
    void recomputeTaxable(int row);
    // Leaving a days cell: the rate to show in the grid row.
    int64_t editDays(const QString& month, const QString& no, const Decimal& days);
    // Leaving a subsidy-days cell.
    void editSubsidyDays(const QString& month, const QString& no, const Decimal& days);
    // The default days for every person of the list (nothing for 0 or less).
    void defaultDays(const QString& month, const dbf::RowSet& persons, const Decimal& days);
    void clearMonth(const QString& month);
    // Removes every row of any month whose 天 + 補天 is 0.
    void removeEmptyRows();

    dbf::RowSet personList(const QList<int>& staffRows, const QString& month) const;
    dbf::RowSet existing(const QString& month) const;

    // 列印存底: joined to b1, a7, a6 and a9; 列印通知單: to b1, a7 and a6, 支薪 the class code.
    dbf::RowSet registerRows(const QString& month) const;
    dbf::RowSet noticeRows(const QString& month) const;
    dbf::RowSet mailRows(const QString& month, const dbf::RowSet& persons) const;
    dbf::RowSet rateTable() const;

    // The standing deduction "一日所得" of every monthly-paid person with a rate above 0.
    // Returns the number of rows written.
    int oneDayDeduction(dbf::Table& b3, dbf::Table& a3) const;

private:
    dbf::RowSet joinedRows(const QString& month, bool titles, bool classes, bool mailOnly) const;
    const dbf::Table& m_a1;
    const dbf::Table& m_b1;
    dbf::Table& m_c5;
    const dbf::Table& m_a6;
    const dbf::Table& m_a7;
    const dbf::Table& m_a9;
    master::PayStandards m_a2;
    bool m_labour = false;
};

} // namespace lorq::allowances
