/*
 * Moves a fixed-pay row between its struct form and a `b4` record. One table pairs field names
 * with member pointers, and lookup by name, writing and reading all go through it, so the three
 * agree on the amounts.
 */
#include "payroll/fixed_pay_row.h"
#include "platform/core/error.h"
#include "platform/dbf/table.h"

namespace lorq::payroll {

// Built once and shared. An amount member missing here would be neither written by values nor read
// by fromTable, and would come back as 0.
const QList<FixedPayRow::AmountField>& FixedPayRow::amountFields() {
    using R = FixedPayRow;
    static const QList<AmountField> fields = {
        {"月支薪額", &R::月支薪額}, {"專業加給", &R::專業加給}, {"主管加給", &R::主管加給},
        {"地域加給", &R::地域加給}, {"技術", &R::技術}, {"警勤", &R::警勤},
        {"原月支薪額", &R::原月支薪額}, {"原專業加給", &R::原專業加給}, {"原主管加給", &R::原主管加給},
        {"所得", &R::所得}, {"稅", &R::稅}, {"公自", &R::公自}, {"補助公保", &R::補助公保},
        {"勞自", &R::勞自}, {"補助勞保", &R::補助勞保}, {"健自", &R::健自}, {"補助健保", &R::補助健保},
        {"退自", &R::退自}, {"補助退撫", &R::補助退撫}, {"福利互助", &R::福利互助},
        {"警察互助", &R::警察互助}, {"保額", &R::保額}, {"健額", &R::健額},
        {"自付公保", &R::自付公保}, {"自付勞保", &R::自付勞保}, {"自付健保", &R::自付健保},
        {"自付退撫", &R::自付退撫}, {"發", &R::發},
        {"公提儲金", &R::公提儲金}, {"自提儲金", &R::自提儲金}, {"公提勞退", &R::公提勞退},
        {"自提勞退", &R::自提勞退}, {"勞退舊", &R::勞退舊}, {"健一", &R::健一}, {"補充保費", &R::補充保費},
    };
    return fields;
}

namespace {
// An unknown name throws instead of yielding a null member pointer, which the callers would
// dereference.
int64_t FixedPayRow::*memberOf(QStringView field) {
    for (const auto& f : FixedPayRow::amountFields())
        if (f.name == field) return f.member;
    throw Error(QStringLiteral("資料表 b4 沒有金額欄位 %1").arg(field.toString()));
}
} // namespace

int64_t FixedPayRow::amount(QStringView field) const { return this->*memberOf(field); }
int64_t& FixedPayRow::amount(QStringView field) { return this->*memberOf(field); }

QList<std::pair<QString, dbf::Value>> FixedPayRow::values() const {
    QList<std::pair<QString, dbf::Value>> v;
    // The four extra places are for 年月, no, 天 and 註.
    v.reserve(amountFields().size() + 4);
    v.append({QStringLiteral("年月"), 年月});
    v.append({QStringLiteral("no"), no});
    for (const auto& f : amountFields()) v.append({f.name, Decimal(this->*f.member)});
    // 天 is N(6,3): the days keep three decimals in the table; the remark keeps four.
    v.append({QStringLiteral("天"), 天.roundHalfAway(3)});
    v.append({QStringLiteral("註"), 註});
    return v;
}

FixedPayRow FixedPayRow::fromTable(const dbf::Table& b4, int row) {
    FixedPayRow r;
    r.年月 = b4.trimmed(row, u"年月");
    r.no = b4.trimmed(row, u"no");
    for (const auto& f : amountFields()) r.*f.member = store(b4.number(row, f.name));
    // A day count with a fourth decimal was rounded on writing, so the row read back can differ
    // from the computed one under ==.
    r.天 = b4.number(row, u"天");
    r.註 = b4.text(row, u"註").trimmed();
    return r;
}

} // namespace lorq::payroll
