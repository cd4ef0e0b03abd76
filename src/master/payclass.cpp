/*
 * Tests staff pay-class codes by their one character and builds sorted class lists from the loaded
 * a9 rows. The tests share one helper that trims the code, and the list filter reuses the unpaid
 * test, so screens and lists agree on who is unpaid.
 */
#include "master/payclass.h"
#include "platform/core/big5.h"
#include "platform/dbf/query.h"
#include <algorithm>

namespace lorq::master::payclass {

namespace {
QChar single(QStringView code) {
    QString c = text::trim(code);
    // Anything but exactly one character gives the null QChar, which lies outside every range
    // tested below. So "12" is neither regular nor unpaid, and paidMonthly accepts it.
    return c.size() == 1 ? c[0] : QChar();
}
} // namespace

bool isRegular(QStringView code) {
    QChar c = single(code);
    return c >= QLatin1Char('1') && c <= QLatin1Char('9');
}

bool isRetiree(QStringView code) {
    QChar c = single(code);
    return c == QLatin1Char('A') || c == QLatin1Char('B');
}

bool isUnpaid(QStringView code) {
    QChar c = single(code);
    return c >= QLatin1Char('A') && c <= QLatin1Char('D');
}

bool paidMonthly(QStringView code) { return !isUnpaid(code); }

QList<PayClass> classes(const dbf::RowSet& a9, const ListOptions& options) {
    QList<PayClass> out;
    for (int i = 0; i < a9.size(); ++i) {
        PayClass c{a9.trimmed(i, u"inx"), a9.trimmed(i, u"支薪")};
        if (options.namedOnly && c.name.isEmpty()) continue;
        if (options.leaveOutUnpaid && isUnpaid(c.code)) continue;
        if (options.usedCodes && !options.usedCodes->contains(c.code)) continue;
        out.append(c);
    }
    // Stable, so rows with equal codes keep their a9 order.
    std::stable_sort(out.begin(), out.end(),
                     [](const PayClass& a, const PayClass& b) { return big5::compare(a.code, b.code) < 0; });
    return out;
}

QString className(const dbf::RowSet& a9, QStringView code) {
    QString c = text::trim(code);
    for (int i = 0; i < a9.size(); ++i)
        if (a9.trimmed(i, u"inx") == c) return a9.trimmed(i, u"支薪");
    return QString();
}

} // namespace lorq::master::payclass
