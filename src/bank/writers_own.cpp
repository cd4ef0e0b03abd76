/*
 * Builds the writers of institutions whose files hold detail lines only, each with a layout of its
 * own. The field lists carry nearly all the knowledge; callbacks are added where the file name,
 * the files to remove or the memo need special handling. In every table the widths add up to the
 * line width given to detailOnly, so a change to one field must be balanced in another.
 */
#include "bank/writers_common.h"

// Detail lines of the institutions' own layouts.
namespace lorq::bank::media {

QList<Writer> ownDetailWriters() {
    QList<Writer> w;
    // The "00" is a separate literal after an eight-digit amount, which takes the same ten bytes
    // as amount(8, k00) would.
    w << detailOnly("郵政儲金", 80, Rule::Exact,
                    {lit(L("033")), param(P::Code, 7), blank(6), param(P::UnitAccount, 8), roc7(), accountStored(14),
                     id(10), amount(8), lit(k00), param(P::Memo, 3), blank(12)});

    Writer tc2 = detailOnly("台中二信", 80, Rule::Own,
                            {greg8(), account(11), param(P::Memo, 2), amount(11, k00), blank(10),
                             param(P::UnitAccount, 11), blank(20), param(P::UnitCode, 5)},
                            memoDefault(L("31")));
    // The unit code and extension go straight onto p.fileName, without a separator.
    tc2.ownName = [](const Params& p) {
        return p.fileName + namePart(p.unitCode, caption(P::UnitCode)) + QStringLiteral(".DAT");
    };
    w << tc2;

    Writer hc3 = detailOnly("新竹三信", 80, Rule::Own,
                            {lit(L("99909")), roc7(), account(16), blank(4), lit(L("1")), param(P::Memo, 3),
                             amount(11, k00), blank(31)});
    hc3.ownName = [](const Params& p) { return inFolder(p, p.date); };
    hc3.ownTxt = true;
    w << hc3;

    w << detailOnly("農民銀行", 60, Rule::DefaultExtension,
                    {account(11), transferDate(), lit(L("0")), amount(11, k00), param(P::Memo, 5), param(P::Code, 3),
                     lit(L("0000")), lit(L("0000000000")), lit(L("158")), lit(L("0000"))},
                    memoDefault(L("X0001")));

    Writer esun = detailOnly("玉山銀行", 140, Rule::Own,
                             {roc8(), param(P::Code, 4), param(P::BusinessNo, 10), account(16), id(10), lit(L("C")),
                              param(P::Memo, 2), amount(11, k00), blank(76)},
                             memoDefault(L("01")));
    // The written name differs from p.fileName by the code and ".in", so removeAlso has to name
    // the plain path separately.
    esun.ownName = [](const Params& p) {
        return p.fileName + namePart(p.code, caption(P::Code)) + QStringLiteral(".in");
    };
    esun.removeAlso = [](const Params& p, const QString&) { return QStringList{p.fileName}; };
    w << esun;

    Writer first = detailOnly(
        "第一銀行", 75, Rule::Own,
        {lit(L("1797")), blank(10), account(11), id(10), lit(L("2")), amount(13, k00), param(P::Code, 3), lit(L("31")),
         blank(2), roc8(),
         custom(8, caption(P::Memo),
                [](const Context& c) {
                    // The default text is four Chinese characters, two Big5 bytes each, and fills
                    // the 8 bytes exactly. It is chosen while writing, so p.memo itself stays
                    // empty, unlike with memoDefault.
                    if (c.params.memo.isEmpty()) return L("薪資入帳");
                    QString m = c.params.memo;
                    // Ordinary spaces become ideographic ones, which take two bytes in Big5 as
                    // Chinese characters do. Each replaced space therefore uses one more byte of
                    // the eight.
                    m.replace(u' ', QChar(0x3000));
                    return m;
                }),
         blank(1)});
    first.ownName = [](const Params& p) { return p.fileName + QStringLiteral(".dat"); };
    first.removeAlso = [](const Params& p, const QString&) { return QStringList{p.fileName}; };
    w << first;

    // The amount has only six digits, so 999999 is the largest that fits. The line is 8 + 13 + 6 =
    // 27 bytes.
    Writer sunny = detailOnly("陽信銀行", 27, Rule::Own, {name(8), accountStored(13), amount(6)});
    sunny.ownName = [](const Params& p) { return inFolder(p, p.date); };
    sunny.ownTxt = true;
    sunny.fileWord = true;
    w << sunny;
    return w;
}

} // namespace lorq::bank::media
