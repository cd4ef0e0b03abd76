// The partial-month proration of a freshly computed row.
#include "payroll/compute_support.h"

namespace lorq::payroll::test {
namespace {

// A civil servant of point 590 with the 委5 professional allowance, the level 1 regional
// allowance, two health heads and separation savings, insured under 公保, in March of ROC
// 114. The full month: 月支薪額 44970, 專業加給 22730, 地域加給 3000, 福利互助 500, 保額 44970,
// 公自 1136, 補助公保 2111, 健額 72800, 健一 1129, 健自 2258, 補助健保 4110, 退自 4722,
// 補助退撫 8769, 自提儲金 2475, 公提儲金 2474.
void person(Scenario& s) {
    s.staff.區月 = QStringLiteral("公");
    s.staff.月支 = QStringLiteral("590");
    s.staff.區專 = QStringLiteral("公");
    s.staff.專業 = QStringLiteral("委5");
    // The shared staff record has 地 at 1, which leaves the regional allowance out. With 0 it is
    // paid, and 地加級別 1 makes it the 3000 of unit.地.
    s.staff.地 = 0;
    s.staff.保險 = QStringLiteral("公保");
    s.staff.健保口 = 2;
    // The two savings amounts add up to (44970 + 22730 + 3000) × 0.07 = 4949, an odd number, so
    // the halves differ by one: 2475 and 2474.
    s.staff.離儲 = 1;
}

// One entry of the proration table. Unlike Case, its arrange can also change the day counts, and
// the remark and paid days are compared for each entry. A field missing from expect is not
// checked.
struct ProrationCase {
    const char* why;
    std::function<void(Scenario&, DayCounts&)> arrange;
    std::vector<std::pair<const char*, int64_t>> expect;
    const char* remark;
    // Expected 天 as exact decimal text. It is 0 both for a full month and for no paid days, so the
    // remark is what tells these two apart.
    const char* days;
};

const std::vector<ProrationCase> kProration = {
    {"15.5 days of 31: every item halved and rounded on its own",
     [](Scenario& s, DayCounts& d) {
         person(s);
         // 15.5 of 31 is exactly half, which puts the pension total at 6745.5 and tests rounding
         // up. From 6746 the employee bears ROUND(6746 × 0.35) = 2361 and the employer the
         // remaining 4385, so the shares still add up to the total.
         d.paid = dec("15.5");
     },
     {{"月支薪額", 22485}, {"專業加給", 11365}, {"地域加給", 1500}, {"福利互助", 250},
      // T = ROUND(13491 × 15.5 / 31) = 6746, split by 撫_自
      {"退自", 2361}, {"補助退撫", 4385},
      // P = ROUND(3247 × 15.5 / 31) = ROUND(1623.5) = 1624
      {"公自", 568}, {"補助公保", 1056},
      // health and savings days stay at 31; 健一 keeps the full month
      {"健自", 2258}, {"補助健保", 4110}, {"健一", 1129}, {"自提儲金", 2475}, {"公提儲金", 2474},
      // 22485 + 11365 − 2361 + 1500 = 32989 is under the exemptions
      {"所得", 32989}, {"稅", 0}},
     "本月薪資實發  15.5000 / 31", "15.5"},
    {"no days paid: pay, dues, pension fund and civil-service premiums vanish",
     [](Scenario& s, DayCounts& d) {
         person(s);
         // 健自 stays at 2258 because the health premium follows d.health, which this case leaves at
         // the full 31.
         d.paid = 0;
     },
     {{"月支薪額", 0}, {"專業加給", 0}, {"地域加給", 0}, {"福利互助", 0}, {"退自", 0}, {"補助退撫", 0}, {"公自", 0},
      {"補助公保", 0}, {"健自", 2258}},
     "本月薪資實發   0.0000 / 31", "0"},
    {"days paid below 0 count as none",
     [](Scenario& s, DayCounts& d) {
         person(s);
         // A negative count is treated as 0, so the row gets neither negative pay nor a negative
         // count in 天 and 註.
         d.paid = -3;
     },
     {{"月支薪額", 0}}, "本月薪資實發   0.0000 / 31", "0"},
    {"health days alone prorate the health premiums alone",
     [](Scenario& s, DayCounts& d) {
         person(s);
         d.health = 10;
     },
     // ROUND(2258 × 10 / 31), ROUND(4110 × 10 / 31)
     {{"健自", 728}, {"補助健保", 1326}, {"健一", 1129}, {"月支薪額", 44970}, {"公自", 1136}},
     "", "0"},
    {"savings days prorate the savings",
     [](Scenario& s, DayCounts& d) {
         person(s);
         d.savings = 15;
     },
     {{"自提儲金", 1198}, {"公提儲金", 1197}}, "", "0"},
    {"a new-scheme member's extra is prorated apart",
     [](Scenario& s, DayCounts& d) {
         person(s);
         s.staff.新制退撫 = 1;
         // The member alone bears the extra: 補助退撫 is the same 4385 as in the first case, and the
         // prorated 500 goes into 退自.
         s.staff.私退撫自付 = 1000;
         d.paid = dec("15.5");
     },
     // p = 500; T = ROUND(14491 × 0.5) − 500 = 6746; 退自 = ROUND(6746 × 0.35) + 500
     {{"退自", 2861}, {"補助退撫", 4385}}, "本月薪資實發  15.5000 / 31", "15.5"},
    {"an annuity code with 保比 0.5 is halved after proration",
     [](Scenario& s, DayCounts& d) {
         person(s);
         s.staff.保險 = QStringLiteral("公保年A");
         // 保比 reduces the employee's part alone. The employer's part is what was left before that
         // step, 3517 − 1231 = 2286, so the two parts no longer add up to 3517.
         s.staff.保比 = dec("0.5");
         d.paid = dec("15.5");
     },
     // P = ROUND(7033 × 0.5) = 3517; ROUND(3517 × 0.35) = 1231, then ROUND(1231 × 0.5)
     {{"公自", 616}, {"補助公保", 2286}}, "本月薪資實發  15.5000 / 31", "15.5"},
    {"公30年 prorated: all the employer's",
     [](Scenario& s, DayCounts& d) {
         person(s);
         s.staff.保險 = QStringLiteral("公30年");
         d.paid = dec("15.5");
     },
     {{"公自", 0}, {"補助公保", 1624}}, "本月薪資實發  15.5000 / 31", "15.5"},
    {"公再 prorated and split by 再自",
     [](Scenario& s, DayCounts& d) {
         person(s);
         // Half of 3247 rounds to 1624. The employee bears ROUND(1624 × 0.675) = 1096, which
         // leaves 528 to the employer.
         s.staff.保險 = QStringLiteral("公再");
         d.paid = dec("15.5");
     },
     {{"保額", 44970}, {"公自", 1096}, {"補助公保", 528}}, "本月薪資實發  15.5000 / 31", "15.5"},
    {"公再K prorated at 公年_比",
     [](Scenario& s, DayCounts& d) {
         person(s);
         s.staff.保險 = QStringLiteral("公再K");
         d.paid = dec("15.5");
     },
     // ROUND(3998 × 0.5) = 1999
     {{"公自", 1349}, {"補助公保", 650}}, "本月薪資實發  15.5000 / 31", "15.5"},
};

TEST(ComputeProration, ScalesTheRowByTheDayCounts) {
    const auto a2 = standards();
    for (const ProrationCase& c : kProration) {
        Scenario s;
        // Days start as a full month, so a case sets just the counts it is about. They are taken
        // from s.month before arrange runs; a case that changed the month would have to set the
        // days again.
        DayCounts days = DayCounts::fullMonth(s.month);
        c.arrange(s, days);
        const PersonInputs in = inputsOf(s, a2);
        FixedPayRow row = computeFixedPay(in, s.month);
        // The full-month row is changed in place. The inputs are passed again because the scaled
        // totals are split by the rates and shares they hold.
        prorate(row, in, days);
        for (const auto& [field, value] : c.expect)
            EXPECT_EQ(row.amount(QString::fromUtf8(field)), value) << c.why << ": " << field;
        EXPECT_EQ(row.註, QString::fromUtf8(c.remark)) << c.why;
        EXPECT_EQ(row.天, dec(c.days)) << c.why;
    }
}

TEST(ComputeProration, DefaultDaysReproduceTheMonthlyRow) {
    // With 公_自 + 公_單 = 1, every code's row is that of the monthly computation.
    const auto a2 = standards();
    for (const char* code : {"公保", "公保年", "公保年A", "公保年F", "公保年L", "公30年", "公再", "公再K", "勞保",
                             "勞保無", "勞保職", ""}) {
        Scenario s;
        person(s);
        s.staff.保險 = QString::fromUtf8(code);
        s.staff.勞退 = 1;
        s.staff.勞退比 = dec("0.06");
        s.staff.新制退撫 = 1;
        s.staff.私退撫自付 = 1000;
        const PersonInputs in = inputsOf(s, a2);
        const FixedPayRow monthly = computeFixedPay(in, s.month);
        FixedPayRow row = monthly;
        // A remark and a day count from an earlier run are planted here. The row can equal monthly
        // again just when prorate clears both for a full month.
        row.註 = QStringLiteral("前次的註");
        row.天 = dec("15.5");
        prorate(row, in, DayCounts::fullMonth(s.month));
        EXPECT_EQ(row, monthly) << code;
    }
}

TEST(ComputeProration, MonthDaysFollowTheRocYear) {
    EXPECT_EQ((PayMonth{113, 2}).days(), 29);
    EXPECT_EQ((PayMonth{114, 2}).days(), 28);
    EXPECT_EQ((PayMonth{114, 4}).days(), 30);
    EXPECT_EQ((PayMonth{114, 12}).days(), 31);
    const DayCounts feb = DayCounts::fullMonth({113, 2});
    EXPECT_EQ(feb.monthDays, Decimal(29));
    EXPECT_EQ(feb.paid, Decimal(29));
    EXPECT_EQ(feb.health, Decimal(29));
    EXPECT_EQ(feb.savings, Decimal(29));
    // Labour pension and labour insurance count a month as 30 days whatever its length, so these
    // two differ from the calendar's 29.
    EXPECT_EQ(feb.pension, Decimal(30));
    EXPECT_EQ(feb.labour, Decimal(30));
}

TEST(ComputeProration, LabourPensionDaysRoundTheDailyAmountFirst) {
    // ROUND(ROUND(871 / 30, 1) × 15) = ROUND(29.0 × 15) = 435, not ROUND(871 × 15 / 30) = 436.
    const auto a2 = standards();
    Scenario s;
    s.unit.稅 = 0;
    // The row is filled by hand, not by computeFixedPay, so that the three fields start from 871,
    // an amount for which the two orders of rounding disagree.
    FixedPayRow row;
    row.自提勞退 = 871;
    row.公提勞退 = 871;
    row.勞退舊 = 871;
    DayCounts days = DayCounts::fullMonth(s.month);
    days.pension = 15;
    prorate(row, inputsOf(s, a2), days);
    EXPECT_EQ(row.自提勞退, 435);
    EXPECT_EQ(row.公提勞退, 435);
    EXPECT_EQ(row.勞退舊, 435);
}

TEST(ComputeProration, LabourPensionDaysLowerTaxableIncomeAgain) {
    // The tax step runs after the labour pension days, since 自提勞退 enters taxable income.
    const auto a2 = standards();
    Scenario s;
    s.staff.區月 = QStringLiteral("員");
    s.staff.月支 = QStringLiteral("280");
    s.staff.保險 = QStringLiteral("勞保");
    s.staff.勞退 = 1;
    s.staff.勞退比 = dec("0.06");
    DayCounts days = DayCounts::fullMonth(s.month);
    days.pension = 15;
    const PersonInputs in = inputsOf(s, a2);
    FixedPayRow row = computeFixedPay(in, s.month);
    // 健額 = 21800 → bracket 28590; 自提勞退 = ROUND(28590 × 0.06) = 1715
    ASSERT_EQ(row.自提勞退, 1715);
    prorate(row, in, days);
    // ROUND(ROUND(1715 / 30, 1) × 15) = ROUND(57.2 × 15) = 858
    EXPECT_EQ(row.自提勞退, 858);
    // This is 20362. An income still resting on the full-month deduction would be 21220 − 1715 =
    // 19505.
    EXPECT_EQ(row.所得, 21220 - 858);
}

const std::vector<Case> kLabourDays = {
    {"10 labour days scale each term before its own rounding",
     [](Scenario& s) {
         s.staff.區月 = QStringLiteral("員");
         s.staff.月支 = QStringLiteral("280");
         s.staff.區專 = QStringLiteral("員");
         // Pay of 21220 + 20870 = 42090 lies between the brackets 42000 and 43900, and the upper
         // one becomes 保額.
         s.staff.專業 = QStringLiteral("280");
         s.staff.保險 = QStringLiteral("勞保");
     },
     // 勞自 = ROUND(1009.7 / 3) + ROUND(87.8 / 3); 補助勞保 = ROUND(3533.95 / 3) +
     // ROUND(307.3 / 3) + ROUND(92.19 / 3)
     {{"保額", 43900}, {"勞自", 366}, {"補助勞保", 1311}}},
    {"the occupational part keeps its floor on the full-month base",
     [](Scenario& s) {
         s.staff.區月 = QStringLiteral("員");
         s.staff.月支 = QStringLiteral("280");
         s.staff.保險 = QStringLiteral("勞保");
         // 27600 is below 保下, 28590, so the occupational part is charged on 28590: 60.04 / 3
         // rounds to 20. On 27600 it would be 19, and 補助勞保 would come to 824.
         s.override = InsuredOverride{s.staff.no, 27600, 27600};
     },
     // 勞自 = ROUND(634.8 / 3) + ROUND(55.2 / 3); 補助勞保 = ROUND(2221.8 / 3) +
     // ROUND(193.2 / 3) + ROUND(28590 × 0.0021 / 3)
     {{"勞自", 230}, {"補助勞保", 825}}},
    {"the occupational-only codes", [](Scenario& s) {
         s.staff.區月 = QStringLiteral("員");
         s.staff.月支 = QStringLiteral("280");
         s.staff.保險 = QStringLiteral("勞保僅");
         s.override = InsuredOverride{s.staff.no, 27600, 27600};
     },
     {{"勞自", 0}, {"補助勞保", 20}}},
    {"a civil code is not touched by labour days", [](Scenario& s) {
         s.staff.區月 = QStringLiteral("公");
         s.staff.月支 = QStringLiteral("590");
         s.staff.保險 = QStringLiteral("公保");
     },
     {{"公自", 1136}, {"勞自", 0}, {"補助勞保", 0}}},
};

TEST(ComputeProration, LabourInsuranceDays) {
    const auto a2 = standards();
    for (const Case& c : kLabourDays) {
        Scenario s;
        c.arrange(s);
        DayCounts days = DayCounts::fullMonth(s.month);
        days.labour = 10;
        const PersonInputs in = inputsOf(s, a2);
        FixedPayRow row = computeFixedPay(in, s.month);
        prorate(row, in, days);
        expectAmounts(row, c);
    }
}

// The day count has four decimals and is padded on the left: 3.2500 gets one blank more than
// 15.5000, which keeps the texts at one length.
TEST(ComputeProration, Remark) {
    EXPECT_EQ(partialMonthRemark(dec("15.5"), 31), QStringLiteral("本月薪資實發  15.5000 / 31"));
    EXPECT_EQ(partialMonthRemark(dec("3.25"), 28), QStringLiteral("本月薪資實發   3.2500 / 28"));
    EXPECT_EQ(partialMonthRemark(dec("29.1234"), 30), QStringLiteral("本月薪資實發  29.1234 / 30"));
}

} // namespace
} // namespace lorq::payroll::test
