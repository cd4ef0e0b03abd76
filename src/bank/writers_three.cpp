/*
 * Builds five writers whose files consist of a type 1 header, type 2 details and a type 3 trailer.
 * For each bank a small lambda makes the fields that open all three records, with the type digit
 * as its argument, and the rest of each record is joined on behind. The local builder then puts
 * the header and trailer around a detail-only writer. A change inside one of the lambdas therefore
 * moves the columns of all three records of that bank.
 */
#include "bank/writers_common.h"

// Header of type 1, details of type 2, trailer of type 3, each bank on a grid of its own.
namespace lorq::bank::media {

namespace {

Writer three(const char* key, int width, Rule rule, Record header, Record detail, Record trailer,
             std::function<void(Params&)> defaults = {}) {
    Writer w = detailOnly(key, width, rule, std::move(detail), std::move(defaults));
    w.head = {std::move(header)};
    w.tail = {std::move(trailer)};
    return w;
}

} // namespace

QList<Writer> threeRecordWriters() {
    QList<Writer> w;

    // These common fields take 30 bytes, so each record adds 170 to reach 200.
    auto land = [](const char* type) {
        return Record{lit(L(type)), param(P::UnitCode, 8), param(P::Code, 8), lit(L("20000")), roc8()};
    };
    w << three("土地銀行", 200, Rule::Exact, land("1") + Record{lit(L("1")), blank(169)},
               land("2") + Record{account(20), amount(12, k00), param(P::BusinessNo, 8), lit(L("9999"), 24),
                                  custom(70, caption(P::Memo), [](const Context& c) { return L("A") + c.params.memo; }),
                                  id(10), blank(24)},
               land("3") + Record{total(14, k00), count(10), lit(QString(16, u'0')), lit(QString(10, u'0')), blank(118)});

    // Opens each record with 26 bytes, "901" taking eight of them. All three records also end in
    // the same seven zeros, so the blanks before them must absorb any change of width.
    auto dali = [](const char* type) {
        return Record{lit(L(type)), param(P::BusinessNo, 8), lit(L("901"), 8), blank(2), roc7()};
    };
    const Field zeros7 = lit(L("0000000"));
    w << three("大里農會", 120, Rule::DefaultExtension, dali("1") + Record{lit(L("1")), blank(86), zeros7},
               dali("2") + Record{account(13), blank(1), amount(12, k00), param(P::BusinessNo, 8), lit(L("99")),
                                  lit(L("1")), param(P::Memo, 2), lit(L("0601")), id(10), transferDate(), blank(26),
                                  zeros7},
               dali("3") + Record{total(14, k00), count(10), blank(61), zeros7}, memoDefault(L("14")));

    // The literal is one 11-byte block, and the five spaces inside it are part of the layout.
    auto china = [](const char* type) {
        return Record{lit(L(type)), param(P::Code, 8), lit(L("017     201")), transferDate()};
    };
    // The fields listed cover 29, 64 and 78 bytes, less than the line width of 120.
    w << three("中國商銀", 120, Rule::DefaultExtension, china("1") + Record{lit(L("101"))},
               china("2") + Record{account(14), amount(12, k00), param(P::BusinessNo, 8), lit(L("99"))},
               china("3") + Record{total(14, k00), count(10), lit(QString(26, u'0'))});

    // Eleven bytes hold "SA", the code and the unit code, so the two codes share nine.
    auto entie = [](const char* type) {
        return Record{lit(L(type)),
                      custom(11, caption(P::Code), [](const Context& c) { return L("SA") + c.params.code + c.params.unitCode; }),
                      roc7()};
    };
    // The header fields take 19 bytes, and the detail and trailer fields 47 each, within a line
    // width of 64.
    w << three("安泰銀行", 64, Rule::DefaultExtension, entie("1"),
               entie("2") + Record{account(14), amount(12, k00)},
               entie("3") + Record{count(14), total(12, k00)});

    // The date, the unit code and "01" share ten bytes with no separator, so the lengths of the
    // first two decide where "01" lands.
    auto batch = [](const char* type) {
        return Record{lit(L(type)), param(P::Code, 3),
                      custom(10, caption(P::UnitCode),
                             [](const Context& c) { return c.params.date + c.params.unitCode + L("01"); })};
    };
    Writer bulk = three("整批匯款", 180, Rule::Own,
                        batch("1") + Record{lit(L("00000")), transferDate(), blank(23), unitName(68)},
                        batch("2") + Record{sequence(5), transferDate(), accountChars(1, 7), lit(L("10")),
                                            accountChars(8, 21), name(68), amount(12, k00), remark(50)},
                        batch("3") + Record{lit(L("99999")), transferDate(), count(4), total(12, k00)});
    bulk.ownName = [](const Params& p) { return inFolder(p, L("R") + p.date + L(".TXT")); };
    w << bulk;
    return w;
}

} // namespace lorq::bank::media
