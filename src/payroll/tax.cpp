#include "payroll/fixed_pay.h"
#include "platform/core/big5.h"

namespace lorq::payroll {

namespace {

// A monthly tax of this much or less is not withheld.
constexpr int64_t kLeastWithheld = 2000;

Decimal::Int pow10(int n) {
    Decimal::Int r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// INT(x / y): the exact quotient with its fraction dropped (toward zero).
int64_t wholeQuotient(const Decimal& x, const Decimal& y) {
    // x / y = (mx / 10^sx) / (my / 10^sy) = (mx * 10^sy) / (my * 10^sx)
    const Decimal::Int num = x.mantissa() * pow10(y.scale());
    const Decimal::Int den = y.mantissa() * pow10(x.scale());
    return int64_t(num / den);
}

} // namespace

int64_t tableMethodTax(int64_t taxable, const Decimal& dependants, const UnitRates& u) {
    // The month's income down to a multiple of 500, annualised, less the exemptions and the
    // deductions.
    const int64_t month = wholeQuotient(Decimal(taxable), Decimal(500)) * 500;
    const Decimal a = Decimal(month) * Decimal(12) - (Decimal(1) + dependants) * u.稅_免額 - u.稅_標準 -
                      u.稅_特別;
    // The annual tax by the brackets; where the bounds overlap the higher bracket answers,
    // and an amount in a gap between them is not taxed.
    Decimal annual;
    if (a <= u.稅_b1) annual = a * u.稅_c1 - u.稅_d1;
    if (u.稅_a2 < a && a <= u.稅_b2) annual = a * u.稅_c2 - u.稅_d2;
    if (u.稅_a3 < a && a <= u.稅_b3) annual = a * u.稅_c3 - u.稅_d3;
    if (u.稅_a4 < a && a <= u.稅_b4) annual = a * u.稅_c4 - u.稅_d4;
    if (a > u.稅_a5) annual = a * u.稅_c5 - u.稅_d5;
    // The month's share, cut down to whole tens.
    return wholeQuotient(annual, Decimal(120)) * 10;
}

void computeTax(FixedPayRow& row, const StaffRecord& s, const UnitRates& u) {
    if (u.稅 == 1) {
        row.所得 = store(Decimal(row.月支薪額 + row.專業加給) - s.抵扣 +
                         Decimal(row.原月支薪額 + row.原專業加給 - row.自提勞退));
        row.稅 = 0;
        if (u.撫 == 1) row.所得 -= row.退自;
        if (u.主稅 == 1) row.所得 += row.主管加給 + row.原主管加給;
        if (u.地稅 == 1) row.所得 += row.地域加給;
        if (u.技稅 == 1) row.所得 += row.技術;
        if (u.警稅 == 1) row.所得 += row.警勤;
        if (text::beginsLiteral(s.區月, u"公") && s.退 == 1 && s.離儲 == 1) row.所得 -= row.自提儲金;
        row.所得 = store(Decimal(row.所得) * (Decimal(1) - s.免稅比));
        if (row.所得 < 0) row.所得 = 0;

        if (s.扣方 == 0 || s.扣方 == 1) {
            row.稅 = tableMethodTax(row.所得, s.扶養, u);
        } else if (s.扣方 == 2) {
            row.稅 = truncateDollars(Decimal(row.所得) * u.稅_比);
        } else if (s.扣方 == 3) {
            row.所得 = 0;
            row.稅 = 0;
        }
        if (row.稅 <= kLeastWithheld) row.稅 = 0;
        if (Decimal(row.稅) < s.稅 && row.所得 > 0) row.稅 = store(s.稅);
    }

    // The supplementary premium on the salary of a person not health-insured at the unit.
    row.補充保費 = 0;
    if (row.健額 == 0 && Decimal(row.所得) >= u.保下 && s.免二 == 0)
        row.補充保費 = store(Decimal(row.所得) * u.補保_比);
}

} // namespace lorq::payroll
