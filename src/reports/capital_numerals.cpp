#include "reports/capital_numerals.h"
#include "platform/dbf/table.h"

namespace lorq::reports::numerals {

namespace {

const QStringList& digits() {
    static const QStringList d{QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("貳"), QStringLiteral("參"),
                               QStringLiteral("肆"), QStringLiteral("伍"), QStringLiteral("陸"), QStringLiteral("柒"),
                               QStringLiteral("捌"), QStringLiteral("玖")};
    return d;
}

const QString kTen = QStringLiteral("拾");
const QString kHundred = QStringLiteral("佰");
const QString kThousand = QStringLiteral("仟");
const QString kTenThousand = QStringLiteral("萬");
const QString kHundredMillion = QStringLiteral("億");
const QString kZero = QStringLiteral("零");
const QString kEnd = QStringLiteral("元整");

// The count below ten thousand in the classic steps: each digit from the table with its unit,
// then the zero runs folded by the fixed replacements, in this order.
QString belowTenThousandSteps(int64_t w, int64_t r, const NumeralTable& t) {
    QString s = t.text(int(w % 100)) + kTenThousand;
    s += t.text(int(r / 1000 % 10)) + kThousand;
    s += t.text(int(r / 100 % 10)) + kHundred;
    s += t.text(int(r / 10 % 10)) + kTen;
    s += t.text(int(r % 10)) + kEnd;
    static const std::pair<const char16_t*, const char16_t*> replacements[] = {
        {u"零萬零仟零佰", u""}, {u"零萬零仟", u""}, {u"零萬", u""}, {u"零仟", u"零"}, {u"零佰", u"零"},
        {u"零拾", u"零"},       {u"零零零", u"零"}, {u"零零", u"零"}, {u"零元", u"元"},
    };
    for (const auto& [from, to] : replacements) s.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    return s;
}

// A number of 1..9999 digit by digit with its units: a zero between digits once as 零,
// trailing zeros left out (105 壹佰零伍, 110 壹佰壹拾, 1001 壹仟零壹).
QString positional(int64_t n, const NumeralTable& t) {
    static const QString units[] = {QString(), kTen, kHundred, kThousand};
    QString s;
    bool pendingZero = false;
    for (int place = 3; place >= 0; --place) {
        int64_t p = 1;
        for (int i = 0; i < place; ++i) p *= 10;
        const int d = int(n / p % 10);
        if (d == 0) {
            if (!s.isEmpty()) pendingZero = true;
            continue;
        }
        if (pendingZero) s += kZero;
        pendingZero = false;
        s += t.digit(d) + units[place];
    }
    return s;
}

// The ten-thousands count of a million and more (w >= 100): groups of four digits, 億 above 萬.
QString largeCount(int64_t w, const NumeralTable& t) {
    const int64_t high = w / 10000, low = w % 10000;
    QString s;
    if (high > 0) {
        s = (high >= 10000 ? largeCount(high, t) + kTenThousand : positional(high, t)) + kHundredMillion;
        if (low > 0 && low < 1000) s += kZero;
    }
    if (low > 0) s += positional(low, t);
    return s;
}

} // namespace

QString builtinText(int n) {
    if (n < 0 || n > 99) return {};
    if (n < 10) return digits()[n];
    const int tens = n / 10, units = n % 10;
    QString s = tens == 1 ? kTen : digits()[tens] + kTen;
    if (units) s += digits()[units];
    return s;
}

NumeralTable::NumeralTable() {
    for (int i = 0; i < 100; ++i) m_texts.append(builtinText(i));
}

NumeralTable NumeralTable::fromTable(const dbf::Table& table) {
    NumeralTable t;
    for (int i = 0; i < 100; ++i) t.m_texts[i].clear();
    for (int row : table.visibleRows()) {
        const Decimal n = table.number(row, u"a1");
        if (n.isNegative() || n > Decimal(99) || !(n == Decimal(n.toInt64()))) continue;
        t.m_texts[int(n.toInt64())] = table.trimmed(row, u"a2");
    }
    return t;
}

QString NumeralTable::text(int n) const { return n >= 0 && n < m_texts.size() ? m_texts[n] : QString(); }

void NumeralTable::set(int n, const QString& text) {
    if (n >= 0 && n < m_texts.size()) m_texts[n] = text;
}

QString capitalAmount(int64_t amount, const NumeralTable& table) {
    if (amount < 0) return QStringLiteral("負") + capitalAmount(-amount, table);
    const int64_t w = amount / 10000, r = amount % 10000;
    if (w < 100) return belowTenThousandSteps(w, r, table);
    // The rest below ten thousand read as after a count of one ten-thousand (壹萬…), which
    // keeps its leading 零 where digits are missing, without that count.
    QString rest = belowTenThousandSteps(1, r, table);
    rest.remove(0, table.text(1).size() + kTenThousand.size());
    if (w % 10000 == 0) {
        // A whole count of 億: no 萬 follows, and a rest of its own needs its 零 before it.
        if (r > 0 && !rest.startsWith(kZero)) rest.prepend(kZero);
        return largeCount(w, table) + rest;
    }
    return largeCount(w, table) + kTenThousand + rest;
}

} // namespace lorq::reports::numerals
