// The monthly pay register 清冊_存底: over a month computed by the fixed-pay computation, in
// register order with its groups, totals and wage-arrears contribution, on paper and as
// 個人薪資.xls.
#include "data/release.h"
#include "master/standards.h"
#include "payroll/fixed_pay_table.h"
#include "payroll/month_fixture.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/report/output.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "reports/outside_readers.h"
#include "reports/register.h"
#include "reports/screens/printing.h"
#include "reports/sheet_support.h"
#include <gtest/gtest.h>

namespace lorq::reports::test {
namespace {

// Runs the pay register over prepared tables and checks what it leaves in sql/存底, on paper and in
// the workbook. The first fixture has a whole month computed into b4, adds items and lays out
// columns, and its test sums those rows separately to compare totals. The second fixture uses
// three hand-made staff, so that group switches, register orders, page breaks and the arrears
// amount can be predicted by hand. Data goes from the b tables and the layout in d1 through
// runRegister, which hands a print request to ctx.print or writes the workbook. Tables and layout
// must therefore be in place before a run.
class RegisterOfAComputedMonth : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because everything below reads or writes under root::path().
        RootFixture::SetUp();
        // The hand-worked month: one person of every insurance code.
        release::build(payroll::test::monthFixtures() + QStringLiteral("/month"), root::path());
        dbf::Table a1 = open("dbf/a1"), a2 = open("dbf/a2"), b1 = open("dbf/b1"), b2 = open("dbf/b2");
        // b3 and b4 start empty, so the rows in them are just those written below.
        for (const char* name : {"b3", "b4"}) {
            const data::TableSchema& s = data::schema(QString::fromUtf8(name));
            dbf::Table::create(root::table(s.path), s.fields).close();
        }
        dbf::Table::create(root::table(QStringLiteral("d1")), data::schema(u"d1").fields).close();
        // Fixes the arrears rate at 0.03% and puts the switches in a known state. This must
        // precede the reads of a1 by UnitRates::fromTable and fixedConditions.
        a1.setValues(0, pairs({{"償_比", Decimal::fromString(u"0.0003")}, {"序", 1}, {"政", 0}, {"含", 0}, {"非扣", 0}}));
        dbf::Table b4 = open("dbf/b4");
        // Computes the fixed pay of {114, 3} into b4; the rest of the test names the same month as
        // the text 11403.
        payroll::writeMonth(b4, payroll::UnitRates::fromTable(a1), master::PayStandards::fromTable(a2),
                            payroll::StaffRecord::loadAll(b1), payroll::InsuredOverrides::fromTable(b2), {114, 3});
        dbf::Table b3 = open("dbf/b3");
        // A payable item (發扣 1) taxed at 150. The test expects 3,000 more in payables and 150 more
        // in deductions from it.
        b3.append(pairs({{"年月", "11403"}, {"no", "00001"}, {"項", "加班費"}, {"發扣", 1}, {"金額", 3000},
                         {"應稅", 3000}, {"稅", 150}}));
        // A second person with the same item and no tax, which brings the item's column to 3,000 +
        // 1,200 = 4,200.
        b3.append(pairs({{"年月", "11403"}, {"no", "00009"}, {"項", "加班費"}, {"發扣", 1}, {"金額", 1200},
                         {"應稅", 1200}, {"稅", 0}}));
        // A deduction (發扣 2) with a blank month is a standing one: it counts in 11403 although it
        // does not name it, and adds 800.
        b3.append(pairs({{"年月", "", }, {"no", "00002"}, {"項", "伙食費"}, {"發扣", 2}, {"金額", 800}}));
        // The clerk's layout: the fixed sets, then the two items.
        const FixedConditions c = fixedConditions(a1, b1, b4, QStringLiteral("11403"));
        ColumnLayout l;
        WorkList work;
        // The fixed set goes in before the single item, and both calls work on the same layout and
        // work list, so the order of calls decides which slots are filled first.
        choosePayable(l, work, kFixedPayable, c);
        choosePayable(l, work, QStringLiteral("加班費"), c);
        chooseDeduction(l, work, kFixedDeductions, c);
        chooseDeduction(l, work, QStringLiteral("伙食費"), c);
        // The register takes its columns from d1, so the choices have to be written there and not
        // just kept in memory.
        dbf::Table d1 = open("d1");
        writeLayout(d1, l);
        layout = l;
    }
    dbf::Table open(const char* relative) { return dbf::Table::open(root::table(QString::fromUtf8(relative))); }
    // The layout as SetUp chose it. The test walks its slots to learn which fixed fields of b4
    // belong in the expected sums.
    ColumnLayout layout;
};

TEST_F(RegisterOfAComputedMonth, TotalsEqualTheSumsOfTheMonthsRowsAndThePaperAndWorkbookShowThem) {
    RunContext ctx;
    ctx.month = QStringLiteral("11403");
    ctx.preview = false;
    ctx.signature = QStringLiteral("承辦人　　主計　　機關首長");
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("register.pdf"));
    // Stands in for the printer: the request becomes a job and is written to the PDF that is read
    // back below. The lambda holds references, so the path must outlive the runs.
    ctx.print = [&](const PrintRequest& r) { report::writePdf({screens::jobOf(r)}, pdf); };
    runRegister(ctx);

    // The month as the table holds it, summed independently of the builder.
    const dbf::Table b4 = open("dbf/b4");
    int64_t fixedPay = 0, fixedDeductions = 0, tax = 0, employer = 0, insuredForArrears = 0;
    int people = 0;
    const dbf::Table b1 = open("dbf/b1");
    // Looks the person up in b1 by number. The result is empty both when no row matches and when
    // the class is blank, and the loop below skips the person in either case.
    auto payClass = [&](const QString& no) {
        for (int s : b1.visibleRows())
            if (b1.trimmed(s, u"no") == no) return b1.trimmed(s, u"支薪");
        return QString();
    };
    for (int r : b4.visibleRows()) {
        // 00021 has no pay class listed in a9: the register leaves him out.
        if (payClass(b4.trimmed(r, u"no")).isEmpty()) continue;
        ++people;
        for (int n = 1; n <= kSlots; ++n) {
            const Slot& p = layout.slot(Side::Payable, n);
            // Kind 1 marks a slot filled from a fixed field of b4. Slots of other kinds are passed
            // over here, and their items are added as plain amounts in the expectations.
            if (p.kind == 1) fixedPay += b4.integer(r, fixedField(Side::Payable, p.name));
            const Slot& d = layout.slot(Side::Deduction, n);
            if (d.kind == 1) fixedDeductions += b4.integer(r, fixedField(Side::Deduction, d.name));
        }
        tax += b4.integer(r, u"稅");
        // The employer's burden is summed from b4 itself, whether or not these columns have a slot
        // in the layout.
        for (const char* f : {"補助公保", "補助勞保", "補助健保", "補助退撫", "公提儲金", "公提勞退", "勞退舊"})
            employer += b4.integer(r, QString::fromUtf8(f));
        // The insured amount counts for arrears when the month shows a labour premium, own or
        // employer's, and the insurance code in b1 qualifies as well.
        if (b4.integer(r, u"勞自") + b4.integer(r, u"補助勞保") > 0) {
            for (int s : b1.visibleRows())
                if (b1.trimmed(s, u"no") == b4.trimmed(r, u"no") && countsForWageArrears(b1.trimmed(s, u"保險")))
                    insuredForArrears += b4.integer(r, u"保額");
        }
    }
    // Guards against a nearly empty month, for which the equalities below would prove little.
    ASSERT_GT(people, 15);
    const dbf::RowSet reg = dbf::RowSet::load(root::table(QStringLiteral("sql/存底")));
    // One register row per counted person, so nobody is dropped or listed twice without the size
    // changing.
    EXPECT_EQ(reg.size(), people);
    int64_t payable = 0, deductions = 0;
    for (int i = 0; i < reg.size(); ++i) {
        payable += reg.number(i, u"發").toInt64();
        deductions += reg.number(i, u"扣").toInt64();
    }
    EXPECT_EQ(payable, fixedPay + 3000 + 1200) << "the fixed pay and the laid-out item";
    EXPECT_EQ(deductions, fixedDeductions + tax + 150 + 800) << "fixed deductions, tax, item tax, standing deduction";
    // Rounding happens once, on the product of the summed insured amounts. Rounding per person
    // first could give a different dollar figure.
    const int64_t arrears = roundDollars(Decimal(insuredForArrears) * Decimal::fromString(u"0.0003"));
    EXPECT_GT(arrears, 0);
    // runRegister leaves the computed amount in the context, where the caller can show it.
    EXPECT_EQ(ctx.wageArrears, Decimal(arrears));

    ASSERT_TRUE(lorq::test::have(QStringLiteral("pdftotext")));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("薪資存底清冊")));
    EXPECT_TRUE(text.contains(QStringLiteral("公保一")));
    // The paper shows thousands separators, so the number is formatted the same way before the
    // search.
    EXPECT_TRUE(text.contains(QLocale(QLocale::English).toString(qlonglong(payable)))) << "the total payable";
    EXPECT_TRUE(text.contains(QLocale(QLocale::English).toString(qlonglong(employer + arrears)))) << "employer burden";
    EXPECT_TRUE(text.contains(QStringLiteral("承辦人")));

    // The workbook: the same rows, slot columns headed with their items.
    prompt::Script script;
    // The same context now goes to the workbook instead of ctx.print.
    ctx.toWorkbook = true;
    // The first run left its computed amount here, and a non-zero amount would be used as a typed
    // one. Zero makes the second run compute again.
    ctx.wageArrears = Decimal(0);
    runRegister(ctx);
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.lastText(), QStringLiteral("「個人薪資」檔案產出於 %1!!").arg(QDir::toNativeSeparators(registerWorkbookPath())));
    ASSERT_TRUE(lorq::test::have(QStringLiteral("soffice")));
    const QStringList lines = readWithLibreOffice(registerWorkbookPath());
    // One heading line plus one line per register row.
    ASSERT_EQ(lines.size(), reg.size() + 1);
    const QStringList headings = lines.first().split(u',');
    EXPECT_TRUE(headings.contains(QStringLiteral("月支薪額")));
    EXPECT_TRUE(headings.contains(QStringLiteral("加班費")));
    EXPECT_TRUE(headings.contains(QStringLiteral("應扣公保")));
    EXPECT_TRUE(headings.contains(QStringLiteral("應發金額")));
    EXPECT_FALSE(headings.contains(QStringLiteral("帳號")));
    EXPECT_FALSE(headings.contains(QStringLiteral("發12"))) << "empty slots are left out";
    // The column is found by its heading because its position depends on which slots are filled.
    const int total = int(headings.indexOf(QStringLiteral("應發金額")));
    int64_t sheetTotal = 0;
    for (int i = 1; i < lines.size(); ++i) sheetTotal += lines[i].split(u',').value(total).toLongLong();
    EXPECT_EQ(sheetTotal, payable);
}

class RegisterRules : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        // Two units and two pay classes, with 總務處 holding one person of either class. That makes
        // orders by class and by unit tell apart.
        staff("00001", "甲", "總務處", "組長", "1", {{"保險", "勞保"}, {"月支", "300"}});
        staff("00002", "乙", "總務處", "幹事", "2", {{"保險", "勞保"}, {"月支", "200"}});
        staff("00003", "丙", "教務處", "幹事", "1", {{"保險", "勞保"}, {"月支", "250"}});
        // Equal month rows keep the sums easy: insured amounts 3 x 40,000 = 120,000 and employer
        // premiums 3 x 2,400 = 7,200.
        for (const char* no : {"00001", "00002", "00003"})
            fixedRow("11305", no, {{"月支薪額", 30000}, {"主管加給", 1000}, {"勞自", 700}, {"補助勞保", 2400}, {"保額", 40000}});
        // 主管加給 takes two slots, once as a fixed field (kind 1) and once as an item (kind 3), so
        // columns cannot be told apart by name alone.
        layout({{"月支薪額", 1}, {"主管加給", 1}, {"主管加給", 3}}, {{"應扣公保", 1}, {"應扣勞保", 1}});
        item("11305", "00001", "主管加給", 1, 500);
    }
    // Loads sql/存底 afresh on every call, so it shows the rows of the latest run, in register
    // order.
    QStringList column(const char* field) {
        const dbf::RowSet t = dbf::RowSet::load(root::table(QStringLiteral("sql/存底")));
        QStringList out;
        for (int i = 0; i < t.size(); ++i) out << t.trimmed(i, QString::fromUtf8(field));
        return out;
    }
};

TEST_F(RegisterRules, ATypedWageArrearsAmountIsUsedAndAComputedOneOtherwise) {
    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    ctx.print = [](const PrintRequest&) {};
    runRegister(ctx);
    EXPECT_EQ(ctx.wageArrears, Decimal(36)) << "120,000 x 0.03%";
    // An amount already in the context wins over the computed 36 and is still there after the run.
    ctx.wageArrears = Decimal(800);
    runRegister(ctx);
    EXPECT_EQ(ctx.wageArrears, Decimal(800));
}

TEST_F(RegisterRules, GroupSwitchesAndRegisterOrders) {
    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    QHash<QString, dbf::Value> values;
    // Keeps the values of the latest request; a later run replaces them.
    ctx.print = [&](const PrintRequest& r) { values = r.values; };
    runRegister(ctx);
    // 甲 and 丙 are class 1 in units 001 and 002, and 乙 comes last as class 2 although his unit is
    // 001.
    EXPECT_EQ(column("姓名"), (QStringList{"甲", "丙", "乙"})) << "class, unit order, name";
    EXPECT_EQ(column("支薪"), (QStringList{"編制內人員", "編制內人員", "約聘僱人員"}));
    // The employer total includes the arrears contribution: 7,200 + 36 = 7,236.
    EXPECT_EQ(dbf::asNumber(values.value(QStringLiteral("T_補助"))), Decimal(3 * 2400 + 36));

    ctx.singleGroup = true;
    runRegister(ctx);
    // With a single group the group text is blank, but the rows are still there.
    EXPECT_EQ(column("支薪"), (QStringList{"", "", ""}));
    // Both set: groups by unit, and 總務處 with two classes is two runs of rows.
    ctx.byUnit = true;
    runRegister(ctx);
    // The group text is now the unit, while the rows stay in class order. 總務處 therefore appears
    // twice, with 教務處 between.
    EXPECT_EQ(column("支薪"), (QStringList{"總務處", "教務處", "總務處"}));
    EXPECT_EQ(column("支"), (QStringList{"", "", ""}));

    unit({{"序", 2}});
    ctx.singleGroup = ctx.byUnit = false;
    runRegister(ctx);
    EXPECT_EQ(column("姓名"), (QStringList{"甲", "丙", "乙"}));
    unit({{"序", 3}});
    staff("00004", "丁", "總務處", "幹事", "1", {{"月支", "400"}});
    fixedRow("11305", "00004", {{"月支薪額", 1}});
    runRegister(ctx);
    // 甲 leads as the one 組長 (010). The others are 幹事 and follow by 月支: 丁 400, 丙 250, 乙 200.
    EXPECT_EQ(column("姓名"), (QStringList{"甲", "丁", "丙", "乙"})) << "title order, then pay level descending";
}

TEST_F(RegisterRules, AUnitThatEndsOnePayClassAndBeginsTheNextPrintsOneGroupPerClass) {
    // 甲 (class 1) and 乙 (class 2) of 總務處 follow each other in register order; every group
    // begins a page.
    struct Case {
        bool singleGroup, byUnit;
        int pages;
    };
    for (const Case& c : QList<Case>{{false, false, 2}, {true, false, 1}, {false, true, 2}, {true, true, 2}}) {
        RunContext ctx;
        ctx.month = QStringLiteral("11305");
        // The entry 總務 matches units by their beginning and leaves 甲 and 乙.
        ctx.staff = StaffFilter::groups(StaffFilter::By::Unit, {QStringLiteral("總務")});
        ctx.singleGroup = c.singleGroup;
        ctx.byUnit = c.byUnit;
        int pages = 0;
        // Counts pages from the paginated job, so no PDF has to be written.
        ctx.print = [&](const PrintRequest& r) { pages = int(report::paginate({screens::jobOf(r)}).size()); };
        runRegister(ctx);
        EXPECT_EQ(pages, c.pages) << c.singleGroup << c.byUnit;
    }
    // The last case set both switches and gave two pages although both rows carry the same group
    // text. The page break thus cannot rest on that text alone.
    EXPECT_EQ(column("支薪"), (QStringList{"總務處", "總務處"}));
}

TEST_F(RegisterRules, AnInstallationWithoutALayoutRowPrintsAnEmptyRegister) {
    // Creating d1 again drops the layout row that SetUp wrote.
    dbf::Table::create(root::table(QStringLiteral("d1")), data::schema(u"d1").fields).close();
    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    int pages = 0;
    ctx.print = [&](const PrintRequest& r) { pages = int(report::paginate({screens::jobOf(r)}).size()); };
    prompt::Script script;
    EXPECT_TRUE(runProgram(QStringLiteral("清冊_存底"), ctx));
    EXPECT_TRUE(script.asked.isEmpty());
    // An empty register still makes one page, and no message is shown.
    EXPECT_EQ(pages, 1);
}

TEST_F(RegisterRules, TwoSlotsOfOneNameAreTwoWorkbookColumns) {
    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    ctx.toWorkbook = true;
    prompt::Script script;
    runRegister(ctx);
    ASSERT_TRUE(lorq::test::have(QStringLiteral("soffice")));
    const QStringList lines = readWithLibreOffice(registerWorkbookPath());
    const QStringList headings = lines.value(0).split(u',');
    EXPECT_EQ(headings.count(QStringLiteral("主管加給")), 2);
    EXPECT_EQ(headings.first(), QStringLiteral("補助公保"));
    // 甲 has 1,000 fixed and 500 non-fixed.
    const QStringList first = lines.value(1).split(u',');
    // The first column of that name is the fixed slot, and lastIndexOf finds the item slot,
    // following the slot order in SetUp.
    const int a = int(headings.indexOf(QStringLiteral("主管加給")));
    EXPECT_EQ(first.value(a), QStringLiteral("1000"));
    EXPECT_EQ(first.value(headings.lastIndexOf(QStringLiteral("主管加給"))), QStringLiteral("500"));

    // With the spreadsheet program set, it opens the workbook and nothing is said.
    launcher::Recorder launches;
    const QString program = QDir(root::path()).filePath(QStringLiteral("calc.sh"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The temporary bytes live until the end of this statement, and Kv has copied them into a
    // QString by then.
    unit({{"excel", program.toUtf8().constData()}});
    // The first run already asked once, so the check compares counts instead of expecting an empty
    // script.
    const qsizetype before = script.asked.size();
    runRegister(ctx);
    EXPECT_EQ(script.asked.size(), before);
    ASSERT_EQ(launches.launches.size(), 1);
    EXPECT_EQ(launches.launches[0].arguments.value(0), registerWorkbookPath());
    (void)a;
}

} // namespace
} // namespace lorq::reports::test
