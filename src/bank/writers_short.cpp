/*
 * Builds the writers with short, plain detail lines and neither header nor trailer. Most entries
 * are complete in a single detailOnly call and take the default-extension rule; a named variable
 * is used only where a file name, a shown name or a removal list has to be set before the writer
 * is appended. The widths of each table add up to its line width, a "00" suffix included.
 */
#include "bank/writers_common.h"

// Short detail lines, no header or trailer.
namespace lorq::bank::media {

QList<Writer> shortDetailWriters() {
    const Rule D = Rule::DefaultExtension;
    QList<Writer> w;
    w << detailOnly("外埔農會", 22, D, {account(14), amount(8)});

    Writer wuqi = detailOnly("梧棲農會", 60, Rule::Own, {account(14), amount(8), blank(38)});
    // The date is joined directly to p.fileName and the name has no extension of its own; ownTxt
    // is set along with it.
    wuqi.ownName = [](const Params& p) { return p.fileName + p.date; };
    wuqi.ownTxt = true;
    w << wuqi;

    w << detailOnly("田中農會", 60, D, {account(14), amount(8), lit(L("0")), blank(23), remark(14)});
    w << detailOnly("大村農會", 60, D,
                    {account(14), amount(8), blank(1), transferDate(), transferDate(), blank(3),
                     param(P::UnitCode, 8), blank(14)});
    // Has the same columns as the entry before it, but fills them differently: "9" and "014"
    // replace blanks, and the business number takes the place of the unit code.
    w << detailOnly("花市農會", 60, D,
                    {account(14), amount(8), lit(L("9")), transferDate(), transferDate(), lit(L("014")),
                     param(P::BusinessNo, 8), blank(14)});
    w << detailOnly("太平農會", 82, D,
                    {accountStored(14), amount(8), blank(25), param(P::Memo, 10), blank(2), lit(L("0")), blank(22)});

    // The five-byte field keeps only the year and month of the seven-digit date: 0930715 becomes
    // 09307. The full date follows in roc7().
    Writer lianxin = detailOnly("台中聯信", 60, Rule::Own,
                                {account(14), amount(10), blank(3),
                                 custom(5, L("轉帳日期"), [](const Context& c) { return forms::rocDate7(c.params.date).left(5); }),
                                 roc7(), param(P::Memo, 21)});
    lianxin.ownName = [](const Params& p) { return p.fileName + QStringLiteral(".dat"); };
    // The file is written with ".dat" added, so the path without it is listed separately.
    lianxin.removeAlso = [](const Params& p, const QString&) { return QStringList{p.fileName}; };
    w << lianxin;

    w << detailOnly("台中三信", 23, D, {account(10), amount(10), param(P::UnitCode, 3)});
    w << detailOnly("華僑銀行", 38, D, {account(14), lit(L("1")), amount(11, k00), param(P::Memo, 10)});
    w << detailOnly("新竹五信", 50, D,
                    {account(12), greg8(), lit(L("3")), param(P::Memo, 2), amount(11, k00), blank(14)},
                    memoDefault(L("27")));

    Writer central = detailOnly("中央信託", 80, Rule::Exact,
                                {blank(2), account(14), lit(L("2")), amount(13, k00), id(11), blank(37)});
    // The key stays the shorter name, and only the shown name is the longer one. Code that looks
    // up a writer by key must not use the shown name.
    central.shownName = L("中央信託局");
    w << central;

    w << detailOnly("合作金庫", 80, Rule::Exact,
                    {lit(L("01")), account(13), amount(11, k00), param(P::Memo, 48), param(P::Code, 4)});
    return w;
}

} // namespace lorq::bank::media
