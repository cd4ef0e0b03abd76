/*
 * Turns a staff record and the pay standards into whole-dollar monthly parts, the sum of those
 * parts into an hourly or daily rate, and an hourly rate with hours into amounts. overtimeParts
 * and leaveParts start from zero and fill in the parts that are switched on, through shared
 * helpers that give 0 for a blank code or a missing standard row. The sum then goes to hourlyRate,
 * or through leaveDailyRate to one of two formulas. No state is kept between calls, and the
 * current date comes in as an argument.
 */
#include "allowances/pay_parts.h"
#include "platform/core/big5.h"

namespace lorq::allowances {

using master::StandardRow;

int64_t serviceYears(const QDate& hired, const QDate& today) {
    if (!hired.isValid()) return 0;
    // Leap days are not allowed for: 730 days make 2 years, 729 make 1. A hire date one day ahead
    // gives -((1 + 364) / 365) = -1.
    const int64_t days = hired.daysTo(today);
    // FLOOR, also for a hire date after today.
    return days >= 0 ? days / 365 : -((-days + 364) / 365);
}

namespace {

bool filled(QStringView a, QStringView b) { return !text::trim(a).isEmpty() && !text::trim(b).isEmpty(); }

// Null when either code is blank, so callers test the pointer before reading it.
const StandardRow* gradeRow(const master::PayStandards& a2, const payroll::StaffRecord& s) {
    if (!filled(s.區月, s.月支)) return nullptr;
    return a2.gradeRow(text::trim(s.區月), text::trim(s.月支));
}

bool beginsCredit(QStringView key) { return text::trim(key).startsWith(QStringLiteral("有教育學分")); }

// 專業比 multiplies the standard amount before the one rounding to dollars; the beginning of 專業 picks
// the credit or the plain column.
int64_t professionalOf(const master::PayStandards& a2, const payroll::StaffRecord& s, bool categoryBegins) {
    if (!filled(s.區專, s.專業)) return 0;
    const StandardRow* r = professionalRow(a2, s, categoryBegins);
    if (!r) return 0;
    const Decimal amount = beginsCredit(s.專業) ? Decimal(r->professionalCredit) : Decimal(r->professional);
    return roundDollars(amount * s.專業比);
}

int64_t supervisoryOf(const master::PayStandards& a2, const payroll::StaffRecord& s) {
    if (!filled(s.區主, s.主管)) return 0;
    const StandardRow* r = a2.postRow(text::trim(s.區主), text::trim(s.主管));
    return r ? roundDollars(Decimal(r->supervisory) * s.主管比) : 0;
}

int64_t baseOf(const master::PayStandards& a2, const payroll::StaffRecord& s) {
    const StandardRow* g = gradeRow(a2, s);
    return g ? roundDollars(Decimal(g->basePay) * s.月支比) : 0;
}

// Not capped here: 10 full years give 0.20, and the callers cut it to the cap of the level.
Decimal seniority(const payroll::StaffRecord& s, const QDate& today) {
    return Decimal::fromString(u"0.02") * Decimal(serviceYears(s.日, today));
}

} // namespace

// A 區專 of 公 plus further characters matches only with `categoryBegins`, and is then looked up
// under 公 alone, not under its full text.
const StandardRow* professionalRow(const master::PayStandards& a2, const payroll::StaffRecord& s, bool categoryBegins) {
    const QString c = text::trim(s.區專), key = text::trim(s.專業);
    auto is = [&](const char* cat) {
        const QString k = QString::fromUtf8(cat);
        return categoryBegins ? c.startsWith(k) : c == k;
    };
    if (is("員")) return a2.gradeRow(QStringLiteral("員"), key);
    for (const char* cat : {"公", "職", "工", "醫", "軍", "警"})
        if (is(cat)) return a2.postRow(QString::fromUtf8(cat), key);
    // The fallback reads 區月 and 月支 instead of 區專 and 專業, and is null when one of them is blank.
    return gradeRow(a2, s);
}

PayParts overtimeParts(const payroll::StaffRecord& s, const master::PayStandards& a2, const PartSwitches& on,
                       const RegionalLevels& regional, const QDate& today) {
    PayParts p;
    if (on.base) p.base = baseOf(a2, s);
    if (on.professional) p.professional = professionalOf(a2, s, false);
    if (on.supervisory) p.supervisory = supervisoryOf(a2, s);
    // A 地 of 1 excludes the person. With amount 1000, cap 0.30 and 20 years, k falls from 0.40 to
    // 0.30 and the part is 1300.
    if (on.regional && regional.amount[0] > Decimal(0) && s.地 != Decimal(1)) {
        Decimal k = seniority(s, today);
        if (k > regional.cap[0]) k = regional.cap[0];
        p.regional = roundDollars(regional.amount[0] * (Decimal(1) + k));
    }
    return p;
}

PayParts leaveParts(const payroll::StaffRecord& s, const master::PayStandards& a2, const PartSwitches& on,
                    const RegionalLevels& regional, const QDate& today) {
    PayParts p;
    if (on.base) p.base = baseOf(a2, s);
    if (on.professional) p.professional = professionalOf(a2, s, true);
    if (on.supervisory) p.supervisory = supervisoryOf(a2, s);
    if (on.regional && regional.amount[0] > Decimal(0) && s.地 != Decimal(1)) {
        const int level = int(s.地加級別.toInt64());
        // Keeps the array index within 0 to 2 and refuses fractions: 2.5 no longer equals its
        // whole number and earns nothing.
        if (level >= 1 && level <= 3 && s.地加級別 == Decimal(level)) {
            Decimal k = seniority(s, today);
            if (k > regional.cap[level - 1]) k = regional.cap[level - 1];
            const StandardRow* g = gradeRow(a2, s);
            const Decimal grade = g ? Decimal(g->basePay) : Decimal();
            // Seniority here adds a share of the grade's full base pay, without 月支比: amount 500, k
            // 0.10 and grade 20000 give 2500. Without a grade row the level's amount stands alone.
            p.regional = roundDollars(regional.amount[level - 1] + k * grade);
        }
    }
    if (on.technical && !text::trim(s.技術).isEmpty()) p.technical = a2.technical(text::trim(s.技術));
    if (on.danger && !text::trim(s.警勤).isEmpty()) p.danger = a2.danger(text::trim(s.警勤));
    return p;
}

Decimal hourlyRate(int64_t sum, const Decimal& divisor, RateRounding rounding) {
    if (divisor <= Decimal(0)) return Decimal();
    // A sum of 50120 over 240 is 208.8333: Whole gives 208, Round 209, TwoPlaces 208.83.
    switch (rounding) {
    case RateRounding::Whole: return Decimal(sum).divided(divisor, 12).truncated(0);
    case RateRounding::Round: return Decimal(sum).divided(divisor, 12).roundHalfAway(0);
    case RateRounding::TwoPlaces: {
        // FLOOR(S × 100 / divisor) / 100; S is not negative, so cutting is flooring.
        const Decimal hundredths = Decimal(sum * 100).divided(divisor, 12);
        Decimal floored = hundredths.truncated(0);
        // Truncation moves a negative fraction up towards zero, so one is taken off: -2.5 becomes
        // -2, then -3.
        if (hundredths.isNegative() && floored != hundredths) floored -= Decimal(1);
        return floored.divided(Decimal(100), 2);
    }
    }
    return Decimal();
}

OvertimeAmount overtimeAmount(const Decimal& rate, const Decimal& hours, const Decimal& hours1, const Decimal& hours2,
                              QStringView insurance) {
    OvertimeAmount a;
    const Decimal ordinary = hours * rate;
    // 勞 may stand anywhere in the code here, while uses30DayRate wants it to begin with 勞保. 3
    // hours at 100.10 make 300.30: 301 if insured, else 300.
    a.ordinary = insurance.contains(u'勞') ? roundUpDollars(ordinary) : roundDollars(ordinary);
    // Rounding the rate before multiplying changes the result: at rate 200, rate1 is 267, so 2
    // hours give 534 and not 533.
    const Decimal rate1 = (rate * Decimal(4)).divided(Decimal(3), 12).roundHalfAway(0);
    const Decimal rate2 = (rate * Decimal(5)).divided(Decimal(3), 12).roundHalfAway(0);
    a.extended1 = roundDollars(hours1 * rate1);
    a.extended2 = roundDollars(hours2 * rate2);
    return a;
}

// The hour is rounded before the day is made of it: 50000 gives 208 × 8 = 1664, while rate30Days
// gives 1667.
int64_t rate240Hours(int64_t sum) { return roundDollars(Decimal(sum).divided(Decimal(240), 12)) * 8; }
int64_t rate30Days(int64_t sum) { return roundDollars(Decimal(sum).divided(Decimal(30), 12)); }

bool uses30DayRate(LeaveCaller caller, QStringView insurance, QStringView baseCategory, bool labourStandardsTicked) {
    if (!text::trim(insurance).startsWith(QStringLiteral("勞保"))) return false;
    const bool worker = text::trim(baseCategory).startsWith(u'工');
    switch (caller) {
    case LeaveCaller::DaysEdit: return labourStandardsTicked && !worker;
    case LeaveCaller::DefaultDays: return !worker;
    // The rate table looks at the ticked box alone, so a 工 category does not rule out the 30-day
    // rate here.
    case LeaveCaller::RateTable: return labourStandardsTicked;
    }
    return false;
}

int64_t leaveDailyRate(LeaveCaller caller, const PayParts& parts, QStringView insurance, QStringView baseCategory,
                       bool labourStandardsTicked) {
    return uses30DayRate(caller, insurance, baseCategory, labourStandardsTicked) ? rate30Days(parts.sum())
                                                                                 : rate240Hours(parts.sum());
}

int leadingNumber(QStringView text) {
    const QString t = text::trim(text);
    int v = 0, i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    // The test below 128 stops at full-width digits, which isDigit accepts but whose codes would
    // give wrong values.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) v = v * 10 + (t[i].unicode() - '0');
    return negative ? -v : v;
}

} // namespace lorq::allowances
