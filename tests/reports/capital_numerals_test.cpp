// Amounts in capital numerals, by the built-in numerals and by the shipped numeral table 轉換.
#include "platform/archive/archive.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "reports/capital_numerals.h"
#include "shell/refresh.h"
#include "support/fixture.h"

using namespace lorq;
using reports::numerals::capitalAmount;

namespace {

// One case for both tests below; why appears only in the failure message of the built-in numerals'
// test.
struct Case {
    long long amount;
    const char* text;
    const char* why;
};
// Both numeral sources must give these texts, so a new case has to hold for each of them. For
// example, 1050000 is 105 ten-thousands with nothing left over: 壹佰零伍, then 萬, then 元整. 123456 has
// 12 ten-thousands and starts with 拾貳, not 壹拾貳.
const Case kCases[] = {
    {12345, "壹萬貳仟參佰肆拾伍元整", "every place filled"},
    {10000, "壹萬元整", "the zeros after the ten-thousands fold away"},
    {50005, "伍萬零伍元整", "a zero run inside reads one 零"},
    {9999, "玖仟玖佰玖拾玖元整", "below ten thousand no 萬"},
    {1234567, "壹佰貳拾參萬肆仟伍佰陸拾柒元整", "a million and more: the hundreds of ten-thousands"},
    {0, "元整", "nothing to pay"},
    {123456, "拾貳萬參仟肆佰伍拾陸元整", "10 to 19 ten-thousands start with 拾 alone"},
    {10500, "壹萬零伍佰元整", "the missing thousands read 零"},
    {1005, "壹仟零伍元整", "two missing places read one 零"},
    {200000, "貳拾萬元整", "whole tens of ten-thousands"},
    {1000000, "壹佰萬元整", "a whole million keeps its 萬"},
    {1050000, "壹佰零伍萬元整", "a missing tens place of the ten-thousands reads 零"},
    {1100000, "壹佰壹拾萬元整", "after 佰 the tens are written with their 壹"},
    {1004567, "壹佰萬肆仟伍佰陸拾柒元整", "a whole hundred of ten-thousands, then the rest"},
    {1000500, "壹佰萬零伍佰元整", "a zero run after the ten-thousands reads 零"},
    {-1500, "負壹仟伍佰元整", "a refund is written with 負"},
    {100000000, "壹億元整", "a hundred million"},
    {105000000, "壹億零伍佰萬元整", "a hundred million and five million"},
};

TEST(CapitalNumerals, AmountsReadAsOnTheStatements) {
    for (const Case& c : kCases) EXPECT_EQ(capitalAmount(c.amount), QString::fromUtf8(c.text)) << c.amount << ": " << c.why;
}

class ShippedNumerals : public test::RootFixture {};

TEST_F(ShippedNumerals, TheTemplateArchiveCarriesTheNumeralsOf0To99) {
    // The archive is unpacked into the fixture's root first, since the numeral table opened next
    // comes out of it.
    archive::extract(shell::templateArchivePath(), root::file(QStringLiteral("sql")));
    const dbf::Table t = dbf::Table::open(root::table(QStringLiteral("sql/轉換")));
    EXPECT_EQ(t.visibleCount(), 100);
    const auto shipped = reports::numerals::NumeralTable::fromTable(t);
    // Row by row the shipped table must equal the built-in numerals, so a change to either one has
    // to be made in both.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(shipped.text(i), reports::numerals::builtinText(i)) << i;
    EXPECT_EQ(shipped.text(0), QStringLiteral("零"));
    EXPECT_EQ(shipped.text(10), QStringLiteral("拾"));
    EXPECT_EQ(shipped.text(23), QStringLiteral("貳拾參"));
    // The table ends at 99, yet amounts with more ten-thousands, such as 1234567 with 123 of them,
    // must read the same through it.
    for (const Case& c : kCases) EXPECT_EQ(capitalAmount(c.amount, shipped), QString::fromUtf8(c.text)) << c.amount;
}

} // namespace
