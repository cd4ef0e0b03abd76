/*
 * Builds writers for five banks whose header and detail lines have the same length and nearly the
 * same columns, with a mark in a fixed place to tell them apart. The local builder adds a header
 * to a detail-only writer. Banks with special needs then get a file-name callback, and one also
 * gets a check number computed from the finished lines. When a field changes width in one record,
 * its counterpart in the other record has to be looked at too.
 */
#include "bank/writers_common.h"
#include "platform/core/big5.h"

// A header and detail lines on one grid, a kind mark telling them apart.
namespace lorq::bank::media {

namespace {

Writer headed(const char* key, int width, Rule rule, Record header, Record detail,
              std::function<void(Params&)> defaults = {}) {
    Writer w = detailOnly(key, width, rule, std::move(detail), std::move(defaults));
    w.head = {std::move(header)};
    return w;
}

// The numeric reading of positions from..to (1-based) of a written line.
qint64 digitsAt(const QByteArray& line, int from, int to) {
    return forms::leadingNumber(QString::fromLatin1(line.mid(from - 1, to - from + 1)));
}

} // namespace

QList<Writer> mirroredWriters() {
    QList<Writer> w;

    // Both records fill 50 bytes. The unit or payee account lies at bytes 5 to 16 in each, and the
    // check below relies on that position.
    Writer tcb = headed("台中商銀", 50, Rule::Own,
                        {lit(L("8")), param(P::UnitCode, 3), param(P::UnitAccount, 12), param(P::Memo, 2), lit(L("0")),
                         total(10, k00), greg8(), param(P::Code, 3), lit(L("00000000"))},
                        {lit(L("1")), param(P::UnitCode, 3),
                         custom(12, L("帳號"),
                                [](const Context& c) {
                                    // The cut to 12 is made on Big5 bytes and not on characters,
                                    // before zeroAccount brings the text to the field's form. An
                                    // account that can't be encoded goes on as empty text.
                                    const QByteArray head = big5::cutBytes(
                                        big5::encode(c.payee->account).value_or(QByteArray()), 12);
                                    return zeroAccount(big5::decode(head), 12);
                                }),
                         param(P::Memo, 2), lit(L("1")), amount(10, k00), blank(10), lit(L("000000000"))},
                        memoDefault(L("B5")));
    tcb.ownName = [](const Params& p) {
        return inFolder(p, L("B") + namePart(p.memo, caption(P::Memo)) + namePart(p.unitCode, caption(P::UnitCode)) +
                               L("1"));
    };
    // Sums the date, the unit code joined with the first five bytes of the unit account, six
    // digits of each line passed in, and a product of the totals. Everything is kept modulo
    // 10000000000, and the result is returned without leading zeros.
    tcb.check = [](const Context& c, const QList<QByteArray>& lines) {
        const qint64 mod = 10000000000LL;
        qint64 v = forms::leadingNumber(c.params.date) % mod;
        const QByteArray unitAccount = big5::encode(c.params.unitAccount).value_or(QByteArray()).left(5);
        v += forms::leadingNumber(c.params.unitCode + QString::fromLatin1(unitAccount)) % mod;
        // Bytes 10 to 15 are the sixth to eleventh digits of the 12-byte account field, so moving
        // that field would change the check number. Reducing at each step keeps v small however
        // many lines there are.
        for (const QByteArray& l : lines) v = (v + digitsAt(l, 10, 15)) % mod;
        // The integer division drops everything below 1000 before multiplying: a sum of 45678 with
        // 3 payees adds 45 * 3 = 135.
        v += (c.input.totals.sum / 1000) * c.input.totals.count % mod;
        return QString::number(v % mod);
    };
    w << tcb;

    w << headed("台東企銀", 43, Rule::DefaultExtension,
                {lit(L("SAL")), lit(L("A")), param(P::BusinessNo, 10), roc7(), param(P::UnitAccount, 13), total(9)},
                {lit(L("SAL")), lit(L("D")), id(10), roc7(), account(13), amount(9)});

    // The code plus nine eights fills the 12 bytes that hold the account in a detail line, so a
    // code of three characters fits exactly. The six-digit count sits where the details have the
    // transfer date.
    Writer comm = headed("交通銀行", 50, Rule::Own,
                         {custom(12, caption(P::Code), [](const Context& c) { return c.params.code + L("888888888"); }),
                          total(11, k00), count(6), lit(L("1")), blank(18)},
                         {account(12), amount(11, k00), transferDate(), lit(L("1")), blank(18)});
    // Starts from p.fileName and not from the output folder, so the unit code and the dotted code
    // are added to the chosen path.
    comm.ownName = [](const Params& p) {
        return p.fileName + namePart(p.unitCode, caption(P::UnitCode)) + L(".") + namePart(p.code, caption(P::Code));
    };
    w << comm;

    // The amounts are not in line here: the header's seven-byte date puts the total at byte 33,
    // while six zeros put the detail amount at byte 32. The last field evens this out, 9 bytes
    // against 10, and both records end at 54.
    w << headed("富邦銀行", 54, Rule::DefaultExtension,
                {lit(L("H")), param(P::UnitCode, 7), lit(L("00000")), lit(L("************")), roc7(), total(11, k00),
                 param(P::BusinessNo, 9)},
                {lit(L("D")), param(P::UnitCode, 7), lit(L("00000")), account(12), lit(L("000000")), amount(11, k00),
                 id(10)});

    const Field codes = custom(7, caption(P::Code), [](const Context& c) { return c.params.code + c.params.unitCode; });
    // The mark is the tenth byte, "0" for the header and "1" for a detail. A detail writes a count
    // of 0000001 where the header has the real count.
    Writer sk = headed("新光銀行", 95, Rule::Own,
                       {codes, lit(L("01")), lit(L("0")), param(P::Memo, 2), lit(L("D")), roc8(), param(P::UnitAccount, 13),
                        count(7), total(13, k00), lit(L("0000000000000")), blank(16), blank(10)},
                       {codes, lit(L("01")), lit(L("1")), param(P::Memo, 2), lit(L("C")), roc8(), account(13),
                        lit(L("0000001")), amount(13, k00), param(P::UnitAccount, 13), blank(16), id(10)},
                       memoDefault(L("A2")));
    sk.ownName = [](const Params& p) { return inFolder(p, namePart(p.unitCode, caption(P::UnitCode))); };
    sk.ownTxt = true;
    w << sk;
    return w;
}

} // namespace lorq::bank::media
