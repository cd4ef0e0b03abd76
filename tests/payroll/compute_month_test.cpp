// A whole month over a staff table with one person of every insurance code and every pay
// standard category, against rows worked out by hand (fixtures/month_expected.txt).
#include "data/release.h"
#include "data/schema.h"
#include "master/standards.h"
#include "payroll/fixed_pay_table.h"
#include "payroll/month_fixture.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QFile>
#include <QRegularExpression>

namespace lorq::payroll::test {
namespace {

using lorq::test::TempDirFixture;

// Runs the month computation on real tables in a temporary directory. The unit's rates, pay
// standards, staff and insured overrides are read from a1, a2, b1 and b2, and the results go to
// b4, which each test starts empty. The test first writes the whole month and compares it with the
// expected rows, then recomputes person by person into the same table.
class ComputeMonth : public TempDirFixture {
protected:
    void SetUp() override {
        // Has to come first: it puts the tables into the directory from which the lines below open
        // them.
        release::build(monthFixtures() + QStringLiteral("/month"), dir());
        a1 = dbf::Table::open(file("dbf/a1"));
        a2 = dbf::Table::open(file("dbf/a2"));
        b1 = dbf::Table::open(file("dbf/b1"));
        b2 = dbf::Table::open(file("dbf/b2"));
        // Created from the schema and not opened, so it holds no rows and the row counts in the
        // test are those of the computation alone.
        b4 = dbf::Table::create(file("dbf/b4"), data::schema(u"b4").fields);
    }

    dbf::Table a1, a2, b1, b2, b4;
};

TEST_F(ComputeMonth, EveryCodeAndCategoryGivesTheRowWorkedOutByHand) {
    const UnitRates unit = UnitRates::fromTable(a1);
    const master::PayStandards standards = master::PayStandards::fromTable(a2);
    const QList<StaffRecord> staff = StaffRecord::loadAll(b1);
    const InsuredOverrides overrides = InsuredOverrides::fromTable(b2);
    const PayMonth month{114, 3};

    const auto expected = expectedMonthRows();
    // ASSERT, not EXPECT: the loop below reads rows by position and relies on the counts being
    // equal.
    ASSERT_EQ(writeMonth(b4, unit, standards, staff, overrides, month), expected.size());

    FixedPayTable table(b4);
    ASSERT_EQ(b4.rowCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // Rows are compared by position, so the order in which the month is written is tested too.
        const auto& [no, amounts] = expected[i];
        const FixedPayRow row = table.read(i);
        EXPECT_EQ(row.年月, QStringLiteral("11403"));
        EXPECT_EQ(row.no, no) << "row " << i;
        // An amount missing from the expected row counts as 0. The fixture can therefore leave
        // zeros out, and an amount that appears unexpectedly still fails.
        for (const auto& f : FixedPayRow::amountFields())
            EXPECT_EQ(row.*f.member, amounts.value(f.name, 0)) << no.toStdString() << " " << f.name.toStdString();
        // The loop above would pass over a misspelt name in the fixture, since it asks just for
        // names it knows. This one goes the other way and fails on a name the row lacks.
        for (auto it = amounts.begin(); it != amounts.end(); ++it)
            EXPECT_NO_THROW(row.amount(it.key())) << "unknown field " << it.key().toStdString();
        EXPECT_EQ(row.天, Decimal()) << no.toStdString();
        EXPECT_EQ(row.註, QString()) << no.toStdString();
    }

    // The per-person recompute over the whole month writes the same rows, in any order.
    for (int i = staff.size() - 1; i >= 0; --i) {
        const StaffRecord& s = staff[i];
        // People the month computation leaves out have no row, and the lookup below would fail for
        // them.
        if (!takenByMonthComputation(s)) continue;
        const int at = table.find(month.key(), s.no);
        ASSERT_GE(at, 0) << s.no.toStdString();
        // Read before the recompute writes to the table; afterwards there would be no old row to
        // compare with.
        const FixedPayRow before = table.read(at);
        const PersonInputs in{unit, standards, s, overrides.find(s.no)};
        EXPECT_EQ(recomputePerson(b4, in, month, DayCounts::fullMonth(month)), before) << s.no.toStdString();
    }
    // An unchanged count shows that recomputing replaced the rows and appended none.
    EXPECT_EQ(b4.rowCount(), expected.size());
}

} // namespace
} // namespace lorq::payroll::test
