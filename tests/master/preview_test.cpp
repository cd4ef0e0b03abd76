/*
 * Runs the pay preview on a small invented pay table and compares its amounts with figures worked
 * out by hand. Helpers build the table, the rates and one person; each entry of the main case
 * table changes fresh copies of the rates and the person, and preview::compute then works on them
 * for a fixed day. The expected amounts start from zero, so an amount that a case does not mention
 * must come out as 0. Shorter tests cover the count of service periods, the ceiling of the extra
 * contribution with its message, and the labour ceiling that the rates take from the release data.
 */
#include "master/preview.h"
#include "master/standards.h"
#include "data/release_values.h"
#include <QDate>
#include <functional>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::master;

namespace {

// Builds a row that is looked up by category and grade, with its post left unset. The health
// argument is an entry of the shared bracket list and says nothing about this grade: 公 590 pays
// 41255 but carries 28590.
StandardRow grade(const char16_t* cat, const char16_t* key, int64_t pay, int64_t civil, int64_t health) {
    StandardRow r;
    r.category = QString::fromUtf16(cat);
    r.grade = QString::fromUtf16(key);
    r.basePay = pay;
    r.civilInsured = civil;
    r.healthInsured = health;
    return r;
}

// Builds a row that is looked up by category and post, without base pay. A health of 0 adds no
// bracket, which lets 委任第五職等 stand between the rows of 30300 and 45800.
StandardRow post(const char16_t* cat, const char16_t* key, int64_t professional, int64_t supervisory, int64_t health) {
    StandardRow r;
    r.category = QString::fromUtf16(cat);
    r.post = QString::fromUtf16(key);
    r.professional = professional;
    r.supervisory = supervisory;
    r.healthInsured = health;
    return r;
}

// A small pay standard whose 健保 column, in stored order, is the bracket list
// 28590 30300 45800 50600 60800 72800.
PayStandards standards() {
    // Give an extra row a health of 0 unless a new bracket is meant. One of 40000 between 30300
    // and 45800, for example, would catch the scaled pay sum 37130, for which cases below expect
    // 45800.
    QList<StandardRow> rows;
    rows << grade(u"公", u"590", 41255, 41255, 28590) << grade(u"公", u"550", 38000, 38000, 30300)
         << post(u"公", u"委任第五職等", 22730, 9000, 0);
    // The two professional amounts differ so that a case shows which of the two columns was read.
    StandardRow teacher = grade(u"教", u"450", 30000, 0, 45800);
    teacher.professional = 25000;
    teacher.professionalCredit = 26000;
    rows << teacher;
    StandardRow police = post(u"警", u"警員", 0, 0, 50600);
    police.technical = 3000;
    police.danger = 5000;
    rows << police << grade(u"員", u"280", 30300, 0, 60800) << grade(u"軍", u"上尉", 40000, 40000, 72800);
    return PayStandards(rows);
}

// A fixed day keeps the service periods the same whenever the tests run.
const QDate kToday(2025, 3, 10);

preview::Rates rates() {
    preview::Rates r;
    r.regional1 = 3000;
    r.regional2 = 4000;
    r.regional3 = 5000;
    // The caps are fractions of base pay: fromRaw(10, 2) is 0.10. Each whole period adds 0.02, so
    // on 41255 one period gives 825.1 → 825 and five give 4125.5 → 4126. Six would reach 0.12 and
    // are held at 0.10. At level 2, twelve periods would reach 0.24 and are held at 0.20, which
    // gives 8251.
    r.cap1 = Decimal::fromRaw(10, 2);
    r.cap2 = Decimal::fromRaw(20, 2);
    r.cap3 = Decimal::fromRaw(30, 2);
    r.healthShare = Decimal::fromRaw(90, 2);
    // Taken from the release data, while the case that reaches the ceiling expects the literal
    // 45800. When the statutory value changes, that case and the test of the release value change
    // together.
    r.labourMaxInsured = data::releaseValues().labourMaxInsured;
    return r;
}

// The starting point of each case: a name and a grade that has a row, and no insurance code, so
// that without further changes only the base pay of 41255 appears.
preview::Inputs person() {
    preview::Inputs in;
    in.name = QStringLiteral("王小明");
    in.baseCategory = QStringLiteral("公");
    in.baseGrade = QStringLiteral("590");
    return in;
}

} // namespace

// The labour-insurance ceiling that the preview caps at is the release's statutory value.
TEST(StaffPayPreview, LabourCeilingIsTheReleaseValue) {
    EXPECT_EQ(data::releaseValues().labourMaxInsured, 45800);
}

TEST(StaffPayPreview, AmountsFromTheBoxes) {
    struct Case {
        const char* why;
        // The rates are passed as well because one case switches the regional allowance off
        // through them.
        std::function<void(preview::Inputs&, preview::Rates&)> set;
        std::function<void(preview::Amounts&)> expect; // changes from all zeros
    };
    const Case cases[] = {
        {"a full grade", [](auto&, auto&) {}, [](auto& a) { a.basePay = 41255; }},
        {"multiplier 0.5 halves the base pay, the half dollar rounded away from zero",
         [](auto& in, auto&) { in.baseRatio = Decimal::fromRaw(50, 2); }, [](auto& a) { a.basePay = 20628; }},
        {"an empty name shows nothing", [](auto& in, auto&) { in.name.clear(); in.technicalPost = QStringLiteral("警員"); },
         [](auto&) {}},
        {"a grade without its category gives no base pay", [](auto& in, auto&) { in.baseCategory.clear(); },
         [](auto&) {}},
        {"a key matching no row gives 0", [](auto& in, auto&) { in.baseGrade = QStringLiteral("59"); }, [](auto&) {}},
        {"professional allowance by the post, with its multiplier",
         [](auto& in, auto&) {
             // The post's 22730 × 0.5 = 11365. The multiplier belongs to this allowance alone, so
             // the base pay stays at 41255.
             in.professionalCategory = QStringLiteral("公");
             in.professionalKey = QStringLiteral("委任第五職等");
             in.professionalRatio = Decimal::fromRaw(50, 2);
         },
         [](auto& a) { a.basePay = 41255; a.professional = 11365; }},
        {"a teacher with education credits takes 專業分 of the base-pay grade",
         [](auto& in, auto&) {
             // The key here is neither a grade nor a post of the table. It selects the column, and
             // the row comes from the base-pay grade 450.
             in.baseCategory = in.professionalCategory = QStringLiteral("教");
             in.baseGrade = QStringLiteral("450");
             in.professionalKey = QStringLiteral("有教育學分");
         },
         [](auto& a) { a.basePay = 30000; a.professional = 26000; }},
        {"a teacher without them takes 專業",
         [](auto& in, auto&) {
             // The same row as in the case before; only the key differs, and the amount moves from
             // 26000 to 25000.
             in.baseCategory = in.professionalCategory = QStringLiteral("教");
             in.baseGrade = QStringLiteral("450");
             in.professionalKey = QStringLiteral("無教育學分");
         },
         [](auto& a) { a.basePay = 30000; a.professional = 25000; }},
        {"supervisory allowance of the post",
         [](auto& in, auto&) {
             // The row also holds a professional allowance of 22730, which must stay out because
             // no professional key is set.
             in.supervisoryCategory = QStringLiteral("公");
             in.supervisoryPost = QStringLiteral("委任第五職等");
         },
         [](auto& a) { a.basePay = 41255; a.supervisory = 9000; }},
        {"technical and danger allowances of the 警 posts, as stored",
         [](auto& in, auto&) { in.technicalPost = in.dangerPost = QStringLiteral("警員"); },
         [](auto& a) { a.basePay = 41255; a.technical = 3000; a.danger = 5000; }},
        {"364 days of service: no seniority increment",
         [](auto& in, auto&) { in.regionalLevel = 1; in.joined = kToday.addDays(-364); },
         [](auto& a) { a.basePay = 41255; a.regional = 3000; }},
        {"365 days: 2 % of base pay",
         [](auto& in, auto&) { in.regionalLevel = 1; in.joined = kToday.addDays(-365); },
         [](auto& a) { a.basePay = 41255; a.regional = 3000 + 825; }},
        {"five periods reach the cap of 0.1",
         [](auto& in, auto&) { in.regionalLevel = 1; in.joined = kToday.addDays(-5 * 365); },
         [](auto& a) { a.basePay = 41255; a.regional = 3000 + 4126; }},
        {"six periods are held at the cap",
         [](auto& in, auto&) { in.regionalLevel = 1; in.joined = kToday.addDays(-6 * 365); },
         [](auto& a) { a.basePay = 41255; a.regional = 3000 + 4126; }},
        {"level 2 has its own amount and cap",
         [](auto& in, auto&) { in.regionalLevel = 2; in.joined = kToday.addDays(-12 * 365); },
         [](auto& a) { a.basePay = 41255; a.regional = 4000 + 8251; }},
        {"no date of joining: the level amount alone", [](auto& in, auto&) { in.regionalLevel = 3; },
         [](auto& a) { a.basePay = 41255; a.regional = 5000; }},
        {"a date of joining after today counts no period",
         [](auto& in, auto&) { in.regionalLevel = 1; in.joined = kToday.addDays(400); },
         [](auto& a) { a.basePay = 41255; a.regional = 3000; }},
        {"a level outside 1 to 3 gives nothing, not the level-1 amount",
         [](auto& in, auto&) { in.regionalLevel = 0; in.joined = kToday.addDays(-800); },
         [](auto& a) { a.basePay = 41255; }},
        {"無地加 ticked gives nothing", [](auto& in, auto&) { in.regionalLevel = 1; in.noRegional = true; },
         [](auto& a) { a.basePay = 41255; }},
        {"a1.地 at 0 switches every level off, though 地2 and 地3 are set",
         [](auto& in, auto& r) { in.regionalLevel = 2; r.regional1 = 0; }, [](auto& a) { a.basePay = 41255; }},
        {"a civil-service person: the grade's 公保, and the bracket of the pay sum times 健_比率",
         [](auto& in, auto&) {
             // The insured amount is the 41255 of the grade's row; the professional allowance
             // raises the health bracket only.
             in.insuranceCode = QStringLiteral("公保");
             in.professionalCategory = QStringLiteral("公");
             in.professionalKey = QStringLiteral("委任第五職等");
         },
         // (41255 + 22730) × 0.9 = 57586.5 → 57587: the bracket 60800 (unscaled it would be 72800)
         [](auto& a) { a.basePay = 41255; a.professional = 22730; a.insured = 41255; a.health = 60800; }},
        {"公30年 also takes the grade's 公保", [](auto& in, auto&) { in.insuranceCode = QStringLiteral("公30年"); },
         // 41255 × 0.9 = 37129.5 → 37130: the bracket 45800
         [](auto& a) { a.basePay = 41255; a.insured = 41255; a.health = 45800; }},
        {"公再 shows the grade's 公保, the amount its monthly premium is charged on",
         [](auto& in, auto&) { in.insuranceCode = QStringLiteral("公再K"); },
         [](auto& a) { a.basePay = 41255; a.insured = 41255; a.health = 45800; }},
        {"a military code gets a health bracket and no insured amount",
         [](auto& in, auto&) {
             // 40000 × 0.9 = 36000, and the first bracket that reaches it is 45800. The row does
             // carry a 公保 amount of 40000, so the insured amount of 0 follows from the code and
             // not from an empty column.
             in.baseCategory = QStringLiteral("軍");
             in.baseGrade = QStringLiteral("上尉");
             in.insuranceCode = QStringLiteral("軍保");
         },
         [](auto& a) { a.basePay = 40000; a.health = 45800; }},
        {"a labour-insured pay sum equal to a bracket gives that bracket",
         [](auto& in, auto&) {
             // The pay sum is used unscaled for this code: 30300 × 0.9 = 27270 would give the
             // bracket 28590 instead.
             in.baseCategory = QStringLiteral("員");
             in.baseGrade = QStringLiteral("280");
             in.insuranceCode = QStringLiteral("勞保");
         },
         [](auto& a) { a.basePay = 30300; a.insured = 30300; a.health = 30300; }},
        {"a labour-insured pay sum above the largest bracket: the largest, and the labour ceiling",
         [](auto& in, auto&) {
             // 41255 + 22730 + 9000 = 72985, just above the last bracket of 72800. Health takes
             // that bracket as it is, and only the labour amount is cut to 45800.
             in.insuranceCode = QStringLiteral("勞保無無");
             in.professionalCategory = in.supervisoryCategory = QStringLiteral("公");
             in.professionalKey = in.supervisoryPost = QStringLiteral("委任第五職等");
         },
         [](auto& a) {
             a.basePay = 41255; a.professional = 22730; a.supervisory = 9000;
             a.health = 72800; a.insured = 45800;
         }},
        {"a pay sum of 0 with a code set gives the lowest bracket",
         [](auto& in, auto&) { in.baseGrade.clear(); in.insuranceCode = QStringLiteral("勞保"); },
         [](auto& a) { a.insured = 28590; a.health = 28590; }},
        {"no insurance code: no insured amounts", [](auto& in, auto&) { in.insuranceCode.clear(); },
         [](auto& a) { a.basePay = 41255; }},
        {"a ticked override keeps its amounts while the grade changes",
         [](auto& in, auto&) {
             // Without the tick, grade 550 would give 38000 as insured amount, and 38000 × 0.9 =
             // 34200 would give the health bracket 45800. Both typed amounts differ from these, so
             // a recalculation would show.
             in.insuranceCode = QStringLiteral("公保");
             in.baseGrade = QStringLiteral("550");
             in.fixedInsured = true;
             in.insured = 40000;
             in.health = 50600;
         },
         [](auto& a) { a.basePay = 38000; a.insured = 40000; a.health = 50600; }},
        {"a ticked override shows its amounts even without a name",
         [](auto& in, auto&) {
             // An empty name blanks the calculated amounts, the base pay among them, but not the
             // two typed ones.
             in.name.clear();
             in.fixedInsured = true;
             in.insured = 40000;
             in.health = 50600;
         },
         [](auto& a) { a.insured = 40000; a.health = 50600; }},
    };
    const PayStandards table = standards();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Fresh copies for each case, so that a changed rate or field does not carry over into the
        // next one.
        preview::Inputs in = person();
        preview::Rates r = rates();
        c.set(in, r);
        preview::Amounts want;
        c.expect(want);
        const preview::Amounts got = preview::compute(in, r, table, kToday);
        // The amounts are compared one by one without stopping, so a failing case reports each
        // amount that is off.
        EXPECT_EQ(got.basePay, want.basePay);
        EXPECT_EQ(got.professional, want.professional);
        EXPECT_EQ(got.supervisory, want.supervisory);
        EXPECT_EQ(got.regional, want.regional);
        EXPECT_EQ(got.technical, want.technical);
        EXPECT_EQ(got.danger, want.danger);
        EXPECT_EQ(got.insured, want.insured);
        EXPECT_EQ(got.health, want.health);
    }
}

TEST(StaffPayPreview, SeniorityCountsWhole365DayPeriods) {
    // Both sides of a period's edge are covered: 729 days hold one period and 730 hold two. 1826
    // days are 5 × 365 + 1, and the odd day adds nothing. The entry -1 is a date of joining that
    // lies one day ahead.
    const struct {
        int daysAgo;
        int64_t periods;
    } cases[] = {{0, 0}, {364, 0}, {365, 1}, {729, 1}, {730, 2}, {1826, 5}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(preview::seniorityPeriods(kToday.addDays(-c.daysAgo), kToday), c.periods) << c.daysAgo;
    // A null date, as when no date of joining is entered, counts as no service.
    EXPECT_EQ(preview::seniorityPeriods(QDate(), kToday), 0);
    // Periods of days, not calendar years: over a 29 February, 365 days fall a day short of
    // the anniversary and still count; 364 days do not.
    EXPECT_EQ(preview::seniorityPeriods(QDate(2023, 3, 11), QDate(2024, 3, 10)), 1);
    EXPECT_EQ(preview::seniorityPeriods(QDate(2023, 3, 12), QDate(2024, 3, 10)), 0);
}

// The ceiling of the voluntary extra contribution rounds twice: 30024 × 2 × 0.15 = 9007.2
// → 9007, × 0.35 = 3152.45 → 3152, where one rounding of the whole product would give 3153.
TEST(StaffPayPreview, ExtraContributionLimitRoundsTwice) {
    const Decimal two = 2, rate = Decimal::fromRaw(15, 2), share = Decimal::fromRaw(35, 2);
    EXPECT_EQ(preview::extraContributionLimit(30024, two, rate, share), 3152);
    // 41255 × 0.3 = 12376.5 → 12377 (half away from zero), × 0.35 = 4331.95 → 4332.
    EXPECT_EQ(preview::extraContributionLimit(41255, two, rate, share), 4332);
    // Without base pay the ceiling is 0, so there is no lowest amount that may be paid in
    // regardless.
    EXPECT_EQ(preview::extraContributionLimit(0, two, rate, share), 0);
    EXPECT_EQ(preview::extraContributionMessage(4332), QStringLiteral("退撫自付提撥金額超過上限，上限金額為4332元"));
}
