#include "platform/core/decimal.h"
#include "platform/core/error.h"
#include <gtest/gtest.h>

using lorq::Decimal;

static Decimal D(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }

TEST(Decimal, ParsesAndPrintsExactly) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"0", "0"}, {"-0.5", "-0.5"}, {"+3.25", "3.25"}, {" 1,234.50 ", "1234.50"},
        {"0.0517", "0.0517"}, {"-12", "-12"}, {".5", "0.5"},
    };
    for (auto& c : cases) EXPECT_EQ(D(c.in).toString(), QString::fromLatin1(c.out)) << c.in;
    EXPECT_FALSE(Decimal::parse(u"12a").has_value());
    EXPECT_FALSE(Decimal::parse(u"").has_value());
    EXPECT_FALSE(Decimal::parse(u"-").has_value());
}

TEST(Decimal, RoundsHalvesAwayFromZero) {
    struct Case { const char* in; int places; const char* out; } cases[] = {
        {"499.5", 0, "500"}, {"-0.5", 0, "-1"}, {"0.49", 0, "0"}, {"-499.5", 0, "-500"},
        {"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"1.4999", 0, "1"},
    };
    for (auto& c : cases) EXPECT_EQ(D(c.in).roundHalfAway(c.places).toString(), QString::fromLatin1(c.out)) << c.in;
}

TEST(Decimal, TruncatesTowardZeroAndRoundsUp) {
    EXPECT_EQ(lorq::truncateDollars(D("1478.99")), 1478);
    EXPECT_EQ(lorq::truncateDollars(D("-1478.99")), -1478);
    EXPECT_EQ(lorq::truncateTo(D("1499"), 500), 1000);
    EXPECT_EQ(lorq::truncateTo(D("1567.8"), 10), 1560);
    EXPECT_EQ(lorq::truncateTo(D("-1567"), 10), -1560);
    EXPECT_EQ(lorq::roundUpDollars(D("12.01")), 13);
    EXPECT_EQ(lorq::roundUpDollars(D("12")), 12);
    EXPECT_EQ(lorq::roundUpDollars(D("-12.5")), -12);
}

TEST(Decimal, ProductsKeepEveryDigit) {
    // A health premium: insured amount times rate times share, rounded once at the end.
    Decimal p = Decimal(28590) * D("0.0517") * D("0.30");
    EXPECT_EQ(p.normalized().toString(), QStringLiteral("443.4309"));
    EXPECT_EQ(lorq::roundDollars(p), 443);
    // Binary floating point would give 0.30000000000000004 here.
    EXPECT_EQ((D("0.1") + D("0.2")), D("0.3"));
    EXPECT_EQ(D("1.50"), D("1.5"));
    EXPECT_LT(D("-0.01"), Decimal(0));
}

TEST(Decimal, DividesToTheAskedPlaces) {
    EXPECT_EQ(Decimal(871).divided(Decimal(31), 4).toString(), QStringLiteral("28.0968"));
    EXPECT_EQ(Decimal(1).divided(Decimal(8), 2).toString(), QStringLiteral("0.13"));
    EXPECT_EQ(Decimal(-1).divided(Decimal(8), 2).toString(), QStringLiteral("-0.13"));
    EXPECT_EQ(Decimal(10).divided(Decimal(4), 0).toString(), QStringLiteral("3"));
    EXPECT_THROW(Decimal(1).divided(Decimal(0)), lorq::Error);
}
