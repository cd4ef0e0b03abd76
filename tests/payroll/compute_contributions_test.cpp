// Pension fund, labour pension and separation savings contributions.
#include "payroll/compute_support.h"

namespace lorq::payroll::test {
namespace {

// Sets only the grade key and leaves the rest of the Scenario at its defaults, so each case states
// just what it changes. The current standard pays 44970 for point 590 and the previous one 43620;
// the cases below rest on both numbers.
void civil590(Scenario& s) {
    s.staff.區月 = QStringLiteral("公");
    s.staff.月支 = QStringLiteral("590");
}

// An employee of grade 280 with its professional allowance (21220 + 20870), bracket 43900.
void employee(Scenario& s) {
    // The base grade and the professional allowance are looked up by two separate pairs of keys,
    // so both pairs are needed to reach 42090. With 區月 and 月支 alone the pay sum would stay at
    // 21220.
    s.staff.區月 = QStringLiteral("員");
    s.staff.月支 = QStringLiteral("280");
    s.staff.區專 = QStringLiteral("員");
    s.staff.專業 = QStringLiteral("280");
}

// A case lists just the amounts it is about. The employer's share is what remains of T once the
// employee's rounded part is taken off, 13491 − 4722 = 8769, so the two parts add up to T exactly.
const std::vector<Case> kPensionFund = {
    {"T = ROUND(月支 × 撫_倍 × 撫_比), the employee's part ROUND(T × 撫_自)", civil590,
     // T = ROUND(44970 × 2 × 0.15) = 13491; ROUND(13491 × 0.35) = 4722
     {{"退自", 4722}, {"補助退撫", 8769}}},
    {"a new-scheme member adds the voluntary extra; the employer's share is unchanged",
     [](Scenario& s) {
         // The extra of 1000 is added after the split: 4722 + 1000 = 5722. Were it added before,
         // the employer's share would wrongly fall to 7769.
         civil590(s);
         s.staff.新制退撫 = 1;
         s.staff.私退撫自付 = 1000;
     },
     {{"退自", 5722}, {"補助退撫", 8769}}},
    {"台灣省政府 pays 12 % for pay class 3", [](Scenario& s) {
         civil590(s);
         s.unit.校名 = QStringLiteral("台灣省政府");
         s.staff.支薪 = QStringLiteral("3");
     },
     // T = ROUND(44970 × 2 × 0.12) = 10793; ROUND(10793 × 0.35) = 3778
     {{"退自", 3778}, {"補助退撫", 7015}}},
    {"台灣省政府 uses 撫_比 for every other class", [](Scenario& s) {
         civil590(s);
         s.unit.校名 = QStringLiteral("台灣省政府");
         s.staff.支薪 = QStringLiteral("1");
     },
     {{"退自", 4722}, {"補助退撫", 8769}}},
    {"a name that only begins with 台灣省政府 uses 撫_比", [](Scenario& s) {
         civil590(s);
         // Pay class 3 stays set, so the name alone decides the rate: it is compared whole, not by
         // its beginning.
         s.unit.校名 = QStringLiteral("台灣省政府秘書處");
         s.staff.支薪 = QStringLiteral("3");
     },
     {{"退自", 4722}, {"補助退撫", 8769}}},
    {"half pay contributes on the full grade amount", [](Scenario& s) {
         // 月支比 halves the base pay in the row but not the base of the fund, which comes from the
         // grade amount. Working from the row's 22485 would give T = 6746 in place of 13491.
         civil590(s);
         s.staff.月支比 = dec("0.5");
     },
     {{"月支薪額", 22485}, {"退自", 4722}, {"補助退撫", 8769}}},
    {"police, military and teachers contribute too", [](Scenario& s) {
         s.staff.區月 = QStringLiteral("軍");
         s.staff.月支 = QStringLiteral("少校一");
     },
     // T = ROUND(38460 × 0.3) = 11538
     {{"退自", 4038}, {"補助退撫", 7500}}},
    {"employees contribute nothing", employee, {{"退自", 0}, {"補助退撫", 0}}},
    {"staff outside the fund contribute nothing", [](Scenario& s) {
         civil590(s);
         // 退 = 1 puts the person outside the fund. The new-scheme fields are filled on purpose:
         // without them the case would not show that the voluntary 1000 is dropped as well.
         s.staff.退 = 1;
         s.staff.新制退撫 = 1;
         s.staff.私退撫自付 = 1000;
     },
     {{"退自", 0}, {"補助退撫", 0}}},
    {"a unit that does not deduct the fund takes nothing", [](Scenario& s) {
         civil590(s);
         // The unit's switch wins over a person who would otherwise pay 4722.
         s.unit.撫 = 0;
     },
     {{"退自", 0}, {"補助退撫", 0}}},
};

TEST(ComputeContributions, PensionFund) {
    const auto a2 = standards();
    for (const Case& c : kPensionFund) {
        // A fresh Scenario for each case keeps changes of one case out of the next. The arranging
        // has to come before inputsOf, which builds the inputs from the scenario.
        Scenario s;
        c.arrange(s);
        expectAmounts(computeFixedPay(inputsOf(s, a2), s.month), c);
    }
}

// 勞退 selects the system: 1 is the new one, 2 the old one and 3 none. In the new system the
// employer's part and the employee's own part share a base, but 自提勞退 follows the person's 勞退比.
const std::vector<Case> kLabourPension = {
    {"new system on the health insured amount", [](Scenario& s) {
         employee(s);
         s.staff.保險 = QStringLiteral("勞保");
         s.staff.勞退 = 1;
         s.staff.勞退比 = dec("0.06");
     },
     // ROUND(43900 × 0.06)
     {{"公提勞退", 2634}, {"自提勞退", 2634}, {"勞退舊", 0}}},
    {"new system on the given wage", [](Scenario& s) {
         employee(s);
         s.staff.勞退 = 1;
         // A given wage replaces the health insured amount: 30300 × 0.06 = 1818, not the 2634 of
         // bracket 43900. 勞退比 is left unset, hence no employee part.
         s.staff.勞退額 = 30300;
     },
     {{"公提勞退", 1818}, {"自提勞退", 0}}},
    {"new system without a wage or health heads contributes nothing", [](Scenario& s) {
         employee(s);
         s.staff.勞退 = 1;
         s.staff.勞退比 = dec("0.06");
         // Without health heads the insured amount is 0 and there is no wage to use instead. 勞退比
         // is still set, so the zero comes from the base and not from a missing rate.
         s.staff.健保口 = 0;
     },
     {{"公提勞退", 0}, {"自提勞退", 0}}},
    {"old system on the current parts of the pay items", [](Scenario& s) {
         employee(s);
         s.staff.勞退 = 2;
     },
     // ROUND((21220 + 20870) × 0.08) = ROUND(3367.2)
     {{"勞退舊", 3367}, {"公提勞退", 0}}},
    {"old system with 上 = 1 leaves the previous parts out", [](Scenario& s) {
         employee(s);
         s.staff.勞退 = 2;
         // Only the base pay has a previous part here: 21220 − 20590 = 630, and the 20870 stays
         // whole, so the base is 21500 and 8 % of it is 1720.
         s.unit.上 = 1;
     },
     // ROUND((21220 − 20590 + 20870) × 0.08)
     {{"勞退舊", 1720}}},
    {"no labour pension", [](Scenario& s) {
         employee(s);
         s.staff.勞退 = 3;
         s.staff.勞退額 = 30300;
     },
     {{"公提勞退", 0}, {"自提勞退", 0}, {"勞退舊", 0}}},
};

TEST(ComputeContributions, LabourPension) {
    const auto a2 = standards();
    for (const Case& c : kLabourPension) {
        Scenario s;
        c.arrange(s);
        expectAmounts(computeFixedPay(inputsOf(s, a2), s.month), c);
    }
}

// W is rounded first, then the employee's part of W; the employer gets the remainder. 區月 decides
// between the civil formula and the one for everyone else.
const std::vector<Case> kSavings = {
    {"a civil servant outside the fund: twice the current base pay, 35 % his", [](Scenario& s) {
         civil590(s);
         s.staff.退 = 1;
         s.staff.離儲 = 1;
     },
     // W = ROUND(44970 × 2 × 0.07) = 6296; ROUND(6296 × 0.35) = 2204
     {{"自提儲金", 2204}, {"公提儲金", 4092}}},
    {"the civil formula with 上 = 1 takes the part above the previous standard", [](Scenario& s) {
         civil590(s);
         s.staff.退 = 1;
         s.staff.離儲 = 1;
         // 44970 − 43620 leaves 1350 as the base. The employee's part is ROUND(189 × 0.35) = 66
         // and the employer's 189 − 66 = 123.
         s.unit.上 = 1;
     },
     // W = ROUND(1350 × 2 × 0.07) = 189
     {{"自提儲金", 66}, {"公提儲金", 123}}},
    {"anyone else: the pay items, halved", [](Scenario& s) {
         employee(s);
         s.staff.離儲 = 1;
     },
     // W = ROUND(42090 × 0.07) = 2946
     {{"自提儲金", 1473}, {"公提儲金", 1473}}},
    {"the other formula with 上 = 1 adds both parts", [](Scenario& s) {
         employee(s);
         s.staff.離儲 = 1;
         // The result equals the case before it because the current and previous parts are summed
         // again, 630 + 20590 + 20870 = 42090. The civil formula above takes the current part
         // alone.
         s.unit.上 = 1;
     },
     {{"自提儲金", 1473}, {"公提儲金", 1473}}},
    {"no savings unless the person joins", employee, {{"自提儲金", 0}, {"公提儲金", 0}}},
};

TEST(ComputeContributions, SeparationSavings) {
    const auto a2 = standards();
    for (const Case& c : kSavings) {
        Scenario s;
        c.arrange(s);
        expectAmounts(computeFixedPay(inputsOf(s, a2), s.month), c);
    }
}

// Rounding both halves by themselves would give 500 + 500 = 1000, one more than W, so the
// employer's part has to be the remainder.
TEST(ComputeContributions, SavingsOf999SplitHalfAwayFromZero) {
    // W = ROUND(14271 × 0.07) = ROUND(998.97) = 999; ROUND(499.5) = 500 for the employee.
    const auto a2 = standards();
    Scenario s;
    s.staff.區月 = QStringLiteral("員");
    s.staff.離儲 = 1;
    FixedPayRow row;
    // The base is put into the row by hand and the savings step is called alone, so no grade
    // lookup comes between the test and the exact 14271.
    row.月支薪額 = 14271;
    computeSeparationSavings(row, inputsOf(s, a2));
    EXPECT_EQ(row.自提儲金, 500);
    EXPECT_EQ(row.公提儲金, 499);
}

} // namespace
} // namespace lorq::payroll::test
