/*
 * Does exact decimal arithmetic on a 128-bit integer mantissa and a scale, the number of digits
 * after the point, so 12.50 is mantissa 1250 with scale 2. Text and doubles come in through the
 * parser. Sums and comparisons first bring both operands to the larger scale, while rounding,
 * truncating and ceiling divide the mantissa by a power of ten taken from a shared table. Values
 * that fit take a 64-bit path with the same result, since 128-bit division is slower. The dollar
 * helpers at the end build on these operations and return whole int64_t amounts.
 */
#include "platform/core/decimal.h"
#include "platform/core/error.h"
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace lorq {

namespace {
constexpr int kMaxScale = 18;

// The powers of ten up to the greatest a 128-bit mantissa holds: pay amounts pass through
// these operations many times a person, so nothing is counted out in a loop.
constexpr int kPowers = 39;
// The last entry is 10^38, which still lies below 2^127; one more power would overflow the
// mantissa type.
constexpr std::array<Decimal::Int, kPowers> kPow10 = [] {
    std::array<Decimal::Int, kPowers> p{};
    p[0] = 1;
    for (int i = 1; i < kPowers; ++i) p[i] = p[i - 1] * 10;
    return p;
}();

// A negative n gives 1, because the loop does not run.
Decimal::Int pow10(int n) {
    if (n >= 0 && n < kPowers) return kPow10[n];
    Decimal::Int r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// Whether a mantissa can be divided in 64 bits (with room to double a remainder).
bool fitsHalf64(Decimal::Int v) { return v >= INT64_MIN / 2 && v <= INT64_MAX / 2; }

#if defined(__GNUC__)
#define LORQ_INLINE inline __attribute__((always_inline))
#else
#define LORQ_INLINE inline
#endif

// Divides by 10^n, rounding half away from zero.
LORQ_INLINE Decimal::Int shiftRound(Decimal::Int v, int n) {
    // A negative n means more digits are wanted, so the value is scaled up exactly and nothing is
    // rounded.
    if (n <= 0) return v * pow10(-n);
    // Up to n = 18 the divisor fits in int64_t, and a doubled remainder stays below 2 * 10^18, so
    // the rounding test cannot overflow.
    if (n <= 18 && fitsHalf64(v)) {
        // A divisor known to the compiler is a multiplication, not a division.
        const int64_t w = int64_t(v);
        auto by = [w](auto p) {
            int64_t q = w / p, r = w % p;
            if (r < 0) r = -r;
            // Division truncates toward zero, so the step goes away from zero by the sign of w:
            // -125 with n = 1 gives q = -12 and r = 5, hence -13.
            if (r * 2 >= p) q += (w < 0 ? -1 : 1);
            return q;
        };
        switch (n) {
        case 1: return by(std::integral_constant<int64_t, 10>());
        case 2: return by(std::integral_constant<int64_t, 100>());
        case 3: return by(std::integral_constant<int64_t, 1000>());
        case 4: return by(std::integral_constant<int64_t, 10000>());
        case 5: return by(std::integral_constant<int64_t, 100000>());
        case 6: return by(std::integral_constant<int64_t, 1000000>());
        case 7: return by(std::integral_constant<int64_t, 10000000>());
        case 8: return by(std::integral_constant<int64_t, 100000000>());
        default: return by(int64_t(kPow10[n]));
        }
    }
    Decimal::Int p = pow10(n);
    Decimal::Int q = v / p;
    Decimal::Int r = v % p;
    if (r < 0) r = -r;
    if (r * 2 >= p) q += (v < 0 ? -1 : 1);
    return q;
}

// Scales both mantissas to the larger scale so they can be added or compared directly: 1.5 and
// 0.25 become 150 and 25 at scale 2.
void align(const Decimal& a, const Decimal& b, Decimal::Int& x, Decimal::Int& y, int& scale) {
    scale = std::max(a.scale(), b.scale());
    x = a.mantissa() * pow10(scale - a.scale());
    y = b.mantissa() * pow10(scale - b.scale());
}
} // namespace

// Keeps the stored scale within 0 to 18: surplus digits are rounded off, and a negative scale is
// multiplied out, so mantissa 5 with scale -2 becomes 500.
Decimal Decimal::fromRawWide(Int mantissa, int scale) {
    Decimal d;
    if (scale > kMaxScale) {
        mantissa = shiftRound(mantissa, scale - kMaxScale);
        scale = kMaxScale;
    }
    if (scale < 0) {
        mantissa *= pow10(-scale);
        scale = 0;
    }
    d.m_value = mantissa;
    d.m_scale = scale;
    return d;
}

// Accepts surrounding blanks, one sign, and commas anywhere before the point; "5." and ".5" both
// pass, but text without a digit does not.
std::optional<Decimal> Decimal::parse(QStringView text) {
    QStringView t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool neg = false;
    int i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        neg = t[0] == u'-';
        i = 1;
    }
    Int m = 0;
    int scale = 0;
    bool point = false, digits = false;
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
            if (point) {
                // Decimals past the eighteenth are dropped without rounding, though they must
                // still be digits.
                if (scale >= kMaxScale) continue; // beyond what we keep
                ++scale;
            }
            m = m * 10 + (c.unicode() - u'0');
            // Checked after each digit, so m is at most 10^36 before the next multiplication and
            // cannot overflow.
            if (m > pow10(36)) return std::nullopt;
        } else if (c == u'.' && !point) {
            point = true;
        } else if (c == u',' && !point) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    return fromRaw(neg ? -m : m, scale);
}

Decimal Decimal::fromString(QStringView text) {
    auto d = parse(text);
    if (!d) throw Error(QStringLiteral("「%1」不是數字").arg(text.toString()));
    return *d;
}

Decimal Decimal::fromDouble(double v, int places) {
    // NaN and infinities become a default Decimal instead of an error; a finite value too large
    // for parse() still throws.
    if (!std::isfinite(v)) return Decimal();
    return fromString(QString::number(v, 'f', places)).normalized();
}

Decimal Decimal::operator-() const { return fromRaw(-m_value, m_scale); }

Decimal Decimal::sumWide(const Decimal& o, bool subtract) const {
    Int x, y;
    int s;
    align(*this, o, x, y, s);
    return fromRaw(subtract ? x - y : x + y, s);
}

Decimal Decimal::divided(const Decimal& o, int places) const {
    if (o.m_value == 0) throw Error(QStringLiteral("除數為零"));
    // (a / 10^sa) / (b / 10^sb) = a * 10^(sb - sa) / b; keep one more digit to round.
    int extra = places + 1;
    Int num = m_value;
    int shift = o.m_scale - m_scale + extra;
    if (shift >= 0)
        num *= pow10(shift);
    Int den = o.m_value;
    if (shift < 0) den *= pow10(-shift);
    Int q = num / den; // truncated, with one guard digit
    Int r = num % den;
    // Round half away from zero on the guard digit, taking the remainder into account.
    Int last = q % 10;
    q /= 10;
    if (last < 0) last = -last;
    // The sign comes from the operands because q may already be 0: -1 / 20 at one place leaves q =
    // 0 after the guard digit goes, and must become -0.1.
    bool neg = (num < 0) != (den < 0);
    (void)r;
    // The guard digit alone settles the rounding, since any remainder below it only moves the
    // value further from zero.
    if (last >= 5) q += neg ? -1 : 1;
    return fromRaw(q, places);
}

// Compares by value, so 1.5 and 1.50 are equal although their mantissas differ.
std::strong_ordering Decimal::compareWide(const Decimal& o) const {
    Int x, y;
    int s;
    align(*this, o, x, y, s);
    if (x < y) return std::strong_ordering::less;
    if (x > y) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

int64_t Decimal::roundedWhole() const { return int64_t(shiftRound(m_value, m_scale)); }

Decimal Decimal::roundedAt(int places) const {
    return fromRaw(shiftRound(m_value, m_scale - places), places);
}

// Cuts toward zero, so -1.29 at one place is -1.2; a value with no more digits than asked keeps
// its own scale and is not padded.
Decimal Decimal::truncated(int places) const {
    if (places >= m_scale) return *this;
    return fromRaw(m_value / pow10(m_scale - places), places);
}

Decimal Decimal::ceiling() const {
    if (m_scale == 0) return *this;
    Int p = pow10(m_scale);
    Int q = m_value / p;
    // Division has already moved negatives up toward zero, so only positives with a fraction need
    // the step: 2.01 gives 3, -2.9 gives -2.
    if (m_value % p != 0 && m_value > 0) ++q;
    return fromRaw(q, 0);
}

int64_t Decimal::toInt64Wide() const {
    if (m_scale <= 18 && fitsHalf64(m_value)) return int64_t(m_value) / int64_t(kPow10[m_scale]);
    return int64_t(m_value / pow10(m_scale));
}

double Decimal::toDouble() const { return toString().toDouble(); }

QString Decimal::toString(int places) const {
    // Rounding comes before the sign is read, so a negative value that rounds to zero prints
    // without a minus.
    Decimal d = places >= 0 ? withScale(places) : *this;
    Int v = d.m_value;
    bool neg = v < 0;
    if (neg) v = -v;
    QString digits;
    if (v == 0) digits = QStringLiteral("0");
    while (v > 0) {
        digits.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    }
    // Zeros are added until a digit stands before the point: mantissa 5 with scale 2 goes from "5"
    // to "005" to "0.05".
    if (d.m_scale > 0) {
        while (digits.size() <= d.m_scale) digits.prepend(u'0');
        digits.insert(digits.size() - d.m_scale, u'.');
    }
    if (neg && d.m_value != 0) digits.prepend(u'-');
    return digits;
}

// Strips only zeros after the point: 2.500 becomes 2.5, while 100 at scale 0 stays as it is.
Decimal Decimal::normalized() const {
    Int v = m_value;
    int s = m_scale;
    while (s > 0 && v % 10 == 0) {
        v /= 10;
        --s;
    }
    return fromRaw(v, s);
}

Decimal Decimal::withScale(int places) const {
    if (places == m_scale) return *this;
    if (places > m_scale) return fromRaw(m_value * pow10(places - m_scale), places);
    return roundHalfAway(places);
}

int64_t truncateDollars(const Decimal& d) { return d.truncated(0).toInt64(); }
// Drops the fraction, then goes down to a multiple of unit, toward zero: 1987.6 with unit 100
// gives 1900. A unit of zero or less skips the second step.
int64_t truncateTo(const Decimal& d, int64_t unit) {
    int64_t whole = d.truncated(0).toInt64();
    return unit > 0 ? (whole / unit) * unit : whole;
}
int64_t roundUpDollars(const Decimal& d) { return d.ceiling().toInt64(); }

} // namespace lorq
