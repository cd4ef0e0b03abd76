#pragma once
#include "allowances/kit.h"
#include "master/standards.h"
#include "payroll/records.h"
#include "platform/dbf/query.h"
#include <optional>

// Hourly overtime of a month: the ledger c3 (one row per person and month) and its person
// list 加, the rate and amount rules, and the data sets of its prints and mails.
namespace lorq::allowances {

// The layout of the person list 加 of the hourly overtime screen.
QList<dbf::FieldDef> overtimePersonFields();

class OvertimeWork {
public:
    // The screen's tables (not owned): a1 read (its switches at every call), a2 read once,
    // b1, a6, a7, a9 read, c3 written.
    OvertimeWork(const dbf::Table& a1, const dbf::Table& a2, const dbf::Table& b1, dbf::Table& c3,
                 const dbf::Table& a6, const dbf::Table& a7, const dbf::Table& a9);

    void setRounding(RateRounding r) { m_rounding = r; }
    RateRounding rounding() const { return m_rounding; }

    PartSwitches switches() const;
    Decimal divisor() const;
    std::optional<payroll::StaffRecord> staff(QStringView no) const;
    PayParts parts(const payroll::StaffRecord& s) const;
    Decimal rate(const payroll::StaffRecord& s) const;

    // 金額 and 應稅 of one ledger row from its own rate and hours.
    void computeAmount(int row);
    // The hours edit of a listed person: writes or removes the ledger row; the rate to show.
    Decimal editHours(const QString& month, const QString& no, const Decimal& hours, const Decimal& hours1,
                      const Decimal& hours2);
    // Every person of the list gets `hours` ordinary hours in the month (nothing for 0 or
    // less); the list's rates are updated.
    void defaultHours(const QString& month, dbf::RowSet& persons, const Decimal& hours);
    void clearMonth(const QString& month);

    // The person list of staff rows (in their order) with the month's ledger loaded.
    dbf::RowSet personList(const QList<int>& staffRows, const QString& month) const;
    // The persons who have a ledger row of the month and a staff record, in name order.
    dbf::RowSet existing(const QString& month) const;

    // Data sets of the prints and the mail.
    dbf::RowSet registerRows(const QString& month) const;   // 加班存底
    dbf::RowSet noticeRows(const QString& month) const;     // 列印通知單 (before suppression)
    dbf::RowSet extendedRows(const QString& month, const dbf::RowSet& persons, int order) const; // 延長工時存底
    dbf::RowSet rateTable() const;                           // 列印對照表
    dbf::RowSet mailRows(const QString& month) const;       // E-mail 分送通知

private:
    struct Joined {
        int c3, b1;
        QString unitOrder;
    };
    QList<Joined> monthRows(const QString& month, bool needClass) const;
    const dbf::Table& m_a1;
    const dbf::Table& m_b1;
    dbf::Table& m_c3;
    const dbf::Table& m_a6;
    const dbf::Table& m_a7;
    const dbf::Table& m_a9;
    master::PayStandards m_a2;
    RateRounding m_rounding = RateRounding::Round;
};

} // namespace lorq::allowances
