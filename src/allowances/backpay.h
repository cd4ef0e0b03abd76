#pragma once
#include "allowances/kit.h"
#include "master/standards.h"
#include "payroll/fixed_pay_row.h"
#include "payroll/records.h"
#include "platform/dbf/query.h"
#include <functional>
#include "reports/bracket_spread.h"
#include "reports/pension_statistics.h"
#include <QSet>

// Back pay after a change of the pay standard: for a month already paid, each person's pay
// items, civil-service or military insurance and pension-fund contributions under the current
// a2, less what the month's fixed-pay row b4 paid, one row of the ledger c9 per person; the
// load of the net back pay into the month's non-fixed items, and the data sets of the
// register, the notices, the insurance statistics, the pension statement and the mails.
namespace lorq::allowances {

// The amount fields of a c9 row, in stored order.
const QStringList& backPayAmounts();

// One ledger row's amounts by field name.
struct BackPay {
    QHash<QString, int64_t> amounts;
    int64_t of(const QString& f) const { return amounts.value(f); }
    // 月支薪額 + 專業加給 + 主管加給 + 地域加給 − 公自 − 退自.
    int64_t net() const;
};

// The military insurance settings of the unit record (a1.軍_保, 軍_比, 軍_自; 0 when the
// record has no such field).
struct MilitaryRates {
    Decimal on, rate, own;
};

// The differences of one person's month: the current standard against the paid row.
BackPay backPayOf(const payroll::StaffRecord& s, const payroll::FixedPayRow& paid, const payroll::UnitRates& unit,
                  const MilitaryRates& military, const master::PayStandards& a2, int rocYear, int month);
// 所得 of a row: r((月支薪額 + 專業加給 + 地域加給) × (1 − 免稅比)) − 退自 when the unit
// withholds, else 0.
int64_t taxableOf(const BackPay& b, const payroll::StaffRecord& s, const payroll::UnitRates& unit);

class BackPayWork {
public:
    BackPayWork(const dbf::Table& a1, const dbf::Table& a2, const dbf::Table& b1, const dbf::Table& b4, dbf::Table& c9,
                const dbf::Table& a6, const dbf::Table& a7, const dbf::Table& a9);
    // Replaces the month's ledger rows by the differences of its b4 rows. Returns the staff
    // numbers of b4 rows without a staff record, which are left out.
    QStringList computeMonth(int rocYear, int month);
    bool hasRows(QStringView month) const;

    // The grid rows 查詢 of the month under a group (姓名 order, or 月支薪額 ascending in the
    // class and title modes).
    // `match` is the staff group's condition on a staff record (empty: everyone).
    dbf::RowSet query(const QString& month, const std::function<bool(const dbf::Table&, int)>& match,
                      bool byBasePay) const;
    // 修改: the eight amounts typed, 所得 recomputed; returns it.
    int64_t edit(const QString& month, const QString& no, const QHash<QString, int64_t>& amounts);
    void setTaxable(const QString& month, const QString& no, int64_t taxable);
    void remove(const QString& month, const QString& no);

    // The load into b3 and a3; the number of rows written.
    int load(const QString& month, dbf::Table& b3, dbf::Table& a3) const;

    // Register (option 1) and its single-class flag; notices (option 2); mail data set.
    dbf::RowSet registerRows(const QString& month, const QSet<QString>& selection, int order, bool* singleClass) const;
    dbf::RowSet noticeRows(const QString& month, const QSet<QString>& selection, int order) const;
    dbf::RowSet mailRows(const QString& month, const QSet<QString>& selection, int order) const;
    // Insurance statistics (option 3): persons, standards of the brackets and the counts; dd.
    reports::pension::InsuranceSpread insuranceSpread(const QString& month, int64_t* halfEmployer) const;
    // Pension statements of 公 and 教 (option 4), each only with persons.
    QList<reports::pension::Statement> pensionStatements(const QString& month) const;

private:
    struct Joined {
        int c9, b1;
    };
    QList<Joined> monthRows(const QString& month, const QSet<QString>& selection) const;
    BackPay read(int row) const;
    const dbf::Table& m_a1;
    const dbf::Table& m_a2t;
    const dbf::Table& m_b1;
    const dbf::Table& m_b4;
    dbf::Table& m_c9;
    const dbf::Table& m_a6;
    const dbf::Table& m_a7;
    const dbf::Table& m_a9;
};

// The amount in capital numerals as the back-pay statement writes it: a leading 拾 is read 壹拾.
QString backPayNumerals(int64_t amount);

} // namespace lorq::allowances
