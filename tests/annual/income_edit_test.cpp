/*
 * Checks the editing round trip: ledger rows are shown as month or item lines, a typed amount is
 * written back to the ledger behind its line, and the view is read again. Both directions work on
 * the fixture's own open tables, so a change shows at once in the next view and in the table
 * checks. The tests cover which field takes an amount, when an emptied row is removed, and how net
 * or summed figures turn back into stored ones. The last test handles typed totals in d2 apart
 * from the ledgers.
 */
#include "annual/income_edit.h"
#include "annual_support.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::annual;
using dbf::RowSet;
using dbf::Table;

namespace {

class IncomeEdit : public test::AnnualFixture {
protected:
    void SetUp() override {
        AnnualFixture::SetUp();
        staff("00001", "王小明", "總務處", {{"業別", t("91")}});
        for (const char* name : {"b4", "b3", "c3", "c4", "c5", "c6", "c7", "c8", "a3"}) table(name);
        // Holds addresses of entries in the fixture's map, which stay valid while more tables are
        // opened. Calling closeTables would leave them dangling. b1 is already open, because staff
        // wrote to it.
        ledgers = {&table("b4"), &table("b3"), &table("c3"), &table("c4"), &table("c5"), &table("c6"),
                   &table("c7"), &table("c8"), &table("a3"), &table("b1")};
    }
    QStringList view(DetailView v, const char* year = "113") {
        const RowSet rows = detailLines(v, ledgers, sw, QString::fromUtf8(year), QStringLiteral("00001"));
        // Blank fields still leave their spaces, so a fixed-income line reads "03  500/0  ": no
        // item, no format and no business code.
        QStringList out;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.number(i, u"所得").isZero() && rows.number(i, u"稅").isZero() && rows.trimmed(i, u"項").isEmpty() &&
                v != DetailView::Other)
                continue; // the completed empty months
            out << QStringLiteral("%1 %2 %3/%4 %5 %6")
                       .arg(rows.trimmed(i, u"月"), rows.trimmed(i, u"項"), rows.number(i, u"所得").toString(),
                            rows.number(i, u"稅").toString(), rows.trimmed(i, u"格式"), rows.trimmed(i, u"業別"));
        }
        return out;
    }
    // tax picks the cell: true for the tax, false for the income. The result is false when the
    // amount is not stored and the screen has to reset the cell.
    bool edit(DetailView v, const char* month, const char* item, bool tax, long long value, const char* year = "113",
              const char* format = "") {
        return writeBack(v, ledgers, sw, QString::fromUtf8(year), QStringLiteral("00001"),
                         {QString::fromUtf8(month), QString::fromUtf8(item), QString::fromUtf8(format), tax, Decimal(value)});
    }
    Ledgers ledgers;
    // gtest builds a new fixture object for each test, so a test can turn fundRule off without
    // affecting the next one.
    Switches sw{true, true, true, true};
};

TEST_F(IncomeEdit, FixedIncomeAddsAKeyOnlyRowAndRemovesItWhenEmptiedButNeverAPayRow) {
    EXPECT_TRUE(edit(DetailView::Fixed, "03", "", false, 500));
    Table& b4 = table("b4");
    ASSERT_EQ(b4.visibleCount(), 1);
    EXPECT_EQ(b4.trimmed(0, u"年月"), QStringLiteral("11303"));
    EXPECT_EQ(b4.number(0, u"所得"), Decimal(500));
    EXPECT_EQ(view(DetailView::Fixed), (QStringList{"03  500/0  "}));
    edit(DetailView::Fixed, "03", "", false, 0);
    EXPECT_EQ(b4.visibleCount(), 0) << "a row of the keys alone goes";

    // Both amounts are then set to zero, yet the 月支薪額 of 30000 remains, so the row holds more than
    // its keys.
    put("b4", {{"年月", t("11304")}, {"no", t("00001")}, {"月支薪額", n(30000)}, {"所得", n(30000)}, {"稅", n(100)}});
    edit(DetailView::Fixed, "04", "", false, 0);
    edit(DetailView::Fixed, "04", "", true, 0);
    EXPECT_EQ(b4.visibleCount(), 1) << "a row that holds the month's pay stays";
}

TEST_F(IncomeEdit, Year110ViewsShowTheNetAndStoreTheGross) {
    put("b4", {{"年月", t("11001")}, {"no", t("00001")}, {"所得", n(900)}, {"退自", n(30)}, {"自提勞退", n(20)}});
    put("c6", {{"年月", t("11008")}, {"no", t("00001")}, {"應稅_晉", n(200)}, {"前_撫自", n(1000)}, {"後_撫自", n(1100)},
               {"月_退", d("0.5")}});
    EXPECT_EQ(view(DetailView::Fixed, "110"), (QStringList{"01  870/0  "})) << "less b4.退自 only";
    edit(DetailView::Fixed, "01", "", false, 800, "110");
    // The typed net gets the contribution added back, 800 + 30 = 830, and the view takes it off
    // again to show 800.
    EXPECT_EQ(table("b4").number(0, u"所得"), Decimal(830));
    EXPECT_EQ(view(DetailView::Fixed, "110"), (QStringList{"01  800/0  "}));
    // Without the rule the view shows the stored gross. The switch stays off for the rest of this
    // test.
    sw.fundRule = false;
    EXPECT_EQ(view(DetailView::Fixed, "110"), (QStringList{"01  830/0  "}));

    // This deduction applies even with fundRule off: (1100 - 1000) × 0.5 = 50, so the stored 200
    // is shown as 150. Typing 100 then stores 100 + 50 = 150.
    EXPECT_TRUE(view(DetailView::Other, "110").contains(QStringLiteral(" 晉級差額 150/0  ")));
    edit(DetailView::Other, "", "晉級差額", false, 100, "110");
    EXPECT_EQ(table("c6").number(0, u"應稅_晉"), Decimal(150));
    EXPECT_TRUE(view(DetailView::Other, "110").contains(QStringLiteral(" 晉級差額 100/0  ")));
}

TEST_F(IncomeEdit, AwardTotalOfSeveralRowsKeepsTheSumTyped) {
    put("c6", {{"年月", t("11303")}, {"no", t("00001")}, {"應稅_金", n(1000)}, {"稅", n(10)}, {"獎金", n(1000)}});
    put("c6", {{"年月", t("11309")}, {"no", t("00001")}, {"應稅_金", n(400)}, {"稅", n(4)}});
    EXPECT_TRUE(view(DetailView::Other).contains(QStringLiteral(" 考績獎金 1400/14  ")));
    edit(DetailView::Other, "", "考績獎金", false, 2000);
    edit(DetailView::Other, "", "考績獎金", true, 20);
    // The first row absorbs the change and the second keeps its 400 and 4: 2000 - 400 = 1600 for
    // the income and 20 - 4 = 16 for the tax.
    EXPECT_EQ(table("c6").number(0, u"應稅_金"), Decimal(1600));
    EXPECT_EQ(table("c6").number(0, u"稅"), Decimal(16));
    EXPECT_TRUE(view(DetailView::Other).contains(QStringLiteral(" 考績獎金 2000/20  ")));
}

// Where each line's amount goes.
TEST_F(IncomeEdit, EachLineWritesItsLedger) {
    // The cases run in order on shared tables. A refused case needs a field where no earlier case
    // has left 777, and the refused b3 cases come before the accepted one, whose row is read as
    // row 0 after the loop.
    struct Case {
        DetailView view;
        const char *month, *item;
        bool tax;
        const char *table, *field;
        bool kept; // false: the cell is reset and nothing stored
    } cases[] = {
        {DetailView::Overtime, "05", "", false, "c3", "應稅", true},
        {DetailView::Education, "06", "", false, "c7", "應稅", true},
        {DetailView::Education, "06", "", true, "c7", "稅", true},
        {DetailView::Other, "", "年終工作獎金", false, "c4", "應稅", true},
        {DetailView::Other, "", "年終慰問金", false, "c8", "金額", true},
        {DetailView::Other, "", "年終慰問金", true, "c8", "稅", true},
        {DetailView::Other, "", "考績獎金", false, "c6", "應稅_金", true},
        {DetailView::Other, "", "晉級差額", true, "c6", "稅", false},
        {DetailView::Other, "", "07月未休假", true, "c5", "應稅", false},
        {DetailView::NonFixed, "", "講座鐘點", false, "b3", "應稅", false},   // no month
        {DetailView::NonFixed, "08", "", false, "b3", "應稅", false},         // no item
        {DetailView::NonFixed, "08", "講座鐘點", false, "b3", "金額", true},
    };
    // The line for this row carries its month inside the item text, 07月未休假, so its edits pass an
    // empty month.
    put("c5", {{"年月", t("11307")}, {"no", t("00001")}, {"天", d("2")}, {"應稅", n(3000)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.field);
        EXPECT_EQ(edit(c.view, c.month, c.item, c.tax, 777), c.kept);
        Table& tb = table(c.table);
        // The starting row holds no 777, so finding it shows that the amount reached this very
        // field.
        bool found = false;
        for (int r : tb.visibleRows())
            if (tb.number(r, QString::fromUtf8(c.field)) == Decimal(777)) found = true;
        EXPECT_EQ(found, c.kept);
    }
    EXPECT_EQ(table("b3").trimmed(0, u"格式"), QStringLiteral("50")) << "an empty format is written as 50";
    EXPECT_EQ(table("b3").trimmed(0, u"年月"), QStringLiteral("11308"));
    edit(DetailView::Other, "", "07月未休假", false, 0);
    EXPECT_EQ(table("c5").visibleCount(), 1) << "a row with its days stays";
}

TEST_F(IncomeEdit, NonFixedViewShowsTheBusinessCodeOnBusinessFormatsOnly) {
    // February goes in before January, yet the view lists 01 first. The 伙食 row has 發扣 2 and is
    // left out.
    put("b3", {{"年月", t("11302")}, {"no", t("00001")}, {"項", t("審查費")}, {"發扣", n(1)}, {"應稅", n(900)}, {"格式", t("9A")}});
    put("b3", {{"年月", t("11301")}, {"no", t("00001")}, {"項", t("值班費")}, {"發扣", n(1)}, {"應稅", n(500)}, {"格式", t("50")}});
    put("b3", {{"年月", t("11301")}, {"no", t("00001")}, {"項", t("伙食")}, {"發扣", n(2)}, {"應稅", n(50)}});
    EXPECT_EQ(view(DetailView::NonFixed), (QStringList{"01 值班費 500/0 50 ", "02 審查費 900/0 9A 91"}));
    ensureCatalogueItem(table("a3"), QStringLiteral("新項目"));
    // The second call has to find the item and add nothing.
    ensureCatalogueItem(table("a3"), QStringLiteral("新項目"));
    EXPECT_EQ(table("a3").visibleCount(), 1);
    EXPECT_EQ(table("a3").trimmed(0, u"稅_類"), QStringLiteral("50"));
    EXPECT_EQ(table("a3").number(0, u"稅"), Decimal(1));
}

TEST_F(IncomeEdit, TypedTotalsAndTheSweepOfZeroRecords) {
    Table d2 = Table::open(root::table(QStringLiteral("dbf/d2")), dbf::OpenMode::Exclusive);
    setTypedTotal(d2, QStringLiteral("113"), QStringLiteral("00001"), QStringLiteral("50"), false, Decimal(100));
    // findRecord gives a row index, so 0 is a hit here and must not be read as false.
    ASSERT_EQ(findRecord(d2, QStringLiteral("113"), QStringLiteral("00001"), QStringLiteral("50")), 0);
    // The income was the record's only amount, so typing zero removes the record.
    setTypedTotal(d2, QStringLiteral("113"), QStringLiteral("00001"), QStringLiteral("50"), false, Decimal(0));
    EXPECT_EQ(d2.visibleCount(), 0);
    // No amounts are given, and blank fields count as zero. The 112 record survives through its
    // tax of 1.
    d2.append({{QStringLiteral("年"), t("111")}, {QStringLiteral("no"), t("00001")}, {QStringLiteral("格式"), t("50")}});
    d2.append({{QStringLiteral("年"), t("112")}, {QStringLiteral("no"), t("00001")}, {QStringLiteral("格式"), t("50")},
               {QStringLiteral("稅"), n(1)}});
    sweepZeroRecords(d2);
    EXPECT_EQ(d2.visibleCount(), 1) << "zero records of every year go";
}

} // namespace
