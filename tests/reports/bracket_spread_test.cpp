// The bracket spread and the civil-service insurance statistics over it.
#include "pension_fixture.h"
#include "support/fixture.h"
#include "reports/bracket_spread.h"

using namespace lorq;
using namespace lorq::reports;
using namespace lorq::reports::test;

namespace {

// Brackets are numbered from 1. Three entries plus the 47 from 60000 to 60046 make fifty, so 60046
// is bracket 50 and 99999 falls just outside.
TEST(BracketSpread, APersonCountsInTheFirstEqualBracketOrNowhere) {
    QList<int64_t> brackets{40000, 40000, 45000};
    for (int i = 0; i < 47; ++i) brackets << 60000 + i;
    brackets << 99999; // the 51st entry
    struct Case {
        int64_t amount;
        std::optional<int> bracket;
        const char* why;
    };
    const Case cases[] = {
        {40000, 1, "the first of two equal entries"},
        {45000, 3, "an exact match"},
        {41000, std::nullopt, "an amount between entries is no bracket"},
        {60046, 50, "the fiftieth entry"},
        {99999, std::nullopt, "an entry beyond the fiftieth counts nobody"},
    };
    for (const Case& c : cases) EXPECT_EQ(spread::bracketOf(brackets, c.amount), c.bracket) << c.why;

    // Each person is given as insured amount, whole premium, employee share and employer share.
    // Only the two at 40000 have a bracket, so the totals are 100 + 10 = 110, 35 + 4 = 39 and 65 +
    // 6 = 71.
    const auto counts = spread::spread(brackets, {{40000, 100, 35, 65}, {40000, 10, 4, 6}, {41000, 7, 3, 4}, {99999, 1, 1, 0}});
    EXPECT_EQ(counts.persons[1], 2);
    EXPECT_EQ(counts.persons[2], 0);
    EXPECT_EQ(counts.persons[spread::kTotal], 2) << "persons without a bracket are not in the totals";
    EXPECT_EQ(counts.whole[spread::kTotal], 110);
    EXPECT_EQ(counts.employee[spread::kTotal], 39);
    EXPECT_EQ(counts.employer[spread::kTotal], 71);
}

TEST_F(PensionFixture, InsuranceStatisticsSpreadTheMonthOverTheGradeInsuredAmounts) {
    const pension::InsuranceSpread s = pension::insuranceSpread(*tables, run());
    // By grade key as text: 0590, 0600, 0700, 0800; the post row is no bracket.
    EXPECT_EQ(s.brackets, (QList<int64_t>{40000, 40000, 45000, 50000}));
    // One standard per bracket, with the whole premium as the sum of both shares: 1011 + 1877 =
    // 2888.
    ASSERT_EQ(s.standards.size(), 4);
    EXPECT_EQ(s.standards[0].whole, 2888);
    EXPECT_EQ(s.standards[0].employee, 1011);
    EXPECT_EQ(s.standards[0].employer, 1877);
    EXPECT_EQ(s.standards[1].whole, 2888) << "the second equal bracket keeps its standard amounts";
    // Listed: everyone insured in the month (not the military member without premium).
    EXPECT_EQ(s.persons.size(), 5);
    EXPECT_EQ(s.persons.trimmed(0, u"no"), QStringLiteral("00001")) << "ordered by insured amount";
    EXPECT_EQ(s.counts.persons[1], 1);
    EXPECT_EQ(s.counts.persons[2], 0) << "equal amounts count under the first bracket";
    EXPECT_EQ(s.counts.persons[3], 1);
    EXPECT_EQ(s.counts.persons[4], 1);
    EXPECT_EQ(s.counts.persons[spread::kTotal], 3) << "the override 41,000 and 43,000 are in no bracket";
    // The three people in brackets pay 2888, 3249 and 3611 in whole, 9748 together. The two
    // outside the brackets are still listed in s.persons but add nothing here.
    EXPECT_EQ(s.counts.whole[spread::kTotal], 1011 + 1877 + 1137 + 2112 + 1264 + 2347);
    EXPECT_EQ(s.counts.employee[spread::kTotal], 1011 + 1137 + 1264);

    // The tables as another program reads them.
    pension::writeInsuranceSpread(s);
    // Without Python the test is reported as skipped, although the checks above have already run.
    if (!lorq::test::have(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP();
    QByteArray out;
    // The script gets the standards table and the counts table as its two arguments. Field names
    // are lowered so that their case in the file does not matter.
    ASSERT_EQ(lorq::test::run(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import dbfread,sys\n"
                                              "rows=lambda p:[{k.lower():v for k,v in r.items()} for r in dbfread.DBF(p)]\n"
                                              "a=rows(sys.argv[1])\n"
                                              "b=rows(sys.argv[2])\n"
                                              "print(len(a),a[0]['a1'],a[0]['b1'],a[0]['c1'],a[0]['d1'],a[0]['a5'])\n"
                                              "print(len(b),b[0]['a1'],b[0]['a51'],b[0]['b51'],b[0]['d50'])\n"),
                               spread::standardsPath(), spread::countsPath()},
                              &out),
              0);
    // Each table holds one row. In the standards, a1 to d1 are the first bracket's amount, whole,
    // employee and employer figures, and a5 is 0 because there are only four brackets. In the
    // counts, a is persons, b whole and d employer, and column 51 holds the totals: 3 persons and
    // 9748.
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("1 40000 2888 1011 1877 0\n1 1 3 9748 0\n"));
}

TEST_F(PensionFixture, ACountColumnLeftAsTextByAnotherRunIsNumericAgain) {
    {
        // The block ends this exclusive use of the table before writeCounts works on the same
        // file.
        Table tb = Table::open(spread::countsPath(), dbf::OpenMode::Exclusive);
        tb.alterField(u"d50", dbf::FieldDef::text(QStringLiteral("d50"), 50));
        tb.append({{QStringLiteral("d50"), t("壹萬元整")}});
    }
    spread::Counts c;
    c.persons[50] = c.persons[spread::kTotal] = 1;
    c.employer[50] = c.employer[spread::kTotal] = 1877;
    spread::writeCounts({c});
    const Table tb = Table::open(spread::countsPath());
    // Writing replaces the rows as well as repairing the column type: the text row is gone and
    // only the new counts remain.
    EXPECT_EQ(tb.visibleCount(), 1);
    EXPECT_TRUE(tb.field(tb.fieldIndex(u"d50")).isNumber());
    EXPECT_EQ(tb.integer(0, u"d50"), 1877);
}

TEST_F(PensionFixture, MoreThanFiftyGradesGiveNoFurtherBrackets) {
    {
        Table a2 = Table::open(table("a2"), dbf::OpenMode::Exclusive);
        // The keys run from 1000 to 1059 and sort as text after the fixture's four grades, which
        // begin with 0. The new amounts therefore follow in order from the fifth bracket on.
        for (int i = 0; i < 60; ++i)
            a2.append({{QStringLiteral("區分"), t("公")}, {QStringLiteral("薪額"), Value(QStringLiteral("1%1").arg(i, 3, 10, QChar(u'0')))},
                       {QStringLiteral("公保"), n(60000 + i)}});
    }
    open();
    const pension::InsuranceSpread s = pension::insuranceSpread(*tables, run());
    // All 4 + 60 amounts are kept as brackets, but standards stop at fifty. The fiftieth is the
    // 46th added grade, i = 45, hence 60045 in a50.
    EXPECT_EQ(s.brackets.size(), 64);
    EXPECT_EQ(s.standards.size(), 50);
    const dbf::RowSet row = spread::standardRow(s.standards);
    EXPECT_EQ(row.number(0, u"a50").toInt64(), 60045);
}

} // namespace
