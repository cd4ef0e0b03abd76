// The lists and statistics of the monthly catalogue: taxable income, insurance, pension,
// mutual aid, the staff master list and the address labels.
#include "platform/report/output.h"
#include "platform/report/render.h"
#include "reports/insurance_lists.h"
#include "reports/outside_readers.h"
#include "reports/screens/printing.h"
#include "reports/sheet_support.h"
#include "reports/staff_lists.h"
#include "reports/tax_lists.h"
#include <QSet>
#include <gtest/gtest.h>

namespace lorq::reports::test {
namespace {

// Gives the list tests short readers for result tables and a way to see a program's printed output
// as text. Each test puts staff, fixed rows and items into the fixture's tables, calls a list
// function directly for exact figures, and in several cases runs the named program to check its
// printout or the scratch tables it leaves. Programs take their month, staff range and print
// callback from a RunContext, so these must be set before runProgram.
class MonthLists : public SheetFixture {
protected:
    int64_t n(const dbf::RowSet& t, int row, const char* f) { return t.number(row, QString::fromUtf8(f)).toInt64(); }
    QStringList column(const dbf::RowSet& t, const char* f) {
        QStringList out;
        for (int i = 0; i < t.size(); ++i) out << t.trimmed(i, QString::fromUtf8(f));
        return out;
    }
    // The context is taken by value, so the callback set here, which refers to the local pdf path,
    // does not outlive the call in the caller's context. The text must be extracted before
    // returning because the temporary folder goes with this scope. A program that prints nothing
    // leaves no PDF, and pdfText then reports the failure.
    QString printed(const QString& program, RunContext ctx) {
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("list.pdf"));
        ctx.print = [&](const PrintRequest& r) { report::writePdf({screens::jobOf(r)}, pdf); };
        EXPECT_TRUE(runProgram(program, ctx));
        return pdfText(pdf);
    }
};

TEST_F(MonthLists, WithholdingCategoriesCountEachPersonOncePerCategory) {
    staff("00001", "甲", "總務處", "組長", "1", {{"扣方", 1}, {"月支", "500"}});
    staff("00002", "乙", "總務處", "幹事", "1", {{"扣方", 0}, {"月支", "300"}});
    staff("00003", "丙", "教務處", "幹事", "1", {{"扣方", 2}});
    staff("00004", "丁", "教務處", "幹事", "1", {{"扣方", 3}});
    staff("00005", "戊", "教務處", "幹事", "1");
    fixedRow("11305", "00001", {{"所得", 50000}, {"稅", 1000}});
    item("11305", "00001", "考績獎金", 1, 20000, 20000, 1000); // taxed non-fixed: category 3 too
    fixedRow("11305", "00002", {{"所得", 30000}, {"稅", 200}});    // 扣方 0 counts with the table
    item("11305", "00002", "加班費", 1, 3000, 3000, 0);           // taxable, untaxed: category 4 too
    fixedRow("11305", "00003", {{"所得", 40000}, {"稅", 2000}});   // flat rate
    fixedRow("11305", "00004", {{"所得", 40000}, {"稅", 2000}});   // no tax method: no category of fixed pay
    item("11305", "00005", "鐘點費", 1, 1500, 1500, 0);           // non-fixed only, untaxed
    const dbf::RowSet stats = withholdingByMethod(withholdingWorkList(QStringLiteral("11305"), {}));
    ASSERT_EQ(stats.size(), 4);
    struct Expect {
        int64_t people, income, tax;
    };
    // Traced by category: table method 50,000 + 30,000 with tax 1,000 + 200; flat rate 40,000 with
    // 2,000; taxed items 20,000 with 1,000; untaxed items 3,000 + 1,500 with no tax. 甲 and 乙 each
    // count in two categories, and 丁 in none.
    const QList<Expect> expect = {{2, 80000, 1200}, {1, 40000, 2000}, {1, 20000, 1000}, {2, 4500, 0}};
    for (int c = 0; c < 4; ++c) {
        // Rows are counted from 0 but the categories in 區 from 1.
        EXPECT_EQ(stats.trimmed(c, u"區"), QString::number(c + 1));
        EXPECT_EQ(n(stats, c, "人"), expect[c].people) << c + 1;
        EXPECT_EQ(n(stats, c, "額"), expect[c].income) << c + 1;
        EXPECT_EQ(n(stats, c, "稅"), expect[c].tax) << c + 1;
    }
    EXPECT_EQ(stats.trimmed(1, u"項"), QStringLiteral("每月給付薪資：按 5% 扣繳"));

    // The list: taxed first, then unit order and grade key as text.
    const dbf::RowSet list = taxableIncomeList(QStringLiteral("11305"), {});
    // 乙 comes before 甲 because grade "300" sorts before "500", whatever their staff numbers. 丁
    // stands among the taxed although the statistics give that person no category, and 戊, with no
    // tax, comes last.
    EXPECT_EQ(column(list, "姓名"), (QStringList{"乙", "甲", "丙", "丁", "戊"}));
    EXPECT_EQ(column(list, "k"), (QStringList{"1", "1", "1", "1", "0"}));
    // 戊 has no fixed row at all, so the fixed income reads 0 and the 1,500 appears as non-fixed
    // income.
    EXPECT_EQ(n(list, 4, "所得"), 0);
    EXPECT_EQ(n(list, 4, "非固"), 1500);

    unit({{"年月", "113 年 05 月"}});
    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    const QString text = printed(QStringLiteral("統計_稅a"), ctx);
    // The run leaves its heading in a1: the month set above now carries the suffix 「當月所得」. That is
    // why a1 is read after printing.
    EXPECT_EQ(table("dbf/a1").trimmed(0, u"年月"), QStringLiteral("113 年 05 月「當月所得」"));
    EXPECT_TRUE(text.contains(QStringLiteral("按扣繳稅額表")));
    EXPECT_TRUE(text.contains(QStringLiteral("80,000")));
    EXPECT_TRUE(text.contains(QStringLiteral("合計")));
    EXPECT_FALSE(text.contains(QStringLiteral("合計 4 人"))) << "four categories are not four persons";
}

// Fixed tax with no fixed income cannot go to the person's own tax method. It counts in category 3
// and draws the same person's untaxed items along, so a single row has to hold what would
// otherwise be split over categories 3 and 4.
TEST_F(MonthLists, TaxOnFixedPayWithoutIncomeJoinsThePersonsOneCategoryThreeRow) {
    staff("00001", "甲", "總務處", "組長", "1", {{"扣方", 1}});
    staff("00002", "乙", "總務處", "幹事", "1", {{"扣方", 1}});
    fixedRow("11305", "00001", {{"所得", 0}, {"稅", 300}});
    item("11305", "00001", "考績獎金", 1, 10000, 10000, 500); // taxed: category 3
    item("11305", "00001", "加班費", 1, 2000, 2000, 0);       // untaxed: category 4, then 3 with the fixed tax
    fixedRow("11305", "00002", {{"所得", 0}, {"稅", 200}});    // tax alone: a new category-3 row
    const dbf::RowSet work = withholdingWorkList(QStringLiteral("11305"), {});
    // 甲's three amounts merge into one row and 乙 gets one for the tax alone, so no category 4 row
    // is left.
    EXPECT_EQ(column(work, "k"), (QStringList{"3", "3"})) << "one row per person and category";
    const dbf::RowSet stats = withholdingByMethod(work);
    EXPECT_EQ(n(stats, 2, "人"), 2);
    // 乙 adds a head and 200 of tax but no income, so the income is 甲's bonus and overtime alone.
    EXPECT_EQ(n(stats, 2, "額"), 10000 + 2000);
    EXPECT_EQ(n(stats, 2, "稅"), 300 + 500 + 200);
    // A category without people still has its row in the statistics, filled with zeros.
    EXPECT_EQ(n(stats, 3, "人"), 0);
    EXPECT_EQ(n(stats, 3, "額"), 0);
}

TEST_F(MonthLists, HealthHeadsSplitAtTheCapAndLabourPartsHalveAfterRounding) {
    // The rates are given as text because a binary double cannot hold values such as 0.115
    // exactly, and the roundings below depend on them.
    unit({{"健_上", 3}, {"勞_比", Decimal::fromString(u"0.115")}, {"勞_就", Decimal::fromString(u"0.01")},
          {"勞_自", Decimal::fromString(u"0.2")}, {"勞_單", Decimal::fromString(u"0.7")},
          {"職_比", Decimal::fromString(u"0.0021")}});
    staff("00001", "甲", "總務處", "組長", "1", {{"保險", "勞保"}, {"健保口", 5}, {"保比", 1}});
    staff("00002", "乙", "總務處", "幹事", "1", {{"保險", "勞保"}, {"健保口", 2}, {"保比", Decimal::fromString(u"0.5")}});
    staff("00003", "丙", "總務處", "幹事", "1", {{"保險", "公保"}, {"健保口", 1}});
    fixedRow("11305", "00001", {{"健自", 2000}, {"補助健保", 3000}, {"勞自", 1054}, {"補助勞保", 3690}, {"保額", 45800}});
    fixedRow("11305", "00002", {{"健自", 800}, {"補助健保", 1500}, {"勞自", 527}, {"補助勞保", 3690}, {"保額", 45800}});
    fixedRow("11305", "00003", {{"健自", 600}, {"補助健保", 900}});
    const dbf::RowSet health = healthStatistics(QStringLiteral("11305"), {}).table;
    // There is one row for each kind of insurance present: 丙 has 公保, 甲 and 乙 have 勞保.
    ASSERT_EQ(health.size(), 2);
    EXPECT_EQ(health.trimmed(1, u"保險"), QStringLiteral("勞保"));
    // With the cap at 3, 甲's 5 heads split into 3 in 口1 and 2 in 口2. 乙's 2 heads stay under the
    // cap and all go to 口1.
    EXPECT_EQ(health.number(1, u"口1"), Decimal(3 + 2));
    EXPECT_EQ(health.number(1, u"口2"), Decimal(2));
    EXPECT_EQ(n(health, 1, "人數"), 2);

    const ListResult labour = labourStatistics(QStringLiteral("11305"), {});
    ASSERT_EQ(labour.table.size(), 1);
    EXPECT_EQ(n(labour.table, 0, "人"), 2);
    // labourStatistics leaves the insured total in a1, so this read must follow the call. 乙's 保比
    // of one half does not reduce it: 45,800 + 45,800 = 91,600.
    EXPECT_EQ(table("dbf/a1").integer(0, u"總"), 91600);
    // 45,800 x 11.5% x 20% = 1,053.4 -> 1,053; halved 526.5 -> 527.
    EXPECT_EQ(dbf::asNumber(labour.values.value(QStringLiteral("自普"))).toInt64(), 1053 + 527);
    // 45,800 x 1% x 20% = 91.6, rounded to 92 for 甲 and halved to 46 for 乙. The parts come from
    // the insured amount and the rates, not from the stored 勞自: 甲's 1,053 + 92 is not the 1,054 in
    // the fixed row.
    EXPECT_EQ(dbf::asNumber(labour.values.value(QStringLiteral("自就"))).toInt64(), 92 + 46);
    // 45,800 x 0.21% = 96.18, rounded to 96 for each person. 保比 halves the employee's parts but
    // not this one.
    EXPECT_EQ(dbf::asNumber(labour.values.value(QStringLiteral("單職"))).toInt64(), 2 * 96);
    EXPECT_EQ(dbf::asNumber(labour.values.value(QStringLiteral("單償"))), dbf::asNumber(labour.values.value(QStringLiteral("代償"))));
    // The rate applies to the total and is rounded once: 27.48 gives 27. Rounded person by person,
    // 13.74 would become 14 twice and give 28.
    EXPECT_EQ(dbf::asNumber(labour.values.value(QStringLiteral("代償"))).toInt64(), 27) << "91,600 x 0.03%";

    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    const QString text = printed(QStringLiteral("清冊_健保"), ctx);
    EXPECT_TRUE(text.contains(QStringLiteral("健保清冊")));
    // The total covers both kinds of insurance: 2,000 + 800 + 600.
    EXPECT_TRUE(text.contains(QStringLiteral("3,400"))) << "the employee shares' total";
}

TEST_F(MonthLists, HealthChangesCompareWithThePreviousMonthKeyAsANumber) {
    // Keys are year and month without padding, so as text "10001" would sort before "9912". As
    // numbers, 9912 is the nearest earlier month. The input need not be sorted, and the later
    // 10002 is passed over.
    EXPECT_EQ(previousMonthKey({"10001", "9912", "9911", "10002"}, QStringLiteral("10001")), QStringLiteral("9912"));
    // With no earlier month the result is an empty key.
    EXPECT_EQ(previousMonthKey({"10001"}, QStringLiteral("10001")), QString());
    staff("00001", "甲", "總務處", "組長", "1", {{"身分證", "A123456789"}});
    staff("00002", "乙", "總務處", "幹事", "1");
    staff("00003", "丙", "總務處", "幹事", "1");
    fixedRow("9912", "00001", {{"健額", 45800}, {"健自", 700}});
    fixedRow("9912", "00002", {{"健額", 30300}, {"健自", 500}});
    fixedRow("10001", "00001", {{"健額", 42000}, {"健自", 650}});
    fixedRow("10001", "00002", {{"健額", 30300}, {"健自", 500}});
    fixedRow("10001", "00003", {{"健額", 27600}, {"健自", 450}}); // insured here for the first time
    const dbf::RowSet changes = healthChanges(QStringLiteral("10001"), {}).table;
    // A change needs a row in both months and a different 健額. 乙 has the same amount twice and 丙
    // has no row in 9912, which leaves 甲, from 45,800 in 健上 to 42,000 in 健額.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.trimmed(0, u"姓名"), QStringLiteral("甲"));
    EXPECT_EQ(n(changes, 0, "健上"), 45800);
    EXPECT_EQ(n(changes, 0, "健額"), 42000);
    EXPECT_EQ(n(changes, 0, "序"), 1);
    // 9912 is the oldest month here, so there is nothing to compare with and the list is empty.
    EXPECT_TRUE(healthChanges(QStringLiteral("9912"), {}).table.isEmpty());
}

// Brackets follow from the pay standard: each 互助 base times 助_比 gives an amount, 60,000 x 0.005 =
// 300 and 30,000 x 0.005 = 150. Grades 590 and 550 share a base, so three grades yield two
// brackets, smallest amount first.
TEST_F(MonthLists, MutualAidGroupsByAmountIntoTheBracketsOfThePayStandard) {
    unit({{"助_比", Decimal::fromString(u"0.005")}});
    {
        // The inner scope ends the table object's life before the statistics come to read dbf/a2.
        dbf::Table a2 = dbf::Table::create(root::table(QStringLiteral("dbf/a2")), data::schema(u"a2").fields);
        for (auto [grade, base] : {std::pair{"590", 60000}, std::pair{"550", 60000}, std::pair{"280", 30000}})
            a2.append(pairs({{"區分", "公"}, {"薪額", grade}, {"互助", base}, {"月支", 40000}}));
    }
    staff("00001", "甲", "總務處", "組長", "1", {{"區月", "公"}, {"月支", "590"}});
    staff("00002", "乙", "總務處", "幹事", "1", {{"區月", "公"}, {"月支", "550"}});
    staff("00003", "丙", "總務處", "幹事", "1", {{"區月", "公"}, {"月支", "280"}});
    for (auto [no, aid] : {std::pair{"00001", 300}, std::pair{"00002", 300}, std::pair{"00003", 150}})
        fixedRow("11305", no, {{"福利互助", aid}, {"退自", 100}, {"補助退撫", 200}});
    const dbf::RowSet brackets = mutualAidStatistics(QStringLiteral("11305"), {}).table;
    ASSERT_EQ(brackets.size(), 2);
    EXPECT_EQ(n(brackets, 0, "助"), 150);
    EXPECT_EQ(n(brackets, 0, "人"), 1);
    EXPECT_EQ(n(brackets, 1, "助"), 300);
    EXPECT_EQ(n(brackets, 1, "人"), 2) << "two grades, one amount: one group";
    EXPECT_EQ(n(brackets, 1, "元"), 600);
    // The program prints the brackets and leaves its groups by amount in 清冊.
    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    // The callback discards the printout, since the checks that follow read the tables the run
    // leaves behind.
    ctx.print = [](const PrintRequest&) {};
    ASSERT_TRUE(runProgram(QStringLiteral("統計_互助"), ctx));
    EXPECT_EQ(dbf::RowSet::load(root::table(QStringLiteral("sql/統計_互助"))).size(), 2);
    const dbf::RowSet groups = dbf::RowSet::load(root::table(QStringLiteral("sql/清冊")));
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(column(groups, "福利互助"), (QStringList{"150", "300"}));
    EXPECT_EQ(column(groups, "人"), (QStringList{"1", "2"}));
    EXPECT_EQ(column(groups, "元"), (QStringList{"150", "600"}));
    EXPECT_EQ(column(groups, "互助"), (QStringList{"30000", "60000"}));
    // A bracket's month total of 100,000 or more still prints.
    for (const char* no : {"00001", "00002"}) fixedRow("11306", no, {{"福利互助", 60000}});
    ctx.month = QStringLiteral("11306");
    ASSERT_TRUE(runProgram(QStringLiteral("統計_互助"), ctx));
    // Nobody in 11306 belongs to the lower bracket, yet it keeps its row with 0. The other holds 2
    // x 60,000 = 120,000.
    EXPECT_EQ(column(dbf::RowSet::load(root::table(QStringLiteral("sql/統計_互助"))), "元"), (QStringList{"0", "120000"}));

    unit({{"撫_倍", 2}});
    const dbf::RowSet pension = pensionList(QStringLiteral("11305"), {}).table;
    // All three have pension amounts in 11305. The standard is 40,000 from a2 times 撫_倍, 2.
    ASSERT_EQ(pension.size(), 3);
    EXPECT_EQ(n(pension, 0, "標準"), 80000) << "the grade's standard pay times the multiple";
}

TEST_F(MonthLists, StaffMasterListLooksUpTheStandardsAndLabelsFillTheirGrid) {
    {
        // 教 rows are found by 薪額 and 公 rows by 職務. In the 教 row, 專業 "有" picks 專業分, 23,000, and "無"
        // picks 專業, 20,000. For 公員 two separate rows serve: 委5 gives the professional pay and 簡13
        // the supervisor pay.
        dbf::Table a2 = dbf::Table::create(root::table(QStringLiteral("dbf/a2")), data::schema(u"a2").fields);
        a2.append(pairs({{"區分", "教"}, {"薪額", "450"}, {"月支", 45000}, {"專業", 20000}, {"專業分", 23000}}));
        a2.append(pairs({{"區分", "公"}, {"職務", "委5"}, {"專業", 18000}}));
        a2.append(pairs({{"區分", "公"}, {"職務", "簡13"}, {"主管", 9000}}));
    }
    staff("00001", "有師", "總務處", "組長", "1",
          {{"區月", "教"}, {"月支", "450"}, {"區專", "教"}, {"專業", "有"}, {"縣市", "臺北市"}, {"鄉鎮", "中正區"}, {"地址", "重慶南路 1 號"}});
    staff("00002", "無師", "總務處", "幹事", "1", {{"區月", "教"}, {"月支", "450"}, {"區專", "教"}, {"專業", "無"}});
    staff("00003", "公員", "教務處", "幹事", "2", {{"區專", "公"}, {"專業", "委5"}, {"區主", "公"}, {"主管", "簡13"}});
    staff("00004", "", "教務處", "幹事", "1");     // no name: not listed
    staff("00005", "外人", "人事室", "幹事", "1"); // a unit a7 lacks: not listed
    fixedRow("11305", "00001", {{"健額", 45800}, {"保額", 45000}});
    const dbf::RowSet list = staffMasterList(QStringLiteral("11305"), {});
    EXPECT_EQ(column(list, "姓名"), (QStringList{"有師", "無師", "公員"}));
    EXPECT_EQ(n(list, 0, "專業加給"), 23000);
    EXPECT_EQ(n(list, 1, "專業加給"), 20000);
    EXPECT_EQ(n(list, 2, "專業加給"), 18000);
    EXPECT_EQ(n(list, 2, "主管加給"), 9000);
    EXPECT_EQ(n(list, 0, "月支薪額"), 45000);
    EXPECT_EQ(n(list, 0, "健"), 45800);
    EXPECT_EQ(n(list, 1, "健"), 0) << "no row in the month";
    // City, district and street are joined with nothing between them.
    EXPECT_EQ(list.trimmed(0, u"住址"), QStringLiteral("臺北市中正區重慶南路 1 號"));

    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    const QString text = printed(QStringLiteral("清冊_資料"), ctx);
    EXPECT_TRUE(text.contains(QStringLiteral("員工基本資料")));
    EXPECT_TRUE(text.contains(QStringLiteral("23,000")));

    // Labels: 3 across and 8 down on a page, 2 by 5 on the other layout.
    for (int i = 10; i < 40; ++i) {
        // The byte arrays are named variables because staff() gets pointers into them, which must
        // stay valid during the call.
        const QByteArray no = QString::number(i).rightJustified(5, u'0').toUtf8(), name = QStringLiteral("員%1").arg(i).toUtf8();
        staff(no.constData(), name.constData(), "總務處", "幹事");
    }
    struct Grid {
        int option, across, down;
    };
    for (const Grid& g : {Grid{17, 3, 8}, Grid{18, 2, 5}}) {
        ctx.labelOption = g.option;
        QList<report::Page> pages;
        // The callback writes to this round's pages, so it must be set again for each layout
        // before the program runs.
        ctx.print = [&](const PrintRequest& r) { pages = report::paginate({screens::jobOf(r)}); };
        ASSERT_TRUE(runProgram(QStringLiteral("清冊_標籤"), ctx));
        ASSERT_FALSE(pages.isEmpty());
        QSet<int> xs, ys;
        int labels = 0;
        // The closing " 君 收" occurs once per label and so marks it. Distinct x and y positions are
        // counted besides the total, because 24 labels could also stand 4 by 6. Casting to int
        // drops fractions, so tiny differences do not split a column or row.
        for (const report::Drawing& d : pages.first().drawings)
            if (d.text.endsWith(QStringLiteral(" 君 收"))) {
                ++labels;
                xs.insert(int(d.rect.x()));
                ys.insert(int(d.rect.y()));
            }
        EXPECT_EQ(labels, g.across * g.down) << g.option;
        EXPECT_EQ(xs.size(), g.across) << g.option;
        EXPECT_EQ(ys.size(), g.down) << g.option;
    }
}

// The context selects the 總務 unit and names no month. 乙 of 教務處 is still listed, so the list takes
// everyone who has a row in b2.
TEST_F(MonthLists, TheOverrideListIgnoresTheStaffRange) {
    staff("00001", "甲", "總務處", "組長", "1");
    staff("00002", "乙", "教務處", "幹事", "1");
    table("dbf/b2").append(pairs({{"no", "00001"}, {"保額", 30300}, {"健額", 30300}}));
    table("dbf/b2").append(pairs({{"no", "00002"}, {"保額", 27470}, {"健額", 27470}}));
    RunContext ctx;
    ctx.staff = StaffFilter::groups(StaffFilter::By::Unit, {QStringLiteral("總務")});
    ctx.print = [](const PrintRequest&) {};
    ASSERT_TRUE(runProgram(QStringLiteral("清冊_保額"), ctx));
    const dbf::RowSet list = dbf::RowSet::load(root::table(QStringLiteral("sql/清冊")));
    EXPECT_EQ(column(list, "姓名"), (QStringList{"甲", "乙"})) << "title order: 組長 before 幹事";
}

} // namespace
} // namespace lorq::reports::test
