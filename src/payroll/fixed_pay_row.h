#pragma once
#include "platform/core/decimal.h"
#include "platform/dbf/value.h"
#include <QList>
#include <QString>
#include <cstdint>

namespace lorq::dbf {
class Table;
} // namespace lorq::dbf

namespace lorq::payroll {

// One monthly fixed-pay row (b4) of one person and month. Amounts are whole dollars: a
// value computed with a fraction is rounded half away from zero where it is stored, which
// `store` does. A new row has every amount 0.
struct FixedPayRow {
    QString 年月, no;
    // Pay items.
    int64_t 月支薪額 = 0, 專業加給 = 0, 主管加給 = 0, 地域加給 = 0, 技術 = 0, 警勤 = 0;
    int64_t 原月支薪額 = 0, 原專業加給 = 0, 原主管加給 = 0;
    // Tax.
    int64_t 所得 = 0, 稅 = 0;
    // Insurance premiums, employee and employer shares.
    int64_t 公自 = 0, 補助公保 = 0, 勞自 = 0, 補助勞保 = 0, 健自 = 0, 補助健保 = 0;
    // Pension fund.
    int64_t 退自 = 0, 補助退撫 = 0;
    // Dues.
    int64_t 福利互助 = 0, 警察互助 = 0;
    // Insured amounts.
    int64_t 保額 = 0, 健額 = 0;
    // Pay-sheet fields, written by the monthly reports; the computation leaves them 0.
    int64_t 自付公保 = 0, 自付勞保 = 0, 自付健保 = 0, 自付退撫 = 0, 發 = 0;
    // Partial month: the days paid (0 for a full month) and the remark.
    Decimal 天;
    int64_t 公提儲金 = 0, 自提儲金 = 0, 公提勞退 = 0;
    QString 註;
    int64_t 自提勞退 = 0, 勞退舊 = 0, 健一 = 0, 補充保費 = 0;

    // The amount fields of the row by name, in stored order ("天" excluded).
    struct AmountField {
        QString name;
        int64_t FixedPayRow::*member;
    };
    static const QList<AmountField>& amountFields();
    // An amount by field name; lorq::Error for a name that is not an amount of the row.
    int64_t amount(QStringView field) const;
    int64_t& amount(QStringView field);

    // The row as the values of a b4 append, every field named.
    QList<std::pair<QString, dbf::Value>> values() const;
    // A stored row of an open b4.
    static FixedPayRow fromTable(const dbf::Table& b4, int row);

    bool operator==(const FixedPayRow&) const = default;
};

// Rounds a computed value to whole dollars, halves away from zero, as a row stores it.
inline int64_t store(const Decimal& d) { return roundDollars(d); }

} // namespace lorq::payroll
