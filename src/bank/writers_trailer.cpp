#include "bank/writers_common.h"

// Detail lines and one trailer line with the totals.
namespace lorq::bank::media {

namespace {

// 日盛銀行's line check number: the account's first thirteen digits times the amount
// field's characters of the same place, plus the last account digit.
qint64 lineCheck(const Payee& p) {
    const QString a = zeroAccount(p.account, 14);
    const QString m = zeros(p.amount, 11) + k00;
    qint64 sum = a[13].unicode() - u'0';
    for (int i = 0; i < 13; ++i) sum += qint64(a[i].unicode() - u'0') * (m[i].unicode() - u'0');
    return sum;
}

} // namespace

QList<Writer> trailerWriters() {
    QList<Writer> w;
    Writer apac = detailOnly(
        "亞太銀行", 80, Rule::DefaultExtension,
        {sequence(5), param(P::UnitCode, 5), transferDate(),
         custom(15, L("帳號"),
                [](const Context& c) {
                    const QString& a = c.payee->account;
                    return a.mid(0, 4).leftJustified(4, u' ') + u'-' + a.mid(4, 2).leftJustified(2, u' ') + u'-' +
                           a.mid(6, 7);
                }),
         lit(L("0711")), amount(11, L(".00")), blank(24), param(P::Code, 7)});
    apac.tail = {{blank(5), count(5), lit(L("999999")), blank(19), total(11, L(".00")), blank(31)}};
    w << apac;

    Writer jih = detailOnly("日盛銀行", 80, Rule::DefaultExtension,
                            {roc8(), param(P::UnitCode, 4), account(14), lit(L("C")), amount(11, k00), blank(15),
                             lit(L("900")),
                             custom(4, L("檢查號碼"), [](const Context& c) { return zeros(lineCheck(*c.payee), 4); }),
                             blank(18)});
    jih.tail = {{roc8(), param(P::UnitCode, 4), lit(L("99999999999999")), lit(L("C")), total(11, k00), blank(15),
                 lit(L("900")),
                 custom(4, L("檢查號碼"),
                        [](const Context& c) {
                            qint64 e = 0;
                            for (const Payee& p : c.payees) e += lineCheck(p);
                            // E / 11 modulo 10000, to the nearest whole number; E is whole, so
                            // the fraction is never one half. A result that rounds to 10000
                            // is written modulo 10000 so that it keeps its four digits.
                            const qint64 whole = e / 11, rest = e % 11;
                            qint64 v = whole % 10000 + (2 * rest > 11 ? 1 : 0);
                            return zeros(v % 10000, 4);
                        }),
                 blank(18)}};
    w << jih;
    return w;
}

} // namespace lorq::bank::media
