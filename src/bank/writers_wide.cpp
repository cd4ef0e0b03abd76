/*
 * Describes bank files made of detail lines alone: two banks share one 128-column layout and the
 * others have their own. The field widths of each list must add up to the stated line width.
 */
#include "bank/writers_common.h"

// Wide detail lines, no header or trailer.
namespace lorq::bank::media {

QList<Writer> wideWriters() {
    QList<Writer> w;
    for (const char* key : {"台南企銀", "京城商銀"})
        w << detailOnly(key, 128, Rule::DefaultExtension,
                        {roc7(), lit(L("0000000000000")), account(13), lit(L("2")), lit(L("0000000000")), blank(20),
                         amount(11, k00), lit(L("000000")), blank(41), param(P::UnitCode, 4)});

    Writer huanan = detailOnly("華南銀行", 278, Rule::Own,
                               {param(P::UnitAccount, 12), greg8(), param(P::Code, 4), param(P::BusinessNo, 10),
                                lit(L("0080000")), account(16), name(40), amount(13), unitName(40), blank(36), id(10),
                                lit(L("T")), blank(80), lit(L("1"))});
    // A fileName of PAY gives PAY.dat, and the bare PAY is listed for removal.
    huanan.ownName = [](const Params& p) { return p.fileName + QStringLiteral(".dat"); };
    huanan.removeAlso = [](const Params& p, const QString&) { return QStringList{p.fileName}; };
    w << huanan;

    // The account is split into characters 1 to 7 and 8 to 23. The date is seven digits plus a
    // space, to fill its 8 columns.
    w << detailOnly("台銀網銀", 422, Rule::Exact,
                    {blank(16),
                     custom(8, L("轉帳日期"), [](const Context& c) { return forms::rocDate7(c.params.date) + u' '; }),
                     spaceAmount(12), spaceAmount(12), blank(5), name(80), accountChars(1, 7), accountChars(8, 23),
                     blank(1), remark(80), id(10), mail(50), blank(125)});
    return w;
}

} // namespace lorq::bank::media
