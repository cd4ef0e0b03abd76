// Health insured amount, civil-service and labour insurance, and health premiums.
#include "payroll/compute_support.h"

namespace lorq::payroll::test {
namespace {

// A civil servant of point 590: S = 44970, bracket 45800, insured salary 44970.
void civil(Scenario& s, const char* code) {
    s.staff.區月 = QStringLiteral("公");
    s.staff.月支 = QStringLiteral("590");
    // The code arrives as UTF-8 bytes because the cases write it as a plain literal. An empty
    // literal stands for a person without an insurance code, as the last health case does.
    s.staff.保險 = QString::fromUtf8(code);
}

// An employee of grade 280 with the grade's professional allowance: S = 21220 + 20870 =
// 42090, not scaled, bracket 43900.
void labour(Scenario& s, const char* code) {
    s.staff.區月 = QStringLiteral("員");
    // Base grade and professional allowance each need their own pair of keys; the pay sum of 42090
    // holds both.
    s.staff.月支 = QStringLiteral("280");
    s.staff.區專 = QStringLiteral("員");
    s.staff.專業 = QStringLiteral("280");
    s.staff.保險 = QString::fromUtf8(code);
}

// A labour-insured person whose override makes 保額 = 健額 = 27600, below the minimum wage.
void lowLabour(Scenario& s, const char* code) {
    labour(s, code);
    // The order after the staff number is 保額, then 健額. Equal values matter here, since the floor
    // at the minimum wage of 28590 is tied to 保額 not exceeding 健額; compare the case with 健額 0
    // further down.
    s.override = InsuredOverride{s.staff.no, 27600, 27600};
}

// The premium P is rounded once, the employee's share is rounded from P and the employer gets the
// rest: 3247 − 1136 = 2111. The insured salary 保額 comes from the grade, while 健額 comes from the
// bracket of the pay sum, so the two differ for the same person.
const std::vector<Case> kCivil = {
    {"公保 at 公_比, split by 公_自 and 公_單", [](Scenario& s) { civil(s, "公保"); },
     // P = ROUND(44970 × 0.0722) = 3247; 公自 = ROUND(3247 × 0.35)
     {{"健額", 45800}, {"保額", 44970}, {"公自", 1136}, {"補助公保", 2111}}},
    {"公保年 at 公年_比", [](Scenario& s) { civil(s, "公保年"); }, {{"公自", 1399}, {"補助公保", 2599}}},
    {"公保年A at 公年_比A", [](Scenario& s) { civil(s, "公保年A"); }, {{"公自", 2462}, {"補助公保", 4571}}},
    {"公保年F at 公年_比F", [](Scenario& s) { civil(s, "公保年F"); }, {{"公自", 2570}, {"補助公保", 4774}}},
    {"公保年L at 公年_比L", [](Scenario& s) { civil(s, "公保年L"); }, {{"公自", 1624}, {"補助公保", 3017}}},
    {"公30年: the employer bears the whole premium", [](Scenario& s) { civil(s, "公30年"); },
     {{"保額", 44970}, {"公自", 0}, {"補助公保", 3247}}},
    {"公再 at 公_比, split by 再自 and 再補", [](Scenario& s) { civil(s, "公再"); },
     // ROUND(3247 × 0.675) = 2192
     {{"保額", 44970}, {"公自", 2192}, {"補助公保", 1055}}},
    {"公再K at 公年_比", [](Scenario& s) { civil(s, "公再K"); }, {{"公自", 2699}, {"補助公保", 1299}}},
    {"another code beginning with 公保 gets the insured salary and no premium",
     [](Scenario& s) { civil(s, "公保X"); }, {{"保額", 44970}, {"公自", 0}, {"補助公保", 0}}},
    {"the share factor halves 公自 after the split", [](Scenario& s) {
         civil(s, "公保");
         // The factor is applied to the finished 1136, giving 568. The employer keeps 2111, so the
         // two shares no longer add up to P = 3247.
         s.staff.保比 = dec("0.5");
     },
     {{"公自", 568}, {"補助公保", 2111}}},
    {"the share factor on an annuity code", [](Scenario& s) {
         civil(s, "公保年A");
         // P is 2462 + 4571 = 7033 here. Only the employee's 2462 is halved, to 1231, and the
         // employer does not take over the difference.
         s.staff.保比 = dec("0.5");
     },
     {{"公自", 1231}, {"補助公保", 4571}}},
    {"an override's 保額 replaces the grade's, as stored", [](Scenario& s) {
         civil(s, "公保");
         // Both stored amounts are used as they are. P = ROUND(40000 × 0.0722) = 2888, of which 35
         // % is 1011 and the remainder 1877.
         s.override = InsuredOverride{s.staff.no, 40000, 50600};
     },
     {{"健額", 50600}, {"保額", 40000}, {"公自", 1011}, {"補助公保", 1877}}},
    {"an override 保額 of 0 gives a civil-service code no premium", [](Scenario& s) {
         civil(s, "公保");
         // A stored 0 counts as a real insured salary for this code and does not fall back to the
         // grade's 44970. The next case pins the opposite for 公再, so the two branches must not be
         // merged.
         s.override = InsuredOverride{s.staff.no, 0, 50600};
     },
     {{"保額", 0}, {"公自", 0}, {"補助公保", 0}}},
    {"an override 保額 of 0 leaves 公再 on the grade", [](Scenario& s) {
         civil(s, "公再");
         // Under 公再 a stored 0 counts as no override, and the premium is worked out from 44970 as
         // usual.
         s.override = InsuredOverride{s.staff.no, 0, 50600};
     },
     {{"保額", 44970}, {"公自", 2192}, {"補助公保", 1055}}},
    {"without health heads: 健額 and 健一 0, 保額 from the grade", [](Scenario& s) {
         civil(s, "公保");
         // Health heads govern the health side alone. 保額 and 公自 keep the values of an ordinary 公保
         // person, unlike a labour code, whose insured amount falls to 0 as well.
         s.staff.健保口 = 0;
     },
     {{"健額", 0}, {"健一", 0}, {"健自", 0}, {"補助健保", 0}, {"保額", 44970}, {"公自", 1136}}},
    {"the pay sum of a civil code is scaled by 健_比率 before the bracket lookup",
     [](Scenario& s) {
         civil(s, "公保");
         // Unscaled, 44970 would land in bracket 45800; scaled, it is raised to the lowest
         // bracket, 28590.
         s.unit.健_比率 = dec("0.5"); // 22485, below the lowest bracket
     },
     {{"健額", 28590}}},
};

TEST(ComputeInsurance, CivilServiceCodes) {
    const auto a2 = standards();
    for (const Case& c : kCivil) {
        Scenario s;
        c.arrange(s);
        expectAmounts(computeFixedPay(inputsOf(s, a2), s.month), c);
    }
}

// The insured amount for the ordinary and employment parts and the base of the occupational part
// are chosen separately, and each term is rounded before summing. The codes differ in which of the
// three terms they include. The occupational term is borne by the employer alone.
const std::vector<Case> kLabour = {
    {"勞保: ordinary, employment and occupational parts", [](Scenario& s) { labour(s, "勞保"); },
     // 勞自 = ROUND(43900 × 0.115 × 0.2) + ROUND(43900 × 0.01 × 0.2) = 1010 + 88
     // 補助勞保 = 3534 + 307 + ROUND(43900 × 0.0021) = 3534 + 307 + 92
     {{"健額", 43900}, {"保額", 43900}, {"勞自", 1098}, {"補助勞保", 3933}}},
    {"the labour pay sum is not scaled by 健_比率", [](Scenario& s) {
         labour(s, "勞保");
         // Scaled, 42090 would become 21045 and fall to the lowest bracket, 28590. That 43900
         // stands shows the factor is tied to the kind of code.
         s.unit.健_比率 = dec("0.5");
     },
     {{"健額", 43900}}},
    {"勞保墊 as 勞保", [](Scenario& s) { labour(s, "勞保墊"); }, {{"勞自", 1098}, {"補助勞保", 3933}}},
    {"勞保無 and 勞保無無: no employment insurance", [](Scenario& s) { labour(s, "勞保無"); },
     {{"勞自", 1010}, {"補助勞保", 3626}}},
    {"勞保無無", [](Scenario& s) { labour(s, "勞保無無"); }, {{"勞自", 1010}, {"補助勞保", 3626}}},
    {"勞保職: the occupational part alone", [](Scenario& s) { labour(s, "勞保職"); },
     {{"保額", 43900}, {"勞自", 0}, {"補助勞保", 92}}},
    {"勞保職無", [](Scenario& s) { labour(s, "勞保職無"); }, {{"勞自", 0}, {"補助勞保", 92}}},
    {"勞保僅", [](Scenario& s) { labour(s, "勞保僅"); }, {{"勞自", 0}, {"補助勞保", 92}}},
    {"a health insured amount of 50000 gives 保額 45800 and an occupational base of 50000",
     [](Scenario& s) {
         labour(s, "勞保");
         // The cap of 45800 applies to 保額 even when the amount comes from an override, while the
         // occupational part follows the uncapped 健額: ROUND(50000 × 0.0021) = 105.
         s.override = InsuredOverride{s.staff.no, 50000, 50000};
     },
     // 勞自 = 1053 + 92; 補助勞保 = 3687 + 321 + ROUND(50000 × 0.0021)
     {{"健額", 50000}, {"保額", 45800}, {"勞自", 1145}, {"補助勞保", 4113}}},
    {"above 72800 the occupational base is 72800", [](Scenario& s) {
         labour(s, "勞保");
         // The occupational part has its own, higher cap: ROUND(72800 × 0.0021) = 153, and 3687 +
         // 321 + 153 = 4161. Using 80200 would give 168.
         s.override = InsuredOverride{s.staff.no, 80200, 80200};
     },
     {{"保額", 45800}, {"勞自", 1145}, {"補助勞保", 4161}}},
    {"保額 = 健額 below the minimum wage: occupational part on the minimum wage",
     [](Scenario& s) { lowLabour(s, "勞保"); },
     // 勞自 = 635 + 55; 補助勞保 = 2222 + 193 + ROUND(28590 × 0.0021)
     {{"保額", 27600}, {"勞自", 690}, {"補助勞保", 2475}}},
    {"the same under 勞保墊", [](Scenario& s) { lowLabour(s, "勞保墊"); }, {{"勞自", 690}, {"補助勞保", 2475}}},
    {"the same under an occupational-only code", [](Scenario& s) { lowLabour(s, "勞保僅"); },
     {{"勞自", 0}, {"補助勞保", 60}}},
    {"勞保無 pays the occupational part on 保額, with no floor", [](Scenario& s) { lowLabour(s, "勞保無"); },
     // 勞自 = ROUND(27600 × 0.023); 補助勞保 = 2222 + ROUND(27600 × 0.0021)
     {{"勞自", 635}, {"補助勞保", 2280}}},
    {"保比 0.5 halves each employee term, each rounded apart", [](Scenario& s) {
         labour(s, "勞保");
         // The reduction is worked out for each unrounded term and then subtracted: 1098 − 505 −
         // 44 = 549. The employer's 3933 does not grow by what the person saves.
         s.staff.保比 = dec("0.5");
     },
     // 1098 − ROUND(504.85) − ROUND(43.9)
     {{"勞自", 549}, {"補助勞保", 3933}}},
    {"保比 0.5 under 勞保無", [](Scenario& s) {
         labour(s, "勞保無");
         // Without the employment term a single reduction is left: 1010 − 505 = 505.
         s.staff.保比 = dec("0.5");
     },
     {{"勞自", 505}}},
    {"no health heads and no override: nothing insured", [](Scenario& s) {
         labour(s, "勞保");
         // A labour code takes 保額 from the health insured amount, so 0 heads leave nothing to
         // insure. A civil code in the same state still has its grade.
         s.staff.健保口 = 0;
     },
     {{"健額", 0}, {"保額", 0}, {"勞自", 0}, {"補助勞保", 0}, {"健自", 0}}},
    {"no health heads but an override: insured on the override's 保額", [](Scenario& s) {
         labour(s, "勞保");
         s.staff.健保口 = 0;
         // The override brings labour insurance back but not health insurance: its 健額 of 27600 is
         // ignored while there are no health heads.
         s.override = InsuredOverride{s.staff.no, 27600, 27600};
     },
     // 健額 stays 0, so 保額 is not below it: the occupational base is the minimum wage.
     {{"健額", 0}, {"保額", 27600}, {"勞自", 690}, {"補助勞保", 2475}}},
};

TEST(ComputeInsurance, LabourCodes) {
    const auto a2 = standards();
    for (const Case& c : kLabour) {
        Scenario s;
        c.arrange(s);
        expectAmounts(computeFixedPay(inputsOf(s, a2), s.month), c);
    }
}

// 健一 is the rounded premium of one head, and 健自 builds on it by the number of heads, less waiver
// and reduction. The employer's share uses the average number of dependants instead, so it does
// not move with the person's own head count.
const std::vector<Case> kHealth = {
    {"one head of a civil code: employer share at 公_健單 with the average dependants",
     [](Scenario& s) { civil(s, "公保"); },
     // 健一 = ROUND(45800 × 0.0517 × 0.3); 補助健保 = ROUND(45800 × 0.0517 × 0.7 × 1.56)
     {{"健一", 710}, {"健自", 710}, {"補助健保", 2586}}},
    {"a labour code: employer share at 勞_健單", [](Scenario& s) { labour(s, "勞保"); },
     {{"健一", 681}, {"健自", 681}, {"補助健保", 2124}}},
    {"6 heads with a cap of 4 charge 4", [](Scenario& s) {
         civil(s, "公保");
         // 710 × 4 = 2840; charging all 6 heads would give 4260.
         s.staff.健保口 = 6;
     },
     {{"健自", 2840}}},
    {"waived heads are rounded up and the reduction taken off", [](Scenario& s) {
         labour(s, "勞保");
         s.staff.健保口 = 3;
         // 健免 is a number of heads, so a quarter head waives 681 × 0.25 = 170.25, rounded up to
         // 171. With the fixed reduction that makes 2043 − 171 − 100 = 1772.
         s.staff.健免 = dec("0.25");
         s.staff.健減 = 100;
     },
     // 681 × 3 − CEILING(170.25) − 100
     {{"健自", 1772}}},
    {"a fractional head count is stored, and so rounded, before the subtractions",
     [](Scenario& s) {
         labour(s, "勞保");
         // 681 × 1.5 = 1021.5 is rounded to 1022 at this point, so later subtractions start from a
         // whole amount.
         s.staff.健保口 = dec("1.5");
     },
     {{"健自", 1022}}},
    {"公30年 with one head: the employer pays the person's own head", [](Scenario& s) { civil(s, "公30年"); },
     {{"健一", 710}, {"健自", 0}, {"補助健保", 3296}}},
    {"公30年 with two heads and a waiver", [](Scenario& s) {
         civil(s, "公30年");
         // The person's own head moves to the employer, 2586 + 710 = 3296, and one head remains to
         // be charged. The waiver then takes off half of it.
         s.staff.健保口 = 2;
         s.staff.健免 = dec("0.5");
     },
     // 710 × 1 − CEILING(355)
     {{"健自", 355}, {"補助健保", 3296}}},
    {"公30年 with no employer share rate pays no employer share", [](Scenario& s) {
         civil(s, "公30年");
         // A zero rate clears the whole employer amount, the person's own head included; otherwise
         // 710 would remain.
         s.unit.公_健單 = 0;
     },
     {{"補助健保", 0}}},
    {"military staff without a code: health premiums only, employer at the civil rate",
     [](Scenario& s) {
         // The pay of 38460 falls in bracket 40100. The missing code does not cancel the
         // employer's share for the military, whereas for the civil servant in the next case it
         // does.
         s.staff.區月 = QStringLiteral("軍");
         s.staff.月支 = QStringLiteral("少校一");
     },
     {{"健額", 40100}, {"健一", 622}, {"健自", 622}, {"補助健保", 2264}, {"保額", 0}, {"公自", 0}}},
    {"a civil servant without a code pays the employee share and gets no employer share",
     [](Scenario& s) { civil(s, ""); }, {{"健自", 710}, {"補助健保", 0}, {"保額", 0}}},
};

TEST(ComputeInsurance, HealthPremiums) {
    const auto a2 = standards();
    for (const Case& c : kHealth) {
        Scenario s;
        c.arrange(s);
        expectAmounts(computeFixedPay(inputsOf(s, a2), s.month), c);
    }
}

// Calls the insurance step alone on a row holding just a pay sum. The table covers both ends and
// both sides of a bracket edge: 28590 stays, 28591 goes up to 28800, and 400000 is held at 313000.
TEST(ComputeInsurance, BracketLookupOfThePaySum) {
    // The pay sum of a labour code goes to the bracket list unscaled: at or below the lowest
    // bracket gives it, a bracket value gives itself, anything else the next one up, at or
    // above the highest gives the highest.
    struct Row {
        int64_t sum;
        int64_t insured;
    } rows[] = {{0, 28590}, {28590, 28590}, {28591, 28800}, {45800, 45800}, {45801, 48200},
                {313000, 313000}, {400000, 313000}};
    const auto a2 = standards();
    for (const Row& r : rows) {
        Scenario s;
        // A labour code keeps 健_比率 out of the sum, so the number in the table is the one looked
        // up.
        s.staff.保險 = QStringLiteral("勞保");
        FixedPayRow row;
        // With the other pay items left alone, the base pay is the whole pay sum.
        row.月支薪額 = r.sum;
        computeInsurance(row, inputsOf(s, a2));
        // The sum is added to the message because the loop runs through all rows in one test.
        EXPECT_EQ(row.健額, r.insured) << r.sum;
    }
}

} // namespace
} // namespace lorq::payroll::test
