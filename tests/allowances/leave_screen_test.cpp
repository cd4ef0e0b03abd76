/*
 * Works the screen that pays for untaken leave and compares the ledger c5 with figures worked out
 * by hand. A person's pay sum gives the rate for a day; days times that rate plus subsidy days
 * times a fixed amount give the taxable amount. Days come in by typing in the list or through the
 * default-days button, and the register and its workbook are made from the resulting rows. The
 * one-day deduction takes another path, from the rate into b3 and a3.
 */
#include "allowance_support.h"
#include "allowances/screens/xc2_screen.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "support/printing.h"
#include <QCheckBox>
#include <QTemporaryDir>

using namespace lorq;
using namespace lorq::test;
using dbf::Table;

namespace {

// A year of untaken leave worked out by hand. Pay sums: 王一 28,000 (員, labour-insured);
// 李二 45,000 + 30,000 + 4,000 = 79,000. 240-hour rates: ROUND(116.67) × 8 = 936 and
// ROUND(329.17) × 8 = 2,632; 王一's 30-day rate ROUND(933.33) = 933.
class LeaveScreen : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // March of ROC year 114, the month listMonth() picks and the ledger writes as 11403.
        roc::Clock::set(QDateTime(QDate(2025, 3, 15), QTime(9, 0)));
        writeCodeTables();
        // Scales found through the classes and grades in b1: 王一 gets 28,000 under 員/280; 李二 gets
        // 45,000 and 30,000 under 教/450 and 4,000 under 公/主任.
        writeTable("a2", {{{u8("區分"), v("員")}, {u8("薪額"), v("280")}, {u8("月支"), n("28000")}},
                          {{u8("區分"), v("教")}, {u8("薪額"), v("450")}, {u8("月支"), n("45000")}, {u8("專業"), n("30000")}},
                          {{u8("區分"), v("公")}, {u8("職務"), v("主任")}, {u8("主管"), n("4000")}}});
        writeTable("b1", {{{u8("no"), v("00001")}, {u8("姓名"), v("王一")}, {u8("支薪"), v("1")}, {u8("區月"), v("員")},
                           {u8("月支"), v("280")}, {u8("月支比"), n("1")}, {u8("保險"), v("勞保")}, {u8("單位"), v("總務處")},
                           {u8("職稱"), v("幹事")}},
                          {{u8("no"), v("00002")}, {u8("姓名"), v("李二")}, {u8("支薪"), v("2")}, {u8("區月"), v("教")},
                           {u8("月支"), v("450")}, {u8("月支比"), n("1")}, {u8("區專"), v("教")}, {u8("專業"), v("無")},
                           {u8("專業比"), n("1")}, {u8("區主"), v("公")}, {u8("主管"), v("主任")}, {u8("主管比"), n("1")},
                           {u8("保險"), v("公保")}, {u8("單位"), v("教務處")}, {u8("職稱"), v("教師")}},
                          {{u8("no"), v("00003")}, {u8("姓名"), v("陳三")}, {u8("支薪"), v("A")}, {u8("單位"), v("總務處")},
                           {u8("職稱"), v("幹事")}}});
        // Two deductions for 王一: one dated 11403, which must survive, and one without a month, the
        // standing row that the button 一日所得 has to replace.
        writeTable("b3", {{{u8("年月"), v("11403")}, {u8("no"), v("00001")}, {u8("項"), v("一日所得")}, {u8("發扣"), n("2")},
                           {u8("金額"), n("500")}},
                          {{u8("年月"), v("")}, {u8("no"), v("00001")}, {u8("項"), v("一日所得")}, {u8("發扣"), n("2")},
                           {u8("金額"), n("1")}}});
        // A row of another month without days, which the register print removes.
        writeTable("c5", {{{u8("年月"), v("11312")}, {u8("no"), v("00002")}}});
        // 休_月, 休_專 and 休_主 let the parts 月支, 專業 and 主管 count towards the pay sum. 補單 is the amount
        // for one subsidy day, so 1.5 days add 900.
        setUnit({{u8("休_月"), n("1")}, {u8("休_專"), n("1")}, {u8("休_主"), n("1")}, {u8("休_地"), n("0")},
                 {u8("休_技"), n("0")}, {u8("休_警"), n("0")}, {u8("休_稅"), n("1")}, {u8("補單"), n("600")},
                 {u8("校名"), v("晏衡國小")}, {u8("excel"), v("")}});
        screen = std::make_unique<allowances::Xc2Screen>();
        d.screen = screen.get();
        ASSERT_TRUE(activate(screen.get()));
    }
    void TearDown() override {
        screen.reset();
        report::setPrinterFactory({});
        roc::Clock::reset();
        RootFixture::TearDown();
    }
    // Days are kept as text with one decimal, so 2.5 is compared exactly and without floating
    // point.
    struct Stored {
        int64_t rate;
        QString days, subsidyDays;
        int64_t taxable;
        bool operator==(const Stored&) const = default;
    };
    // Opens c5 afresh on each call, so it reads what the screen has written and not what the list
    // shows. No value means the person has no row in that month, which is how the tests tell a
    // removed row from one with 0 days.
    std::optional<Stored> stored(const char* no, const char* month = "11403") const {
        Table c5 = Table::open(root::table(QStringLiteral("dbf/c5")));
        for (int r : c5.visibleRows())
            if (c5.trimmed(r, u"no") == u8(no) && c5.trimmed(r, u"年月") == u8(month))
                return Stored{c5.integer(r, u"單"), c5.number(r, u"天").toString(1), c5.number(r, u"補天").toString(1),
                              c5.integer(r, u"應稅")};
        return std::nullopt;
    }
    // No name is entered, so the list is not narrowed to one surname; 王一 is then in row 0 and 李二
    // in row 1.
    void listMonth() {
        d.pick("年", "114");
        d.pick("月", "03");
        d.option("姓氏");
    }
    std::unique_ptr<allowances::Xc2Screen> screen;
    Driver d;
};

} // namespace

TEST_F(LeaveScreen, DaysAndSubsidyDaysEditTheLedgerAsWorkedOut) {
    prompt::Script answers;
    listMonth();
    ASSERT_EQ(d.rows(0), 3) << "class codes up to 4, letters included";
    // Column 2 takes the days and column 3 the subsidy days; column 1 shows the rate.
    d.typeInCell(0, 0, 2, QStringLiteral("2.5"));
    d.typeInCell(0, 0, 3, QStringLiteral("1.5"));
    d.typeInCell(0, 1, 2, QStringLiteral("1"));
    // Rounding the hourly rate first matters: 28,000 / 240 = 116.67 becomes 117, and 117 × 8 =
    // 936, where the unrounded way would end at 933. Then 2.5 × 936 = 2,340, and 1.5 × 600 = 900
    // is added.
    EXPECT_EQ(stored("00001"), (Stored{936, u8("2.5"), u8("1.5"), 2340 + 900}));
    EXPECT_EQ(stored("00002"), (Stored{2632, u8("1.0"), u8("0.0"), 2632}));
    EXPECT_EQ(d.cell(0, 0, 1), u8("936"));
    // With "依勞基法" ticked the labour-insured employee gets the 30-day rate.
    d.click(d.find<QCheckBox>(u8("依勞基法")));
    // The days are typed again so that the row is worked out with the box ticked: 2.5 × 933 =
    // 2,332.5, rounded up to 2,333.
    d.typeInCell(0, 0, 2, QStringLiteral("2.5"));
    EXPECT_EQ(stored("00001"), (Stored{933, u8("2.5"), u8("1.5"), 2333 + 900}));
    // Days back to 0: the row stays for its subsidy days; the other one goes.
    d.typeInCell(0, 0, 2, QStringLiteral("0"));
    // 0 × 933 + 1.5 × 600 = 900. 李二 has no subsidy days, so setting his days to 0 leaves nothing
    // to keep.
    EXPECT_EQ(stored("00001"), (Stored{933, u8("0.0"), u8("1.5"), 900}));
    d.typeInCell(0, 1, 2, QStringLiteral("0"));
    EXPECT_FALSE(stored("00002"));
}

TEST_F(LeaveScreen, DefaultDaysUseTheirOwnRateRule) {
    prompt::Script answers;
    listMonth();
    // The subsidy day is typed first, so the default days meet an existing row for 王一 and must
    // leave that day alone, while 李二 has no row yet and gets one.
    d.typeInCell(0, 0, 3, QStringLiteral("1"));
    ui::Edit* box = d.find<ui::Edit>(u8("預設天數"));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("3"));
    d.click("預設天");
    // The box "依勞基法" is not consulted: the labour-insured employee gets the 30-day rate.
    EXPECT_EQ(stored("00001"), (Stored{933, u8("3.0"), u8("1.0"), 2799 + 600}));
    // 3 × 2,632 = 7,896: 李二, insured under 公保, stays on the 240-hour rate.
    EXPECT_EQ(stored("00002"), (Stored{2632, u8("3.0"), u8("0.0"), 7896}));
    // The list shows three decimals; the single decimal above comes from stored().
    EXPECT_EQ(d.cell(0, 0, 2), u8("3.000"));
}

TEST_F(LeaveScreen, RegisterPrintsExportsAndRemovesEmptyRows) {
    prompt::Script answers;
    launcher::Recorder launches;
    listMonth();
    d.typeInCell(0, 0, 2, QStringLiteral("2.5"));
    d.typeInCell(0, 1, 2, QStringLiteral("1"));
    QTemporaryDir out;
    int prints = 0;
    printIntoFolder(out, prints);
    acceptPrintDialogWhenShown();
    d.click("列印存底");
    ASSERT_EQ(prints, 1) << answers.lastText().toStdString();
    EXPECT_FALSE(stored("00002", "11312")) << "rows without days go, in every month";
    // Makes sure a message was shown at all before its text is examined.
    ASSERT_FALSE(answers.asked.isEmpty());
    const QString file = root::file(u8("未休假加班費.xls"));
    EXPECT_TRUE(answers.lastText().startsWith(u8("「未休假加班費」檔案產出於 "))) << answers.lastText().toStdString();
    EXPECT_TRUE(answers.lastText().contains(file));
    Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
    EXPECT_EQ(a1.trimmed(a1.visibleRows().first(), u"年月"), u8("114 年"));

    // Checked only where pdftotext is installed. The workbook check further down has no such
    // condition and needs python3 with xlrd.
    if (have(QStringLiteral("pdftotext"))) {
        const QString reg = pdfText(out.filePath(QStringLiteral("print1.pdf")));
        EXPECT_TRUE(reg.contains(u8("王一")));
        EXPECT_TRUE(reg.contains(u8("李二")));
        EXPECT_TRUE(reg.contains(QStringLiteral("2,632")));
    }
    // The workbook as a spreadsheet reader sees it.
    QByteArray csv;
    // A reader outside the program opens the workbook, so a mistake in the written format shows up
    // here. xlrd hands numbers over as floats, hence 936.0 for the rate.
    ASSERT_EQ(run(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1])\ns=b.sheet_by_index(0)\n"
                                  "for r in range(s.nrows): print('|'.join(str(c) for c in s.row_values(r)))"),
                   file},
                  &csv),
              0);
    // trimmed() drops the last line break, which would otherwise give an empty fourth entry; the
    // three lines are the heading and the two persons with days.
    const QStringList lines = QString::fromUtf8(csv).trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(u8("no|姓名|單|天|單位|支薪|")));
    EXPECT_TRUE(lines[1].contains(u8("王一|936.0|2.5|總務處|編制內人員"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(u8("李二"))) << "class 2 after class 1";
}

TEST_F(LeaveScreen, OneDayDeductionTwiceLeavesOneStandingRowEach) {
    prompt::Script answers;
    // The second run meets the rows of the first and has to replace them, not add to them.
    for (int i = 0; i < 2; ++i) {
        answers.then(prompt::Answer::Ok);
        d.click("一日所得");
        EXPECT_EQ(answers.lastText(), u8("「非固定扣項一日所得」製作完成"));
    }
    // The screen is left before the tables are loaded, so the check sees them in their final
    // state.
    screen->release();
    const dbf::RowSet b3 = dbf::RowSet::load(root::table(QStringLiteral("dbf/b3")));
    QStringList rows;
    for (int i = 0; i < b3.size(); ++i)
        rows << b3.trimmed(i, u"年月") + u'/' + b3.trimmed(i, u"no") + u'/' + b3.number(i, u"金額").toString();
    // The dated row keeps its 500. The standing row of 王一 goes from 1 to 936, the 240-hour rate,
    // with the box 依勞基法 not ticked; 陳三, who has no pay grades in b1, gets no row.
    EXPECT_EQ(rows, (QStringList{u8("11403/00001/500"), u8("/00002/2632"), u8("/00001/936")})) << "by unit order";
    const dbf::RowSet a3 = dbf::RowSet::load(root::table(QStringLiteral("dbf/a3")));
    int items = 0;
    // Counts the entries for this deduction in a3: two runs together may leave only one.
    for (int i = 0; i < a3.size(); ++i)
        if (a3.trimmed(i, u"非固") == u8("一日所得")) ++items;
    EXPECT_EQ(items, 1);
}
