// The pay-sheet builder: one routine, a profile per caller.
#include "reports/paysheet.h"
#include "reports/sheet_support.h"
#include <gtest/gtest.h>

namespace lorq::reports::test {
namespace {

// Every test starts from two people with fixed pay for 11305. The totals expected below are sums
// of the figures set here, so changing one figure moves several tests at once.
class PaySheetBuild : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        staff("00001", "王大明", "總務處", "組長", "1", {{"月支", "590"}, {"區專", "公"}, {"專業", "委5"}, {"保險", "公保"}});
        staff("00002", "李小華", "教務處", "幹事", "1", {{"月支", "280"}, {"保險", "勞保"}});
        // 所得 70,000 is 50,000 + 20,000. The three 補助 amounts add up to 11,800, which reaches 發
        // only when 含 is on.
        fixedRow("11305", "00001", {{"月支薪額", 50000}, {"專業加給", 20000}, {"所得", 70000}, {"稅", 1000},
                                    {"公自", 2000}, {"補助公保", 4000}, {"健自", 900}, {"補助健保", 2800},
                                    {"退自", 3000}, {"補助退撫", 5000}});
        fixedRow("11305", "00002", {{"月支薪額", 30000}, {"所得", 30000}, {"勞自", 700}, {"補助勞保", 2500},
                                    {"健自", 500}, {"補助健保", 1500}, {"保額", 30300}});
        // This has to stay the third fixed row: the first test reads b4 by position and expects
        // row 2 to belong to a month the build did not touch.
        fixedRow("11304", "00002", {{"月支薪額", 1}});
    }
    // The result points into s.rows, so the sheet must outlive it. A person who is not on the
    // sheet gives null, hence the ASSERT_NE before most uses.
    const PaySheetRow* person(const PaySheet& s, const char* no) {
        for (const PaySheetRow& r : s.rows)
            if (r.no == QString::fromUtf8(no)) return &r;
        return nullptr;
    }
};

TEST_F(PaySheetBuild, FixedSlotsReadTheirFieldsAndDeductionsShowEmployeeSharesUnlessBothSwitchesAreOn) {
    layout({{"月支薪額", 1}, {"專業加給", 1}}, {{"應扣公保", 1}, {"應扣退撫", 1}, {"應扣健保", 1}, {"應扣勞保", 1}});
    struct Case {
        int 政, 含;
        int64_t civil, payable, deductions;
        const char* why;
    };
    // With both switches on, each deduction is the employee share plus the employer share: 2,000 +
    // 4,000, 3,000 + 5,000 and 900 + 2,800, then 1,000 tax, 18,700 in all. With 含 alone the
    // employer's 11,800 raises 發 to 81,800 while 扣 stays at 6,900.
    const QList<Case> cases = {
        {0, 0, 2000, 70000, 2000 + 3000 + 900 + 1000, "employee shares, no employer items"},
        {1, 1, 6000, 70000 + 4000 + 2800 + 5000, 6000 + 8000 + 3700 + 1000, "both: employer parts everywhere"},
        {0, 1, 2000, 70000 + 4000 + 2800 + 5000, 2000 + 3000 + 900 + 1000, "含 alone: payable only"},
    };
    for (const Case& c : cases) {
        // Both switches are written on each pass, so no case inherits a value from the one before
        // it.
        unit({{"政", c.政}, {"含", c.含}});
        const PaySheet s = buildPaySheet(Caller::Register, QStringLiteral("11305"));
        const PaySheetRow* r = person(s, "00001");
        ASSERT_NE(r, nullptr) << c.why;
        EXPECT_EQ(r->扣n[0], c.civil) << c.why;
        EXPECT_EQ(r->發, c.payable) << c.why;
        EXPECT_EQ(r->扣, c.deductions) << c.why;
        // The text comes from two staff fields, 月支 "590" and 專業 "委5", with three blanks between
        // them.
        EXPECT_EQ(r->薪額, QStringLiteral("590   委5")) << c.why;
        // b4 keeps the employee shares whichever sheet was built.
        dbf::Table b4 = table("dbf/b4");
        EXPECT_EQ(b4.integer(0, u"自付公保"), 2000) << c.why;
        EXPECT_EQ(b4.integer(0, u"自付退撫"), 3000) << c.why;
        // Row 2 is the 11304 row of 00002. That person's 11305 row has 勞自 700, so a build that
        // ignored the month could leave something other than 0 here.
        EXPECT_EQ(b4.integer(2, u"自付勞保"), 0) << "another month is left alone";
    }
}

// The kind of the item in payable slot one decides whether fixed pay is read. Both people have
// fixed rows for the month, yet the sheet holds just the one who has the slot-one item.
TEST_F(PaySheetBuild, ANonFixedItemInSlotOneShowsNoFixedPayAtAll) {
    layout({{"考績獎金", 3}, {"月支薪額", 1}}, {{"應扣公保", 1}});
    // After the item name come the side (1 payable, 2 deduction), the amount, the taxable part and
    // the tax. The last two feed 所得 and 稅.
    item("11305", "00002", "考績獎金", 1, 8000, 8000, 400);
    const PaySheet s = buildPaySheet(Caller::Register, QStringLiteral("11305"));
    ASSERT_EQ(s.rows.size(), 1);
    const PaySheetRow& r = s.rows[0];
    EXPECT_EQ(r.no, QStringLiteral("00002"));
    EXPECT_FALSE(r.fromFixedPay);
    EXPECT_EQ(r.發n[0], 8000);
    // 00002 has 30,000 of 月支薪額 this month, and slot two still shows 0 because the fixed rows were
    // not used.
    EXPECT_EQ(r.發n[1], 0);
    EXPECT_EQ(r.扣n[0], 0);
    EXPECT_EQ(r.所得, 8000);
    EXPECT_EQ(r.稅, 400);
    // No deduction item applies, so 扣 is the item's tax alone.
    EXPECT_EQ(r.扣, 400);
    EXPECT_EQ(r.職, QStringLiteral("020"));
}

TEST_F(PaySheetBuild, NonFixedItemsAddUpPerPersonWithTheirTaxAndOthersContributeNothing) {
    layout({{"月支薪額", 1}, {"加班費", 3}}, {{"應扣公保", 1}, {"伙食費", 3}});
    // Two rows of one item for one person are summed: 1,000 + 500 = 1,500, with tax 50 + 25 = 75
    // on top of the fixed row's 1,000.
    item("11305", "00001", "加班費", 1, 1000, 1000, 50);
    item("11305", "00001", "加班費", 1, 500, 500, 25);
    item("11305", "00001", "值班費", 1, 9999, 9999, 999); // not laid out
    item("", "00001", "伙食費", 2, 1200);                 // standing deduction
    item("11204", "00001", "伙食費", 2, 300);              // of another month: standing rows count them all
    const PaySheet s = buildPaySheet(Caller::Register, QStringLiteral("11305"));
    const PaySheetRow* r = person(s, "00001");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->發n[1], 1500);
    EXPECT_EQ(r->稅, 1000 + 75);
    EXPECT_EQ(r->所得, 70000 + 1500);
    // 1,200 from the row without a month plus 300 from 11204.
    EXPECT_EQ(r->扣n[1], 1500);

    unit({{"非扣", 1}}); // per month: only this month's rows
    const PaySheet monthly = buildPaySheet(Caller::Register, QStringLiteral("11305"));
    // Neither 伙食費 row is dated 11305, so under 非扣 both drop out, the one without a month included.
    EXPECT_EQ(person(monthly, "00001")->扣n[1], 0);
}

// 00003 has no fixed pay and 00004 has a title without an order, so neither can enter from the
// payable side. The deduction pass appends them afterwards, which is why their payable figures
// stay empty.
TEST_F(PaySheetBuild, AStandingDeductionAloneAndAMissingTitleStillReachTheSheetThroughADeduction) {
    layout({{"月支薪額", 1}, {"獎金", 3}}, {{"應扣公保", 1}, {"伙食費", 3}});
    staff("00003", "陳三", "總務處", "", "1");      // blank title: joins the blank a6 row
    staff("00004", "趙四", "總務處", "工友", "1");  // a title a6 does not list
    fixedRow("11305", "00004", {{"月支薪額", 25000}});
    item("11305", "00004", "獎金", 1, 3000);
    item("", "00003", "伙食費", 2, 800);
    item("", "00004", "伙食費", 2, 600);
    const PaySheet s = buildPaySheet(Caller::Register, QStringLiteral("11305"));
    const PaySheetRow* three = person(s, "00003");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->扣n[1], 800);
    EXPECT_EQ(three->扣, 800);
    EXPECT_EQ(three->職, QString()) << "a row appended for a deduction has no title order";
    const PaySheetRow* four = person(s, "00004");
    ASSERT_NE(four, nullptr);
    // The 25,000 fixed row exists, but it is passed over for want of a listed title; the row seen
    // here was made by the 600 deduction.
    EXPECT_FALSE(four->fromFixedPay);
    EXPECT_EQ(four->發n[0], 0);
    EXPECT_EQ(four->發n[1], 0) << "the payable item needs the title";
    EXPECT_EQ(four->扣n[1], 600);
}

TEST_F(PaySheetBuild, PersonalAccountMembersSplitTheirPensionWithoutTheExtraContribution) {
    staff("00005", "錢五", "總務處", "組長", "1", {{"新制退撫", 1}, {"私退撫自付", 300}});
    fixedRow("11305", "00005", {{"月支薪額", 40000}, {"退自", 900}, {"補助退撫", 1500}});
    layout({{"月支薪額", 1}}, {{"應扣公保", 1}, {"應扣退撫", 1}});
    const PaySheet s = buildPaySheet(Caller::Register, QStringLiteral("11305"));
    const PaySheetRow* r = person(s, "00005");
    ASSERT_NE(r, nullptr);
    // 900 withheld less the member's own extra 300. The employer's 1,500 is taken whole, and the
    // fund columns stay 0 for such a member.
    EXPECT_EQ(r->專戶扣退撫, 600);
    EXPECT_EQ(r->專戶補退撫, 1500);
    EXPECT_EQ(r->基金扣退撫, 0);
    EXPECT_EQ(r->基金補退撫, 0);
    // 00001 has no 新制退撫 mark, so the same two shares land in the fund columns instead, with
    // nothing taken off.
    const PaySheetRow* fund = person(s, "00001");
    EXPECT_EQ(fund->基金扣退撫, 3000);
    EXPECT_EQ(fund->基金補退撫, 5000);

    // Under employer-inclusive deductions 應扣退撫 shows 900 + 1,500 = 2,400, and the
    // personal account takes it less the extra 300; 發 = 40,000 + 1,500 employer pension.
    unit({{"政", 1}, {"含", 1}});
    const PaySheet inclusive = buildPaySheet(Caller::Register, QStringLiteral("11305"));
    const PaySheetRow* i = person(inclusive, "00005");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->扣n[1], 2400);
    EXPECT_EQ(i->專戶扣退撫, 2100);
    EXPECT_EQ(i->專戶補退撫, 1500);
    EXPECT_EQ(i->發, 41500);
    EXPECT_EQ(i->扣, 2400);
}

TEST_F(PaySheetBuild, EachCallerKeepsAndDropsItsOwnRows) {
    layout({{"月支薪額", 1}, {"獎金", 3}}, {{"應扣公保", 1}, {"伙食費", 3}});
    staff("00006", "孫六", "總務處", "組長", "1", {{"mail", "six@example.org"}});
    staff("00007", "周七", "總務處", "組長", "1");
    staff("00008", "吳八", "總務處", "組長", "1");
    staff("00009", "鄭九", "人事室", "組長", "1"); // a unit a7 does not list
    item("", "00006", "伙食費", 2, 500);                       // deductions only
    fixedRow("11305", "00007", {{"補助健保", 1200}});          // an employer share only
    fixedRow("11305", "00008", {{"公提勞退", 1800}});          // the labour pension only
    fixedRow("11305", "00009", {{"月支薪額", 20000}, {"補助健保", 900}});
    struct Case {
        Caller caller;
        QStringList expected;
        const char* why;
    };
    // The lists are compared in order. 00006 has deductions only and is appended after the people
    // with fixed rows, so it comes last despite its number. 00009 has 20,000 of pay and still
    // appears in ClassSummary alone, because the other callers need the unit to be in a7.
    const QList<Case> cases = {
        {Caller::Register, {"00001", "00002", "00007", "00008", "00006"}, "employer items count, a7 needed"},
        {Caller::PrintedNotice, {"00001", "00002"}, "nothing payable: no paper notice"},
        {Caller::MailedNotice, {"00001", "00002", "00006"}, "deductions alone are mailed"},
        {Caller::ClassSummary, {"00001", "00002", "00007", "00009", "00006"}, "labour pension alone is dropped"},
        {Caller::Export, {"00001", "00002"}, "nothing payable: not exported"},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const PaySheetRow& r : buildPaySheet(c.caller, QStringLiteral("11305")).rows) got << r.no;
        EXPECT_EQ(got, c.expected) << c.why;
    }
}

TEST_F(PaySheetBuild, TheStaffFilterNarrowsEveryCallerButTheExport) {
    layout({{"月支薪額", 1}}, {{"應扣公保", 1}});
    const StaffFilter onlyGeneral = StaffFilter::groups(StaffFilter::By::Unit, {QStringLiteral("總務")});
    // 00001 is in 總務處 and 00002 in 教務處, so the filter leaves one row. The export returns both
    // because it does not apply the filter.
    EXPECT_EQ(buildPaySheet(Caller::Register, QStringLiteral("11305"), onlyGeneral).rows.size(), 1);
    EXPECT_EQ(buildPaySheet(Caller::PrintedNotice, QStringLiteral("11305"), onlyGeneral).rows.size(), 1);
    EXPECT_EQ(buildPaySheet(Caller::Export, QStringLiteral("11305"), onlyGeneral).rows.size(), 2);
}

TEST(WageArrears, LabourCodesWithoutTheFundPayNothing) {
    struct Case {
        const char* code;
        bool counts;
    };
    for (const Case& c : QList<Case>{{"勞保", true}, {"勞保無", true}, {"勞保職", true}, {"勞保墊", false},
                                     {"勞保無無", false}, {"勞保職無", false}, {"勞保僅", false}})
        EXPECT_EQ(countsForWageArrears(QString::fromUtf8(c.code)), c.counts) << c.code;
    // Each of b and c fails one condition: b by its code, c by having no 勞自. Counting b as well
    // would give 19 and counting c would give 18, so 11 shows that both were left out.
    PaySheetRow a, b, c;
    a.保險 = QStringLiteral("勞保"), a.保額 = 45800, a.勞自 = 1000;
    b.保險 = QStringLiteral("勞保墊"), b.保額 = 30300, b.勞自 = 700;
    c.保險 = QStringLiteral("勞保"), c.保額 = 27470; // no labour shares this month
    // 45,800 x 0.025% = 11.45
    EXPECT_EQ(wageArrears({a, b, c}, Decimal::fromString(u"0.00025")), 11);
    EXPECT_EQ(wageArrearsOf(2000, Decimal::fromString(u"0.00025")), 1) << "0.5 rounds away from zero";
}

} // namespace
} // namespace lorq::reports::test
