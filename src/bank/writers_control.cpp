/*
 * Builds the writers of three banks whose files close with control records made largely of ones.
 * Each writer is a table of fields: detailOnly takes the detail record, then the head, the tail
 * and the file-name callback are filled in. The helpers make fields whose text is worked out from
 * the context only when a record is written. A writer has to be complete before it is appended,
 * because the list keeps its own copy.
 */
#include "bank/writers_common.h"

// Debit and credit records with control records of ones at the end.
namespace lorq::bank::media {

namespace {

// Adds up the payee list itself, so an empty list gives 0.
qint64 detailSum(const Context& c) {
    qint64 s = 0;
    for (const Payee& p : c.payees) s += p.amount;
    return s;
}

// The suffix counts towards the width: with width 13 and suffix "00", a value of 1500 gets 11
// digits and becomes 0000000150000. The lambda captures by value because the field outlives this
// call.
Field numberOf(int width, const QString& caption, std::function<qint64(const Context&)> value, const QString& suffix = {}) {
    return custom(width, caption, [value, width, suffix](const Context& c) {
        return zeros(value(c), width - int(suffix.size())) + suffix;
    });
}

// Offset 1 turns sequence 1 into 00002 and so leaves 00001 to a header record; offset 0 suits a
// file without one.
Field detailSequence(int offset) {
    return custom(5, L("序號"), [offset](const Context& c) { return zeros(c.sequence + offset, 5); });
}

} // namespace

QList<Writer> controlRecordWriters() {
    QList<Writer> w;
    const Field memo = param(P::Memo, 2);
    const Field ones5 = lit(L("11111")), ones7 = lit(L("1111111"));

    // 渣打商銀: the debit record is 00001 and the credit records follow it.
    Writer sc = detailOnly("渣打商銀", 53, Rule::Own,
                           {detailSequence(1), roc7(), account(14), lit(L("CR")), amount(11, k00), memo, id(10)},
                           memoDefault(L("24")));
    sc.head = {{lit(L("00001")), roc7(), param(P::UnitAccount, 14), lit(L("DR")), total(11, k00), memo,
                param(P::BusinessNo, 10)}};
    // The first 14-byte literal is five ones plus a fixed debit count of 000000001. The second
    // line has the same place split into five ones and the real count.
    sc.tail = {{ones5, ones7, lit(L("11111000000001")), lit(L("DR")), total(11, k00), lit(L("**")), blank(10)},
               {ones5, ones7, lit(L("11111")), count(9), lit(L("CR")), total(11, k00), lit(L("**")), blank(10)}};
    sc.ownName = [](const Params& p) { return inFolder(p, p.date); };
    sc.ownTxt = true;
    w << sc;

    // 新竹商銀: credit records only, and the control record counts and sums what it wrote.
    Writer hc = detailOnly("新竹商銀", 53, Rule::Own,
                           {detailSequence(0), roc7(), account(14), lit(L("CR")), amount(11, k00), memo, id(10)},
                           memoDefault(L("24")));
    hc.tail = {{ones5, ones7, lit(L("11111")),
                numberOf(9, L("總筆數"), [](const Context& c) { return qint64(c.payees.size()); }), lit(L("CR")),
                numberOf(13, L("總金額"), detailSum, k00), lit(L("**")), blank(10)}};
    // The extension is part of the name here and ownTxt is not set, unlike the two writers that
    // return a bare date.
    hc.ownName = [](const Params& p) { return inFolder(p, p.date + QStringLiteral(".txt")); };
    w << hc;

    Writer hb = detailOnly("新竹企銀", 60, Rule::Own,
                           {detailSequence(1), roc7(), accountStored(13), lit(L("CR")), amount(11), lit(L("0024")), id(10),
                            blank(8)});
    hb.head = {{lit(L("00001")),
                custom(20, L("單位代號"),
                       [](const Context& c) {
                           // The date takes 7 of the 20 bytes, which leaves 13 for the unit code
                           // and account together. Trimming stops stray spaces from pushing the
                           // account to the right.
                           return forms::rocDate7(c.params.date) + c.params.unitCode.trimmed() +
                                  c.params.unitAccount.trimmed();
                       }),
                param(P::Code, 2), total(11), lit(L("0024")), param(P::BusinessNo, 8), blank(10)}};
    const Field ones16 = lit(L("1111111111111111"));
    // These sums take 13 bytes with their "00", while the header and details of this bank write 11
    // digits without a suffix.
    hb.tail = {{ones16, lit(L("000000001")), lit(L("DR")), total(11, k00), blank(20)},
               {ones16, count(9), lit(L("CR")), total(11, k00), blank(20)}};
    hb.ownName = [](const Params& p) { return inFolder(p, p.date); };
    hb.ownTxt = true;
    w << hb;
    return w;
}

} // namespace lorq::bank::media
