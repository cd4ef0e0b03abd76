/*
 * Builds four writers of 60-byte lines: one header that opens with the run date and the transfer
 * date, followed by the details. The header opening is shared, and each bank completes it with its
 * own fields.
 */
#include "bank/writers_common.h"

// One header with the run date and the transfer date, then the detail lines.
namespace lorq::bank::media {

namespace {

Writer twoDate(const char* key, Rule rule, Record header, Record detail) {
    Writer w = detailOnly(key, 60, rule, std::move(detail));
    w.head = {std::move(header)};
    return w;
}

// These fields take 26 bytes, so each header adds 34: 14 for an account, 12 for the total, 4 for
// the count and 4 to close.
Record headStart() {
    return {runDate(), transferDate(), param(P::Code, 3), param(P::BusinessNo, 8), param(P::UnitCode, 3)};
}

Field unitAccount14() {
    return custom(14, caption(P::UnitAccount), [](const Context& c) { return zeroAccount(c.params.unitAccount, 14); });
}

} // namespace

QList<Writer> twoDateWriters() {
    QList<Writer> w;
    // This bank gets zeros in place of the unit account and ends both records with "9".
    w << twoDate("台灣銀行", Rule::Exact,
                 headStart() + Record{lit(L("00000000000000")), total(12), count(4), lit(L("   9"))},
                 {blank(3), account(14), amount(12), blank(4), blank(1), blank(10), blank(15), lit(L("9"))});
    w << twoDate("泛亞銀行", Rule::DefaultExtension,
                 headStart() + Record{unitAccount14(), total(12), count(4), blank(4)},
                 {blank(3), account(14), amount(12), blank(4), lit(L("0")), id(10), blank(15), blank(1)});
    // Two banks have the same layout and differ only in their key, so an edit here changes both.
    // The memo takes the last 16 bytes, which 泛亞銀行 leaves blank.
    for (const char* key : {"星展銀行", "寶華銀行"})
        w << twoDate(key, Rule::DefaultExtension, headStart() + Record{unitAccount14(), total(12), count(4), blank(4)},
                     {blank(3), account(14), amount(12), blank(4), lit(L("2")), id(10), param(P::Memo, 16)});
    return w;
}

} // namespace lorq::bank::media
