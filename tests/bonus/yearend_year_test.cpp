// A year-end bonus run over a small staff with the split off and on: the ledger rows worked
// out by hand, the refusal to compute a year twice, the register table, the statistics and
// the clean-up when the screen is left; the screen driven through its widgets.
#include "bank/transfer_list.h"
#include "bonus/screens/xc4_screen.h"
#include "bonus/yearend_outputs.h"
#include "bonus/yearend_work.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/grid.h"
#include "support/printing.h"
#include "support/screen.h"
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <tuple>

namespace lorq::bonus::test {
namespace {

using dbf::Value;

// Shipped pay standard of category 公: 490 is 36,190 and 800 is 61,660; the previous
// standard's 35,080 for 490 is a test input.
class YearEndYear : public lorq::test::RootFixture {
protected:
    // Prepares a small year that can be worked out by hand: settings in a1, one previous pay
    // figure in a2, four people in b1 and one insured month in b4.
    void SetUp() override {
        RootFixture::SetUp();
        roc::Clock::set(QDateTime(QDate(2025, 1, 20), QTime(9, 0)));
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        // Base pay is the one part switched on, at full share, taxable and times 1.5, so the
        // allowances stay out of the hand calculation. 上 is the split switch, which computeYear
        // sets again for each run.
        a1.setValues(0, {{QStringLiteral("年_月"), Value(Decimal(1))}, {QStringLiteral("年_專"), Value(Decimal(0))},
                         {QStringLiteral("年_主"), Value(Decimal(0))}, {QStringLiteral("年_月比"), Value(Decimal(1))},
                         {QStringLiteral("年_月稅"), Value(Decimal(1))}, {QStringLiteral("年_倍"), Value(Decimal::fromString(u"1.5"))},
                         {QStringLiteral("上"), Value(Decimal(0))}, {QStringLiteral("序"), Value(Decimal(1))},
                         {QStringLiteral("稅_比"), Value(Decimal::fromString(u"0.05"))},
                         {QStringLiteral("稅_下"), Value(Decimal(2001))}, {QStringLiteral("保下"), Value(Decimal(27470))},
                         {QStringLiteral("補保_比"), Value(Decimal::fromString(u"0.0211"))}});
        dbf::Table a2 = dbf::Table::open(root::table(QStringLiteral("dbf/a2")));
        // Gives grade 490 a previous pay, so that a split has two parts to show. Grade 800 is left
        // as shipped; the expected rows give it no previous part, and the whole 61,660 stays
        // current.
        for (int r : a2.visibleRows())
            if (a2.trimmed(r, u"區分") == QStringLiteral("公") && a2.trimmed(r, u"薪額") == QStringLiteral("490"))
                a2.setNumber(r, u"原月支", 35080);
        dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
        struct P {
            const char *no, *name, *cls, *grade;
        };
        // 甲 and 乙 are to be paid. 丙 has pay class A, the retiree, and 丁 has no grade; neither may
        // get a ledger row from computeAll.
        for (const P& p : {P{"00001", "甲", "1", "490"}, P{"00002", "乙", "1", "800"}, P{"00003", "丙", "A", "800"},
                           P{"00004", "丁", "1", ""}})
            b1.append({{QStringLiteral("no"), QString::fromUtf8(p.no)}, {QStringLiteral("姓名"), QString::fromUtf8(p.name)},
                       {QStringLiteral("支薪"), QString::fromUtf8(p.cls)}, {QStringLiteral("區月"), QStringLiteral("公")},
                       {QStringLiteral("月支"), QString::fromUtf8(p.grade)}, {QStringLiteral("月支比"), Decimal(1)}});
        // 甲 is health-insured here in the payment month; 乙 is not.
        const QString b4 = root::table(QStringLiteral("dbf/b4"));
        // Takes the table if the root has one and otherwise creates it with the three fields the
        // insured-here list is drawn from.
        dbf::Table fixed = dbf::Table::exists(b4) ? dbf::Table::open(b4)
                                                  : dbf::Table::create(b4, {dbf::FieldDef::text(QStringLiteral("年月"), 5),
                                                                            dbf::FieldDef::text(QStringLiteral("no"), 5),
                                                                            dbf::FieldDef::number(QStringLiteral("健額"), 7)});
        // 11401 is year 114, month 01, the payment month used by computeYear.
        fixed.append({{QStringLiteral("年月"), QStringLiteral("11401")}, {QStringLiteral("no"), QStringLiteral("00001")},
                      {QStringLiteral("健額"), Decimal(36300)}});
    }
    // The fixed time must not carry over into the tests that follow.
    void TearDown() override {
        roc::Clock::reset();
        RootFixture::TearDown();
    }
    // Returns the first row with that staff number, whatever its year, so it suits a ledger
    // holding one row per person. A missing row is reported as a failure without ending the test,
    // and -1 comes back.
    static qint64 amount(const dbf::RowSet& c4, const char* no, const char* field) {
        for (int i = 0; i < c4.size(); ++i)
            if (c4.trimmed(i, u"no") == QString::fromUtf8(no)) return c4.number(i, QString::fromUtf8(field)).roundedInt();
        ADD_FAILURE() << "no row for " << no;
        return -1;
    }
    // Runs the whole year on the ledger and returns a copy of its rows. The split switch is
    // written to a1 before the work object is built, and the period is set before anything is
    // computed. Calling it again in the same test recomputes the existing rows in place: the count
    // stays at two.
    dbf::RowSet computeYear(bool split) {
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        a1.setNumber(0, u"上", split ? 1 : 0);
        dbf::Table a2 = dbf::Table::open(root::table(QStringLiteral("dbf/a2")));
        dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
        dbf::Table b4 = dbf::Table::open(root::table(QStringLiteral("dbf/b4")));
        dbf::Table c4 = YearEndWork::openLedger();
        YearEndWork work({&a1, &a2, &b1, &b4, &c4});
        work.setPeriod(QStringLiteral("114"), QStringLiteral("01"));
        work.computeAll();
        work.computeAll(); // computing again gives the same rows
        return dbf::RowSet::load(c4);
    }
};

TEST_F(YearEndYear, TheYearWorkedByHandWithTheSplitOffAndOn) {
    struct Expect {
        bool split;
        const char* no;
        QList<std::pair<const char*, qint64>> amounts;
    };
    const QList<Expect> expected{
        // 1.5 x 36,190 for twelve months; tax INT(54,285 x 0.05); insured here: no premium.
        {false, "00001", {{"月", 36190}, {"金額", 54285}, {"金上", 0}, {"應稅", 54285}, {"稅", 2714}, {"補保", 0}}},
        // 1.5 x 61,660; premium R(92,490 x 0.0211) = 1,952.
        {false, "00002", {{"金額", 92490}, {"應稅", 92490}, {"稅", 4624}, {"補保", 1952}}},
        // Split: 1,110 of this standard, 35,080 of the previous one, both taxable.
        {true, "00001", {{"月", 1110}, {"月上", 35080}, {"金額", 1665}, {"金上", 52620}, {"應稅", 54285}, {"稅", 2714}}},
        {true, "00002", {{"月", 61660}, {"月上", 0}, {"金額", 92490}, {"金上", 0}}},
    };
    // The second pass finds the rows of the first and has to turn every listed figure into its
    // split form.
    for (bool split : {false, true}) {
        const dbf::RowSet c4 = computeYear(split);
        ASSERT_EQ(c4.size(), 2) << "the retiree and the person without a grade get no row";
        for (const Expect& e : expected) {
            if (e.split != split) continue;
            for (const auto& [f, v] : e.amounts) EXPECT_EQ(amount(c4, e.no, f), v) << split << " " << e.no << " " << f;
            EXPECT_EQ(amount(c4, e.no, "月數"), 12);
            // In the ledger 年月 holds the month alone, with the year in 年. The field of the same
            // name in b4 holds both together, as 11401.
            EXPECT_EQ(c4.trimmed(0, u"年月"), QStringLiteral("01"));
        }
    }
}

// What the register lists is what the transfer list pays for the payment month.
TEST_F(YearEndYear, RegisterTotalEqualsTheTransferListsYearEndTotal) {
    for (bool split : {false, true}) {
        // The returned copy isn't needed: the register and the transfer list below both read the
        // ledger from disk.
        computeYear(split);
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        dbf::Table a6 = dbf::Table::open(root::table(QStringLiteral("dbf/a6")));
        dbf::Table a7 = dbf::Table::open(root::table(QStringLiteral("dbf/a7")));
        dbf::Table a9 = dbf::Table::open(root::table(QStringLiteral("dbf/a9")));
        dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
        dbf::Table c4 = dbf::Table::open(root::table(QStringLiteral("dbf/c4")));
        const dbf::RowSet reg = yearEndTable({&a1, &a6, &a7, &a9, &b1, &c4, nullptr}, QStringLiteral("114"),
                                             YearEndOutput::Register);
        ASSERT_EQ(reg.size(), 2);
        // Net pay is both bonus parts less tax, other deduction and premium, added up over the
        // register's rows.
        Decimal net;
        for (int i = 0; i < reg.size(); ++i)
            net += reg.number(i, u"金額") + reg.number(i, u"金上") - reg.number(i, u"稅") - reg.number(i, u"扣") -
                   reg.number(i, u"補保");
        // The tables are closed here because bank::Sources::load is given no handles and opens its
        // own.
        for (dbf::Table* t : {&a1, &a6, &a7, &a9, &b1, &c4}) t->close();
        bank::Choice choice;
        choice.year = QStringLiteral("114");
        choice.month = QStringLiteral("01");
        // C4 picks the year-end ledger as the one item of the transfer list, so its sum can be set
        // against the register alone.
        choice.items = {{QStringLiteral("年終工作獎金"), QStringLiteral("C4")}};
        const dbf::RowSet items = bank::itemRows(bank::Sources::load(), choice);
        EXPECT_EQ(items.sum(u"金額"), net) << "split " << split;
        // The hand figure, 137,485, guards against both sides being wrong by the same amount. It
        // holds for both passes because the split leaves 金額 + 金上 unchanged.
        EXPECT_EQ(net, Decimal(54285 + 92490 - 2714 - 4624 - 1952));
    }
}

// A bonus wholly on the previous standard is paid by the transfer list but left out of the
// register and the notices, which take only rows with 金額 above 0.
TEST_F(YearEndYear, RegisterAndNoticesTakeOnlyRowsWithACurrentBonus) {
    computeYear(false);
    {
        // Appended through a handle of its own that ends with the block, before c4 is opened again
        // for the tables. 丁 has no computed row, so this is the one row for 00004.
        dbf::Table c4 = dbf::Table::open(root::table(QStringLiteral("dbf/c4")));
        c4.append({{QStringLiteral("年"), QStringLiteral("114")}, {QStringLiteral("年月"), QStringLiteral("01")},
                   {QStringLiteral("no"), QStringLiteral("00004")}, {QStringLiteral("金上"), Decimal(5000)},
                   {QStringLiteral("應稅"), Decimal(5000)}});
    }
    dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    dbf::Table a6 = dbf::Table::open(root::table(QStringLiteral("dbf/a6")));
    dbf::Table a7 = dbf::Table::open(root::table(QStringLiteral("dbf/a7")));
    dbf::Table a9 = dbf::Table::open(root::table(QStringLiteral("dbf/a9")));
    dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
    dbf::Table c4 = dbf::Table::open(root::table(QStringLiteral("dbf/c4")));
    // Both outputs are checked, since the condition on 金額 has to hold for the register and the
    // notices alike.
    for (YearEndOutput o : {YearEndOutput::Register, YearEndOutput::Notices}) {
        const dbf::RowSet t = yearEndTable({&a1, &a6, &a7, &a9, &b1, &c4, nullptr}, QStringLiteral("114"), o);
        // 甲 and 乙 remain. The extra row is taxable and has a previous part of 5,000, yet its 金額 is
        // blank.
        ASSERT_EQ(t.size(), 2);
        for (int i = 0; i < t.size(); ++i) EXPECT_NE(t.trimmed(i, u"no"), QStringLiteral("00004"));
    }
}

// One person computed alone gets no payment month until the sweep gives "01", even with "02"
// picked; a detail edit's new row takes the picked month. The sweep keeps only rows whose
// 金額 + 應稅 is not 0: the previous-standard bonus 金上 does not save a row.
TEST_F(YearEndYear, PersonComputedAloneAndTheSweep) {
    dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    dbf::Table a2 = dbf::Table::open(root::table(QStringLiteral("dbf/a2")));
    dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
    dbf::Table b4 = dbf::Table::open(root::table(QStringLiteral("dbf/b4")));
    dbf::Table c4 = YearEndWork::openLedger();
    struct Kept {
        const char* no;
        int current, before, taxable;
        bool stays;
    };
    // Sums of 金額 + 應稅: 00011 has 0 and goes despite its 5,000 in 金上; 00012 has 100 - 100 = 0 and
    // goes as well; 00013 is blank throughout. 00014 has 5,000 and stays, and so does 00015 with
    // -300, because the rule asks for a sum other than 0, not one above it.
    const QList<Kept> rows{{"00011", 0, 5000, 0, false},  {"00012", 100, 0, -100, false}, {"00013", 0, 0, 0, false},
                           {"00014", 0, 5000, 5000, true}, {"00015", 0, 0, -300, true}};
    // The rows belong to year 113 while the work is set to 114: the sweep is not limited to the
    // chosen year.
    for (const Kept& k : rows)
        c4.append({{QStringLiteral("年"), QStringLiteral("113")}, {QStringLiteral("年月"), QStringLiteral("01")},
                   {QStringLiteral("no"), QString::fromUtf8(k.no)}, {QStringLiteral("金額"), Decimal(k.current)},
                   {QStringLiteral("金上"), Decimal(k.before)}, {QStringLiteral("應稅"), Decimal(k.taxable)}});
    YearEndWork work({&a1, &a2, &b1, &b4, &c4});
    work.setPeriod(QStringLiteral("114"), QStringLiteral("02"));
    work.computePerson(QStringLiteral("00002"));
    // Base pay 36,190 with no allowances, a multiple of 1.5 and twelve months, typed in as the
    // detail edit would pass them.
    work.editPerson(QStringLiteral("00001"), {36190, 0, 0, Decimal::fromString(u"1.5"), 12, 0, 0});
    // A negative result means no row. The numbers are used before the sweep, which removes rows;
    // afterwards people are looked up again by staff number.
    const int alone = work.findRow(QStringLiteral("00002")), edited = work.findRow(QStringLiteral("00001"));
    ASSERT_GE(alone, 0);
    ASSERT_GE(edited, 0);
    // Blank although 02 is the chosen month; the sweep fills it in further down.
    EXPECT_EQ(c4.trimmed(alone, u"年月"), QString());
    EXPECT_EQ(c4.trimmed(edited, u"年月"), QStringLiteral("02"));
    // 1.5 x 61,660 for twelve months; no fixed pay of 11402, so the list is that of 11401.
    EXPECT_EQ(c4.number(alone, u"金額"), Decimal(92490));
    // 乙 is not in the list of 11401, so the premium is charged: 92,490 x 0.0211 rounds to 1,952. 甲
    // is in it and pays none, which shows that the fallback list was really used.
    EXPECT_EQ(c4.number(alone, u"補保"), Decimal(1952));
    EXPECT_EQ(c4.number(edited, u"補保"), Decimal(0));
    work.sweep();
    // A fresh copy from the ledger, so rows dropped by the sweep can't show up in the search.
    const dbf::RowSet left = dbf::RowSet::load(c4);
    for (const Kept& k : rows) {
        bool found = false;
        for (int i = 0; i < left.size(); ++i) found = found || left.trimmed(i, u"no") == QString::fromUtf8(k.no);
        EXPECT_EQ(found, k.stays) << k.no;
    }
    // The sweep writes 01 where the month is blank and leaves a month already present, here 02, as
    // it is.
    for (int i = 0; i < left.size(); ++i) {
        if (left.trimmed(i, u"no") == QStringLiteral("00002")) {
            EXPECT_EQ(left.trimmed(i, u"年月"), QStringLiteral("01"));
        } else if (left.trimmed(i, u"no") == QStringLiteral("00001")) {
            EXPECT_EQ(left.trimmed(i, u"年月"), QStringLiteral("02"));
        }
    }
}

// The insured-here list carries the insured amounts of the month it was taken from, and the
// premium step looks the row's own staff number up in it, with or without a staff record.
TEST_F(YearEndYear, InsuredHereListOfItsMonthAndARowWithoutStaffRecord) {
    dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    dbf::Table a2 = dbf::Table::open(root::table(QStringLiteral("dbf/a2")));
    dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
    {
        // zap empties a table for good and needs it opened exclusively. The block ends that use
        // before b4 is opened again below; the row added in SetUp goes too, so the list consists
        // of these rows alone.
        dbf::Table fixed = dbf::Table::open(root::table(QStringLiteral("dbf/b4")), dbf::OpenMode::Exclusive);
        fixed.zap();
        // 00001 appears in two months with different amounts: 30,000 in the result would show that
        // the wrong month was read.
        for (const auto& [month, no, insured] : {std::tuple{"11312", "00001", 30000}, std::tuple{"11401", "00001", 36300},
                                                std::tuple{"11401", "00009", 40100}})
            fixed.append({{QStringLiteral("年月"), QString::fromUtf8(month)}, {QStringLiteral("no"), QString::fromUtf8(no)},
                          {QStringLiteral("健額"), Decimal(insured)}});
    }
    dbf::Table b4 = dbf::Table::open(root::table(QStringLiteral("dbf/b4")));
    // 00009 has a ledger row but no staff record: its stored 40,000 is kept.
    dbf::Table c4 = YearEndWork::openLedger();
    // The row has a base pay and twelve months but no multiple; the 60,000 expected below comes
    // from the 1.5 in a1.
    c4.append({{QStringLiteral("年"), QStringLiteral("114")}, {QStringLiteral("no"), QStringLiteral("00009")},
               {QStringLiteral("年月"), QStringLiteral("01")}, {QStringLiteral("月"), Decimal(40000)},
               {QStringLiteral("月數"), Decimal(12)}});
    YearEndWork work({&a1, &a2, &b1, &b4, &c4});
    work.setPeriod(QStringLiteral("114"), QStringLiteral("01"));
    // The list is on disk as sql/xx1 once the period is set, before anything is computed.
    const dbf::RowSet xx1 = dbf::RowSet::load(root::table(QStringLiteral("sql/xx1")));
    ASSERT_EQ(xx1.size(), 2);
    EXPECT_EQ(xx1.trimmed(0, u"no"), QStringLiteral("00001"));
    EXPECT_EQ(xx1.number(0, u"健額"), Decimal(36300));
    EXPECT_EQ(xx1.number(1, u"健額"), Decimal(40100));
    // Computes just the people named, here one who could not be reached through the staff table.
    work.computeDisplayed({QStringLiteral("00009")});
    const int row = work.findRow(QStringLiteral("00009"));
    ASSERT_GE(row, 0);
    // 1.5 x 40,000 for twelve months, all taxable; tax INT(60,000 x 0.05); on the list: no premium.
    EXPECT_EQ(c4.number(row, u"金額"), Decimal(60000));
    EXPECT_EQ(c4.number(row, u"應稅"), Decimal(60000));
    EXPECT_EQ(c4.number(row, u"稅"), Decimal(3000));
    // 60,000 is above the premium floor, so a premium would be due if the number weren't looked up
    // in the list. The 0 therefore comes from the list and not from a small amount.
    EXPECT_EQ(c4.number(row, u"補保"), Decimal(0));
}

// Takes one screen through a full session, each step resting on the one before: compute, the
// refusal to compute again, printing, the workbook, and leaving with its sweep.
TEST_F(YearEndYear, ScreenComputesRefusesAgainPrintsAndSweeps) {
    auto screen = std::make_unique<Xc4Screen>();
    ASSERT_TRUE(lorq::test::activate(screen.get()));
    auto* year = screen->findChild<QComboBox*>(QStringLiteral("所得年"));
    ASSERT_NE(year, nullptr);
    year->setCurrentIndex(year->findText(QStringLiteral("114")));
    // Emitted by hand, as setting the index from code does not count as a user's choice in Qt.
    emit year->activated(year->currentIndex());
    // The report year runs one behind the income year: the bonus for 113 is paid in January 114.
    // The printed heading below follows the report year.
    EXPECT_EQ(screen->findChild<QComboBox*>(QStringLiteral("報表年"))->currentText(), QStringLiteral("113"));
    auto* all = screen->findChild<QPushButton*>(QStringLiteral("計算全部獎金"));
    {
        prompt::Script answers;
        // Answers the confirmation; the completion message is the second prompt.
        answers.then(prompt::Answer::Ok);
        QTest::mouseClick(all, Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 2);
        EXPECT_EQ(answers.asked[0].text, QStringLiteral("確認計算全部同仁「年終工作獎金」??"));
        EXPECT_EQ(answers.asked[1].text, QStringLiteral("全部同仁「年終工作獎金」計算完畢!!"));
    }
    // The same two rows that the work object gives when used without a screen.
    EXPECT_EQ(dbf::RowSet::load(root::table(QStringLiteral("dbf/c4"))).size(), 2);
    {
        // No answer is queued: the refusal comes at once, without the confirmation, so a single
        // prompt is recorded.
        prompt::Script answers;
        QTest::mouseClick(all, Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(answers.lastText(), QStringLiteral("所得年 114 已有資料，須執行「清除全部獎金」後，方可重新計算!!"));
    }

    QTemporaryDir out;
    int prints = 0;
    lorq::test::printIntoFolder(out, prints);
    screen->findChild<QCheckBox*>(QStringLiteral("預覽"))->setChecked(false);
    // Has to be set up before each click, since the print dialog runs inside the click and would
    // hold the test there.
    lorq::test::acceptPrintDialogWhenShown();
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("列印存底")), Qt::LeftButton);
    lorq::test::acceptPrintDialogWhenShown();
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("所得稅額統計表")), Qt::LeftButton);
    // Removes the redirect before the next assertion can end the test, as it was given locals of
    // this function.
    report::setPrinterFactory({});
    ASSERT_EQ(prints, 2);
    // The statistics step leaves its figures in this table: two people, 146,775 paid and 7,338 in
    // tax, all in a single row.
    const dbf::RowSet stats = dbf::RowSet::load(root::table(QStringLiteral("sql/統計_稅")));
    ASSERT_EQ(stats.size(), 1);
    EXPECT_EQ(stats.number(0, u"人1"), Decimal(2));
    EXPECT_EQ(stats.number(0, u"額1"), Decimal(54285 + 92490));
    EXPECT_EQ(stats.number(0, u"稅1"), Decimal(2714 + 4624));
    // The text check is passed over on machines without pdftotext; the figures above have been
    // checked by then in any case.
    if (lorq::test::have(QStringLiteral("pdftotext"))) {
        QByteArray text;
        ASSERT_EQ(lorq::test::run(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), out.filePath(QStringLiteral("print1.pdf")), QStringLiteral("-")},
                                  &text),
                  0);
        // Form KC turns compatibility characters from the PDF into the ordinary ones, so the
        // comparison doesn't depend on the form the extraction gives.
        const QString s = QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(s.contains(QStringLiteral("113 年")));
        EXPECT_TRUE(s.contains(QStringLiteral("54,285")));
        EXPECT_TRUE(s.contains(QStringLiteral("146,775"))) << "the register total";
    }
    // The register copied as a workbook, read by xlrd.
    screen->findChild<QCheckBox*>(QStringLiteral("檔案"))->setChecked(true);
    {
        // With the file box ticked the same button writes a workbook instead of printing, so no
        // print dialog is awaited. The message is compared up to the space, and the rest is left
        // open.
        prompt::Script answers;
        QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("列印存底")), Qt::LeftButton);
        EXPECT_TRUE(answers.lastText().startsWith(QStringLiteral("「年終獎金」檔案產出於 ")));
    }
    QByteArray sheet;
    // Finds 金額 by its heading and adds up the column below it; h[-2] is the heading of the last
    // column but one.
    ASSERT_EQ(lorq::test::run(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import sys,xlrd; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                                              "h=s.row_values(0); print(s.nrows, int(sum(s.col_values(h.index('金額'))[1:])), h[-2])"),
                               root::file(QStringLiteral("年.xls"))},
                              &sheet),
              0);
    // Three rows are the heading and two people, and 146775 is the total that the PDF register
    // shows too.
    EXPECT_EQ(sheet.trimmed(), QByteArray("3 146775 INX"));

    // A row with nothing payable of an earlier year goes when the screen is left.
    screen->work();
    {
        // The row has no amounts, so 金額 + 應稅 is 0 and the sweep has to take it. The block lets go
        // of the table before the screen is left.
        dbf::Table c4 = dbf::Table::open(root::table(QStringLiteral("dbf/c4")));
        c4.append({{QStringLiteral("年"), QStringLiteral("113")}, {QStringLiteral("no"), QStringLiteral("00002")}});
    }
    // The return button starts the clean-up; the screen object itself lives on, so its state can
    // be checked next.
    QTest::mouseClick(screen->returnButton(), Qt::LeftButton);
    EXPECT_TRUE(screen->isReleased());
    // Back to the two computed rows of year 114: the added row is gone and the payable ones are
    // untouched.
    EXPECT_EQ(dbf::RowSet::load(root::table(QStringLiteral("dbf/c4"))).size(), 2);
}

} // namespace
} // namespace lorq::bonus::test
