/*
 * Builds three writers that share one 150-byte layout and differ only in four fields passed to a
 * common builder. The header, detail and trailer all begin with the same 29 bytes, told apart by
 * the type digit in front.
 */
#include "bank/writers_common.h"

// The 150-byte farmers'-association layout: header, details and trailer.
namespace lorq::bank::media {

namespace {

Record start(const char* type) {
    return {lit(L(type)), param(P::UnitAccount, 8), param(P::UnitCode, 8), param(P::Code, 5), roc7()};
}

// The passed fields must keep their widths of 14, 1, 10 and 43 bytes. Only then do the detail (29
// + 121) and the trailer (29 + 121) come to 150; amount(12, k00) counts as 14 bytes and total(14,
// k00) as 16.
Writer farmer(const char* key, Field remarkField, Field star, Field idField, Field tailZeros) {
    Writer w = detailOnly(key, 150, Rule::Exact,
                          start("2") + Record{lit(L("2")), param(P::Memo, 3), account(14), amount(12, k00),
                                              lit(L("000000000000")), lit(L("99")), remarkField, blank(10), star,
                                              idField, blank(40)});
    w.head = {start("1") + Record{lit(L("1")), lit(k00), blank(118)}};
    w.tail = {start("3") + Record{count(10), lit(L("0000000000000000")), total(14, k00), tailZeros, blank(36)}};
    w.fileWord = true;
    return w;
}

} // namespace

QList<Writer> farmers150Writers() {
    // One field value is shared by two of the writers; the third leaves the same 43 bytes blank.
    const Field zeros43 = lit(QString(43, u'0'));
    return {
        farmer("霧峰農會", remark(14), blank(1), blank(10), zeros43),
        farmer("溪湖農會", blank(14), blank(1), blank(10), zeros43),
        farmer("麥寮農會", blank(14), lit(L("*")), id(10), blank(43)),
    };
}

} // namespace lorq::bank::media
