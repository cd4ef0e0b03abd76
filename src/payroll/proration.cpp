#include "payroll/fixed_pay.h"

namespace lorq::payroll {

namespace {

// ROUND(value × part / whole).
int64_t share(const Decimal& value, const Decimal& part, const Decimal& whole) {
    if (part == whole) return store(value);
    return store((value * part).divided(whole, 16));
}

int64_t share(int64_t value, const Decimal& part, const Decimal& whole) {
    return share(Decimal(value), part, whole);
}

// The civil-service premiums on the days paid, by the exact code.
void prorateCivilInsurance(FixedPayRow& row, const PersonInputs& in, const Decimal& d, const Decimal& n) {
    const UnitRates& u = in.unit;
    const StaffRecord& s = in.staff;
    const QString& code = s.保險;

    Decimal rate;
    bool plain = true;
    if (code == u"公保") rate = u.公_比;
    else if (code == u"公保年") rate = u.公年_比;
    else if (code == u"公保年A") rate = u.公年_比A;
    else if (code == u"公保年F") rate = u.公年_比F;
    else if (code == u"公保年L") rate = u.公年_比L;
    else plain = false;

    if (plain || code == u"公30年") {
        if (!plain) rate = u.公_比;
        const int64_t month = store(Decimal(store(Decimal(row.保額) * rate)) * (u.公_自 + u.公_單));
        const int64_t premium = share(month, d, n);
        if (plain) {
            row.公自 = store(Decimal(premium) * u.公_自);
            row.補助公保 = premium - row.公自;
            row.公自 = store(Decimal(row.公自) * s.保比);
        } else {
            row.補助公保 = premium;
            row.公自 = 0;
        }
    } else if (code == u"公再" || code == u"公再K") {
        row.保額 = in.standards.basePay(s.區月, s.月支).civilInsured;
        if (in.override && in.override->保額 > 0) row.保額 = store(in.override->保額);
        rate = code == u"公再" ? u.公_比 : u.公年_比;
        const int64_t month = store(Decimal(store(Decimal(row.保額) * rate)) * (u.再自 + u.再補));
        const int64_t premium = share(month, d, n);
        row.公自 = store(Decimal(premium) * u.再自);
        row.補助公保 = premium - row.公自;
        row.公自 = store(Decimal(row.公自) * s.保比);
    }
}

} // namespace

DayCounts DayCounts::fullMonth(const PayMonth& month) {
    const Decimal n(month.days());
    return {n, n, n, n, Decimal(30), Decimal(30)};
}

QString partialMonthRemark(const Decimal& paid, const Decimal& monthDays) {
    return QStringLiteral("本月薪資實發 ") + paid.toString(4).rightJustified(8, u' ') + QStringLiteral(" / ") +
           monthDays.roundHalfAway(0).toString().rightJustified(2, u' ');
}

void prorate(FixedPayRow& row, const PersonInputs& in, const DayCounts& days) {
    const UnitRates& u = in.unit;
    const StaffRecord& s = in.staff;
    const Decimal n = days.monthDays;
    // Days paid that are not above 0 count as none.
    const Decimal d = days.paid > 0 ? days.paid : Decimal();

    if (n > 0) {
        // Health premiums by the health days; 健一 keeps the full month.
        row.健自 = share(row.健自, days.health, n);
        row.補助健保 = share(row.補助健保, days.health, n);
        // Separation savings by their days.
        row.公提儲金 = share(row.公提儲金, days.savings, n);
        row.自提儲金 = share(row.自提儲金, days.savings, n);
        // Pay items and dues, each on its own.
        for (int64_t* item : {&row.月支薪額, &row.原月支薪額, &row.專業加給, &row.原專業加給, &row.主管加給,
                              &row.原主管加給, &row.地域加給, &row.技術, &row.警勤, &row.福利互助,
                              &row.警察互助})
            *item = share(*item, d, n);
        // Pension fund: the total by the days paid, the voluntary extra of a new-scheme member
        // apart, then split again.
        const int64_t fund = row.退自 + row.補助退撫;
        const int64_t extra = (s.新制退撫 == 1 && fund != 0) ? share(s.私退撫自付, d, n) : 0;
        const int64_t total = share(fund, d, n) - extra;
        const int64_t own = store(Decimal(total) * u.撫_自);
        row.退自 = own + extra;
        row.補助退撫 = total - own;
        // Civil-service insurance.
        prorateCivilInsurance(row, in, d, n);

        computeTax(row, s, u);

        row.註.clear();
        row.天 = Decimal();
        if (d != n) {
            row.註 = partialMonthRemark(d, n);
            row.天 = d;
        }
    }

    // Labour pension by the days of 30: the amount per day to one decimal first.
    if (days.pension != 30) {
        for (int64_t* item : {&row.自提勞退, &row.公提勞退, &row.勞退舊})
            *item = store(Decimal(*item).divided(Decimal(30), 16).roundHalfAway(1) * days.pension);
        computeTax(row, s, u);
    }

    // Labour insurance by the days of 30, each term inside its own rounding. The labour
    // premiums do not enter taxable income.
    if (days.labour != 30 && s.保險.startsWith(u"勞保")) computeLabourInsurance(row, in, days.labour);
}

} // namespace lorq::payroll
