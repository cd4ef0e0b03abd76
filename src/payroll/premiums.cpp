#include "payroll/fixed_pay.h"
#include "platform/core/big5.h"
#include "data/release_values.h"

namespace lorq::payroll {

namespace {

// The premium rate of a civil-service insurance code that the plain formula serves; false
// for every other code.
bool civilRate(const QString& code, const UnitRates& u, Decimal* rate) {
    if (text::isLiteral(code, u"公保")) *rate = u.公_比;
    else if (text::isLiteral(code, u"公保年")) *rate = u.公年_比;
    else if (text::isLiteral(code, u"公保年A")) *rate = u.公年_比A;
    else if (text::isLiteral(code, u"公保年F")) *rate = u.公年_比F;
    else if (text::isLiteral(code, u"公保年L")) *rate = u.公年_比L;
    else return false;
    return true;
}

// The codes of the labour insurance that cover the occupational accident alone.
bool occupationalOnly(const QString& code) {
    return text::isLiteral(code, u"勞保職") || text::isLiteral(code, u"勞保職無") ||
           text::isLiteral(code, u"勞保僅");
}

// The codes of the labour insurance without employment insurance.
bool withoutEmployment(const QString& code) {
    return text::isLiteral(code, u"勞保無") || text::isLiteral(code, u"勞保無無");
}

// The insured amount of the civil-service insurance that the base grade row gives.
int64_t gradeInsured(const PersonInputs& in) {
    return in.standards.basePay(in.staff.區月, in.staff.月支).civilInsured;
}

// The re-insured codes: their own employee and employer shares, on the grade's insured
// amount unless an override gives one above 0.
void civilReinsured(FixedPayRow& row, const PersonInputs& in, const Decimal& rate) {
    const UnitRates& u = in.unit;
    row.保額 = gradeInsured(in);
    if (in.override && in.override->保額 > 0) row.保額 = store(in.override->保額);
    const int64_t premium = store(Decimal(store(Decimal(row.保額) * rate)) * (u.再自 + u.再補));
    row.公自 = store(Decimal(premium) * u.再自);
    row.補助公保 = premium - row.公自;
}

} // namespace

void computeLabourInsurance(FixedPayRow& row, const PersonInputs& in, const Decimal& days) {
    const UnitRates& u = in.unit;
    const StaffRecord& s = in.staff;
    const QString& code = s.保險;
    const data::ReleaseValues& rv = data::releaseValues();

    // Each term is scaled to the days insured (of 30) inside its own rounding.
    const bool whole = days == 30;
    auto term = [&](const Decimal& x) -> int64_t {
        if (whole) return store(x);
        return store((x * days).divided(Decimal(30), 16));
    };

    int64_t insured = row.健額;
    if (in.override) insured = store(in.override->保額);
    if (insured > rv.labourMaxInsured) insured = rv.labourMaxInsured;
    row.保額 = insured;
    const Decimal 保額(insured), 健額(row.健額);
    const Decimal unpaid = Decimal(1) - s.保比;

    // The occupational-accident base: up to the health insured amount (within its cap) when
    // the insured salary is capped below it; otherwise the insured salary, raised to the
    // minimum wage (tested on 保額, or on 健額 for the occupational-only codes) or not at all
    // (without employment insurance).
    const Decimal capped = row.健額 > rv.occupationalMaxInsured ? Decimal(rv.occupationalMaxInsured) : 健額;
    Decimal base;
    if (保額 < 健額)
        base = capped;
    else if (occupationalOnly(code))
        base = 健額 < u.保下 ? u.保下 : 保額;
    else if (withoutEmployment(code))
        base = 保額;
    else
        base = 保額 < u.保下 ? u.保下 : 保額;

    if (occupationalOnly(code)) {
        row.勞自 = 0;
        row.補助勞保 = term(base * u.職_比);
    } else if (withoutEmployment(code)) {
        row.勞自 = term(保額 * u.勞_比 * u.勞_自);
        if (s.保比 != 1 && row.勞自 > 0) row.勞自 -= term(保額 * u.勞_比 * u.勞_自 * unpaid);
        row.補助勞保 = term(保額 * u.勞_比 * u.勞_單) + term(base * u.職_比);
    } else {
        row.勞自 = term(保額 * u.勞_比 * u.勞_自) + term(保額 * u.勞_就 * u.勞_自);
        if (s.保比 != 1 && row.勞自 > 0)
            row.勞自 -= term(保額 * u.勞_比 * u.勞_自 * unpaid) + term(保額 * u.勞_就 * u.勞_自 * unpaid);
        row.補助勞保 = term(保額 * u.勞_比 * u.勞_單) + term(保額 * u.勞_就 * u.勞_單) + term(base * u.職_比);
    }
    if (insured == 0) row.補助勞保 = 0;
}

void computeInsurance(FixedPayRow& row, const PersonInputs& in) {
    const UnitRates& u = in.unit;
    const StaffRecord& s = in.staff;
    const QString& code = s.保險;

    // Health insured amount: the override's as stored, else the pay items through the
    // bracket list (scaled by 健_比率 except for labour codes).
    if (s.健保口 > 0) {
        if (in.override) {
            row.健額 = store(in.override->健額);
        } else {
            const int64_t sum = row.月支薪額 + row.專業加給 + row.主管加給 + row.地域加給 + row.原月支薪額 +
                                row.原專業加給 + row.原主管加給 + row.技術 + row.警勤;
            const int64_t base = text::beginsLiteral(code, u"勞保") ? sum : store(Decimal(sum) * u.健_比率);
            row.健額 = in.standards.insuredBracket(base);
        }
    }

    // Civil-service insurance.
    if (text::beginsLiteral(code, u"公保") || text::beginsLiteral(code, u"公30年")) {
        row.保額 = in.override ? store(in.override->保額) : gradeInsured(in);
        Decimal rate;
        if (civilRate(code, u, &rate)) {
            const Decimal premium = Decimal(store(Decimal(row.保額) * rate)) * (u.公_自 + u.公_單);
            row.公自 = store(premium * u.公_自);
            row.補助公保 = store(premium - Decimal(row.公自));
        } else if (text::isLiteral(code, u"公30年")) {
            const Decimal premium = Decimal(store(Decimal(row.保額) * u.公_比)) * (u.公_自 + u.公_單);
            row.補助公保 = store(premium);
            row.公自 = 0;
        }
    }
    if (text::beginsLiteral(code, u"公再")) civilReinsured(row, in, u.公_比);
    if (text::beginsLiteral(code, u"公再K")) civilReinsured(row, in, u.公年_比);

    // Labour insurance.
    if (text::beginsLiteral(code, u"勞保")) computeLabourInsurance(row, in, Decimal(30));

    // Share factor of the employee's civil-service premium.
    row.公自 = store(Decimal(row.公自) * s.保比);

    // Health premiums: one head's employee premium, the heads charged (within the cap), less
    // the waived heads (rounded up) and the monthly reduction.
    row.健一 = store(Decimal(row.健額) * u.健_比 * u.公_健自);
    const Decimal heads = s.健保口 < u.健_上 ? s.健保口 : u.健_上;
    const Decimal one(row.健一);
    const Decimal waived = (one * s.健免).ceiling();
    const Decimal employer = Decimal(row.健額) * u.健_比 * u.公_健單 * (Decimal(1) + u.健_口);
    if (text::isLiteral(code, u"公30年")) {
        // The unit bears the insured person's own head as well.
        row.健自 = store(Decimal(store(one * (heads - Decimal(1)))) - waived - s.健減);
        row.補助健保 = u.公_健單 == 0 ? 0 : store(employer) + row.健一;
    } else {
        row.健自 = store(Decimal(store(one * heads)) - waived - s.健減);
        if (text::beginsLiteral(code, u"公") || text::beginsLiteral(s.區月, u"軍"))
            row.補助健保 = store(employer);
        if (text::beginsLiteral(code, u"勞"))
            row.補助健保 = store(Decimal(row.健額) * u.健_比 * u.勞_健單 * (Decimal(1) + u.健_口));
    }
}

} // namespace lorq::payroll
