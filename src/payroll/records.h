#pragma once
#include "platform/core/decimal.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace lorq::dbf {
class RowSet;
class Table;
} // namespace lorq::dbf

// The values of the unit record, the staff record and the insured-amount override that the
// fixed-pay computation reads, under the field names of their tables. Texts are trimmed of the
// blanks and NULs that pad stored text, as the pay standards' keys are (an ideographic space
// is content); numbers are exact decimals (a blank field reads 0).
namespace lorq::payroll {

// The rates, caps, brackets and switches of the unit record a1.
struct UnitRates {
    QString 校名;
    // Pay items and dues.
    Decimal 上, 警, 警_比, 助, 助_比;
    // Regional allowance: the amount and seniority cap of each level.
    Decimal 地, 地上, 地2, 地上2, 地3, 地上3;
    // Pension fund, labour pension, separation savings.
    Decimal 撫, 撫_倍, 撫_比, 撫_自, 勞退, 勞退舊, 離儲;
    // Civil servants' insurance.
    Decimal 公_比, 公年_比, 公年_比A, 公年_比F, 公年_比L, 公_自, 公_單, 再自, 再補;
    // Labour insurance and the minimum wage.
    Decimal 勞_比, 勞_就, 勞_自, 勞_單, 職_比, 保下;
    // Health insurance.
    Decimal 健_比率, 健_比, 公_健自, 公_健單, 勞_健單, 健_口, 健_上, 補保_比;
    // Income tax: switches, deductions, the five brackets, the flat rate.
    Decimal 稅, 主稅, 地稅, 技稅, 警稅;
    Decimal 稅_免額, 稅_標準, 稅_特別;
    Decimal 稅_b1, 稅_b2, 稅_b3, 稅_b4;
    Decimal 稅_a2, 稅_a3, 稅_a4, 稅_a5;
    Decimal 稅_c1, 稅_c2, 稅_c3, 稅_c4, 稅_c5;
    Decimal 稅_d1, 稅_d2, 稅_d3, 稅_d4, 稅_d5;
    Decimal 稅_比;

    // The unit record's row (the first row shown) of an open a1. lorq::Error when the
    // table has no row or lacks one of the fields.
    static UnitRates fromTable(const dbf::Table& a1);
};

// The rows the monthly payroll's engines work on: those the run-wide switch shows, less the
// rows marked deleted, which only wait for the pack that follows their deletion. Every row
// loop of the engines goes through here, so that a deleted row is never found again.
QList<int> liveRows(const dbf::Table& table);

// The staff record b1 of one person.
struct StaffRecord {
    QString no, 姓名, 支薪;
    // Pay standard keys and multipliers.
    QString 區月, 月支, 區專, 專業, 區主, 主管, 技術, 警勤;
    Decimal 月支比, 專業比, 主管比;
    // Regional allowance and dues.
    Decimal 地, 地加級別, 警, 福;
    QDate 日;
    // Insurance.
    QString 保險;
    Decimal 保比, 健保口, 健免, 健減, 免二;
    // Pension and savings.
    Decimal 退, 新制退撫, 私退撫自付, 勞退, 勞退額, 勞退比, 離儲;
    // Withholding.
    Decimal 抵扣, 免稅比, 扣方, 扶養, 稅;

    // One row of an open b1 (or of rows loaded from it). lorq::Error when a field is missing.
    static StaffRecord fromTable(const dbf::Table& b1, int row);
    static StaffRecord fromRows(const dbf::RowSet& b1, int row);
    // Every live row of an open b1 (liveRows), in stored order.
    static QList<StaffRecord> loadAll(const dbf::Table& b1);
};

// An insured-amount override b2 row.
struct InsuredOverride {
    QString no;
    Decimal 保額, 健額;
};

// The override rows of b2 by trimmed staff number; the first row of a number answers.
class InsuredOverrides {
public:
    InsuredOverrides() = default;
    explicit InsuredOverrides(const QList<InsuredOverride>& rows);
    // The visible rows of an open b2.
    static InsuredOverrides fromTable(const dbf::Table& b2);

    // The person's override, nullptr when there is none.
    const InsuredOverride* find(QStringView no) const;
    int size() const { return int(m_rows.size()); }

private:
    QHash<QString, InsuredOverride> m_rows;
};

} // namespace lorq::payroll
