#pragma once
#include "payroll/fixed_pay.h"
#include "platform/core/decimal.h"
#include "platform/dbf/query.h"
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

// Salary recovery: part of one person's fixed pay of a computed month is reclaimed. The
// recovery row (b5) keeps, for each item, the paid amount (field prefixed 原) and the
// reclaimed amount; confirming lowers the person's fixed-pay row (b4) to paid minus
// reclaimed, cancelling puts the paid amounts back. Nothing of the fixed-pay row is
// recomputed: neither the tax nor the supplementary premium.
namespace lorq::payroll {

// How an item's reclaimed amount is proposed.
enum class ReclaimRule {
    Ratio,   // paid × ratio
    Labour,  // paid × labour days / 30
    Whole,   // the paid amount
    Zero,    // nothing
    Taxable, // the taxable income of the reclaimed pay items
};

// One item of a recovery.
struct RecoveryItem {
    QString field;      // the reclaimed amount's field of b5; the paid one is 原 + field
    QString fixedField; // the field of b4 it is read from
    ReclaimRule rule;
    bool employer;      // an employer share: read and lowered only when the unit shows them
    bool lowers;        // confirmation lowers the fixed-pay field (the separation savings do not)
    // The reclaimed amount enters the taxable income of the proposal.
    bool taxable() const;
};

// Every item, in the order of the screen.
const QList<RecoveryItem>& recoveryItems();
const RecoveryItem* findRecoveryItem(QStringView field);

// What the screen shows of one person's month.
struct Recovery {
    Decimal days;       // 天, days reclaimed
    Decimal labourDays; // 勞天, labour-insurance days reclaimed
    Decimal ratio;      // 比
    QHash<QString, int64_t> paid;      // by the item's field (without 原)
    QHash<QString, int64_t> reclaimed; // by the item's field
    // In a unit that shows last year's standard apart (a1.上 = 1) the paid base pay and
    // professional and supervisory allowances include their previous-standard parts
    // (b4.原月支薪額, 原專業加給, 原主管加給); these are those parts, by the item's field
    // (月支, 專業, 主管), empty elsewhere. Confirmation lowers both parts in the same
    // proportion and cancellation gives each its own amount back.
    QHash<QString, int64_t> previous;

    int64_t paidOf(const QString& field) const { return paid.value(field); }
    int64_t reclaimedOf(const QString& field) const { return reclaimed.value(field); }
};

// The paid amounts of a fixed-pay row; the employer amounts are 0 unless `employerShown`.
QHash<QString, int64_t> paidFromFixedPay(const FixedPayRow& row, bool employerShown);

// The items whose paid amount may hold a previous-standard part, with the fixed-pay field
// of that part: 月支 原月支薪額, 專業 原專業加給, 主管 原主管加給.
const QList<std::pair<QString, QString>>& previousStandardParts();

// The taxable income of the reclaimed amounts: 月支 + 專業 + 技術 + 警勤 + 地加 − 退 − 自勞退.
int64_t reclaimedTaxable(const QHash<QString, int64_t>& reclaimed);

// The proposal from the paid amounts, the ratio and the labour days, each rounded to whole
// dollars, halves away from zero.
void propose(Recovery& r);

// Leaving the box of days: with a value above 0 and a month, the days (cut to the month's
// day count) and the ratio days / N to nine decimals; otherwise days 0 and no ratio (nothing
// else changes).
struct DaysEntry {
    Decimal days;
    std::optional<Decimal> ratio;
};
DaysEntry reclaimDays(const Decimal& days, const std::optional<PayMonth>& month);

// Whether the unit shows employer-paid items (a1.政 = 1).
bool employerShown(const dbf::Table& a1);

// The recovery work on the screen's open tables: the staff records b1 and the fixed-pay rows
// b4 shared, the recovery rows b5 exclusive (a cancellation packs it).
class RecoveryWork {
public:
    RecoveryWork(const dbf::Table& a1, const dbf::Table& b1, dbf::Table& b4, dbf::Table& b5);

    // The person's recovery row of the month, -1 when none.
    int find(QStringView monthKey, QStringView no) const;

    // Loading a person: from the recovery row when there is one; otherwise days, labour days,
    // ratio and reclaimed amounts 0 and the paid amounts from the fixed-pay row (all 0 when
    // that row is missing). No proposal is computed.
    Recovery load(QStringView monthKey, QStringView no) const;

    // Confirmation: finds or appends the recovery row (with 支薪, 姓名, 職稱 of the staff
    // record), writes every value of `r` into it and lowers the fixed-pay row, when there is
    // one, to paid minus reclaimed. lorq::Error when a value does not fit its field; then
    // nothing is written.
    void confirm(QStringView monthKey, QStringView no, const Recovery& r);

    // Cancellation: deletes the recovery row and packs b5, and gives the fixed-pay row, when
    // there is one, the paid amounts of `r` back.
    void cancel(QStringView monthKey, QStringView no, const Recovery& r);

    // The month's recovery rows ordered by name, with every field of b5.
    dbf::RowSet monthRows(QStringView monthKey) const;
    // The month's recovery rows, every field, ordered by 支薪 then 姓名; with at least one
    // person marked in `grid`, only the marked persons.
    dbf::RowSet listing(QStringView monthKey, const dbf::RowSet& grid) const;

    // The staff of a pay class who have a fixed-pay row in the month, by name: number and name.
    struct Person {
        QString no, name;
    };
    QList<Person> classStaff(QStringView monthKey, QStringView payClass) const;

private:
    void writeRecoveryRow(QStringView monthKey, QStringView no, const QList<std::pair<QString, dbf::Value>>& values);

    const dbf::Table& m_a1;
    const dbf::Table& m_b1;
    dbf::Table& m_b4;
    dbf::Table& m_b5;
};

} // namespace lorq::payroll
