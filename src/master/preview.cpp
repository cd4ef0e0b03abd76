/*
 * Works out a person's monthly pay items and insured amounts from the staff screen's boxes, the
 * unit record's rates and the pay standards. The order inside compute matters: base pay comes
 * first because the regional allowance takes a percentage of it, and the bracket lookup comes last
 * because it needs the sum of all six items. Items scaled by a ratio are rounded to whole dollars
 * before they are added. Nothing is kept between calls.
 */
#include "master/preview.h"
#include "master/insurance.h"
#include "platform/core/big5.h"
#include "platform/dbf/table.h"
#include <algorithm>

namespace lorq::master::preview {

namespace {

// A missing column or an empty table reads as 0. For 地 that turns the regional allowance off; for
// a cap it removes the seniority part.
Decimal unitNumber(const dbf::Table& a1, QStringView field) {
    return a1.hasField(field) && a1.rowCount() > 0 ? a1.number(0, field) : Decimal();
}

int64_t times(int64_t amount, const Decimal& ratio) { return roundDollars(Decimal(amount) * ratio); }

} // namespace

Rates Rates::fromUnitRecord(const dbf::Table& a1, int64_t labourMaxInsured) {
    Rates r;
    r.regional1 = unitNumber(a1, u"地");
    r.regional2 = unitNumber(a1, u"地2");
    r.regional3 = unitNumber(a1, u"地3");
    r.cap1 = unitNumber(a1, u"地上");
    r.cap2 = unitNumber(a1, u"地上2");
    r.cap3 = unitNumber(a1, u"地上3");
    r.healthShare = unitNumber(a1, u"健_比率");
    r.labourMaxInsured = labourMaxInsured;
    return r;
}

int64_t seniorityPeriods(const QDate& joined, const QDate& today) {
    if (!joined.isValid() || !today.isValid()) return 0;
    const qint64 days = joined.daysTo(today);
    // Integer division drops the unfinished period: 364 days give 0, 730 give 2. Leap days are not
    // allowed for, so a period can complete slightly before the calendar anniversary.
    return days > 0 ? days / 365 : 0;
}

Amounts compute(const Inputs& in, const Rates& rates, const PayStandards& standards, const QDate& today) {
    Amounts a;
    // Must stay ahead of the name test, so that a ticked override survives an empty name.
    if (in.fixedInsured) {
        a.insured = in.insured;
        a.health = in.health;
    }
    if (text::trim(in.name).isEmpty()) return a;

    const QString baseCategory = text::trim(in.baseCategory);
    const QString baseGrade = text::trim(in.baseGrade);
    const QString code = text::trim(in.insuranceCode);

    // Base pay, and the grade's civil-service insured amount.
    if (!baseCategory.isEmpty() && !baseGrade.isEmpty()) {
        const BasePay grade = standards.basePay(baseCategory, baseGrade);
        a.basePay = times(grade.pay, in.baseRatio);
        // Every civil-service code is insured on the grade's amount, as the monthly
        // computation insures it (公再 and 公再K included).
        if (!in.fixedInsured && insurance::isCivilInsured(code)) a.insured = grade.civilInsured;
    }

    // Professional allowance.
    const QString profCategory = text::trim(in.professionalCategory);
    const QString profKey = text::trim(in.professionalKey);
    if (!profCategory.isEmpty() && !profKey.isEmpty())
        a.professional = times(standards.professional(profCategory, profKey, baseGrade).amount, in.professionalRatio);

    // Supervisory allowance.
    const QString supCategory = text::trim(in.supervisoryCategory);
    const QString supPost = text::trim(in.supervisoryPost);
    if (!supCategory.isEmpty() && !supPost.isEmpty())
        a.supervisory = times(standards.supervisory(supCategory, supPost).amount, in.supervisoryRatio);

    // Regional allowance: the level amount and 2 % of base pay per whole 365-day period,
    // up to the level's cap. The unit record's level-1 amount switches it on for every level.
    if (rates.regional1 > 0 && !in.noRegional) {
        const Decimal* amount = nullptr;
        const Decimal* cap = nullptr;
        switch (in.regionalLevel) {
        case 1: amount = &rates.regional1, cap = &rates.cap1; break;
        case 2: amount = &rates.regional2, cap = &rates.cap2; break;
        case 3: amount = &rates.regional3, cap = &rates.cap3; break;
        default: break;
        }
        // A level other than 1 to 3 leaves the pointer null and the allowance 0.
        if (amount) {
            a.regional = roundDollars(*amount);
            if (in.joined.isValid()) {
                // Two decimals: 7 periods give raw 14, that is 0.14. With a cap of 0.10 and base
                // pay 30000 the addition is 3000. The cap limits the percentage, not the dollars.
                Decimal k = Decimal::fromRaw(2 * seniorityPeriods(in.joined, today), 2);
                if (k > *cap) k = *cap;
                a.regional += roundDollars(Decimal(a.basePay) * k);
            }
        }
    }

    a.technical = standards.technical(text::trim(in.technicalPost));
    a.danger = standards.danger(text::trim(in.dangerPost));

    // Insured amounts from the bracket list.
    if (!in.fixedInsured && !code.isEmpty()) {
        const int64_t sum = a.basePay + a.professional + a.supervisory + a.regional + a.technical + a.danger;
        const bool labour = insurance::isLabourInsured(code);
        // Labour insurance looks up the full sum, other codes the sum times 健_比率.
        const int64_t base = labour ? sum : roundDollars(Decimal(sum) * rates.healthShare);
        a.health = standards.insuredBracket(base);
        // Only the labour amount has the ceiling: a bracket of 60000 under a ceiling of 45000
        // gives insured 45000 and health 60000. Other codes keep the insured amount set with base
        // pay, or 0.
        if (labour) a.insured = std::min(a.health, rates.labourMaxInsured);
    }
    return a;
}

int64_t extraContributionLimit(int64_t insured, const Decimal& multiple, const Decimal& rate, const Decimal& share) {
    // For example 33333 × 2 × 0.12 = 7999.92, rounded to 8000; a share of 0.35 then gives 2800.
    const int64_t total = roundDollars(Decimal(insured) * multiple * rate);
    return roundDollars(Decimal(total) * share);
}

QString extraContributionMessage(int64_t limit) {
    return QStringLiteral("退撫自付提撥金額超過上限，上限金額為") + QString::number(limit) + QStringLiteral("元");
}

} // namespace lorq::master::preview
