/*
 * Builds the writers for two 82-byte layouts and one 80-byte layout as lists of fields laid end to
 * end. The 80-byte one has two custom fields that weigh the digits of the account and of the
 * amount, reduce the sums with checkDigit() and join the results in pair().
 */
#include "bank/writers_common.h"

// The 82-byte farmers'-association layout and the 世華銀行 line with its verification pairs.
namespace lorq::bank::media {

namespace {

// Positions count from 1. The text must hold a decimal digit at i, since neither is tested.
int digit(const QString& s, int i) { return s[i - 1].unicode() - u'0'; }

// (11 - sum mod 11) mod 10: 1 for a multiple of 11, 0 for a remainder of 1.
int checkDigit(int sum) { return (11 - sum % 11) % 10; }

// The last two digits of the number that begins the unit account: 12345 gives 45.
int unitWeight(const Params& p) { return int(forms::leadingNumber(p.unitAccount) % 100); }

// s1 counts as tens and s2 as units, and a carry past two digits is dropped: 9, 8 and 45 make 143,
// written "43".
QString pair(int s1, int s2, int weight) { return QStringLiteral("%1").arg((10 * s1 + s2 + weight) % 100, 2, 10, QChar(u'0')); }

} // namespace

QList<Writer> checkDigitWriters() {
    const Rule D = Rule::DefaultExtension;
    QList<Writer> w;
    w << detailOnly("二林農會", 82, D,
                    {accountChars(1, 7), transferDate(), param(P::Code, 5), param(P::UnitCode, 3), account(16),
                     amount(11), lit(L("001")), blank(31)});
    w << detailOnly("崙背農會", 82, D,
                    {accountChars(1, 7), transferDate(), param(P::Code, 5), param(P::UnitCode, 3), accountStored(16),
                     amount(11), lit(L("001")), blank(31)},
                    [](Params& p) {
                        // A code already entered is kept.
                        if (p.code.isEmpty()) p.code = L("071");
                    });

    Writer shihua = detailOnly(
        "世華銀行", 80, Rule::Exact,
        {param(P::UnitCode, 3), sequence(4), account(12), transferDate(), amount(11, k00), lit(L("C")), blank(16),
         custom(2, L("帳號檢查碼"),
                [](const Context& c) {
                    // The twelfth account digit enters neither sum.
                    const QString d = zeroAccount(c.payee->account, 12);
                    const int s1 = checkDigit(9 * digit(d, 1) + 2 * digit(d, 2) + 5 * digit(d, 5) + 4 * digit(d, 6) +
                                              3 * digit(d, 9) + 6 * digit(d, 10));
                    const int s2 = checkDigit(2 * digit(d, 3) + 7 * digit(d, 4) + 5 * digit(d, 7) + 6 * digit(d, 8) +
                                              9 * digit(d, 11));
                    return pair(s1, s2, unitWeight(c.params));
                }),
         custom(2, L("金額檢查碼"),
                [](const Context& c) {
                    // The amount fills positions 1 to 11 and k00 follows, so the weight at
                    // position 13 falls on k00.
                    const QString m = zeros(c.payee->amount, 11) + k00;
                    const int s1 = checkDigit(digit(m, 1) + 3 * digit(m, 2) + 2 * digit(m, 3) + 7 * digit(m, 7) +
                                              9 * digit(m, 8) + 5 * digit(m, 9) + 4 * digit(m, 13));
                    const int s2 = checkDigit(digit(m, 4) + 7 * digit(m, 5) + 2 * digit(m, 6) + 6 * digit(m, 10) +
                                              8 * digit(m, 11) + 9 * digit(m, 12));
                    return pair(s1, s2, unitWeight(c.params));
                }),
         lit(L("檢查"), 10), id(10), blank(1)});
    shihua.byAccount = true;
    w << shihua;
    return w;
}

} // namespace lorq::bank::media
