/*
 * Checks the calculation behind the education allowance without a screen. Counts in a row of c7
 * times the scale in aa give the amount; rate and floor from the unit settings give the tax.
 * EducationWork is built on tables the fixture keeps open, so a test changes scale or rows
 * directly and then sees the effect through a compute, a month copy or a clean-up.
 */
#include "allowance_support.h"
#include "allowances/education.h"
#include "platform/core/error.h"

using namespace lorq;
using namespace lorq::test;
using dbf::Table;

namespace {

class Education : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // The floor lies between the taxes for two and three counts of a2: 2 × 35,800 × 5 % =
        // 3,580 becomes 0, 3 × 35,800 × 5 % = 5,370 stays.
        setUnit({{u8("稅_比"), n("0.05")}, {u8("稅_下"), n("4425")}});
        writeTable("aa", {{{u8("a1"), n("1000")}, {u8("a2"), n("35800")}, {u8("g1"), n("500")}, {u8("稅"), n("1")}}});
        writeTable("c7", {});
        a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
        aa = Table::open(root::table(QStringLiteral("dbf/aa")));
        c7 = Table::open(root::table(QStringLiteral("dbf/c7")), dbf::OpenMode::Exclusive);
        work = std::make_unique<allowances::EducationWork>(a1, aa, c7);
    }
    void TearDown() override {
        // Goes before the tables it was built on are closed.
        work.reset();
        c7.close();
        aa.close();
        a1.close();
        RootFixture::TearDown();
    }
    // Writes the values into the person's row for the month without computing, so amounts stay as
    // they were until the test asks for a calculation.
    int row(const char* month, const char* no, const Row& values) {
        const int r = work->personRow(u8(month), u8(no));
        c7.setValues(r, values);
        return r;
    }
    // The order of the fields matters: expected values are written by position as amount, taxable
    // amount, tax, advance.
    struct Money {
        int64_t amount, taxable, tax, advance;
        bool operator==(const Money&) const = default;
    };
    Money money(int r) const {
        return {c7.integer(r, u"金額"), c7.integer(r, u"應稅"), c7.integer(r, u"稅"), c7.integer(r, u"借支")};
    }
    QStringList rowsOf(const char* month) const {
        QStringList out;
        for (int r : c7.visibleRows())
            if (c7.trimmed(r, u"年月") == u8(month))
                out << c7.trimmed(r, u"no") + u':' + QString::number(c7.integer(r, u"金額")) + u'/' +
                           QString::number(c7.integer(r, u"借支"));
        return out;
    }
    Table a1, aa, c7;
    std::unique_ptr<allowances::EducationWork> work;
};

} // namespace

TEST_F(Education, OneRowIsTheCountsTimesTheScaleWithTheFlatRateTax) {
    struct Case {
        const char* why;
        Row counts;
        const char* taxableFlag;
        Money expected;
    } cases[] = {
        {"half a child at 1,000 adds 500; the levels add up", {{u8("a1"), n("0.5")}, {u8("g1"), n("2")}}, "1", {1500, 1500, 0, 0}},
        {"a tax below the floor is 0, the taxable amount stays", {{u8("a2"), n("2")}}, "1", {71600, 71600, 0, 0}},
        {"the tax from the floor on", {{u8("a2"), n("3")}}, "1", {107400, 107400, 5370, 0}},
        {"a scale not taxable gives 0 and 0", {{u8("a2"), n("3")}}, "0", {107400, 0, 0, 0}},
    };
    int i = 0;
    for (const Case& c : cases) {
        aa.setNumber(0, u"稅", Decimal::fromString(QString::fromLatin1(c.taxableFlag)));
        // A new person number per case gives a fresh row, so no counts are left over from the case
        // before.
        const int r = row("11409", QString::number(++i).toLatin1().constData(), c.counts);
        work->compute(r);
        EXPECT_EQ(money(r), c.expected) << c.why;
    }
}

TEST_F(Education, TheMonthRecomputeKeepsTheAdvanceAndReplacesHandEdits) {
    const int r = row("11409", "00001", {{u8("a1"), n("1")}, {u8("借支"), n("300")}, {u8("應稅"), n("9")}, {u8("稅"), n("9")}});
    const int other = row("11410", "00001", {{u8("a1"), n("1")}});
    // The scale changes after the row was filled. The recompute must give 1 × 2,000, drop both
    // hand-set 9s and leave a tax of 0, as 100 is under the floor.
    aa.setNumber(0, u"a1", Decimal(2000));
    work->recomputeMonth(QStringLiteral("11409"));
    EXPECT_EQ(money(r), (Money{2000, 2000, 0, 300}));
    EXPECT_EQ(money(other), (Money{0, 0, 0, 0})) << "another month stays until its own recompute";
}

TEST_F(Education, TheMonthCopyLeavesOnlyTheCopiesWithoutAdvances) {
    row("11409", "00001", {{u8("a1"), n("1")}, {u8("借支"), n("300")}});
    row("11409", "00002", {}); // copied although its amount is 0
    row("11410", "00003", {{u8("a2"), n("1")}});
    work->copyMonth(QStringLiteral("11409"), QStringLiteral("11410"));
    // The source row was not computed, so 1000 shows that the copy works out the amounts itself.
    // The advance of 300 is not taken along, and 00003, who stood only in the target month, is
    // gone.
    EXPECT_EQ(rowsOf("11410"), (QStringList{u8("00001:1000/0"), u8("00002:0/0")}));
    EXPECT_THROW(work->copyMonth(QStringLiteral("11410"), QStringLiteral("11410")), Error);
    EXPECT_EQ(rowsOf("11410").size(), 2) << "a copy into the month itself changes nothing";
}

TEST_F(Education, TheCloseTimeCleanUpKeepsARowHoldingOnlyATaxableAmount) {
    work->placeholder();
    row("11409", "00001", {});                        // nothing entered
    row("11409", "00002", {{u8("應稅"), n("5000")}}); // written by the annual income screen
    row("11409", "00003", {{u8("金額"), n("500")}});
    work->cleanUp();
    EXPECT_EQ(rowsOf("11409"), (QStringList{u8("00002:0/0"), u8("00003:500/0")}));
    // Four rows were made, the placeholder included. The total is checked too, because rowsOf
    // would not list a row with a blank month.
    EXPECT_EQ(c7.rowCount(), 2);
}
