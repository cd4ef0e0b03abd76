/*
 * Builds writers for files made of one header and the detail lines, where the header carries the
 * unit's values and, except for 中國信託, a count and a total. The local builder adds the header to a
 * detail-only writer, and two field helpers cover values that need preparing first. Header and
 * detail have separate column plans but the same length. A few banks replace the file name through
 * a callback.
 */
#include "bank/writers_common.h"
#include "platform/core/big5.h"

// One header with the unit's values and the totals, then the detail lines.
namespace lorq::bank::media {

namespace {

Writer headed(const char* key, int width, Rule rule, Record header, Record detail,
              std::function<void(Params&)> defaults = {}) {
    Writer w = detailOnly(key, width, rule, std::move(detail), std::move(defaults));
    w.head = {std::move(header)};
    return w;
}

// The width is also the number of digits asked of zeroAccount, so the field and its text can't
// drift apart. It is captured by value because the field is used after this call returns.
Field unitAccountZeros(int digits) {
    return custom(digits, caption(P::UnitAccount), [digits](const Context& c) { return zeroAccount(c.params.unitAccount, digits); });
}

// 台新銀行's summary code: the memo's first three bytes, or "900".
Field taishinCode() {
    // Returns the whole memo and leaves the cut to the field width of three. It serves both the
    // header and the details of that bank, so the two codes agree.
    return custom(3, caption(P::Memo), [](const Context& c) { return c.params.memo.isEmpty() ? L("900") : c.params.memo; });
}

} // namespace

QList<Writer> totalsHeaderWriters() {
    QList<Writer> w;
    w << headed("大安銀行", 50, Rule::DefaultExtension,
                {param(P::UnitCode, 8), param(P::UnitAccount, 12), total(14), count(8), transferDate(), lit(L("H0"))},
                {account(12), lit(L("01")), amount(14), blank(20), lit(k00)});

    // "0001" takes four of the ten bytes, which leaves six for the date as it was entered.
    Writer ctbc = headed("中國信託", 44, Rule::Own,
                         {unitAccountZeros(12), custom(10, L("轉帳日期"), [](const Context& c) { return L("0001") + c.params.date; }),
                          lit(L("A")), blank(21)},
                         {account(12), amount(10), blank(10), id(10), blank(1), lit(L("Y"))});
    ctbc.ownName = [](const Params& p) { return inFolder(p, namePart(p.unitCode, caption(P::UnitCode))); };
    w << ctbc;

    w << headed("中華商銀", 36, Rule::DefaultExtension,
                {param(P::Code, 4), count(6), total(10, k00),
                 custom(12, caption(P::Memo),
                        [](const Context& c) { return forms::rocDate8(c.params.date) + L("1") + c.params.memo; }),
                 blank(2)},
                {account(14), amount(10, k00), id(10)}, memoDefault(L("101")));

    w << headed("台新銀行", 72, Rule::Exact,
                {param(P::UnitCode, 4), param(P::UnitAccount, 14), roc8(), taishinCode(), total(11, k00), count(7),
                 param(P::BusinessNo, 8), blank(14), lit(L("0"))},
                {param(P::UnitCode, 4), account(14), id(10), amount(11, k00), taishinCode(),
                 custom(12, caption(P::Memo),
                        [](const Context& c) {
                            // Only a memo that starts with 901 carries extra text; otherwise the
                            // 12 bytes get an empty value. The memo 901ABC gives the code 901 and
                            // the text ABC. The cut is made on encoded bytes, because a Chinese
                            // character takes two of them.
                            if (!c.params.memo.startsWith(L("901"))) return QString();
                            // Bytes 4 to 15 of the memo.
                            return big5::decode(big5::encode(c.params.memo).value_or(QByteArray()).mid(3, 12));
                        }),
                 blank(15), lit(L("0"))});

    // The amount is seven digits plus a single "0", eight bytes in all, while the header total has
    // 11 digits and no suffix.
    w << headed("台灣中小", 128, Rule::Exact,
                {lit(L("*")), param(P::Code, 7), roc7(), count(9), total(11), lit(L("0")), blank(92)},
                {blank(1), accountStored(11), amount(7, L("0")), param(P::Memo, 20), id(10), blank(78)});

    Writer ks = headed("高雄銀行", 50, Rule::DefaultExtension,
                       {param(P::BusinessNo, 8), transferDate(), lit(L("00000")), lit(L("0000000000000")), count(5),
                        total(11, k00)},
                       {param(P::BusinessNo, 8), account(12), lit(L("2")), amount(11, k00), param(P::Memo, 3), blank(13)});
    ks.fileWord = true;
    w << ks;

    // After the fixed opening the header holds four pairs of a six-byte count and a 13-byte
    // amount. Only the second pair is filled from the totals; the others are zeros. Moving
    // count(6) or total(11, k00) alone would break the pairing without changing the length of 200.
    Writer bot = headed("臺灣銀行", 200, Rule::Own,
                        {lit(L("1")), param(P::UnitCode, 7), param(P::Memo, 3), param(P::BusinessNo, 10), roc7(), lit(L("1")),
                         remark(16), blank(10), lit(k00), lit(L("000000")), lit(L("0000000000000")), count(6),
                         total(11, k00), lit(L("000000")), lit(L("0000000000000")), lit(L("000000")),
                         lit(L("0000000000000")), lit(L("9")), blank(66)},
                        {lit(L("2")), sequence(6), blank(4), accountStored(16), lit(L("1")), amount(11, k00), roc7(),
                         blank(7), remark(16), blank(10), id(10), blank(109)},
                        memoDefault(L("Z04")));
    // The name is "BS" and the unit code in the output folder, with no extension added here.
    bot.ownName = [](const Params& p) { return inFolder(p, L("BS") + namePart(p.unitCode, caption(P::UnitCode))); };
    w << bot;
    return w;
}

} // namespace lorq::bank::media
