/*
 * Checks the arithmetic behind overtime and leave pay, from a staff record and the pay standards
 * to the single parts, the rates and the amounts. Everything is built in memory, and dates are
 * passed in, so no tables or clock are involved. The part tests share standards() and teacher(),
 * which return fresh values that a test may change freely. Overtime and leave are often run on the
 * same record, because they agree on some parts and differ on the regional and technical ones.
 */
#include "allowances/pay_parts.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::allowances;
using master::StandardRow;

namespace {

// Goes through text so that a value such as 150.10 is exact, which a double could not promise.
// Latin-1 is enough for digits; Chinese codes take fromUtf8 instead.
Decimal d(const char* t) { return Decimal::fromString(QString::fromLatin1(t)); }

// Rows are found by category with either a grade or a post, so each row fills one of the two. For
// 教 450 the two professional amounts differ on purpose: at a ratio of 0.5 they give 15,000 and
// 15,500, which tells a test which one was used.
master::PayStandards standards() {
    QList<StandardRow> rows;
    auto add = [&](const char* cat, const char* grade, const char* post, int64_t base, int64_t prof, int64_t credit,
                   int64_t sup) {
        StandardRow r;
        r.category = QString::fromUtf8(cat);
        r.grade = QString::fromUtf8(grade);
        r.post = QString::fromUtf8(post);
        r.basePay = base;
        r.professional = prof;
        r.professionalCredit = credit;
        r.supervisory = sup;
        rows << r;
    };
    add("教", "450", "", 45000, 30000, 31000, 0);
    add("公", "", "委任五職等", 0, 23000, 0, 0);
    add("公", "", "主任", 0, 0, 0, 4000);
    add("員", "280", "", 28000, 0, 0, 0);
    add("員", "A1", "", 0, 5000, 0, 0);
    // Set field by field because add() has no parameter for the technical amount.
    StandardRow police;
    police.category = QStringLiteral("警");
    police.post = QStringLiteral("技一");
    police.technical = 1200;
    police.danger = 0;
    rows << police;
    return master::PayStandards(rows);
}

// The professional code 無 is no key of any row; the teacher's professional amount is found through
// the grade 450 in 月支. 日 is left for the tests that need years of service.
payroll::StaffRecord teacher() {
    payroll::StaffRecord s;
    s.區月 = QStringLiteral("教");
    s.月支 = QStringLiteral("450");
    s.月支比 = 1;
    s.區專 = QStringLiteral("教");
    s.專業 = QStringLiteral("無");
    s.專業比 = 1;
    s.地加級別 = 1;
    return s;
}

} // namespace

TEST(HourlyRate, TheThreeRoundingOptionsOfThePartsExample) {
    // 45,350 / 240 = 188.958...
    EXPECT_EQ(hourlyRate(45350, 240, RateRounding::Whole), Decimal(188));
    EXPECT_EQ(hourlyRate(45350, 240, RateRounding::Round), Decimal(189));
    // Cut after two decimals; rounding 188.958... would give 188.96.
    EXPECT_EQ(hourlyRate(45350, 240, RateRounding::TwoPlaces), d("188.95"));
    // 45,240 / 240 = 188.5 exactly: cut, rounded away from zero, kept.
    EXPECT_EQ(hourlyRate(45240, 240, RateRounding::Whole), Decimal(188));
    EXPECT_EQ(hourlyRate(45240, 240, RateRounding::Round), Decimal(189));
    EXPECT_EQ(hourlyRate(45240, 240, RateRounding::TwoPlaces), d("188.5"));
    // No divisor: no rate is divided by it.
    EXPECT_EQ(hourlyRate(45350, 0, RateRounding::Round), Decimal(0));
}

// Each extended rate is rounded before it is multiplied by its hours: 200 × 4/3 becomes 267, and 2
// hours make 534, not the 533 of 2 × 266.67. The ordinary, 4/3 and 5/3 amounts are then rounded
// one by one and added, as in 473 + 378 + 158 = 1,009.
TEST(OvertimeAmount, ExtendedHoursAndTheLabourCeiling) {
    struct Case {
        const char* rate;
        const char* h0;
        const char* h1;
        const char* h2;
        const char* insurance;
        int64_t total;
    } cases[] = {
        {"200", "10", "2", "1", "公保", 2867},  // 2,000 + 2 × 267 + 1 × 333
        {"150.10", "2.5", "0", "0", "公保", 375}, // 375.25 rounds
        {"150.10", "2.5", "0", "0", "勞保", 376}, // rounded up for the labour-insured
        {"150.10", "2.5", "0", "0", "再勞", 376}, // "勞" anywhere in the code
        {"200", "0", "0.5", "0", "勞保", 134},     // only the ordinary hours are rounded up
        // A rate of two decimals: 472.375 up to 473; 1.5 × ROUND(251.93) = 378; 0.5 × ROUND(314.92)
        // = 157.5, a half rounded away from zero.
        {"188.95", "2.5", "1.5", "0.5", "勞保", 1009},
        {"188.95", "2.5", "1.5", "0.5", "公保", 1008},
    };
    for (const Case& c : cases) {
        const OvertimeAmount a = overtimeAmount(d(c.rate), d(c.h0), d(c.h1), d(c.h2), QString::fromUtf8(c.insurance));
        EXPECT_EQ(a.total(), c.total) << c.rate << " " << c.h0 << " " << c.insurance;
    }
}

// The hourly rate is rounded before it is multiplied by 8. For 36,120 that gives 151 × 8 = 1,208,
// while 150.5 × 8 would be 1,204, the same as the 30-day rate.
TEST(LeaveRate, TwoHundredFortyHoursAndThirtyDays) {
    EXPECT_EQ(rate240Hours(45800), 1528);
    EXPECT_EQ(rate30Days(45800), 1527);
    EXPECT_EQ(rate240Hours(36120), 1208); // 150.5 rounds up to 151
    EXPECT_EQ(rate30Days(36120), 1204);
}

// The caller decides which conditions count: a days edit looks at both the box and the category,
// the default days at the category alone, the rate table at the box alone. The insurance must
// begin with 勞保 for all three, a stricter test than the ceiling in overtimeAmount, which accepts 勞
// anywhere.
TEST(LeaveRate, WhenTheThirtyDayRateApplies) {
    struct Case {
        LeaveCaller caller;
        const char* insurance;
        const char* category;
        bool ticked;
        bool thirty;
    } cases[] = {
        {LeaveCaller::DaysEdit, "勞保", "員", true, true},
        {LeaveCaller::DaysEdit, "勞保", "員", false, false},
        {LeaveCaller::DaysEdit, "勞保", "工", true, false},     // workers keep the 240-hour rate
        {LeaveCaller::DefaultDays, "勞保", "員", false, true},  // the box is not consulted
        {LeaveCaller::DefaultDays, "勞保", "工", true, false},
        {LeaveCaller::RateTable, "勞保", "工", true, true},     // 工 is not excluded here
        {LeaveCaller::RateTable, "勞保", "員", false, false},
        {LeaveCaller::DaysEdit, "公保", "員", true, false},
        {LeaveCaller::DefaultDays, "再勞保", "員", false, false}, // must begin with 勞保
    };
    for (const Case& c : cases)
        EXPECT_EQ(uses30DayRate(c.caller, QString::fromUtf8(c.insurance), QString::fromUtf8(c.category), c.ticked), c.thirty)
            << int(c.caller) << c.insurance << c.category << c.ticked;
}

// The professional part is looked up through the pay grade even though the base switch is off, and
// the base itself still comes out as 0.
TEST(PayParts, TeacherProfessionalPartFromTheGradeRow) {
    const master::PayStandards a2 = standards();
    PartSwitches on;
    on.professional = true; // base pay not counted
    payroll::StaffRecord s = teacher();
    RegionalLevels none;
    const QDate today(2025, 6, 1);
    EXPECT_EQ(overtimeParts(s, a2, on, none, today).professional, 30000);
    EXPECT_EQ(leaveParts(s, a2, on, none, today).professional, 30000);
    s.專業 = QStringLiteral("有教育學分者");
    s.專業比 = d("0.5");
    // The code for teachers with credits selects the other amount of the same row: 31,000 × 0.5 =
    // 15,500.
    EXPECT_EQ(overtimeParts(s, a2, on, none, today).professional, 15500);
    EXPECT_EQ(leaveParts(s, a2, on, none, today).professional, 15500);
    EXPECT_EQ(overtimeParts(s, a2, on, none, today).base, 0);
}

// For 員 the professional code is matched against the grade column, for 公 against the post column.
// The technical post has no category in the staff record and is found in the 警 row.
TEST(PayParts, PostAndGradeLookupsByCategory) {
    const master::PayStandards a2 = standards();
    PartSwitches on;
    on.base = on.professional = on.supervisory = on.technical = true;
    payroll::StaffRecord s;
    s.區月 = QStringLiteral("員");
    s.月支 = QStringLiteral("280");
    s.月支比 = 1;
    s.區專 = QStringLiteral("員");
    s.專業 = QStringLiteral("A1");
    s.專業比 = 1;
    s.區主 = QStringLiteral("公");
    s.主管 = QStringLiteral("主任");
    s.主管比 = d("0.5");
    s.技術 = QStringLiteral("技一");
    const PayParts p = leaveParts(s, a2, on, {}, QDate(2025, 1, 1));
    EXPECT_EQ(p.base, 28000);
    EXPECT_EQ(p.professional, 5000);
    // The ratio applies to the post's amount: 4,000 × 0.5.
    EXPECT_EQ(p.supervisory, 2000);
    EXPECT_EQ(p.technical, 1200);
    EXPECT_EQ(overtimeParts(s, a2, on, {}, QDate(2025, 1, 1)).technical, 0); // overtime has no technical part
    s.區專 = QStringLiteral("公");
    s.專業 = QStringLiteral("委任五職等");
    EXPECT_EQ(leaveParts(s, a2, on, {}, QDate(2025, 1, 1)).professional, 23000);
    s.專業 = QStringLiteral("委任五"); // whole keys only
    EXPECT_EQ(leaveParts(s, a2, on, {}, QDate(2025, 1, 1)).professional, 0);
}

TEST(PayParts, RegionalAllowanceOfEachRule) {
    const master::PayStandards a2 = standards();
    PartSwitches on;
    on.regional = true;
    // Index 0 belongs to level 1. A cap limits the share earned by years of service, which grows
    // by 0.02 a year.
    RegionalLevels l;
    l.amount[0] = 1000;
    l.amount[1] = 2000;
    l.amount[2] = 3000;
    l.cap[0] = d("0.5");
    l.cap[1] = d("0.10");
    l.cap[2] = d("0.5");
    const QDate today(2025, 6, 1);
    payroll::StaffRecord s = teacher();
    // Years are counted as 365 days: 3,649 days make 9 and 3,650 make 10, although ten calendar
    // years up to this date take 3,653 days.
    s.日 = today.addDays(-3649); // 9 whole years
    EXPECT_EQ(overtimeParts(s, a2, on, l, today).regional, 1180);   // 1,000 × 1.18
    // Overtime raises the level's amount by the share, while leave adds the share of the base pay.
    // The 45,000 is used here although the base switch is off.
    EXPECT_EQ(leaveParts(s, a2, on, l, today).regional, 1000 + 8100); // 1,000 + 0.18 × 45,000
    s.日 = today.addDays(-3650);                                    // 10 years
    s.地加級別 = 2;
    // Ten years would earn 0.20, but level 2 stops at 0.10, so 0.10 × 45,000 is added to 2,000.
    EXPECT_EQ(leaveParts(s, a2, on, l, today).regional, 2000 + 4500); // capped at 0.10
    EXPECT_EQ(overtimeParts(s, a2, on, l, today).regional, 1200);     // level 1 for everyone
    s.日 = today.addYears(-40);
    s.地加級別 = 1;
    EXPECT_EQ(overtimeParts(s, a2, on, l, today).regional, 1500); // 0.8 capped at 0.5
    s.地 = 1;
    // A 地 of 1 takes the allowance away altogether, whatever the level and years.
    EXPECT_EQ(overtimeParts(s, a2, on, l, today).regional, 0);
    EXPECT_EQ(leaveParts(s, a2, on, l, today).regional, 0);
    s.地 = 0;
    s.地加級別 = 4;
    // Only levels 1 to 3 have amounts; a level beyond them yields 0.
    EXPECT_EQ(leaveParts(s, a2, on, l, today).regional, 0);
    s.日 = QDate();
    s.地加級別 = 1;
    // Without a start date no years are counted, and the plain amount of the level remains.
    EXPECT_EQ(overtimeParts(s, a2, on, l, today).regional, 1000);
}

// A code that starts with a letter, or an empty one, reads as 0 instead of failing, and a leading
// blank is skipped.
TEST(LeadingNumber, ReadsTheClassCodeAsANumber) {
    EXPECT_EQ(leadingNumber(u"5兵役"), 5);
    EXPECT_EQ(leadingNumber(u"A"), 0);
    EXPECT_EQ(leadingNumber(u""), 0);
    EXPECT_EQ(leadingNumber(u" 9"), 9);
}
