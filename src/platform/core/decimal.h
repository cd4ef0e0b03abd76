#pragma once
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace lorq {

// Exact decimal number: an integer mantissa and a count of decimal places (0..18).
// Rates, intermediates and every stored number go through this type so that no binary
// floating point ever decides a dollar. Products keep every digit (up to 18 places);
// quotients take the places the caller asks for.
class Decimal {
public:
    using Int = __int128;

    constexpr Decimal() = default;
    constexpr Decimal(int v) : m_value(v) {}
    constexpr Decimal(long v) : m_value(v) {}
    constexpr Decimal(long long v) : m_value(v) {}
    static Decimal fromRaw(Int mantissa, int scale);
    // "12", "-0.5", "+3.25", " 1,234.50 " (blanks around and thousands commas allowed).
    static std::optional<Decimal> parse(QStringView text);
    // Parses or throws lorq::Error naming the text.
    static Decimal fromString(QStringView text);
    static Decimal fromDouble(double v, int places = 6);

    Int mantissa() const { return m_value; }
    int scale() const { return m_scale; }

    Decimal operator-() const;
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator*(const Decimal& o) const;
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
    // Quotient with `places` decimals, rounded half away from zero. Throws on division by zero.
    Decimal divided(const Decimal& o, int places = 10) const;

    bool operator==(const Decimal& o) const;
    std::strong_ordering operator<=>(const Decimal& o) const;

    bool isZero() const { return m_value == 0; }
    bool isNegative() const { return m_value < 0; }
    int sign() const { return m_value < 0 ? -1 : (m_value > 0 ? 1 : 0); }
    Decimal abs() const { return isNegative() ? -*this : *this; }

    // The three operations of the pay rules.
    Decimal roundHalfAway(int places = 0) const; // 499.5 -> 500, -0.5 -> -1
    Decimal truncated(int places = 0) const;     // toward zero
    Decimal ceiling() const;                     // up to the next whole number (toward +inf)

    // Whole-dollar views; the value must be whole or is first rounded/truncated as named.
    int64_t toInt64() const;          // truncates toward zero
    int64_t roundedInt() const;
    double toDouble() const;

    // Plain text: "-12.5", with exactly `places` decimals when places >= 0.
    QString toString(int places = -1) const;
    // Removes trailing zero decimals (1.2500 -> 1.25).
    Decimal normalized() const;
    Decimal withScale(int places) const; // rounds half away when it shortens

private:
    // The general forms of the operations whose common case (equal scales, a scale in range,
    // a whole number) is written inline below: pay amounts pass through them many times a
    // person.
    static Decimal fromRawWide(Int mantissa, int scale);
    Decimal sumWide(const Decimal& o, bool subtract) const;
    std::strong_ordering compareWide(const Decimal& o) const;
    Decimal roundedAt(int places) const;
    int64_t roundedWhole() const; // roundHalfAway(0).toInt64(), without the decimal between
    int64_t toInt64Wide() const;

    Int m_value = 0;
    int m_scale = 0;
};

// Every stored amount is rounded to whole dollars here: no decimal is made between.
inline int64_t Decimal::roundedInt() const { return m_scale == 0 ? int64_t(m_value) : roundedWhole(); }

inline Decimal Decimal::fromRaw(Int mantissa, int scale) {
    if (scale < 0 || scale > 18) return fromRawWide(mantissa, scale);
    Decimal d;
    d.m_value = mantissa;
    d.m_scale = scale;
    return d;
}

inline Decimal Decimal::operator+(const Decimal& o) const {
    return m_scale == o.m_scale ? fromRaw(m_value + o.m_value, m_scale) : sumWide(o, false);
}

inline Decimal Decimal::operator-(const Decimal& o) const {
    return m_scale == o.m_scale ? fromRaw(m_value - o.m_value, m_scale) : sumWide(o, true);
}

inline Decimal Decimal::operator*(const Decimal& o) const {
    return fromRaw(m_value * o.m_value, m_scale + o.m_scale);
}

inline bool Decimal::operator==(const Decimal& o) const {
    return m_scale == o.m_scale ? m_value == o.m_value : compareWide(o) == 0;
}

inline std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    if (m_scale != o.m_scale) return compareWide(o);
    return m_value < o.m_value ? std::strong_ordering::less
                               : (m_value > o.m_value ? std::strong_ordering::greater : std::strong_ordering::equal);
}

inline Decimal Decimal::roundHalfAway(int places) const {
    return places >= m_scale ? *this : roundedAt(places);
}

inline int64_t Decimal::toInt64() const { return m_scale == 0 ? int64_t(m_value) : toInt64Wide(); }

// Named helpers on whole-dollar results.
inline int64_t roundDollars(const Decimal& d) { return d.roundedInt(); } // half away from zero
int64_t truncateDollars(const Decimal& d);         // toward zero
int64_t truncateTo(const Decimal& d, int64_t unit); // toward zero to a multiple of unit (10, 500)
int64_t roundUpDollars(const Decimal& d);          // up to a whole number

} // namespace lorq
