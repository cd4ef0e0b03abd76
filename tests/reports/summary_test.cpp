// The class summary and the transfer totals.
#include "platform/report/output.h"
#include "reports/outside_readers.h"
#include "reports/screens/printing.h"
#include "reports/summary.h"
#include "reports/sheet_support.h"
#include <gtest/gtest.h>

namespace lorq::reports::test {
namespace {

// Checks the sums per pay class and the transfer totals against amounts that can be added by hand.
// SetUp gives six people, some with an employer share, a pension share or an item alone, which
// tests who counts as being on the sheet. The tests build the pay sheet for the month from the
// tables and pass it to classSummary or transferTotals, or run the whole program to a PDF. Since
// the sheet is rebuilt on each call, a changed switch or layout takes effect at the next one.
class ClassSummary : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        staff("00001", "王", "總務處", "組長", "1", {{"保險", "公保"}});
        staff("00002", "李", "總務處", "幹事", "2", {{"保險", "勞保"}});
        staff("00003", "陳", "總務處", "幹事", "1", {{"保險", "公保"}});
        staff("00004", "林", "總務處", "幹事", "1");
        // A unit that a7 does not list and a blank title; 趙 must still count in class 2.
        staff("00005", "趙", "無此單位", "", "2", {{"保險", "健保"}});
        fixedRow("11305", "00001", {{"月支薪額", 50000}, {"稅", 900}, {"公自", 2000}, {"補助公保", 4000}, {"健自", 800},
                                    {"補助健保", 2500}, {"退自", 3000}, {"補助退撫", 5000}, {"自提儲金", 100}, {"公提儲金", 200}});
        fixedRow("11305", "00002", {{"月支薪額", 30000}, {"勞自", 700}, {"補助勞保", 2400}, {"健自", 500},
                                    {"補助健保", 1500}, {"保額", 30300}, {"自提勞退", 300}, {"公提勞退", 1800}});
        fixedRow("11305", "00003", {{"補助健保", 1200}});  // an employer share only: kept
        fixedRow("11305", "00004", {{"公提勞退", 1800}});  // the labour pension only: dropped
        fixedRow("11305", "00005", {{"月支薪額", 20000}, {"健自", 300}, {"補助健保", 900}}); // no unit needed
        staff("00006", "周", "總務處", "幹事", "1");
        item("11305", "00006", "加班費", 1, 700);           // a payable item alone: summed under class 1
        layout({{"月支薪額", 1}, {"加班費", 3}},
               {{"應扣公保", 1}, {"應扣退撫", 1}, {"應扣健保", 1}, {"應扣勞保", 1}, {"伙食費", 3}, {"福利互助", 1}});
        // A standing deduction with no month; it reaches 王's sheet for 11305 as 600.
        item("", "00001", "伙食費", 2, 600);
    }
    QHash<QString, dbf::Value> totals() { return transferTotals(buildPaySheet(Caller::ClassSummary, QStringLiteral("11305"))); }
    // A missing key is reported as a failure, so an absent total cannot pass for an expected 0.
    static int64_t n(const QHash<QString, dbf::Value>& v, const char* key) {
        EXPECT_TRUE(v.contains(QString::fromUtf8(key))) << key;
        return dbf::asNumber(v.value(QString::fromUtf8(key))).toInt64();
    }
};

TEST_F(ClassSummary, ClassesSumTheirRowsAndIncludingEmployerPartsKeepsTheNetPay) {
    const dbf::Table a9 = table("dbf/a9");
    // Builds the sheet anew on every call, so the second use sees the switch set in between.
    auto perClass = [&] { return classSummary(buildPaySheet(Caller::ClassSummary, QStringLiteral("11305")).rows, a9); };
    const dbf::RowSet plain = perClass();
    ASSERT_EQ(plain.size(), 2);
    EXPECT_EQ(plain.trimmed(0, u"inx"), QStringLiteral("1"));
    EXPECT_EQ(plain.trimmed(0, u"支薪"), QStringLiteral("編制內人員"));
    EXPECT_EQ(plain.number(0, u"人").toInt64(), 3) << "王, 陳 (employer share only), 周 (payable item)";
    EXPECT_EQ(plain.number(0, u"發").toInt64(), 50700);
    EXPECT_EQ(plain.number(0, u"發2").toInt64(), 700);
    // 林 is class 1 and has 1,800 of 公提勞退, but he is not on the sheet, so class 1 shows 0. The
    // 1,800 of class 2 comes from 李.
    EXPECT_EQ(plain.number(0, u"準備金").toInt64(), 0);
    EXPECT_EQ(plain.number(1, u"人").toInt64(), 2);
    EXPECT_EQ(plain.number(1, u"準備金").toInt64(), 1800);

    unit({{"含", 1}});
    const dbf::RowSet inclusive = perClass();
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(inclusive.number(i, u"發"), plain.number(i, u"發"));
        // With the switch on, the employer parts enter both sides by the same amount, so payable
        // less deductions stays as it was.
        EXPECT_EQ(inclusive.number(i, u"發") - inclusive.number(i, u"扣"), plain.number(i, u"發") - plain.number(i, u"扣"));
    }
}

TEST_F(ClassSummary, TransferTotalsAreTheSumsOfTheMonthsRowsWhateverTheSlotsAndTheWorkList) {
    // A layout whose slots do not hold the schemes in their usual places, and a work list of
    // another side: the totals stay the sums of b4.
    layout({{"月支薪額", 1}, {"加班費", 3}}, {{"應扣勞保", 1}, {"應扣健保", 1}, {"伙食費", 3}, {"應扣公保", 1}, {"補充保費", 1}});
    saveWorkList({{QStringLiteral("月支薪額"), 1}});
    const QHash<QString, dbf::Value> v = totals();
    EXPECT_EQ(n(v, "總_公自"), 2000);
    EXPECT_EQ(n(v, "總_公"), 6000);
    EXPECT_EQ(n(v, "總_退"), 8000);
    EXPECT_EQ(n(v, "總_勞自"), 700);
    // The product is 9.09, rounded to 9. 李 is the one person with an insured amount.
    EXPECT_EQ(n(v, "代償"), 9) << "30,300 x 0.03%";
    // Own share, employer share and arrears together: 3,109.
    EXPECT_EQ(n(v, "總_勞"), 700 + 2400 + 9);
    EXPECT_EQ(n(v, "總_儲"), 300);
    EXPECT_EQ(n(v, "總_稅"), 900);
    // 陳 has just the employer's 1,200, but his 公保 code puts it in this total: 4,500.
    EXPECT_EQ(n(v, "總_健公"), 800 + 2500 + 1200);
    // 李 alone makes up the 2,000. 趙 has health premiums too, but under 健保 he belongs to neither of
    // these two totals.
    EXPECT_EQ(n(v, "總_健勞"), 500 + 1500);
    EXPECT_EQ(n(v, "總_勞新"), 1800 + 300) << "the person with the labour pension alone is not on the sheet";
    // Deductions as laid out: 王 800 + 600 + 2000 + tax 900, 李 700 + 500, 趙 300.
    EXPECT_EQ(n(v, "總_實發"), (50000 + 30000 + 700 + 20000) - (4300 + 1200 + 300));
    EXPECT_EQ(n(v, "總_扣5"), 0) << "補充保費 lets slot 5 through; nobody has one";

    // The fifth slot: a non-fixed item counts, a fixed 福利互助 does not.
    layout({{"月支薪額", 1}}, {{"應扣公保", 1}, {"應扣退撫", 1}, {"應扣健保", 1}, {"應扣勞保", 1}, {"伙食費", 3}, {"福利互助", 1}});
    // With 伙食費 in slot 5, the standing 600 of 王 counts.
    EXPECT_EQ(n(totals(), "總_扣5"), 600);
    EXPECT_EQ(n(totals(), "總_扣6"), 0);
}

TEST_F(ClassSummary, BothOptionsPrint) {
    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    QTemporaryDir out;
    QString pdf;
    // The path is held by reference, so setting pdf before each run decides where that run prints.
    ctx.print = [&](const PrintRequest& r) { report::writePdf({screens::jobOf(r)}, pdf); };
    // Option 3 prints the class summary; option 20 further down prints the transfer totals from
    // the same program.
    ctx.option = 3;
    pdf = out.filePath(QStringLiteral("summary.pdf"));
    ASSERT_TRUE(runProgram(QStringLiteral("清冊_統計"), ctx));
    const QString summary = pdfText(pdf);
    EXPECT_TRUE(summary.contains(QStringLiteral("薪資分項統計")));
    EXPECT_TRUE(summary.contains(QStringLiteral("編制內人員")));
    EXPECT_TRUE(summary.contains(QStringLiteral("50,700")));
    ctx.option = 20;
    pdf = out.filePath(QStringLiteral("transfer.pdf"));
    ASSERT_TRUE(runProgram(QStringLiteral("清冊_統計"), ctx));
    const QString transfer = pdfText(pdf);
    EXPECT_TRUE(transfer.contains(QStringLiteral("應轉帳總表")));
    // Payables are 100,700. This layout has 應扣退撫, so 王's deductions are 2,000 + 3,000 + 800 + 600
    // + 900 = 7,300. With 1,200 for 李 and 300 for 趙 that makes 8,800, and 91,900 remains.
    EXPECT_TRUE(transfer.contains(QStringLiteral("91,900"))) << "總_實發";
}

} // namespace
} // namespace lorq::reports::test
