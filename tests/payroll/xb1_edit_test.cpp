// The fixed-pay month screen's corrections: grid edits followed by the withholding step, the
// supplementary-premium override, one person's deletion, and a person added and recomputed
// for part of the month.
#include "master/standards.h"
#include "payroll/records.h"
#include "xb1_support.h"

namespace lorq::payroll::test {
namespace {

const QString k11403 = QStringLiteral("11403");

// Grid columns of the views (0 編號, 1 姓名, then the view's columns 3 to 13).
constexpr int kPay = 2, kTaxable = 8, kTax = 9;          // 應發: 月支, 應稅, 所得稅
constexpr int kHealthOwn = 6;                            // 應扣: 自健保
constexpr int kOwnSavings = 2, kPremium = 7, kBase = 8;  // 其他: 自提儲, 補充保費, 健保額

class Xb1Edits : public Xb1Test {
protected:
    void SetUp() override {
        Xb1Test::SetUp();
        open();
        computeMonth(QStringLiteral("114"), QStringLiteral("03"));
    }
    void setUnitRate(const char* field, int value) {
        dbf::Table a1 = dbf::Table::open(file(QStringLiteral("dbf/a1")));
        a1.setNumber(0, QString::fromUtf8(field), Decimal(value));
    }
};

TEST_F(Xb1Edits, CorrectionsAreStoredAndTaxFollowsWhileTaxableIncomeAndTaxAreNotStored) {
    const QString no = QStringLiteral("00001");
    // The month's rows of 00001: 所得 107803 and 稅 2710 (fixtures/month_expected.txt).
    typeInCell(gridRowOf(no), kTaxable, QStringLiteral("1"));
    EXPECT_EQ(amount(k11403, no, "所得"), 107803);
    EXPECT_EQ(cell(no, kTaxable), QStringLiteral("107803")) << "the recomputed value is back in the cell";
    typeInCell(gridRowOf(no), kTax, QStringLiteral("9"));
    EXPECT_EQ(amount(k11403, no, "稅"), 2710);
    EXPECT_EQ(cell(no, kTax), QStringLiteral("2710"));

    // Base pay 500 higher: 所得 107803 + 500 = 108303; A = 108000 × 12 − 2 × 97000 − 480000 =
    // 622000; 622000 × 0.12 − 41300 = 33340; INT(33340 / 120) × 10 = 2770.
    typeInCell(gridRowOf(no), kPay, QStringLiteral("45470"));
    EXPECT_EQ(amount(k11403, no, "月支薪額"), 45470);
    EXPECT_EQ(amount(k11403, no, "所得"), 108303);
    EXPECT_EQ(amount(k11403, no, "稅"), 2770);
    EXPECT_EQ(cell(no, kTaxable), QStringLiteral("108303"));
    EXPECT_EQ(cell(no, kTax), QStringLiteral("2770"));

    // A unit that does not withhold keeps taxable income and tax as they are, and the cell
    // shows the stored amount again.
    setUnitRate("稅", 0);
    typeInCell(gridRowOf(no), kPay, QStringLiteral("44970"));
    EXPECT_EQ(amount(k11403, no, "月支薪額"), 44970);
    EXPECT_EQ(amount(k11403, no, "所得"), 108303);
    typeInCell(gridRowOf(no), kTaxable, QStringLiteral("5"));
    EXPECT_EQ(amount(k11403, no, "所得"), 108303);
    EXPECT_EQ(cell(no, kTaxable), QStringLiteral("108303"));

    // The deductions view stores its columns; the other people's rows do not change.
    chooseView(QStringLiteral("應扣"));
    typeInCell(gridRowOf(no), kHealthOwn, QStringLiteral("3000"));
    EXPECT_EQ(amount(k11403, no, "健自"), 3000);
    EXPECT_EQ(amount(k11403, QStringLiteral("00002"), "健自"), expectedMonthRows()[1].second.value(QStringLiteral("健自")));
}

TEST_F(Xb1Edits, PremiumOverrideLastsUntilTheRowIsNextCorrected) {
    // 00013 is not health-insured at the unit: premium ROUND(29270 × 0.0211) = 618.
    const QString no = QStringLiteral("00013");
    EXPECT_FALSE(shown(QStringLiteral("補充保費"))) << "the override belongs to the other view";
    chooseView(QStringLiteral("其他"));
    EXPECT_TRUE(shown(QStringLiteral("補充保費")));

    // Nobody filled in: nothing is written.
    typeInto(QStringLiteral("補充保費"), QStringLiteral("5"));
    EXPECT_EQ(amount(k11403, no, "補充保費"), 618);

    // A premium typed into the grid is recomputed at once.
    typeInCell(gridRowOf(no), kPremium, QStringLiteral("999"));
    EXPECT_EQ(amount(k11403, no, "補充保費"), 618);

    clickCell(gridRowOf(no), 1);
    EXPECT_EQ(find<QLabel>(QStringLiteral("補保編號"))->text(), no);
    EXPECT_EQ(find<QLabel>(QStringLiteral("補保姓名"))->text(), QStringLiteral("勞保職十三"));
    EXPECT_EQ(box(QStringLiteral("補充保費"))->number(), Decimal(618));
    EXPECT_EQ(box(QStringLiteral("補保保額"))->number(), Decimal(0));

    // The box stores the typed premium, in the row and in the grid, and recomputes nothing.
    typeInto(QStringLiteral("補充保費"), QStringLiteral("700"));
    EXPECT_EQ(amount(k11403, no, "補充保費"), 700);
    EXPECT_EQ(cell(no, kPremium), QStringLiteral("700"));
    // Leaving any amount cell of the row recomputes the premium over it.
    clickCell(gridRowOf(no), kOwnSavings);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(amount(k11403, no, "補充保費"), 618);

    // The base: stored as typed, the premium left until the next correction, which then
    // finds the person insured here and charges nothing.
    typeInto(QStringLiteral("補保保額"), QStringLiteral("30000"));
    EXPECT_EQ(amount(k11403, no, "健額"), 30000);
    EXPECT_EQ(cell(no, kBase), QStringLiteral("30000"));
    EXPECT_EQ(amount(k11403, no, "補充保費"), 618);
    typeInCell(gridRowOf(no), kOwnSavings, QStringLiteral("0"));
    EXPECT_EQ(amount(k11403, no, "補充保費"), 0);

    // Another view empties and hides the override.
    chooseView(QStringLiteral("應發"));
    EXPECT_FALSE(shown(QStringLiteral("補充保費")));
    chooseView(QStringLiteral("其他"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("補保編號"))->text(), QString());
}

TEST_F(Xb1Edits, ClickOnTheNumberDeletesThePersonsRowOfTheMonthAfterAsking) {
    computeMonth(QStringLiteral("114"), QStringLiteral("02"));
    pickMonth(QStringLiteral("114"), QStringLiteral("03"));
    chooseView(QStringLiteral("應發"));
    chooseOption(QStringLiteral("全部"));
    prompt::Script script;
    script.then(prompt::Answer::Cancel);
    clickCell(gridRowOf(QStringLiteral("00001")), 0);
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("確認刪除「公保一」本月資料??"));
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Question);
    EXPECT_EQ(rowsOf(k11403), 18);

    script.then(prompt::Answer::Ok);
    clickCell(gridRowOf(QStringLiteral("00001")), 0);
    EXPECT_EQ(gridRowOf(QStringLiteral("00001")), -1);
    EXPECT_EQ(grid()->model()->rowCount(), 17);
    EXPECT_FALSE(stored(k11403, QStringLiteral("00001")));
    EXPECT_TRUE(stored(QStringLiteral("11402"), QStringLiteral("00001"))) << "the other month keeps the person";
    EXPECT_EQ(rowsOf(k11403), 17);
}

TEST_F(Xb1Edits, PersonAddedThenRecomputedForPartOfTheMonth) {
    const QString no = QStringLiteral("00001");
    prompt::Script script;
    script.then(prompt::Answer::Ok);
    clickCell(gridRowOf(no), 0);
    ASSERT_FALSE(stored(k11403, no));

    // "全部" alone chooses no group: nobody is added.
    chooseOption(QStringLiteral("全部"));
    click(QStringLiteral("新增個人"));
    EXPECT_EQ(gridRowOf(no), -1);

    // The names beginning with 公: 00002 to 00008 have rows; 00001 is added with its name only.
    chooseEntry(QStringLiteral("公"));
    EXPECT_EQ(grid()->model()->rowCount(), 7);
    click(QStringLiteral("新增個人"));
    EXPECT_EQ(grid()->model()->rowCount(), 8);
    EXPECT_EQ(cell(no, 1), QStringLiteral("公保一"));
    EXPECT_EQ(cell(no, kPay), QString());
    EXPECT_EQ(grid()->currentIndex().row(), 0) << "the grid goes to its first row";
    click(QStringLiteral("新增個人"));
    EXPECT_EQ(grid()->model()->rowCount(), 8) << "nobody twice";

    // Its cells are not stored: there is no row to store them in.
    typeInCell(gridRowOf(no), kPay, QStringLiteral("100"));
    EXPECT_FALSE(stored(k11403, no));

    // 15.5 of the 31 days paid; the health and savings days stay at the month's 31.
    typeInto(QStringLiteral("破月"), QStringLiteral("15.5"));
    EXPECT_EQ(box(QStringLiteral("破月"))->number(), Decimal::fromString(u"15.5"));
    clickCell(gridRowOf(no), 1);
    click(QStringLiteral("計算個人"));
    const std::optional<FixedPayRow> row = stored(k11403, no);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->月支薪額, 22485); // ROUND(44970 × 15.5 / 31)
    EXPECT_EQ(row->天, Decimal::fromString(u"15.5"));
    EXPECT_EQ(row->註, QStringLiteral("本月薪資實發  15.5000 / 31"));
    // The whole row is the computation of the person prorated by exactly the screen's inputs.
    {
        dbf::Table a1 = dbf::Table::open(file(QStringLiteral("dbf/a1")));
        dbf::Table a2 = dbf::Table::open(file(QStringLiteral("dbf/a2")));
        dbf::Table b1 = dbf::Table::open(file(QStringLiteral("dbf/b1")));
        const UnitRates unit = UnitRates::fromTable(a1);
        const master::PayStandards standards = master::PayStandards::fromTable(a2);
        const StaffRecord staff = StaffRecord::loadAll(b1).first();
        const PersonInputs in{unit, standards, staff, nullptr};
        FixedPayRow want = computeFixedPay(in, PayMonth{114, 3});
        prorate(want, in, {31, Decimal::fromString(u"15.5"), 31, 31, 30, 30});
        EXPECT_EQ(*row, want);
    }
    // The query runs again through the chosen entry.
    EXPECT_EQ(grid()->model()->rowCount(), 8);
    EXPECT_EQ(cell(no, kPay), QStringLiteral("22485"));

    // Paid days of 0 or less read 0.
    typeInto(QStringLiteral("破月"), QStringLiteral("-3"));
    EXPECT_EQ(box(QStringLiteral("破月"))->number(), Decimal(0));
}

} // namespace
} // namespace lorq::payroll::test
