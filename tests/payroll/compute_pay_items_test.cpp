// Pay items, dues and the regional allowance of the monthly fixed-pay row.
#include "payroll/compute_support.h"

namespace lorq::payroll::test {
namespace {

// The current standard pays 44970 for point 590 and the previous one 43620, a difference of 1350.
// With no other keys set, the allowances looked up by key stay out of the row.
void civil590(Scenario& s) {
    s.staff.區月 = QStringLiteral("公");
    s.staff.月支 = QStringLiteral("590");
}

// Regional allowance cases: a civil servant of point 590 (P = 44970) paid the allowance,
// in March of ROC 114 (31 days) unless the case says otherwise.
void regional(Scenario& s, int level, QDate hired) {
    civil590(s);
    // On the staff record 0 means the allowance is paid and 1 that it is not, the reverse of the
    // unit's own 地 switch.
    s.staff.地 = 0;
    s.staff.地加級別 = level;
    // A null date is allowed and means no seniority, which leaves the level amount alone.
    s.staff.日 = hired;
}

// Most of these cases turn on key lookups in the standards: each pay item has its own category and
// key, and a lookup that finds nothing gives 0 without disturbing the other items. With 上 = 1 an
// item is split into the previous standard's amount and the part above it.
const std::vector<Case> kPayItems = {
    {"base pay, dues and pension fund from the base grade row", civil590,
     {{"月支薪額", 44970}, {"原月支薪額", 0}, {"福利互助", 500}, {"警察互助", 0}, {"退自", 4722}, {"補助退撫", 8769}}},
    {"上 = 1 keeps the previous standard apart, each part rounded first (月支比 0.5)",
     [](Scenario& s) {
         civil590(s);
         s.unit.上 = 1;
         // The half is not a whole-number trap here, 22485 and 21810 being exact, but it shows
         // that 月支比 applies to both standards before the subtraction.
         s.staff.月支比 = dec("0.5");
     },
     // ROUND(44970 × 0.5) − ROUND(43620 × 0.5) = 22485 − 21810; the pension fund stays on the
     // full grade amount.
     {{"月支薪額", 675}, {"原月支薪額", 21810}, {"退自", 4722}, {"補助退撫", 8769}}},
    {"上 = 0 leaves every previous part 0",
     [](Scenario& s) {
         // With 上 = 0 the whole current amounts stay in the main fields: 22730 and 33730, the sums
         // of the two parts in the next case.
         civil590(s);
         s.staff.區專 = QStringLiteral("公");
         s.staff.專業 = QStringLiteral("委5");
         s.staff.區主 = QStringLiteral("公");
         s.staff.主管 = QStringLiteral("簡13");
     },
     {{"原月支薪額", 0}, {"原專業加給", 0}, {"原主管加給", 0}, {"專業加給", 22730}, {"主管加給", 33730}}},
    {"上 = 1 splits the professional and supervisory allowances too",
     [](Scenario& s) {
         civil590(s);
         // The previous standard goes to the 原 fields and the difference to the main ones: 22730 −
         // 22060 = 670 and 33730 − 32740 = 990.
         s.unit.上 = 1;
         s.staff.區專 = QStringLiteral("公");
         s.staff.專業 = QStringLiteral("委5");
         s.staff.區主 = QStringLiteral("公");
         s.staff.主管 = QStringLiteral("簡13");
     },
     {{"專業加給", 670}, {"原專業加給", 22060}, {"主管加給", 990}, {"原主管加給", 32740}}},
    {"a supervisory key without a base grade: no base pay, dues or pension; regional at the level amount",
     [](Scenario& s) {
         // 區月 and 月支 stay unset. The supervisory lookup still works by itself, and the regional
         // allowance has no base pay to take a percentage of, so its level amount of 3000 is what
         // is left.
         s.staff.區主 = QStringLiteral("公");
         s.staff.主管 = QStringLiteral("簡13");
         s.staff.地 = 0;
     },
     {{"主管加給", 33730}, {"月支薪額", 0}, {"福利互助", 0}, {"退自", 0}, {"補助退撫", 0}, {"地域加給", 3000}}},
    {"a grade key that matches no row gives 0 for every amount",
     [](Scenario& s) {
         s.staff.區月 = QStringLiteral("公");
         // 59 is the beginning of the existing key 590, so this also shows that keys are matched
         // whole.
         s.staff.月支 = QStringLiteral("59");
     },
     {{"月支薪額", 0}, {"福利互助", 0}, {"退自", 0}, {"補助退撫", 0}}},
    {"a teacher whose key begins with 有 gets the allowance with credits",
     [](Scenario& s) {
         s.staff.區月 = QStringLiteral("教");
         s.staff.月支 = QStringLiteral("550");
         s.staff.區專 = QStringLiteral("教");
         // For teachers this key does not select a row. Its first character chooses between two
         // allowances of the base grade's row: 36780 with credits, 35780 without.
         s.staff.專業 = QStringLiteral("有教育學分");
     },
     {{"月支薪額", 49560}, {"專業加給", 36780}}},
    {"a teacher with any other key gets the plain allowance of the base grade",
     [](Scenario& s) {
         s.staff.區月 = QStringLiteral("教");
         s.staff.月支 = QStringLiteral("550");
         s.staff.區專 = QStringLiteral("教");
         s.staff.專業 = QStringLiteral("無教育學分");
     },
     {{"專業加給", 35780}}},
    {"a professional category outside the list gives nothing",
     [](Scenario& s) {
         civil590(s);
         // 委5 is a valid key and pays 22730 under 公, so the zero is due to the category alone.
         s.staff.區專 = QStringLiteral("無");
         s.staff.專業 = QStringLiteral("委5");
     },
     {{"專業加給", 0}}},
    {"a worker's row holds a grade and a post side by side",
     [](Scenario& s) {
         s.staff.區月 = QStringLiteral("工");
         s.staff.月支 = QStringLiteral("190");
         s.staff.區專 = QStringLiteral("工");
         // Grade and post are found independently of each other: 190 gives the base pay and 技工 the
         // allowance.
         s.staff.專業 = QStringLiteral("技工");
     },
     {{"月支薪額", 15000}, {"專業加給", 4190}}},
    {"police: police mutual aid, technical and danger allowances as stored",
     [](Scenario& s) {
         s.staff.區月 = QStringLiteral("警");
         s.staff.月支 = QStringLiteral("505");
         s.staff.技術 = QStringLiteral("警正四");
         s.staff.警勤 = QStringLiteral("警正四");
     },
     {{"月支薪額", 38460}, {"警察互助", 300}, {"福利互助", 500}, {"技術", 4190}, {"警勤", 7520}, {"退自", 4038}}},
    {"dues: the staff's exemptions and the unit's rates",
     [](Scenario& s) {
         s.staff.區月 = QStringLiteral("警");
         s.staff.月支 = QStringLiteral("505");
         // The exemption belongs to the person and clears the 500 of welfare dues; the rate
         // belongs to the unit and halves the police dues, 300 × 0.5 = 150.
         s.staff.福 = 1;
         s.unit.警_比 = dec("0.5");
     },
     {{"福利互助", 0}, {"警察互助", 150}}},
    {"dues are off when the unit does not deduct them",
     [](Scenario& s) {
         s.staff.區月 = QStringLiteral("警");
         s.staff.月支 = QStringLiteral("505");
         // Each kind of dues has its own switch in the unit's rates: 警 for the police dues and 助
         // for the welfare dues.
         s.unit.警 = 0;
         s.unit.助 = 0;
     },
     {{"福利互助", 0}, {"警察互助", 0}}},
};

TEST(ComputePayItems, FillsThePayItemsAndDues) {
    const auto a2 = standards();
    for (const Case& c : kPayItems) {
        Scenario s;
        c.arrange(s);
        expectAmounts(computeFixedPay(inputsOf(s, a2), s.month), c);
    }
}

// The allowance is the level amount plus ROUND(P × k), with k growing by 0.02 for each year of
// service up to a cap that depends on the level. In the anniversary month the newest 0.02 is cut
// by the share of days before the hire day, unless k was above the cap. The result is never less
// than the level 1 amount for those who are paid it.
const std::vector<Case> kRegional = {
    {"no hire date: the level amount alone", [](Scenario& s) { regional(s, 1, QDate()); }, {{"地域加給", 3000}}},
    {"a month other than the anniversary counts full years only (9 years, 10 months)",
     [](Scenario& s) { regional(s, 1, QDate(2015, 5, 20)); },
     // k = 0.18: 3000 + ROUND(44970 × 0.18)
     {{"地域加給", 11095}}},
    {"hired on the 16th, 10 years reached in a 31-day anniversary month below the cap",
     [](Scenario& s) { regional(s, 2, QDate(2015, 3, 16)); },
     // 4000 + ROUND(44970 × (0.20 − 0.02 × 15 / 31)) = 4000 + ROUND(8558.81)
     {{"地域加給", 12559}}},
    {"k exactly at the cap in the anniversary month is prorated",
     [](Scenario& s) { regional(s, 1, QDate(2015, 3, 16)); }, {{"地域加給", 11559}}},
    {"k above the cap in the anniversary month is capped, not prorated",
     [](Scenario& s) { regional(s, 1, QDate(2004, 3, 16)); },
     // k = 0.42 → 0.2: 3000 + ROUND(44970 × 0.2)
     {{"地域加給", 11994}}},
    {"hired on the 1st: no proration in the anniversary month",
     [](Scenario& s) { regional(s, 2, QDate(2015, 3, 1)); }, {{"地域加給", 12994}}},
    {"hired on 29 February: a later February counts the year just completed for nothing",
     [](Scenario& s) {
         regional(s, 3, QDate(2012, 2, 29));
         // Set after the helper because the default month is March. The 28 days before the 29th
         // fill all of a 28-day February, so the whole newest 0.02 is taken back, 0.26 − 0.02 =
         // 0.24.
         s.month = {114, 2};
     },
     // k = 0.26, d = 28, d1 = 28: 5000 + ROUND(44970 × 0.24)
     {{"地域加給", 15793}}},
    {"the hire month itself at level 1 falls back to the floor",
     [](Scenario& s) { regional(s, 1, QDate(2025, 3, 11)); },
     // 3000 + ROUND(−44970 × 0.02 × 10 / 31) = 2710, raised to 3000
     {{"地域加給", 3000}}},
    {"the hire month itself at level 2 keeps the reduction above the floor",
     [](Scenario& s) { regional(s, 2, QDate(2025, 3, 11)); }, {{"地域加給", 3710}}},
    {"a level other than 1 to 3 gives exactly the level 1 amount", [](Scenario& s) { regional(s, 4, QDate(2015, 5, 20)); },
     {{"地域加給", 3000}}},
    {"a level 2 amount below the level 1 amount is raised to it",
     [](Scenario& s) {
         regional(s, 2, QDate());
         // Puts level 2 under level 1, whose amount is still 3000, so that the floor decides the
         // result.
         s.unit.地2 = 2000;
     },
     {{"地域加給", 3000}}},
    {"a1.地 = 0 switches the allowance off for every level",
     [](Scenario& s) {
         regional(s, 2, QDate(2015, 5, 20));
         // The unit's switch comes before level and seniority; otherwise this person would get
         // 4000 + 8095 = 12095.
         s.unit.地 = 0;
     },
     {{"地域加給", 0}}},
    {"staff marked without the allowance get none", [](Scenario& s) {
         regional(s, 1, QDate(2015, 5, 20));
         s.staff.地 = 1;
     },
     {{"地域加給", 0}}},
    {"staff number 00000 gets none", [](Scenario& s) {
         regional(s, 1, QDate(2015, 5, 20));
         // The level and hire date would earn 11095 under another number, so the number alone
         // causes the zero.
         s.staff.no = QStringLiteral("00000");
     },
     {{"地域加給", 0}}},
};

TEST(ComputePayItems, RegionalAllowanceFollowsSeniorityLevelAndCap) {
    const auto a2 = standards();
    for (const Case& c : kRegional) {
        Scenario s;
        c.arrange(s);
        expectAmounts(computeFixedPay(inputsOf(s, a2), s.month), c);
    }
}

// Tests the factor by itself, before cap and proration, which is why 1.26 and a negative value are
// right here. Years are counted in ROC years and a month before the anniversary does not count:
// March 2015 gives 10 years in 114/3 but 9 in 114/2.
TEST(ComputePayItems, SeniorityReadsTheHireYearFromItsTwoDigitForm) {
    struct Row {
        QDate hired;
        PayMonth month;
        // Kept as text so that dec() receives the decimal as written and not a binary fraction
        // close to it.
        const char* k;
    } rows[] = {
        {QDate(2015, 3, 16), {114, 3}, "0.20"}, // the anniversary month counts as a full year
        {QDate(2015, 3, 16), {114, 2}, "0.18"},
        {QDate(1961, 8, 1), {114, 3}, "1.26"},  // ROC 50 is read as 50: 63 full years
        {QDate(2011, 1, 1), {114, 3}, "0.28"},  // ROC 100 is read from "00" as 100
        {QDate(2025, 4, 1), {114, 3}, "-0.02"}, // hired after the pay month
    };
    for (const Row& r : rows)
        EXPECT_EQ(senioritySteps(r.hired, r.month), dec(r.k)) << r.hired.toString().toStdString();
    // Without a hire date the factor is 0, so callers need no separate check for a null date.
    EXPECT_EQ(senioritySteps(QDate(), {114, 3}), Decimal());
}

} // namespace
} // namespace lorq::payroll::test
