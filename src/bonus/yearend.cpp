/*
 * Works out one person's year-end bonus in memory, from settings in a1, standard amounts in a2 and
 * the staff record. A YearEndRow carries the ledger numbers through the steps and back to c4.
 * yearEndParts() has to run before yearEndBonus() when the standard amounts are wanted, because
 * the bonus step reads the parts from the row; it then calls the premium step itself. The insured
 * list is built beforehand and passed in, since the premium depends on who is on it.
 */
#include "bonus/yearend.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/core/rocdate.h"
#include "platform/dbf/table.h"

namespace lorq::bonus {

namespace {

Decimal R(const Decimal& d) { return d.roundHalfAway(0); }
// x / 12 to whole dollars, half away from zero. The dividends have at most a few decimals,
// so ten places decide every tie exactly.
Decimal twelfth(const Decimal& x) { return x.divided(12, 10).roundHalfAway(0); }

// A missing field or an empty a1 gives zero, so an absent switch reads as off and an absent rate
// as 0.
Decimal unitNumber(const dbf::Table& a1, const char* field) {
    const QString name = QString::fromUtf8(field);
    return a1.hasField(name) && a1.rowCount() > 0 ? a1.number(0, name) : Decimal();
}

// The first matching row wins. No match gives nullopt, which yearEndParts() turns into an amount
// of 0.
std::optional<int> standardRow(const dbf::RowSet& a2, const QString& category, const QString& keyField,
                               const QString& key) {
    for (int i = 0; i < a2.size(); ++i)
        if (a2.trimmed(i, u"區分") == category && a2.trimmed(i, keyField) == key) return i;
    return std::nullopt;
}

// The same order as the arrays in YearEndSettings: index i ties an item to its switch, share and
// taxable flag.
const QString kItems[3] = {QStringLiteral("月"), QStringLiteral("專"), QStringLiteral("主")};

} // namespace

YearEndSettings YearEndSettings::read(const dbf::Table& a1) {
    YearEndSettings s;
    const char* counted[3] = {"年_月", "年_專", "年_主"};
    const char* ratios[3] = {"年_月比", "年_專比", "年_主比"};
    const char* taxes[3] = {"年_月稅", "年_專稅", "年_主稅"};
    for (int i = 0; i < 3; ++i) {
        s.counted[i] = unitNumber(a1, counted[i]) == 1;
        s.ratio[i] = unitNumber(a1, ratios[i]);
        s.taxable[i] = unitNumber(a1, taxes[i]) == 1;
    }
    s.multiple = unitNumber(a1, "年_倍");
    s.split = unitNumber(a1, "上") == 1;
    s.taxRate = unitNumber(a1, "稅_比");
    s.taxFloor = unitNumber(a1, "稅_下");
    s.premiumFloor = unitNumber(a1, "保下");
    s.premiumRate = unitNumber(a1, "補保_比");
    return s;
}

YearEndRow YearEndRow::load(const dbf::Table& c4, int row) {
    YearEndRow r;
    // Only number fields are loaded, so store() never writes the row's text fields back.
    for (const dbf::FieldDef& f : c4.fields())
        if (f.isNumber()) r.n.insert(f.name, c4.number(row, f.name));
    r.no = c4.trimmed(row, u"no");
    return r;
}

void YearEndRow::store(dbf::Table& c4, int row) const {
    QList<std::pair<QString, dbf::Value>> values;
    // Names the ledger has no field for are skipped, so the calculation may set a number that c4
    // does not keep.
    for (auto it = n.begin(); it != n.end(); ++it)
        if (c4.hasField(it.key())) values.append({it.key(), dbf::Value(it.value())});
    c4.setValues(row, values);
}

InsuredHere insuredHere(const dbf::RowSet& b4, const QString& year, const QString& month) {
    InsuredHere out;
    // Year and month are joined as text: "112" and "01" give "11201".
    const QString key = text::trim(year) + text::trim(month);
    for (int i = 0; i < b4.size(); ++i)
        if (b4.trimmed(i, u"年月") == key && b4.number(i, u"健額") > 0) out.staff.insert(b4.trimmed(i, u"no"));
    if (!out.isEmpty()) {
        out.monthKey = key;
        return out;
    }
    // The latest month on record, by the number of its key (9912 comes before 10001).
    QString latest;
    qint64 latestValue = 0;
    for (int i = 0; i < b4.size(); ++i) {
        bool ok = false;
        const qint64 v = b4.trimmed(i, u"年月").toLongLong(&ok);
        // The bound is strict and keys that are not numbers are passed over. With 11112 and 11201
        // on record, 11201 is taken.
        if (ok && v > 10100 && v > latestValue) {
            latestValue = v;
            latest = b4.trimmed(i, u"年月");
        }
    }
    if (latest.isEmpty()) return out;
    // The key is set even when no row of that month has an insured amount; staff then stays empty
    // and isEmpty() still holds.
    out.monthKey = latest;
    for (int i = 0; i < b4.size(); ++i)
        if (b4.trimmed(i, u"年月") == latest && b4.number(i, u"健額") > 0) out.staff.insert(b4.trimmed(i, u"no"));
    return out;
}

InsuredHere buildInsuredHere(const dbf::Table& b4, const QString& year, const QString& month) {
    const dbf::RowSet rows = dbf::RowSet::load(b4);
    const InsuredHere out = insuredHere(rows, year, month);
    QList<QList<dbf::Value>> listed;
    QSet<QString> seen;
    for (int i = 0; i < rows.size(); ++i) {
        const QString no = rows.trimmed(i, u"no");
        // The insured amounts of the month the list was taken from, not of another month.
        if (rows.trimmed(i, u"年月") != out.monthKey || seen.contains(no) || !(rows.number(i, u"健額") > 0)) continue;
        // A staff number is listed once, with the amount of its first row that qualifies.
        seen.insert(no);
        listed.append({dbf::Value(no), dbf::Value(rows.number(i, u"健額"))});
    }
    dbf::writeTable(root::table(QStringLiteral("sql/xx1")),
                    {dbf::FieldDef::text(QStringLiteral("no"), 5), dbf::FieldDef::number(QStringLiteral("健額"), 10)},
                    listed);
    return out;
}

// Without a staff record the parts stay as loaded, apart from the clearing at the end when there
// is no split.
void yearEndParts(YearEndRow& row, const StaffRef& staff, const YearEndSettings& s, const dbf::RowSet& a2) {
    if (staff) {
        const dbf::RowSet::Ref& b1 = *staff;
        // A key with no row in the standard gives 0, so the part is overwritten with 0 and does
        // not keep its stored value.
        auto amount = [&a2](const std::optional<int>& r, const char* field) {
            return r ? a2.number(*r, QString::fromUtf8(field)) : Decimal();
        };
        // Base pay.
        const QString category = b1.trimmed(u"區月"), grade = b1.trimmed(u"月支");
        if (s.counted[0] && !category.isEmpty() && !grade.isEmpty()) {
            const auto r = standardRow(a2, category, QStringLiteral("薪額"), grade);
            const Decimal m = b1.number(u"月支比");
            // The previous-standard part must be set first, as the current part is the full amount
            // less it. With 原月支 30000, 月支 31200 and 月支比 1, 月上 becomes 30000 and 月 1200, so the two
            // always add up to the rounded current amount.
            if (s.split) row[QStringLiteral("月上")] = R(amount(r, "原月支") * m);
            row[QStringLiteral("月")] = R(amount(r, "月支") * m) - (s.split ? row.get(QStringLiteral("月上")) : Decimal());
        }
        // Professional allowance.
        const QString pro = b1.trimmed(u"區專"), key = b1.trimmed(u"專業");
        if (s.counted[1] && !pro.isEmpty() && !key.isEmpty()) {
            std::optional<int> r;
            const char *now = "專業", *before = "原專業";
            bool byPost = false;
            // Categories beginning with one of these characters are looked up by post (職務); the
            // rest go by a pay grade.
            for (const char* c : {"公", "職", "工", "醫", "軍", "警"})
                if (pro.startsWith(QString::fromUtf8(c))) byPost = true;
            if (byPost) {
                r = standardRow(a2, pro, QStringLiteral("職務"), key);
            } else if (pro.startsWith(QStringLiteral("教"))) {
                // Here the base-pay grade finds the row, while the allowance key only chooses the
                // column: a key starting with 有 takes 專業分 in place of 專業.
                r = standardRow(a2, pro, QStringLiteral("薪額"), grade);
                if (key.startsWith(QStringLiteral("有"))) {
                    now = "專業分";
                    before = "原專業分";
                }
            } else {
                // 員, and the categories no rule names: the grade key of the allowance.
                r = standardRow(a2, pro, QStringLiteral("薪額"), key);
            }
            const Decimal m = b1.number(u"專業比");
            if (s.split) row[QStringLiteral("專上")] = R(amount(r, before) * m);
            row[QStringLiteral("專")] = R(amount(r, now) * m) - (s.split ? row.get(QStringLiteral("專上")) : Decimal());
        }
        // Supervisory allowance.
        const QString sup = b1.trimmed(u"區主"), post = b1.trimmed(u"主管");
        if (s.counted[2] && !sup.isEmpty() && !post.isEmpty()) {
            const auto r = standardRow(a2, sup, QStringLiteral("職務"), post);
            const Decimal m = b1.number(u"主管比");
            if (s.split) row[QStringLiteral("主上")] = R(amount(r, "原主管") * m);
            row[QStringLiteral("主")] = R(amount(r, "主管") * m) - (s.split ? row.get(QStringLiteral("主上")) : Decimal());
        }
    }
    // Cleared even without a staff record, because the bonus step adds these parts into 金上 and the
    // taxable base whether or not the split is on.
    if (!s.split)
        for (const char* f : {"月上", "專上", "主上"}) row[QString::fromUtf8(f)] = 0;
}

void yearEndBonus(YearEndRow& row, const StaffRef& staff, const YearEndSettings& s, bool ratios,
                  const InsuredHere& insured) {
    // A part that was not looked up (item off, or no key) takes its share again as it stands:
    // an item switched off has the share 0 and so counts nothing.
    if (ratios)
        for (int i = 0; i < 3; ++i) row[kItems[i]] = R(row.get(kItems[i]) * s.ratio[i]);
    const Decimal multiple = row.get(QStringLiteral("倍")), months = row.get(QStringLiteral("月數")),
                  supMonths = row.get(QStringLiteral("主月"));
    // The two terms are rounded separately, each with its own months. 月 40000 and 專 20000 at
    // multiple 1.5 for 12 months give 90000; 主 5000 for 6 months adds 3750, in all 93750. The
    // suffix 上 runs the same sum over the previous-standard parts.
    auto part = [&](const QString& suffix) {
        const Decimal base = row.get(QStringLiteral("月") + suffix) + row.get(QStringLiteral("專") + suffix);
        return twelfth(base * multiple * months) + twelfth(row.get(QStringLiteral("主") + suffix) * supMonths * multiple);
    };
    row[QStringLiteral("金額")] = part(QString());
    row[QStringLiteral("金上")] = part(QStringLiteral("上"));
    Decimal base;
    for (int i = 0; i < 3; ++i)
        if (s.taxable[i]) base += row.get(kItems[i]) + row.get(kItems[i] + QStringLiteral("上"));
    // Without a staff record nothing is tax-free and nothing is deducted.
    const Decimal taxFree = staff ? staff->number(u"免稅比") : Decimal();
    const Decimal deduction = staff ? staff->number(u"抵扣") : Decimal();
    // The tax-free share comes off first, then the fixed deduction, both on the monthly base
    // before multiple and months are applied.
    Decimal taxable = R(base * (Decimal(1) - taxFree)) - deduction;
    Decimal tax;
    if (taxable > 0) {
        taxable = twelfth(taxable * multiple * months);
        // Cents are cut off, not rounded, before the comparison with the floor. At rate 0.05 and
        // floor 2000, a taxable 30010 gives 1500 and so no tax, while 90000 gives 4500; a tax
        // equal to the floor is kept.
        tax = (taxable * s.taxRate).truncated(0);
        if (tax < s.taxFloor) tax = 0;
    }
    row[QStringLiteral("應稅")] = taxable;
    row[QStringLiteral("稅")] = tax;
    yearEndPremium(row, staff, s, insured);
}

// Reads 應稅 from the row, so it must already be stored there. The early return stands before the
// reset to 0; the other way round, an unknown insured list would wipe the stored premium.
void yearEndPremium(YearEndRow& row, const StaffRef& staff, const YearEndSettings& s, const InsuredHere& insured) {
    if (insured.isEmpty()) return;
    row[QStringLiteral("補保")] = 0;
    const Decimal taxable = row.get(QStringLiteral("應稅"));
    const bool exempt = staff && staff->number(u"免二") != 0;
    const bool retiree = staff && staff->trimmed(u"支薪") == QStringLiteral("A");
    // The row's own staff number: a row whose staff record is gone is still found on the list.
    const QString no = row.no.isEmpty() && staff ? staff->trimmed(u"no") : row.no;
    // The floor is inclusive and the whole taxable amount is charged, not just the excess: with
    // floor 20000 and rate 0.02, a taxable 20000 gives 400 and 19999 gives 0.
    if (taxable >= s.premiumFloor && !exempt && !retiree && !insured.staff.contains(no))
        row[QStringLiteral("補保")] = R(taxable * s.premiumRate);
}

} // namespace lorq::bonus
