/*
 * Builds two fixed-width bank layouts of head, detail and tail records, each with its own
 * verification arithmetic. In the first, every detail line carries two computed pairs of digits,
 * one over the account and one over the amount, both shifted by the paying unit's account. The
 * second has a check function over all payees, which returns one ten-digit number for the file.
 * The lambdas take their values from the Context only when they are called.
 */
#include "bank/writers_common.h"
#include "platform/core/big5.h"

// Three-record files with the banks' own verification values.
namespace lorq::bank::media {

namespace {

// Positions count from 1, as in the weight lists below; i must lie within s and the character
// there must be a decimal digit.
int digit(const QString& s, int i) { return s[i - 1].unicode() - u'0'; }
// Remainders 0 and 10 both give 1, and remainder 1 gives 0, so the result is one digit from 0 to
// 9.
int checkDigit(int sum) { return (11 - sum % 11) % 10; }
QString pair(int s1, int s2, int weight) {
    // Carries past 99 are dropped: 9, 5 and a weight of 12 make 107, written as 07.
    return QStringLiteral("%1").arg((10 * s1 + s2 + weight) % 100, 2, 10, QChar(u'0'));
}
int unitWeight(const Params& p) { return int(forms::leadingNumber(p.unitAccount) % 100); }

} // namespace

QList<Writer> verificationWriters() {
    QList<Writer> w;

    auto cathay = [](const char* type, const char* kind) {
        return Record{lit(L(type)),
                      custom(8, caption(P::UnitCode), [](const Context& c) { return L("000") + c.params.unitCode; }),
                      lit(L("01300000")), greg8(), lit(L(kind), 5)};
    };
    Writer ct;
    ct.key = L("國泰世華");
    ct.lineWidth = 200;
    ct.rule = Rule::Exact;
    ct.byAccount = true;
    ct.shownName = L("國泰世華銀行");
    ct.head = {cathay("1", "900") + Record{lit(L("1")), lit(L("99")), blank(167)}};
    ct.detail = cathay("2", "9002") +
                Record{custom(10, L("序號"), [](const Context& c) { return L("099") + QString::number(c.line).rightJustified(7, u' '); }),
                       amount(11, k00), blank(8), lit(L("0130000")),
                       custom(16, L("帳號"), [](const Context& c) { return L("0000") + zeroAccount(c.payee->account, 12); }),
                       id(10),
                       custom(16, caption(P::Memo), [](const Context& c) { return big5::cut(c.params.memo, 12); }),
                       lit(L("9999")), blank(12),
                       custom(2, L("帳號檢查碼"),
                              [](const Context& c) {
                                  // With d = 000000000012, s1 is 5 (sum 6 * 1 = 6) and s2 is 4
                                  // (sum 9 * 2 = 18); a unit weight of 30 then makes 84.
                                  const QString d = zeroAccount(c.payee->account, 12);
                                  const int s1 = checkDigit(9 * digit(d, 2) + 2 * digit(d, 3) + 5 * digit(d, 6) +
                                                            4 * digit(d, 7) + 3 * digit(d, 10) + 6 * digit(d, 11));
                                  const int s2 = checkDigit(8 * digit(d, 1) + 2 * digit(d, 4) + 7 * digit(d, 5) +
                                                            5 * digit(d, 8) + 6 * digit(d, 9) + 9 * digit(d, 12));
                                  return pair(s1, s2, unitWeight(c.params));
                              }),
                       custom(2, L("金額檢查碼"),
                              [](const Context& c) {
                                  // The amount is checked with k00 appended, because position 13
                                  // is read too. For e = 0000000100000, s1 is 2 (sum 9) and s2 is
                                  // 1 (sum 0).
                                  const QString e = zeros(c.payee->amount, 11) + k00;
                                  const int s1 = checkDigit(digit(e, 1) + 3 * digit(e, 2) + 2 * digit(e, 3) +
                                                            7 * digit(e, 7) + 9 * digit(e, 8) + 5 * digit(e, 9) +
                                                            4 * digit(e, 13));
                                  const int s2 = checkDigit(digit(e, 4) + 7 * digit(e, 5) + 2 * digit(e, 6) +
                                                            6 * digit(e, 10) + 8 * digit(e, 11) + 9 * digit(e, 12));
                                  return pair(s1, s2, unitWeight(c.params));
                              }),
                       blank(70)};
    // Only the first of the three signed groups in the tail holds totals; the other two are zeros
    // of the same widths.
    const Field zeros15 = lit(QString(15, u'0')), zeros10 = lit(QString(10, u'0'));
    ct.tail = {cathay("3", "900") + Record{lit(L("+")), total(13, k00), count(10), lit(L("+")), zeros15, zeros10,
                                           lit(L("+")), zeros15, zeros10, blank(92)}};
    w << ct;

    auto chang = [](const char* type) {
        return Record{lit(L(type)), param(P::UnitCode, 3), lit(L("F")), param(P::Code, 4), greg8(), lit(L("2")),
                      param(P::Memo, 3)};
    };
    Writer ch;
    ch.key = L("彰化銀行");
    ch.lineWidth = 130;
    ch.rule = Rule::Exact;
    ch.defaults = memoDefault(L("051"));
    ch.head = {chang("1") + Record{lit(L("CUST"), 5), lit(L("1")), param(P::BusinessNo, 10), param(P::UnitAccount, 14),
                                   blank(79)}};
    ch.detail = chang("2") + Record{blank(5), account(14), amount(12, k00), lit(L("99")), blank(20), id(10), blank(20),
                                    lit(L("Y")), blank(23)};
    ch.tail = {chang("3") + Record{blank(5), total(14, k00), count(10), blank(78)}};
    ch.check = [](const Context& c, const QList<QByteArray>&) {
        const qint64 p1 = forms::leadingNumber(c.params.date);
        qint64 p2 = 0, p3 = 0, p4 = 0;
        for (const Payee& p : c.payees) {
            const qint64 segment = zeroAccount(p.account, 14).mid(6, 6).toLongLong();
            // On equal amounts the earlier payee keeps its place; with no amount above 0 both p2
            // and p3 stay 0.
            if (p.amount > p3) {
                p3 = p.amount;
                p2 = segment;
            }
            p4 += segment;
        }
        // Payees with segments 111111 and 222222 and amounts 500 and 700 add 222222 + 700 + 333333
        // to the date number. Only the last ten digits are kept.
        return QStringLiteral("%1").arg((p1 + p2 + p3 + p4) % 10000000000LL, 10, 10, QChar(u'0'));
    };
    w << ch;
    return w;
}

} // namespace lorq::bank::media
