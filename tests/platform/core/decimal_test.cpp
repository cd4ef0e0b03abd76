/*
 * Checks exact decimal arithmetic as used for money: parsing, printing, rounding, truncation,
 * products, division and conversion to whole numbers. Values print with the places they carry,
 * while comparison goes by value, so 1.50 equals 1.5. Expected results are mostly compared as
 * text, which also catches a wrong number of places. The last test feeds values around the 64-bit
 * and 18-place limits, where an answer must not depend on the path that computed it.
 */
#include "platform/core/decimal.h"
#include "platform/core/error.h"
#include <gtest/gtest.h>

using lorq::Decimal;

static Decimal D(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }

TEST(Decimal, ParsesAndPrintsExactly) {
    // Outer blanks, a plus sign and grouping commas disappear, yet the trailing zero of 1,234.50
    // stays because the number of places is kept.
    struct Case { const char* in; const char* out; } cases[] = {
        {"0", "0"}, {"-0.5", "-0.5"}, {"+3.25", "3.25"}, {" 1,234.50 ", "1234.50"},
        {"0.0517", "0.0517"}, {"-12", "-12"}, {".5", "0.5"},
    };
    for (auto& c : cases) EXPECT_EQ(D(c.in).toString(), QString::fromLatin1(c.out)) << c.in;
    EXPECT_FALSE(Decimal::parse(u"12a").has_value());
    EXPECT_FALSE(Decimal::parse(u"").has_value());
    // A sign alone is refused, as at least one digit is needed.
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
    // The second argument is a step, not a count of places: 1499 holds two whole steps of 500,
    // giving 1000.
    EXPECT_EQ(lorq::truncateTo(D("1499"), 500), 1000);
    EXPECT_EQ(lorq::truncateTo(D("1567.8"), 10), 1560);
    // Truncation goes toward zero, so -1567 becomes -1560 and not -1570.
    EXPECT_EQ(lorq::truncateTo(D("-1567"), 10), -1560);
    EXPECT_EQ(lorq::roundUpDollars(D("12.01")), 13);
    EXPECT_EQ(lorq::roundUpDollars(D("12")), 12);
    // Rounding up means toward the larger number, not away from zero: -12.5 gives -12, where
    // rounding halves away would give -13.
    EXPECT_EQ(lorq::roundUpDollars(D("-12.5")), -12);
}

TEST(Decimal, ProductsKeepEveryDigit) {
    // A health premium: insured amount times rate times share, rounded once at the end.
    Decimal p = Decimal(28590) * D("0.0517") * D("0.30");
    // The factors carry 0, 4 and 2 places, so the product has six, 443.430900. normalized drops
    // the trailing zeros before the text is compared.
    EXPECT_EQ(p.normalized().toString(), QStringLiteral("443.4309"));
    EXPECT_EQ(lorq::roundDollars(p), 443);
    // Binary floating point would give 0.30000000000000004 here.
    EXPECT_EQ((D("0.1") + D("0.2")), D("0.3"));
    EXPECT_EQ(D("1.50"), D("1.5"));
    EXPECT_LT(D("-0.01"), Decimal(0));
}

TEST(Decimal, DividesToTheAskedPlaces) {
    // 871 / 31 is 28.09677…, rounded at the fourth place to 28.0968. The quotient follows the same
    // halves-away rule: 1 / 8 = 0.125 becomes 0.13.
    EXPECT_EQ(Decimal(871).divided(Decimal(31), 4).toString(), QStringLiteral("28.0968"));
    EXPECT_EQ(Decimal(1).divided(Decimal(8), 2).toString(), QStringLiteral("0.13"));
    EXPECT_EQ(Decimal(-1).divided(Decimal(8), 2).toString(), QStringLiteral("-0.13"));
    EXPECT_EQ(Decimal(10).divided(Decimal(4), 0).toString(), QStringLiteral("3"));
    EXPECT_THROW(Decimal(1).divided(Decimal(0)), lorq::Error);
}

// The common cases take a short path (equal scales, mantissas within 64 bits, a whole
// number); each answer must be the one the general form gives across those limits.
TEST(Decimal, ShortAndGeneralPathsAgreeAtTheirLimits) {
    // The first value is 2^62 - 1 plus a half. Its digits without the point exceed 64 bits, though
    // the rounded result fits. The value just under half a unit must print as 0.00000000, since a
    // zero result still carries the places asked for.
    struct Case { const char* in; int places; const char* out; } rounding[] = {
        {"4611686018427387903.5", 0, "4611686018427387904"},   // past half of 64 bits
        {"-4611686018427387903.5", 0, "-4611686018427387904"},
        {"461168601842738790.35", 1, "461168601842738790.4"},  // the last mantissa within
        {"0.000000000000000005", 17, "0.00000000000000001"},  // 18 places
        {"-0.000000000000000005", 17, "-0.00000000000000001"},
        {"0.000000004999999999", 8, "0.00000000"},
        {"12345678.123456785", 8, "12345678.12345679"},
        {"-1.5", 0, "-2"}, {"1.45", 1, "1.5"}, {"-0.05", 1, "-0.1"},
    };
    for (auto& c : rounding) EXPECT_EQ(D(c.in).roundHalfAway(c.places).toString(), QString::fromLatin1(c.out)) << c.in;
    for (int places = 1; places <= 18; ++places) {
        const Decimal half = Decimal::fromRaw(5, places); // 0.5 at the last place kept plus one
        // With places = 3 the value is 0.005; rounded to two places it must be 0.01, which is raw
        // 1 at scale 2. The negative mirrors it.
        EXPECT_EQ(half.roundHalfAway(places - 1), Decimal::fromRaw(1, places - 1)) << places;
        EXPECT_EQ((-half).roundHalfAway(places - 1), Decimal::fromRaw(-1, places - 1)) << places;
    }
    // From here on the operands differ in scale, so they must be aligned first: 1.50 and 0.5 are
    // raw 150 and 5, and adding those as they stand would be wrong.
    EXPECT_EQ(D("1.50") + D("0.5"), D("2"));
    EXPECT_EQ(D("1.5") - D("0.25"), D("1.25"));
    EXPECT_TRUE(D("2.50") == D("2.5"));
    EXPECT_TRUE(D("2.499") < D("2.5"));
    EXPECT_TRUE(D("-3") < D("-2.99"));
    EXPECT_EQ(D("9223372036854775807").toInt64(), INT64_MAX);
    // The digits with the fraction exceed 64 bits although the whole part fits. toInt64 must still
    // drop the .9 toward zero and not round.
    EXPECT_EQ(D("-4611686018427387905.9").toInt64(), -4611686018427387905LL);
    EXPECT_EQ(D("123.999").toInt64(), 123);
    EXPECT_EQ(lorq::roundDollars(D("-2.5")), -3);
}
