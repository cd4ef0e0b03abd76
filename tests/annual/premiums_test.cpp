/*
 * Checks how a year's insurance premiums are gathered per person, how the health part is divided,
 * and how later edits flow back into the tables. The first test feeds splitHealth alone; the
 * others use a fixture that writes ledger rows for a few staff numbers and then holds d1 open
 * exclusively. summarizeYear has to run first, since it fills both the yearly rows in d1 and the
 * month table sql/保 that the edit functions build on. Results are compared as whole rows of text,
 * so an unwanted change in a neighbouring column also fails.
 */
#include "annual/premiums.h"
#include "annual_support.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::annual;
using dbf::RowSet;
using dbf::Table;

namespace {

// Joins the slots into one line. The dash keeps a slot without a value apart from a slot that was
// set to 0.
QString shown(const Split& s) {
    QStringList out;
    for (const auto& v : s) out << (v ? QString::number(*v) : QStringLiteral("-"));
    return out.join(u' ');
}

// The split of the health premium between the insured person (slot 1) and dependants.
TEST(HealthSplit, SharesFollowTheCodeAndTheRatio) {
    // The premium is divided by the heads after these are limited to the cap. 10000 over 3 heads
    // gives 3333 twice and leaves 3334 for the last slot, so the slots still add up to the
    // premium. With a ratio of 0, or under 公30年, slot 1 stays unset and the shares begin at slot
    // 2.
    struct Case {
        const char* why;
        const char *heads, *health, *code, *ratio, *cap;
        const char* expect; // "-" a slot left as it was
    } cases[] = {
        {"three heads, own share", "3", "10000", "公保", "1", "4", "3333 3333 3334 - -"},
        {"half the own share: the rest to the person", "3", "10000", "公保", "0.5", "4", "3334 3333 3333 - -"},
        {"no own share: the rest to one slot beyond", "3", "10000", "勞保", "0", "4", "- 3333 3333 3334 -"},
        {"retired after 30 years: the person pays no premium", "3", "10000", "公30年", "1", "4", "- 5000 5000 - -"},
        {"retired, one head: no division", "1", "600", "公30年", "1", "4", "- 600 - - -"},
        {"a fraction of a head takes a whole slot", "2.5", "9000", "公保", "1", "4", "3600 3600 1800 - -"},
        {"heads capped", "6", "12000", "公保", "1", "4", "3000 3000 3000 3000 -"},
        {"one head, own share", "1", "700", "公保", "1", "4", "700 - - - -"},
        {"one head, no own share", "1", "700", "公保", "0", "4", "- 700 - - -"},
        {"nothing paid", "3", "0", "公保", "1", "4", "- - - - -"},
        {"no heads", "0", "900", "公保", "1", "4", "- - - - -"},
        {"a cap of 0", "2", "900", "公保", "1", "0", "- - - - -"},
        {"a sixth slot joins the fifth", "5", "10000", "公保", "0", "6", "- 2000 2000 2000 4000"},
    };
    // Two rows worth tracing: 9000 over 2.5 heads is 3600 a head, so the third slot gets half a
    // share, 1800. Five shares of 2000 that begin at slot 2 would end in a slot 6, and that last
    // share is added to slot 5, giving 4000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto d = [](const char* s) { return Decimal::fromString(QString::fromUtf8(s)); };
        EXPECT_EQ(shown(splitHealth({d(c.heads), d(c.health), QString::fromUtf8(c.code), d(c.ratio), d(c.cap)})),
                  QString::fromUtf8(c.expect));
    }
}

class Premiums : public test::AnnualFixture {
protected:
    void SetUp() override {
        AnnualFixture::SetUp();
        unit({{"健_上", n(4)}});
        // 健保口 3 less 健免 0.5 gives the 2.500 heads that the summary row shows.
        staff("00001", "王小明", "總務處", {{"保險", t("公保")}, {"保比", n(1)}, {"健保口", d("3")}, {"健免", d("0.5")}});
        staff("00002", "李大華", "總務處", {{"保險", t("勞保")}, {"保比", n(1)}, {"健保口", n(1)}});
        // This person has a code of neither insurance kind and no ledger rows, which covers the
        // all-zero summary row.
        staff("00003", "陳無繳", "總務處", {{"保險", t("其他")}, {"保比", n(1)}, {"健保口", n(1)}});
        for (int m = 1; m <= 12; ++m)
            put("b4", {{"年月", dbf::Value(QStringLiteral("113%1").arg(m, 2, 10, QChar(u'0')))}, {"no", t("00001")},
                       {"公自", n(1000)}, {"健自", n(750)}});
        put("b4", {{"年月", t("11201")}, {"no", t("00001")}, {"公自", n(99)}});            // another year
        put("b4", {{"年月", t("11301")}, {"no", t("00002")}, {"勞自", n(400)}, {"健自", n(300)}});
        put("b4", {{"年月", t("11301")}, {"no", t("00009")}, {"勞自", n(400)}});           // no staff record
        put("c6", {{"年月", t("11308")}, {"no", t("00001")}, {"前_公自", n(1000)}, {"後_公自", n(1123)}, {"月_公", d("2.5")}});
        put("c9", {{"no", t("00001")}, {"年月", t("11302")}, {"公自", n(-8)}});
        table("dbf/d1"); // not shipped: made from its layout
        // The fixture's own handles go first, because d1 is then opened for exclusive use.
        closeTables();
        d1 = Table::open(root::table(QStringLiteral("dbf/d1")), dbf::OpenMode::Exclusive);
    }
    void TearDown() override {
        d1.close();
        AnnualFixture::TearDown();
    }
    // One string per visible row in table order. Numbers come out with the decimals of their
    // field, hence 2.500 for the heads.
    QStringList rows() const {
        QStringList out;
        for (int r : d1.visibleRows()) {
            QStringList s;
            for (const char* f : {"年", "no", "口", "保", "健", "健1", "健2", "健3", "健4", "健5"})
                s << d1.text(r, QString::fromUtf8(f)).trimmed();
            out << s.join(u' ');
        }
        return out;
    }
    Table d1;
};

// The old 113 row must be replaced and not doubled, while the 112 row stays. The return value
// counts the staff rows written: 3, as 00009 has ledger rows but no staff record.
TEST_F(Premiums, YearSummaryGivesEveryStaffRecordOneRowWithTheDifferences) {
    d1.append({{QStringLiteral("年"), t("113")}, {QStringLiteral("no"), t("00001")}, {QStringLiteral("保"), n(1)}}); // replaced
    d1.append({{QStringLiteral("年"), t("112")}, {QStringLiteral("no"), t("00001")}, {QStringLiteral("保"), n(5)}}); // kept
    EXPECT_EQ(summarizeYear(d1, QStringLiteral("113")), 3);
    // 00001: 12,000 + 308 (123 × 2.5 rounded) − 8; health 9,000 over 2.5 heads.
    EXPECT_EQ(rows(), (QStringList{"112 00001 0 5 0 0 0 0 0 0", "113 00001 2.500 12300 9000 3600 3600 1800 0 0",
                                   "113 00002 1.000 400 300 300 0 0 0 0", "113 00003 1.000 0 0 0 0 0 0 0"}));
    const RowSet months = RowSet::load(root::table(QStringLiteral("sql/保")));
    // Twelve months of 00001, one of 00002, one of 00009, then the 差 row from c6 and the 補 row
    // from c9. 00009 is therefore kept here although it has no yearly row, and the row of 11201 is
    // left out.
    EXPECT_EQ(months.size(), 12 + 1 + 1 + 1 + 1);
    EXPECT_EQ(months.trimmed(14, u"月"), QStringLiteral("差"));
    EXPECT_EQ(months.trimmed(15, u"月"), QStringLiteral("補"));

    d1.setNumber(1, u"健2", Decimal(3000));
    summarizeYear(d1, QStringLiteral("113"));
    EXPECT_EQ(rows().value(1), QStringLiteral("113 00001 2.500 12300 9000 3600 3600 1800 0 0")) << "a second run recomputes";
    clearPremiumYear(d1, QStringLiteral("113"));
    EXPECT_EQ(rows(), (QStringList{"112 00001 0 5 0 0 0 0 0 0"}));
}

TEST_F(Premiums, MonthEditWritesTheLedgerTheMonthTableAndTheTotals) {
    summarizeYear(d1, QStringLiteral("113"));
    Table& b4 = table("b4");
    PremiumBuffer buf = loadBuffer(RowSet::load(root::table(QStringLiteral("sql/保"))), QStringLiteral("00002"));
    EXPECT_EQ(buf.a[0], Decimal(400));
    // The buffer counts months from 0 and storeMonth from 1, so index 4 here belongs to the 5
    // passed below.
    buf.a[4] = Decimal(500); // May has no fixed-pay row
    buf.b[4] = Decimal(200);
    storeMonth(d1, b4, QStringLiteral("113"), buf, 5);
    // May had no ledger row for 00002, so storing it appends one, which is why the last visible
    // row is read.
    const int added = b4.visibleRows().last();
    EXPECT_EQ(b4.trimmed(added, u"年月"), QStringLiteral("11305"));
    EXPECT_EQ(b4.number(added, u"勞自"), Decimal(500));
    EXPECT_EQ(b4.number(added, u"健自"), Decimal(200));
    EXPECT_TRUE(b4.number(added, u"月支薪額").isZero());
    // 400 + 500 and 300 + 200. With one head the whole 500 goes to slot 1.
    EXPECT_EQ(rows().value(1), QStringLiteral("113 00002 1.000 900 500 500 0 0 0 0"));

    // A code of neither kind: the insurance box counts, the ledger keeps only the health premium.
    PremiumBuffer other;
    other.no = QStringLiteral("00003");
    for (int m = 0; m < 12; ++m) other.a[m] = Decimal(1000);
    other.promotion = Decimal(500);
    other.adjustment = Decimal(300);
    other.b[0] = Decimal(100);
    // 12 x 1000 + 500 + 300 gives the 12800 in the yearly row, although only January is stored.
    storeMonth(d1, b4, QStringLiteral("113"), other, 1);
    EXPECT_EQ(rows().value(2), QStringLiteral("113 00003 1.000 12800 100 100 0 0 0 0"));
    EXPECT_TRUE(b4.number(b4.visibleRows().last(), u"公自").isZero());
    EXPECT_TRUE(b4.number(b4.visibleRows().last(), u"勞自").isZero());

    const RowSet months = RowSet::load(root::table(QStringLiteral("sql/保")));
    bool may = false;
    for (int i = 0; i < months.size(); ++i)
        if (months.trimmed(i, u"no") == u"00002" && months.trimmed(i, u"月") == u"05") may = months.number(i, u"保自") == Decimal(500);
    EXPECT_TRUE(may);

    d1.setNumber(0, u"健2", Decimal(3000)); // 00001: 3600 3600 1800 -> 3600 3000 1800
    // The function adds up the slots as they stand, 3600 + 3000 + 1800 = 8400, and does not divide
    // the premium again, which would undo a manual edit. It returns that sum plus the insurance
    // total.
    EXPECT_EQ(recomputeHealth(d1, 0), Decimal(12300 + 8400));
    EXPECT_EQ(d1.number(0, u"健"), Decimal(8400));
}

} // namespace
