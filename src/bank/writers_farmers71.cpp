/*
 * Builds four writers that produce nothing but detail lines, all 71 bytes wide and all under the
 * default-extension rule. The local builder fixes what they have in common, and each table entry
 * supplies the field list and, for two of them, a memo default. The entries look alike but differ
 * in small places, so each has to be checked on its own.
 */
#include "bank/writers_common.h"

// The 71-byte layout of four farmers' associations: detail lines only.
namespace lorq::bank::media {

namespace {

// The field widths must add up to 71. The first entry gives 14 + 1 + 3 + 13 + 4 + 8 + 8 + 13 + 6 +
// 1, where the amount is 11 digits plus "00". Without a defaults argument the function stays empty
// and an empty memo is left as it is.
Writer farmer(const QString& key, Record detail, std::function<void(Params&)> defaults = {}) {
    Writer w;
    w.key = key;
    w.lineWidth = 71;
    w.detail = std::move(detail);
    w.rule = Rule::DefaultExtension;
    w.defaults = std::move(defaults);
    return w;
}

} // namespace

QList<Writer> farmers71Writers() {
    return {
        farmer(QStringLiteral("三峽農會"),
               {account(14), lit(QStringLiteral("1")), param(P::Memo, 3), amount(11, QStringLiteral("00")),
                param(P::Code, 4), greg8(), greg8(), blank(13), blank(6), lit(QStringLiteral("0"))}),
        farmer(QStringLiteral("芎林農會"),
               {account(14), lit(QStringLiteral("1")), param(P::Memo, 3), amount(11, QStringLiteral("00")),
                accountChars(1, 4), greg8(), greg8(), blank(13), blank(6), lit(QStringLiteral("0"))},
               memoDefault(QStringLiteral("014"))),
        farmer(QStringLiteral("蘇澳農會"),
               {lit(QStringLiteral("41")), account(12), lit(QStringLiteral("1")), param(P::Memo, 3),
                amount(11, QStringLiteral("00")), lit(QStringLiteral("4103")), greg8(), greg8(), blank(13),
                lit(QStringLiteral("000000")), lit(QStringLiteral("0"))},
               memoDefault(QStringLiteral("014"))),
        farmer(QStringLiteral("台北農會"),
               {account(14), lit(QStringLiteral("1")), param(P::Memo, 3), amount(11, QStringLiteral("00")),
                accountChars(1, 4), greg8(), greg8(), blank(13), lit(QStringLiteral("000000")), blank(1)}),
    };
}

} // namespace lorq::bank::media
