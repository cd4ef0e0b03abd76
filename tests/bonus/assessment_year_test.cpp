// A year's assessment over a small staff: the candidates and their proposals, the ledger
// rows worked out by hand, a grid edit of one person's months, the write-back of the new
// grades and the sweep when the screen is left. The grade amounts are the shipped pay
// standard of category 公 (475: 35,080; 490: 36,190; 800: 61,660, the top grade).
#include "bank/transfer_list.h"
#include "bonus/assessment_work.h"
#include "bonus/assessment_outputs.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

namespace lorq::bonus::test {
namespace {

Decimal d(const char* s) { return Decimal::fromString(QString::fromUtf8(s)); }

class AssessmentYear : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        auto open = [](const char* name, dbf::OpenMode m = dbf::OpenMode::Shared) {
            return dbf::Table::open(root::table(QStringLiteral("dbf/") + QString::fromUtf8(name)), m);
        };
        a1 = open("a1");
        a2 = open("a2");
        a6 = open("a6");
        a7 = open("a7");
        a9 = open("a9");
        b1 = open("b1");
        b2 = open("b2");
        c6 = AssessmentWork::openLedger();
        candidates = dbf::Table::create(root::table(QStringLiteral("sql/考")), AssessmentWork::candidateFields());
        QList<std::pair<QString, dbf::Value>> unit;
        for (const char* f : {"考_月比", "考_專比", "考_主比", "考_地比", "考_技比", "考_警比", "考_月稅", "考_獎", "考_額",
                              "考_扣", "考_倍", "政", "撫"})
            unit.append({QString::fromUtf8(f), dbf::Value(Decimal(1))});
        for (const char* f : {"考_專稅", "考_主稅", "考_地稅", "考_技稅", "考_警稅", "上", "助", "警", "地", "序"})
            unit.append({QString::fromUtf8(f), dbf::Value(Decimal(0))});
        unit.append({QStringLiteral("序"), dbf::Value(Decimal(1))});
        unit.append({QStringLiteral("考_差"), dbf::Value(Decimal(6))});
        unit.append({QStringLiteral("撫_倍"), dbf::Value(Decimal(2))});
        unit.append({QStringLiteral("撫_比"), dbf::Value(d("0.15"))});
        unit.append({QStringLiteral("撫_自"), dbf::Value(d("0.35"))});
        unit.append({QStringLiteral("公_比"), dbf::Value(d("0.0722"))});
        unit.append({QStringLiteral("公_自"), dbf::Value(d("0.35"))});
        unit.append({QStringLiteral("公_單"), dbf::Value(d("0.65"))});
        unit.append({QStringLiteral("稅_比"), dbf::Value(d("0.05"))});
        unit.append({QStringLiteral("稅_下"), dbf::Value(Decimal(2001))});
        a1.setValues(0, unit);
        // One person per insurance code and outcome; 戊 has no base-pay category.
        struct P {
            const char *no, *name, *category, *grade, *ceiling, *insurance, *share;
        };
        for (const P& p : {P{"00001", "甲", "公", "475", "", "公保", "1"}, P{"00002", "乙", "公", "800", "", "勞保", "1"},
                           P{"00003", "丙", "公", "490", "490", "公30年", "0.5"},
                           P{"00004", "丁", "公", "475", "505", "公保", "1"}, P{"00005", "戊", "", "475", "", "公保", "1"}})
            b1.append({{QStringLiteral("no"), QString::fromUtf8(p.no)},
                       {QStringLiteral("姓名"), QString::fromUtf8(p.name)},
                       {QStringLiteral("支薪"), QStringLiteral("1")},
                       {QStringLiteral("區月"), QString::fromUtf8(p.category)},
                       {QStringLiteral("月支"), QString::fromUtf8(p.grade)},
                       {QStringLiteral("上限"), QString::fromUtf8(p.ceiling)},
                       {QStringLiteral("月支比"), Decimal(1)},
                       {QStringLiteral("保險"), QString::fromUtf8(p.insurance)},
                       {QStringLiteral("保比"), d(p.share)}});
        work = std::make_unique<AssessmentWork>(
            AssessmentWork::Tables{&a1, &a2, &a6, &a7, &a9, &b1, &b2, &c6, &candidates});
        work->setMonth(QStringLiteral("11407"));
    }
    void TearDown() override {
        work.reset();
        for (dbf::Table* t : {&a1, &a2, &a6, &a7, &a9, &b1, &b2, &c6, &candidates}) t->close();
        RootFixture::TearDown();
    }
    qint64 amount(const char* no, const char* field) {
        const int r = work->findRow(QString::fromUtf8(no));
        EXPECT_GE(r, 0) << no;
        return r < 0 ? -1 : c6.number(r, QString::fromUtf8(field)).roundedInt();
    }
    QString grade(const char* no) {
        for (int r : b1.visibleRows())
            if (b1.trimmed(r, u"no") == QString::fromUtf8(no)) return b1.trimmed(r, u"月支");
        return {};
    }

    dbf::Table a1, a2, a6, a7, a9, b1, b2, c6, candidates;
    std::unique_ptr<AssessmentWork> work;
};

TEST_F(AssessmentYear, CandidatesTakeTheDefaultStepUp) {
    work->listCandidates(DisplayOption::PayClass, QStringLiteral("1編制內人員"));
    // Name order by Big5 bytes: 乙 A441, 丁 A442, 丙 A4FE, 甲 A5D2; 戊 has no category.
    const QList<QStringList> expected{{"乙", "800", "800", "2", "0"},  // top of the category
                                      {"丁", "475", "490", "1", "6"},  // ceiling 505 above 475: steps up
                                      {"丙", "490", "490", "2", "0"},  // ceiling reached
                                      {"甲", "475", "490", "1", "6"}}; // no ceiling
    ASSERT_EQ(candidates.visibleCount(), expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(candidates.trimmed(k, u"姓名"), expected[k][0]);
        EXPECT_EQ(candidates.trimmed(k, u"考前"), expected[k][1]);
        EXPECT_EQ(candidates.trimmed(k, u"考後"), expected[k][2]) << expected[k][0].toStdString();
        EXPECT_EQ(candidates.number(k, u"倍"), Decimal::fromString(expected[k][3]));
        EXPECT_EQ(candidates.number(k, u"月"), Decimal::fromString(expected[k][4]));
    }
    // "原額": a person who would step up keeps the grade with the default multiple and months.
    work->newGrade = false;
    work->listCandidates(DisplayOption::Surname, QStringLiteral("甲"));
    EXPECT_EQ(candidates.trimmed(0, u"考後"), QStringLiteral("475"));
    EXPECT_EQ(candidates.number(0, u"月"), Decimal(6));
    // Repeated "新額" clicks climb past the ceiling to the top of the category.
    work->listCandidates(DisplayOption::Surname, QStringLiteral("丙"));
    work->climbGrade(0);
    EXPECT_EQ(candidates.trimmed(0, u"考後"), QStringLiteral("505"));
    EXPECT_EQ(candidates.number(0, u"月"), Decimal(6));
}

// The unit and title entries are every row of a7 and a6 in report order, the blank one
// included: choosing it lists the staff without a unit.
TEST_F(AssessmentYear, UnitEntriesIncludeTheBlankUnit) {
    a7.append({{QStringLiteral("單位"), QStringLiteral("教務處")}, {QStringLiteral("inx"), QStringLiteral("003")}});
    a7.append({{QStringLiteral("單位"), QStringLiteral("總務處")}, {QStringLiteral("inx"), QStringLiteral("002")}});
    b1.setText(0, u"單位", QStringLiteral("總務處")); // 甲
    EXPECT_EQ(work->entries(DisplayOption::Unit), (QStringList{"", "總務處", "教務處"}));
    EXPECT_EQ(work->entries(DisplayOption::Title), QStringList{""});
    const QList<std::pair<QString, QStringList>> cases{{"", {"乙", "丁", "丙"}}, {"總務處", {"甲"}}, {"教務處", {}}};
    for (const auto& [entry, names] : cases) {
        work->listCandidates(DisplayOption::Unit, entry);
        QStringList listed;
        for (int k : candidates.visibleRows()) listed << candidates.trimmed(k, u"姓名");
        EXPECT_EQ(listed, names) << entry.toStdString();
    }
}

TEST_F(AssessmentYear, YearWorkedByHandThenWrittenBack) {
    work->listCandidates(DisplayOption::PayClass, QStringLiteral("1"));
    work->computeListed();
    // 甲 475 -> 490 for six months, civil-service insured.
    //   before: pension R(35080 x 0.3) = 10524, own R(x 0.35) = 3683, unit 6841;
    //           insurance R(35080 x 0.0722) = 2533, own R(x 0.35) = 887, unit 1646
    //   after:  pension 10857: own 3800, unit 7057; insurance 2613: own 915, unit 1698
    const QList<std::pair<const char*, qint64>> first{
        {"獎金", 36190},   // one month of 36,190
        {"應稅_金", 36190}, {"稅", 0}, // 1,809 is below the floor
        {"差額", 6660},    // (36190 - 35080) x 6
        {"代扣", 870},     // (915 + 3800 - 887 - 3683) x 6
        {"應稅_晉", 5958}, // 6660 - (3800 - 3683) x 6
        {"補助", 1608},    // (1698 + 7057 - 1646 - 6841) x 6
    };
    for (const auto& [f, v] : first) EXPECT_EQ(amount("00001", f), v) << "甲 " << f;
    // 乙 at the top grade, labour-insured: twice 61,660, tax 5% = 6,166, no civil premium.
    EXPECT_EQ(amount("00002", "獎金"), 123320);
    EXPECT_EQ(amount("00002", "稅"), 6166);
    EXPECT_EQ(amount("00002", "後_公自"), 0);
    EXPECT_EQ(amount("00002", "後_撫自"), 6474); // R(18498 x 0.35)
    EXPECT_EQ(amount("00002", "差額"), 0);
    // 丙 kept at 490 under 公30年 at half share: the employer bears R(915 x 0.5) = 458 more.
    EXPECT_EQ(amount("00003", "後_公自"), 0);
    EXPECT_EQ(amount("00003", "後_公補"), 1698 + 458);
    EXPECT_EQ(amount("00003", "獎金"), 72380);
    // 丁 joined part-way: three months of difference typed in the grid.
    work->setMonths(1, 3);
    EXPECT_EQ(amount("00004", "差額"), 3330);
    EXPECT_EQ(amount("00004", "代扣"), 435);
    EXPECT_EQ(amount("00004", "應稅_晉"), 3330 - 117 * 3);
    EXPECT_EQ(amount("00004", "月_退"), 3);
    EXPECT_EQ(candidates.number(1, u"獎金"), Decimal(36190));

    // A typed advance survives computing the listed persons again.
    c6.setNumber(work->findRow(QStringLiteral("00001")), u"借", 5000);
    work->computeListed();
    EXPECT_EQ(amount("00001", "借"), 5000);
    EXPECT_EQ(amount("00001", "應稅_金"), 36190 - 5000);
    EXPECT_EQ(c6.visibleCount(), 4);

    EXPECT_EQ(work->writeBack(), 4);
    EXPECT_EQ(grade("00001"), QStringLiteral("490"));
    EXPECT_EQ(grade("00002"), QStringLiteral("800"));
    EXPECT_EQ(grade("00004"), QStringLiteral("490"));
    EXPECT_EQ(grade("00005"), QStringLiteral("475"));
    const QByteArray after = lorq::test::readFile(b1.path());
    work->writeBack();
    EXPECT_EQ(lorq::test::readFile(b1.path()), after) << "a second write-back changes nothing";

    // Listed again after the write-back, a person with a row keeps the grade before of his row,
    // so that a recompute keeps the difference.
    work->listCandidates(DisplayOption::Surname, QStringLiteral("甲"));
    EXPECT_EQ(candidates.trimmed(0, u"考前"), QStringLiteral("475"));
    work->computeListed();
    EXPECT_EQ(amount("00001", "差額"), 6660);

    // Leaving: the panel row and rows with nothing payable go, in every month.
    work->panelRow();
    c6.append({{QStringLiteral("年月"), QStringLiteral("11306")}, {QStringLiteral("no"), QStringLiteral("00002")},
               {QStringLiteral("代扣"), Decimal(100)}});
    work->sweep();
    EXPECT_EQ(c6.rowCount(), 4);
}

// The transfer list pays the bonus net of tax, deduction and advance, and the difference net
// of what is withheld from it.
TEST_F(AssessmentYear, TransferListPaysTheLedgerNetAmounts) {
    work->listCandidates(DisplayOption::PayClass, QStringLiteral("1"));
    work->computeListed();
    c6.setValues(work->findRow(QStringLiteral("00001")), {{QStringLiteral("借"), Decimal(1000)}, {QStringLiteral("扣"), Decimal(200)}});
    Decimal bonus, difference;
    for (int r : c6.visibleRows()) {
        bonus += c6.number(r, u"獎金") - c6.number(r, u"稅") - c6.number(r, u"扣") - c6.number(r, u"借");
        difference += c6.number(r, u"差額") - c6.number(r, u"代扣");
    }
    bank::Choice choice;
    choice.year = QStringLiteral("114");
    choice.month = QStringLiteral("07");
    choice.items = {{QStringLiteral("考績獎金"), QStringLiteral("C61")}};
    EXPECT_EQ(bank::itemRows(bank::Sources::load(), choice).sum(u"金額"), bonus);
    choice.items = {{QStringLiteral("晉級差額"), QStringLiteral("C62")}};
    EXPECT_EQ(bank::itemRows(bank::Sources::load(), choice).sum(u"金額"), difference);
    EXPECT_EQ(difference, Decimal(2 * (6660 - 870)));
}

TEST_F(AssessmentYear, WithholdingStatisticsByTheSwitchesAndMarks) {
    work->listCandidates(DisplayOption::PayClass, QStringLiteral("1"));
    work->computeListed();
    AssessmentSources s{&a1, &a2, &a6, &a7, &a9, &b1, &c6, &candidates};
    QString suffix;
    // Taxed: 乙 (123,320; 6,166), 丙 (72,380; 3,619). Untaxed: 甲 and 丁 (36,190 + 5,958 each).
    WithholdingCounts both = assessmentWithholding(s, work->month(), true, true, &suffix);
    EXPECT_EQ(suffix, QStringLiteral("「考績獎金差額」"));
    EXPECT_EQ(both.taxedCount, 2);
    EXPECT_EQ(both.taxedIncome, Decimal(123320 + 72380));
    EXPECT_EQ(both.taxedTax, Decimal(6166 + 3619));
    EXPECT_EQ(both.untaxedCount, 2);
    EXPECT_EQ(both.untaxedIncome, Decimal(2 * (36190 + 5958)));
    // The difference alone is never taxed; every row with a taxable part counts, 乙 and 丙 with 0.
    const WithholdingCounts difference = assessmentWithholding(s, work->month(), false, true, &suffix);
    EXPECT_EQ(suffix, QStringLiteral("「晉級差額」"));
    EXPECT_EQ(difference.taxedCount, 0);
    EXPECT_EQ(difference.untaxedCount, 4);
    EXPECT_EQ(difference.untaxedIncome, Decimal(2 * 5958));
    const WithholdingCounts none = assessmentWithholding(s, work->month(), false, false, &suffix);
    EXPECT_TRUE(suffix.isEmpty());
    EXPECT_EQ(none.taxedCount + none.untaxedCount, 0);
    // Two persons marked: only they are counted.
    work->toggleMark(0); // 乙
    work->toggleMark(3); // 甲
    const WithholdingCounts marked = assessmentWithholding(s, work->month(), true, true, &suffix);
    EXPECT_EQ(marked.taxedCount, 1);
    EXPECT_EQ(marked.untaxedCount, 1);

    // Written twice, the second run leaves nothing of the first.
    writeWithholding(both);
    writeWithholding(none);
    const dbf::RowSet table = dbf::RowSet::load(withholdingTablePath());
    ASSERT_EQ(table.size(), 1);
    for (const char* f : {"人1", "額1", "稅1", "人2", "額2"}) EXPECT_TRUE(table.number(0, QString::fromUtf8(f)).isZero());
}

TEST_F(AssessmentYear, DifferenceStatisticsByBracket) {
    b1.append({{QStringLiteral("no"), QStringLiteral("00006")}, {QStringLiteral("姓名"), QStringLiteral("己")},
               {QStringLiteral("區月"), QStringLiteral("警")}});
    b1.append({{QStringLiteral("no"), QStringLiteral("00007")}, {QStringLiteral("姓名"), QStringLiteral("庚")},
               {QStringLiteral("區月"), QStringLiteral("軍")}});
    auto row = [this](const char* no, int own, int pension) {
        c6.append({{QStringLiteral("年月"), QStringLiteral("11407")}, {QStringLiteral("no"), QString::fromUtf8(no)},
                   {QStringLiteral("公保額"), Decimal(36190)}, {QStringLiteral("後_月"), Decimal(36190)},
                   {QStringLiteral("後_公自"), Decimal(own)}, {QStringLiteral("後_撫自"), Decimal(pension)},
                   {QStringLiteral("月_公"), Decimal(6)}, {QStringLiteral("月_退"), Decimal(6)},
                   {QStringLiteral("獎金"), Decimal(1)}});
    };
    row("00006", 20, 10); // 警 first
    row("00001", 25, 10); // 公
    row("00007", 0, 10);  // 軍: never in the pension statistics
    row("00099", 0, 10);  // no staff record, so no category: not in the pension statistics
    AssessmentSources s{&a1, &a2, &a6, &a7, &a9, &b1, &c6, &candidates};

    const AssessmentSpread insurance = assessmentInsuranceSpread(s, QStringLiteral("11407"));
    ASSERT_EQ(insurance.groups.size(), 1);
    const auto& all = insurance.groups[0];
    EXPECT_EQ(all.persons[reports::spread::kTotal], 2);
    EXPECT_EQ(all.whole[reports::spread::kTotal], 120 + 150);
    int bracket = -1;
    for (int i = 0; i < insurance.standards.size(); ++i)
        if (insurance.standards[i].heading == 36190) bracket = i;
    ASSERT_GE(bracket, 0);
    EXPECT_EQ(all.persons[bracket + 1], 2);
    EXPECT_EQ(insurance.standards[bracket].whole, 150) << "the heading row shows the later person";

    const AssessmentSpread pension = assessmentPensionSpread(s, QStringLiteral("11407"));
    ASSERT_EQ(pension.groups.size(), 2);
    EXPECT_EQ(pension.groups[0].label, QStringLiteral("警"));
    EXPECT_EQ(pension.groups[1].label, QStringLiteral("公"));
    EXPECT_EQ(pension.groups[1].employee[reports::spread::kTotal], 60); // 10 x 6
    // Marks: with 甲 marked, only he is counted.
    work->listCandidates(DisplayOption::Surname, QStringLiteral("甲"));
    work->toggleMark(0);
    EXPECT_EQ(assessmentInsuranceSpread(s, QStringLiteral("11407")).groups[0].persons[reports::spread::kTotal], 1);
}

TEST_F(AssessmentYear, MutualAidDifferenceByDuesAfterPromotion) {
    // Dues rows: the distinct (aid, dues) pairs of the standards with an aid amount, dues =
    // round(aid x 0.5); the shipped standards carry no aid amount, so they give no row.
    a1.setValues(0, {{QStringLiteral("助_比"), dbf::Value(d("0.5"))}});
    for (const auto& [grade, aid] : QList<std::pair<const char*, int>>{{"9001", 600}, {"9002", 600}, {"9003", 301}, {"9004", 200}})
        a2.append({{QStringLiteral("區分"), QStringLiteral("公")}, {QStringLiteral("薪額"), QString::fromUtf8(grade)},
                   {QStringLiteral("互助"), Decimal(aid)}});
    struct Row {
        const char* month;
        const char* no;
        int before, after;
        const char* months;
    };
    for (const Row& r : {Row{"11407", "00001", 100, 151, "6"},     // 51 x 6 = 306
                         Row{"11407", "00002", 151, 300, "4.5"},   // 149 x 4.5 = 670.5
                         Row{"11407", "00003", 100, 300, "3"},     // 200 x 3 = 600, the last of dues 300
                         Row{"11407", "00004", 300, 300, "6"},     // no rise: not counted
                         Row{"11407", "00005", 100, 999, "6"},     // dues without a row: not shown
                         Row{"11406", "00001", 100, 151, "6"}})    // another month
        c6.append({{QStringLiteral("年月"), QString::fromUtf8(r.month)}, {QStringLiteral("no"), QString::fromUtf8(r.no)},
                   {QStringLiteral("前_福"), Decimal(r.before)}, {QStringLiteral("後_福"), Decimal(r.after)},
                   {QStringLiteral("月"), d(r.months)}, {QStringLiteral("獎金"), Decimal(1)}});
    AssessmentSources s{&a1, &a2, &a6, &a7, &a9, &b1, &c6, &candidates};
    // The print marks do not apply: 丁 (00004) marked changes nothing.
    work->listCandidates(DisplayOption::Surname, QStringLiteral("丁"));
    work->toggleMark(0);
    const dbf::RowSet out = assessmentMutualAid(s, QStringLiteral("11407"));
    struct Expect {
        int aid, dues, persons, one, all;
    };
    const QList<Expect> expected{{200, 100, 0, 0, 0}, {301, 151, 1, 306, 306}, {600, 300, 2, 600, 1271}};
    ASSERT_EQ(out.size(), expected.size());
    for (int i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out.number(i, u"互助").roundedInt(), expected[i].aid) << i;
        EXPECT_EQ(out.number(i, u"助").roundedInt(), expected[i].dues) << i;
        EXPECT_EQ(out.number(i, u"人").roundedInt(), expected[i].persons) << i;
        EXPECT_EQ(out.number(i, u"應").roundedInt(), expected[i].one) << i;
        EXPECT_EQ(out.number(i, u"計").roundedInt(), expected[i].all) << i; // 670.5 + 600 rounded
    }
}

} // namespace
} // namespace lorq::bonus::test
