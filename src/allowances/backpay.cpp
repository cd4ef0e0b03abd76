/*
 * Recomputes a month that was already paid against the current standard table and keeps the
 * differences in c9, one row per person. computeMonth pairs b4 rows with b1 records, calls
 * backPayOf on each pair and stores the result. The other methods work on those stored rows, so
 * they find nothing until computeMonth has run for the month. edit, setTaxable and remove change
 * stored rows, and load turns positive nets into b3 items. The register, notice, mail, insurance
 * and pension data sets start from monthRows, and each applies its own filter. A difference may be
 * negative.
 */
#include "allowances/backpay.h"
#include "allowances/standard_change.h"
#include "payroll/fixed_pay.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/rocdate.h"
#include "reports/capital_numerals.h"
#include "data/schema.h"

namespace lorq::allowances {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Table;
using dbf::Value;
using payroll::StaffRecord;
using payroll::UnitRates;

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
// Several methods below name their row variable r, which hides this helper inside the loop. A loop
// body that has to round needs another variable name.
int64_t r(const Decimal& d) { return roundDollars(d); }
// The cast picks the long long constructor whichever type int64_t stands for on the platform.
Decimal dec(int64_t v) { return Decimal(static_cast<long long>(v)); }
// Days of a month told by its number alone: February has 28.
int monthDays(int month) {
    // The result is the divisor when the regional allowance is prorated. A hire date of 29
    // February gives 28 earlier days over 28, so the whole newest step drops out.
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return 28;
    default: return 31;
    }
}
} // namespace

// These names are the c9 field names as well as the keys of BackPay::amounts, so backPayOf,
// computeMonth and read all walk this one list. 保額 and 所得 are carried along but are not payments.
const QStringList& backPayAmounts() {
    static const QStringList f{s("月支薪額"), s("專業加給"), s("主管加給"), s("保額"), s("公自"), s("補助公保"),
                               s("退自"), s("補助退撫"), s("所得"), s("地域加給")};
    return f;
}

// The unit's shares 補助公保 and 補助退撫 stay out because they do not go to the person. A name absent
// from the hash counts as 0. With 1000 base pay, 500 professional allowance, 30 for 公自 and 70 for
// 退自, the net is 1400.
int64_t BackPay::net() const {
    return of(s("月支薪額")) + of(s("專業加給")) + of(s("主管加給")) + of(s("地域加給")) - of(s("公自")) - of(s("退自"));
}

// Reads 退自 from the row, so the pension amounts must be in place before the call. With pay
// differences of 10000, 免稅比 0.1 and 退自 350 the result is 9000 − 350 = 8650. There is no lower
// bound, so the result can be negative.
int64_t taxableOf(const BackPay& b, const StaffRecord& st, const UnitRates& unit) {
    if (unit.稅 != 1) return 0;
    const int64_t pay = b.of(s("月支薪額")) + b.of(s("專業加給")) + b.of(s("地域加給"));
    return r(dec(pay) * (Decimal(1) - st.免稅比)) - b.of(s("退自"));
}

BackPay backPayOf(const StaffRecord& st, const payroll::FixedPayRow& paid, const UnitRates& u,
                  const MilitaryRates& mil, const master::PayStandards& a2, int rocYear, int month) {
    BackPay b;
    // Presetting zeros means that a branch skipped below leaves a difference of 0, not the paid
    // amount negated.
    for (const QString& f : backPayAmounts()) b.amounts.insert(f, 0);
    const QString cat = text::trim(st.區月), grade = text::trim(st.月支);
    // The grade row serves base pay, pension, regional allowance and insurance alike. When both
    // codes are filled but a2 has no such row, the base pay counts as 0 and the difference becomes
    // the paid amount with its sign reversed.
    const master::StandardRow* g = (!cat.isEmpty() && !grade.isEmpty()) ? a2.gradeRow(cat, grade) : nullptr;
    const int64_t gPay = g ? g->basePay : 0;

    // Base pay and the pension fund.
    if (!cat.isEmpty() && !grade.isEmpty()) {
        b.amounts[s("月支薪額")] = r(dec(gPay) * st.月支比) - paid.月支薪額;
        const bool member = cat == u"公" || cat == u"教" || cat == u"軍" || cat == u"警";
        // Contributions are computed only for the four categories, with 撫 switched on in the unit
        // record, 退 equal to 0 and an insurance code that does not begin with 勞.
        if (u.撫 == 1 && member && st.退 == 0 && !text::trim(st.保險).startsWith(u'勞')) {
            // The own share is rounded from the rounded total and the unit takes the remainder, so
            // the two add up to the total exactly. With base pay 40000, multiple 2, rate 0.12 and
            // own part 0.35, the total is 9600, the own share 3360 and the unit's 6240.
            const int64_t total = r(dec(gPay) * u.撫_倍 * u.撫_比);
            const int64_t own = r(dec(total) * u.撫_自);
            b.amounts[s("補助退撫")] = total - own - paid.補助退撫;
            // 私退撫自付 is taken out of the paid 退自 before the comparison. With own 3360, paid 3800
            // and 私退撫自付 500 the difference is 3360 − 3300 = 60.
            b.amounts[s("退自")] = r(dec(own) - (dec(paid.退自) - st.私退撫自付));
        }
    }

    // Professional allowance.
    const QString pc = text::trim(st.區專), pk = text::trim(st.專業);
    if (!pc.isEmpty() && !pk.isEmpty()) {
        // The category decides which key finds the a2 row: 教 goes by the pay grade, 員 uses 專業 as a
        // grade, and the listed categories use 專業 as a post. Any other category falls back on the
        // base-pay row g, which may be null.
        const master::StandardRow* h = nullptr;
        if (pc == u"教") h = a2.gradeRow(pc, grade);
        else if (pc == u"員") h = a2.gradeRow(pc, pk);
        else if (QStringList{s("公"), s("職"), s("工"), s("醫"), s("軍"), s("警")}.contains(pc)) h = a2.postRow(pc, pk);
        else h = g;
        // A 專業 code beginning with 有 takes the professionalCredit column in place of professional.
        // Without a row the amount is 0, and what was paid comes out as a negative difference.
        const int64_t amount = h ? (pk.startsWith(u'有') ? h->professionalCredit : h->professional) : 0;
        b.amounts[s("專業加給")] = r(dec(amount) * st.專業比) - paid.專業加給;
    }

    // Supervisory allowance.
    if (!text::trim(st.區主).isEmpty() && !text::trim(st.主管).isEmpty()) {
        // A post that a2 does not hold counts as 0, so the paid allowance then comes out negative.
        const master::StandardRow* p = a2.postRow(text::trim(st.區主), text::trim(st.主管));
        b.amounts[s("主管加給")] = r(dec(p ? p->supervisory : 0) * st.主管比) - paid.主管加給;
    }

    // Regional allowance: the seniority steps of the monthly computation, the newest step
    // prorated in the hire month; no lower bound.
    if (u.地 > Decimal(0) && st.地 == Decimal(0) && text::trim(st.no) != u"00000") {
        const Decimal k = payroll::senioritySteps(st.日, payroll::PayMonth{rocYear, month});
        int d1 = 0;
        const int d = monthDays(month);
        // d1 counts the days of the month before the hire day, so a hire on the 11th gives 10. The
        // year is not compared, so the proration applies in that month of any year. A hire on the
        // 1st gives 0 and takes the unprorated path.
        if (st.日.isValid() && month == st.日.month()) d1 = st.日.day() - 1;
        const Decimal base = dec(gPay) * st.月支比;
        const int level = int(st.地加級別.toInt64());
        const Decimal amounts[3] = {u.地, u.地2, u.地3}, caps[3] = {u.地上, u.地上2, u.地上3};
        // The range check guards the array index, and the equality rejects a level with a
        // fraction, which the integer conversion alone would let through. Any other level leaves
        // the difference at 0.
        if (level >= 1 && level <= 3 && st.地加級別 == Decimal(level)) {
            const Decimal L = amounts[level - 1], U = caps[level - 1];
            const Decimal step = Decimal::fromString(u"0.02");
            int64_t now;
            // The newest 0.02 step is taken away for the days before the hire day. With k 0.10, 30
            // days, d1 10, base 40000 and L 1000, the factor is (3 − 0.2) / 30, which gives 3733
            // and in all 4733. Once k exceeds the cap U, the capped formula applies in the hire
            // month too.
            if (d1 != 0 && k <= U)
                now = r(L + dec(r((base * (k * Decimal(d) - step * Decimal(d1))).divided(Decimal(d), 16))));
            else
                now = r(L + dec(r(base * (k < U ? k : U))));
            b.amounts[s("地域加給")] = now - paid.地域加給;
        }
    }

    // Civil-service insurance, on the grade's insured amount.
    const QString code = text::trim(st.保險);
    if (code.startsWith(s("公保")) || code == u"公30年") {
        const int64_t insured = g ? g->civilInsured : 0;
        // 保額 is stored as the full insured amount of the grade, not as a difference, since the
        // statistics and notices need the amount itself.
        b.amounts[s("保額")] = insured;
        // The special rates need an exact code. Any other code beginning with 公保, and 公30年, keeps
        // the general rate 公_比.
        Decimal rate = u.公_比;
        if (code == u"公保年") rate = u.公年_比;
        else if (code == u"公保年A") rate = u.公年_比A;
        else if (code == u"公保年F") rate = u.公年_比F;
        else if (code == u"公保年L") rate = u.公年_比L;
        const int64_t q = r(dec(r(dec(insured) * rate)) * (u.公_自 + u.公_單));
        // With code 公30年 the person owes nothing and the whole of q falls to 補助公保.
        const int64_t own = code == u"公30年" ? 0 : r(dec(q) * u.公_自);
        b.amounts[s("補助公保")] = q - own - paid.補助公保;
        // 保比 scales the person's share after the unit's share has been split off, so a reduced 保比
        // lowers 公自 without raising 補助公保.
        b.amounts[s("公自")] = r(dec(own) * st.保比) - paid.公自;
    } else if ((code.startsWith(s("軍保")) || code.startsWith(s("軍30年"))) && mil.on == Decimal(1)) {
        const int64_t insured = g ? g->civilInsured : 0;
        b.amounts[s("保額")] = insured;
        const int64_t q = r(dec(insured) * mil.rate);
        const int64_t own = code.startsWith(s("軍30年")) ? 0 : r(dec(q) * mil.own);
        b.amounts[s("補助公保")] = q - own - paid.補助公保;
        b.amounts[s("公自")] = r(dec(own) * st.保比) - paid.公自;
    }

    // This has to follow the pay and pension steps, because taxableOf reads their differences from
    // b.
    b.amounts[s("所得")] = taxableOf(b, st, u);

    // A conscript: the whole insurance difference is the unit's.
    if (text::trim(st.支薪).startsWith(s("5兵役"))) {
        // The sum must be taken before the loop clears the fields it comes from. With 公自 200 and
        // 補助公保 300 the row ends with 補助公保 500 and 0 elsewhere, 保額 and 所得 included.
        const int64_t unitShare = b.of(s("公自")) + b.of(s("補助公保"));
        for (const QString& f : backPayAmounts()) b.amounts[f] = 0;
        b.amounts[s("補助公保")] = unitShare;
    }
    return b;
}

// The tables are held by reference, so they must outlive this object. c9 is the one the object can
// write to; b3 and a3 are passed to load by the caller.
BackPayWork::BackPayWork(const Table& a1, const Table& a2, const Table& b1, const Table& b4, Table& c9, const Table& a6,
                         const Table& a7, const Table& a9)
    : m_a1(a1), m_a2t(a2), m_b1(b1), m_b4(b4), m_c9(c9), m_a6(a6), m_a7(a7), m_a9(a9) {}

QStringList BackPayWork::computeMonth(int rocYear, int month) {
    const QString key = roc::monthKey(rocYear, month);
    // The month is emptied before anything is computed, so a second run leaves no duplicates but
    // also discards amounts entered through edit or setTaxable.
    removeMonth(m_c9, key);
    const UnitRates unit = UnitRates::fromTable(m_a1);
    const int u = unitRow(m_a1);
    MilitaryRates mil;
    // A unit record without 軍_保 leaves the switch unset, and backPayOf then skips the military
    // insurance.
    if (m_a1.hasField(u"軍_保")) mil.on = m_a1.number(u, u"軍_保");
    if (m_a1.hasField(u"軍_比")) mil.rate = m_a1.number(u, u"軍_比");
    if (m_a1.hasField(u"軍_自")) mil.own = m_a1.number(u, u"軍_自");
    const master::PayStandards a2 = master::PayStandards::fromTable(m_a2t);
    const Lookups look(m_b1, nullptr, nullptr, nullptr);
    QStringList skipped;
    for (int p : m_b4.visibleRows()) {
        if (m_b4.isDeleted(p) || m_b4.trimmed(p, u"年月") != key) continue;
        // The staff record is looked up by number alone, with no month. A grade or ratio changed
        // in b1 since the month was paid therefore enters the difference along with the new
        // standard.
        const int b = look.staff(m_b4.trimmed(p, u"no"));
        if (b < 0) {
            skipped << m_b4.trimmed(p, u"no");
            continue;
        }
        const StaffRecord st = StaffRecord::fromTable(m_b1, b);
        const BackPay d = backPayOf(st, payroll::FixedPayRow::fromTable(m_b4, p), unit, mil, a2, rocYear, month);
        QList<std::pair<QString, Value>> values{{s("年月"), Value(key)}, {s("no"), Value(m_b1.trimmed(b, u"no"))}};
        for (const QString& f : backPayAmounts()) values.append({f, Value(dec(d.of(f)))});
        m_c9.append(values);
    }
    return skipped;
}

bool BackPayWork::hasRows(QStringView month) const {
    const QString m = text::trim(month);
    for (int r : m_c9.visibleRows())
        if (!m_c9.isDeleted(r) && m_c9.trimmed(r, u"年月") == m) return true;
    return false;
}

// Rebuilds the structure that backPayOf filled, so net, taxableOf and listed work the same on
// stored rows, including amounts edited by hand.
BackPay BackPayWork::read(int row) const {
    BackPay b;
    for (const QString& f : backPayAmounts()) b.amounts.insert(f, m_c9.integer(row, f));
    return b;
}

RowSet BackPayWork::query(const QString& month, const std::function<bool(const Table&, int)>& match,
                          bool byBasePay) const {
    const Lookups look(m_b1, nullptr, nullptr, nullptr);
    QList<FieldDef> f{fieldOf(u"c9", u"no"), fieldOf(u"b1", u"姓名")};
    for (const char* a : {"月支薪額", "專業加給", "主管加給", "所得", "公自", "補助公保", "退自", "補助退撫", "地域加給"})
        f << fieldOf(u"c9", s(a));
    RowSet out(f);
    const QString m = text::trim(month);
    for (int r : m_c9.visibleRows()) {
        if (m_c9.isDeleted(r) || m_c9.trimmed(r, u"年月") != m) continue;
        const int b = look.staff(m_c9.trimmed(r, u"no"));
        // Ledger rows whose number has no staff record drop out here, and an empty match function
        // lets everyone through.
        if (b < 0 || (match && !match(m_b1, b))) continue;
        QList<Value> row{Value(m_c9.trimmed(r, u"no")), Value(m_b1.trimmed(b, u"姓名"))};
        // The first two columns are texts filled above. The rest are numeric c9 fields read by
        // column name, so a field added to the list needs no further change here.
        for (int i = 2; i < f.size(); ++i) row << Value(m_c9.number(r, f[i].name));
        out.append(row);
    }
    if (byBasePay) return out.ordered({{s("月支薪額")}});
    return out.ordered({{s("姓名")}});
}

// Lays the passed amounts over the stored row, so that fields not passed still count when 所得 is
// recomputed. A result of 0 can mean that no row was found as well as a taxable amount of 0.
int64_t BackPayWork::edit(const QString& month, const QString& no, const QHash<QString, int64_t>& amounts) {
    const int row = findLedgerRow(m_c9, month, no);
    if (row < 0) return 0;
    QList<std::pair<QString, Value>> values;
    BackPay b = read(row);
    for (auto it = amounts.begin(); it != amounts.end(); ++it) {
        values.append({it.key(), Value(dec(it.value()))});
        b.amounts[it.key()] = it.value();
    }
    const Lookups look(m_b1, nullptr, nullptr, nullptr);
    const int st = look.staff(no);
    const UnitRates unit = UnitRates::fromTable(m_a1);
    // If the person is no longer in b1, a default StaffRecord supplies 免稅比, so the edit still goes
    // through.
    const int64_t taxable = st >= 0 ? taxableOf(b, StaffRecord::fromTable(m_b1, st), unit)
                                    : taxableOf(b, StaffRecord{}, unit);
    values.append({s("所得"), Value(dec(taxable))});
    m_c9.setValues(row, values);
    return taxable;
}

// Writes 所得 as given, without deriving it. The value lasts until the next edit or computeMonth,
// which compute it anew.
void BackPayWork::setTaxable(const QString& month, const QString& no, int64_t taxable) {
    const int row = findLedgerRow(m_c9, month, no);
    if (row >= 0) m_c9.setNumber(row, u"所得", dec(taxable));
}

void BackPayWork::remove(const QString& month, const QString& no) {
    const int row = findLedgerRow(m_c9, month, no);
    if (row < 0) return;
    m_c9.markDeleted(row);
    // Packing takes the marked row out of the table, so row numbers obtained earlier must not be
    // used afterwards.
    m_c9.pack();
}

// The item name is the month followed by 補發, for example 11301補發. It ties the a3 definition to the
// b3 rows and lets a repeated load find its earlier rows.
int BackPayWork::load(const QString& month, Table& b3, Table& a3) const {
    const StandardChange& c = standardChange();
    const QString key = text::trim(month), item = key + s("補發");
    bool listed = false;
    for (int r : a3.visibleRows())
        if (!a3.isDeleted(r) && a3.trimmed(r, u"非固") == item && a3.integer(r, u"發扣") == 1) listed = true;
    // The item definition is added once, with the unit's 稅 setting of that moment. An existing
    // definition is left as it stands.
    if (!listed)
        a3.append({{s("非固"), Value(item)}, {s("發扣"), Value(Decimal(1))}, {s("稅_類"), Value(s("50"))},
                   {s("稅"), Value(m_a1.number(unitRow(m_a1), u"稅"))}});
    // Rows are gathered first and deleted after the scan, so the table does not change while it is
    // walked. Rows of this item under the back-pay month itself are replaced as well as those
    // under the load month.
    QList<int> removed;
    for (int r : b3.visibleRows())
        if (!b3.isDeleted(r) && b3.trimmed(r, u"項") == item &&
            (b3.trimmed(r, u"年月") == key || b3.trimmed(r, u"年月") == c.loadMonth))
            removed << r;
    if (!removed.isEmpty()) b3.deleteRows(removed);
    int n = 0;
    for (int r : m_c9.visibleRows()) {
        if (m_c9.isDeleted(r) || m_c9.trimmed(r, u"年月") != key) continue;
        const BackPay b = read(r);
        // The test is the person's net, not listed() as in the register. Someone with a difference
        // of 500 in 補助公保 alone appears in the register with a net of 0 and gets no b3 row.
        if (b.net() <= 0) continue;
        b3.append({{s("年月"), Value(c.loadMonth)}, {s("項"), Value(item)}, {s("發扣"), Value(Decimal(1))},
                   {s("no"), Value(m_c9.trimmed(r, u"no"))}, {s("格式"), Value(s("50"))},
                   {s("金額"), Value(dec(b.net()))}, {s("應稅"), Value(dec(b.of(s("所得"))))},
                   {s("稅"), Value(Decimal())}, {s("補保"), Value(Decimal())}});
        ++n;
    }
    return n;
}

// An empty selection means everyone. Ledger rows without a staff record are dropped, so the data
// sets built on this can read b1 without checking. The row numbers returned hold only while c9 and
// b1 stay unchanged.
QList<BackPayWork::Joined> BackPayWork::monthRows(const QString& month, const QSet<QString>& selection) const {
    const Lookups look(m_b1, nullptr, nullptr, nullptr);
    QList<Joined> out;
    const QString m = text::trim(month);
    for (int r : m_c9.visibleRows()) {
        if (m_c9.isDeleted(r) || m_c9.trimmed(r, u"年月") != m) continue;
        const QString no = m_c9.trimmed(r, u"no");
        if (!selection.isEmpty() && !selection.contains(no)) continue;
        const int b = look.staff(no);
        if (b >= 0) out.append({r, b});
    }
    return out;
}

namespace {
// What the register, the mail and the load share: a person with a positive difference in
// any paid or contributed amount, the regional allowance included.
bool listed(const BackPay& b) {
    // The signed amounts are added up, so a negative one offsets a positive one: 500 in 月支薪額 with
    // −600 in 補助公保 gives −100, and the person is left out. Deductions count as positive here,
    // unlike in net.
    int64_t sum = 0;
    for (const char* f : {"月支薪額", "專業加給", "主管加給", "公自", "退自", "補助公保", "補助退撫", "地域加給"})
        sum += b.of(s(f));
    return sum > 0;
}
// For 公 the full 專業 code follows the grade after three spaces; for 教 just its first character
// does, and only when teacherFirst is set.
QString gradeText(const Table& b1, int b, bool teacherFirst) {
    QString g = b1.trimmed(b, u"月支");
    const QString pc = b1.trimmed(b, u"區專");
    if (pc == u"公") g += s("   ") + b1.trimmed(b, u"專業");
    else if (teacherFirst && pc == u"教") g += s("   ") + b1.trimmed(b, u"專業").left(1);
    return g;
}
} // namespace

RowSet BackPayWork::registerRows(const QString& month, const QSet<QString>& selection, int order, bool* singleClass) const {
    const Lookups look(m_b1, &m_a7, &m_a6, &m_a9);
    // The columns start with the c9 fields in table order, and the rows below are filled by
    // position. A column added here needs its value at the same place in the row.
    QList<FieldDef> f = m_c9.fields();
    f << fieldOf(u"b1", u"姓名") << fieldOf(u"b1", u"單位") << fieldOf(u"b1", u"職稱") << fieldOf(u"b1", u"支薪", s("支"))
      << fieldOf(u"b1", u"新制退撫") << FieldDef::text(s("薪額"), 30) << fieldOf(u"a9", u"支薪") << FieldDef::text(s("INX"), 3)
      << FieldDef::text(s("職"), 3);
    for (const char* c : {"基金補退撫", "專戶補退撫", "基金扣退撫", "專戶扣退撫"}) f << FieldDef::number(s(c), 7);
    RowSet out(f);
    QSet<QString> classes;
    for (const Joined& j : monthRows(month, selection)) {
        const BackPay b = read(j.c9);
        if (!listed(b)) continue;
        const auto unit = look.unitOrder(m_b1.trimmed(j.b1, u"單位"));
        const auto title = look.titleOrder(m_b1.trimmed(j.b1, u"職稱"));
        const QString code = m_b1.trimmed(j.b1, u"支薪");
        const auto cls = look.className(code);
        // A unit, title or pay class missing from its lookup table removes the person from the
        // register.
        if (!unit || !title || !cls) continue;
        QList<Value> row;
        for (int i = 0; i < m_c9.fieldCount(); ++i) row << m_c9.value(j.c9, i);
        // The flag sends both pension amounts to one pair of columns and leaves the other pair at
        // 0. With 補助退撫 600, 退自 300 and the flag at 1, 專戶補退撫 is 600, 專戶扣退撫 is 300 and both 基金
        // columns are 0.
        const bool fresh = m_b1.number(j.b1, u"新制退撫") == Decimal(1);
        const Decimal employer = dec(b.of(s("補助退撫"))), own = dec(b.of(s("退自")));
        row << Value(m_b1.trimmed(j.b1, u"姓名")) << Value(m_b1.trimmed(j.b1, u"單位")) << Value(m_b1.trimmed(j.b1, u"職稱"))
            << Value(code) << Value(m_b1.number(j.b1, u"新制退撫")) << Value(gradeText(m_b1, j.b1, true)) << Value(*cls)
            << Value(*unit) << Value(*title) << Value(fresh ? Decimal() : employer) << Value(fresh ? employer : Decimal())
            << Value(fresh ? Decimal() : own) << Value(fresh ? own : Decimal());
        out.append(row);
        classes.insert(code);
    }
    // Classes are counted over the rows that were kept, so an empty register reports false. The
    // caller may pass null when the flag is not needed.
    if (singleClass) *singleClass = classes.size() == 1;
    QList<RowSet::SortKey> keys{{s("支")}, {s("INX")}};
    if (order == 2) keys << RowSet::SortKey{s("薪額")};
    else if (order == 3) keys << RowSet::SortKey{s("職")} << RowSet::SortKey{s("薪額"), true} << RowSet::SortKey{s("姓名")};
    else keys << RowSet::SortKey{s("姓名")};
    return out.ordered(keys);
}

RowSet BackPayWork::noticeRows(const QString& month, const QSet<QString>& selection, int order) const {
    const Lookups look(m_b1, &m_a7, &m_a6, nullptr);
    QList<FieldDef> f{fieldOf(u"b1", u"no"),   fieldOf(u"b1", u"姓名"),  fieldOf(u"b1", u"單位"), fieldOf(u"b1", u"職稱"),
                      fieldOf(u"b1", u"保險"), fieldOf(u"b1", u"支薪", s("支")), FieldDef::text(s("薪額"), 30),
                      fieldOf(u"c9", u"保額")};
    const QStringList slot{s("月支薪額"), s("專業加給"), s("主管加給"), s("所得"), s("公自"), s("退自"), s("地域加給")};
    // The layout repeats its amount columns for two months, with the suffix 1 or 2 on the field
    // names, as in 年月1 and 年月2.
    for (int i = 1; i <= 2; ++i) {
        f << FieldDef::text(s("年月%1").arg(i), 5);
        for (const QString& a : slot) f << FieldDef::number(a + QString::number(i), 5);
    }
    f << FieldDef::text(s("INX"), 3) << FieldDef::text(s("職"), 3);
    RowSet out(f);
    for (const Joined& j : monthRows(month, selection)) {
        const BackPay b = read(j.c9);
        // Notices go by a positive base-pay difference, so someone who gains only in an allowance
        // is in the register but gets no notice.
        if (b.of(s("月支薪額")) <= 0) continue;
        const auto unit = look.unitOrder(m_b1.trimmed(j.b1, u"單位"));
        const auto title = look.titleOrder(m_b1.trimmed(j.b1, u"職稱"));
        if (!unit || !title) continue;
        QList<Value> row{Value(m_c9.trimmed(j.c9, u"no")), Value(m_b1.trimmed(j.b1, u"姓名")),
                         Value(m_b1.trimmed(j.b1, u"單位")), Value(m_b1.trimmed(j.b1, u"職稱")),
                         Value(m_b1.trimmed(j.b1, u"保險")), Value(m_b1.trimmed(j.b1, u"支薪")),
                         Value(gradeText(m_b1, j.b1, true)), Value(dec(b.of(s("保額"))))};
        const QString key = m_c9.trimmed(j.c9, u"年月");
        for (int i = 1; i <= 2; ++i) {
            // A ledger row covers one month, so the slot is chosen by the month's ending. If the
            // configured months were 01 and 02, key 11302 would fill slot 2 and leave slot 1 with
            // a blank month and zeros.
            const bool here = key.endsWith(standardChange().backPayMonths.value(i - 1));
            row << Value(here ? key : QString());
            for (const QString& a : slot) row << Value(here ? dec(b.of(a)) : Decimal());
        }
        row << Value(*unit) << Value(*title);
        out.append(row);
    }
    QList<RowSet::SortKey> keys{{s("支")}, {s("INX")}};
    if (order == 2) keys << RowSet::SortKey{s("薪額")};
    else if (order == 3) keys << RowSet::SortKey{s("職")};
    else keys << RowSet::SortKey{s("姓名")};
    return out.ordered(keys);
}

RowSet BackPayWork::mailRows(const QString& month, const QSet<QString>& selection, int order) const {
    const Lookups look(m_b1, &m_a7, &m_a6, nullptr);
    const int u = unitRow(m_a1);
    QList<FieldDef> f;
    for (const FieldDef& d : m_c9.fields()) {
        FieldDef c = d;
        // The unit record contributes a 年月 too, so the ledger's becomes 年月_a and the unit's 年月_b.
        if (c.name == u"年月") c.name = s("年月_a");
        f << c;
    }
    f << fieldOf(u"b1", u"姓名") << fieldOf(u"b1", u"單位") << fieldOf(u"b1", u"職稱") << fieldOf(u"b1", u"月支")
      << fieldOf(u"b1", u"mail") << fieldOf(u"b1", u"保險") << fieldOf(u"a1", u"校名") << fieldOf(u"a1", u"年月", s("年月_b"))
      << FieldDef::text(s("薪額"), 30) << fieldOf(u"b1", u"支薪") << FieldDef::text(s("INX"), 3) << FieldDef::text(s("職"), 3)
      << FieldDef::number(s("應發金額"), 8) << FieldDef::number(s("應扣金額"), 8) << FieldDef::number(s("實發金額"), 8)
      << FieldDef::text(s("年"), 3);
    RowSet out(f);
    for (const Joined& j : monthRows(month, selection)) {
        if (m_b1.trimmed(j.b1, u"mail").isEmpty()) continue;
        const BackPay b = read(j.c9);
        if (!listed(b)) continue;
        const auto unit = look.unitOrder(m_b1.trimmed(j.b1, u"單位"));
        const auto title = look.titleOrder(m_b1.trimmed(j.b1, u"職稱"));
        if (!unit || !title) continue;
        QList<Value> row;
        for (int i = 0; i < m_c9.fieldCount(); ++i) row << m_c9.value(j.c9, i);
        // Pay and deductions are kept apart for their own columns, and their difference equals
        // net(). The last column takes the first three characters of the month, so 11302 gives
        // 113.
        const int64_t pay = b.of(s("月支薪額")) + b.of(s("專業加給")) + b.of(s("主管加給")) + b.of(s("地域加給"));
        const int64_t deducted = b.of(s("公自")) + b.of(s("退自"));
        row << Value(m_b1.trimmed(j.b1, u"姓名")) << Value(m_b1.trimmed(j.b1, u"單位")) << Value(m_b1.trimmed(j.b1, u"職稱"))
            << Value(m_b1.trimmed(j.b1, u"月支")) << Value(m_b1.trimmed(j.b1, u"mail")) << Value(m_b1.trimmed(j.b1, u"保險"))
            << Value(m_a1.trimmed(u, u"校名")) << Value(m_a1.trimmed(u, u"年月")) << Value(gradeText(m_b1, j.b1, true))
            << Value(m_b1.trimmed(j.b1, u"支薪")) << Value(*unit) << Value(*title) << Value(dec(pay)) << Value(dec(deducted))
            << Value(dec(pay - deducted)) << Value(m_c9.trimmed(j.c9, u"年月").left(3));
        out.append(row);
    }
    QList<RowSet::SortKey> keys{{s("支薪")}};
    if (order == 2) keys << RowSet::SortKey{s("月支薪額"), true} << RowSet::SortKey{s("INX")} << RowSet::SortKey{s("職")};
    else if (order == 3) keys << RowSet::SortKey{s("INX")} << RowSet::SortKey{s("職")} << RowSet::SortKey{s("月支薪額"), true};
    else keys << RowSet::SortKey{s("INX")};
    // The name comes last in every ordering, to settle ties.
    keys << RowSet::SortKey{s("姓名")};
    return out.ordered(keys);
}

reports::pension::InsuranceSpread BackPayWork::insuranceSpread(const QString& month, int64_t* halfEmployer) const {
    namespace spread = reports::spread;
    reports::pension::InsuranceSpread out;
    const Lookups look(m_b1, nullptr, &m_a6, nullptr);
    // The last column holds the title's sort order. It is used for ordering and then left out of
    // the selected columns.
    RowSet persons({fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), fieldOf(u"c9", u"保額"), fieldOf(u"c9", u"公自"),
                    fieldOf(u"c9", u"補助公保"), fieldOf(u"b1", u"職稱"), FieldDef::text(s("職"), 3)});
    for (const Joined& j : monthRows(month, {})) {
        const BackPay b = read(j.c9);
        // Persons whose own share is zero or negative are left out, even if the unit's share is
        // positive. The next test keeps military codes out of these civil-service statistics.
        if (b.of(s("公自")) <= 0 || b.of(s("公自")) + b.of(s("補助公保")) == 0) continue;
        if (!m_b1.trimmed(j.b1, u"保險").startsWith(u'公')) continue;
        const auto title = look.titleOrder(m_b1.trimmed(j.b1, u"職稱"));
        if (!title) continue;
        persons.append({Value(m_c9.trimmed(j.c9, u"no")), Value(m_b1.trimmed(j.b1, u"姓名")), Value(dec(b.of(s("保額")))),
                        Value(dec(b.of(s("公自")))), Value(dec(b.of(s("補助公保")))), Value(m_b1.trimmed(j.b1, u"職稱")),
                        Value(*title)});
    }
    out.persons = orderedSelection(persons, {{s("保額")}, {s("公自")}, {s("職")}},
                                   {s("no"), s("姓名"), s("保額"), s("公自"), s("補助公保"), s("職稱")});
    RowSet grades = RowSet::load(m_a2t).filtered(
        [](const RowSet::Ref& r) { return r.trimmed(u"區分") == u"公" && !r.trimmed(u"薪額").isEmpty(); });
    grades.sortBy({{s("薪額")}});
    for (int i = 0; i < grades.size(); ++i) out.brackets.append(grades.number(i, u"公保").roundedInt());
    const int u = unitRow(m_a1);
    const Decimal rate = m_a1.number(u, u"公_比"), own = m_a1.number(u, u"公_自"), unit = m_a1.number(u, u"公_單");
    // Standards are built in bracket order, so index i means the same grade in both lists. They
    // stop at kBrackets even when a2 holds more grades.
    for (int i = 0; i < out.brackets.size() && i < spread::kBrackets; ++i) {
        spread::Standard st;
        st.heading = out.brackets[i];
        const int64_t premium = r(dec(st.heading) * rate);
        st.whole = r(dec(premium) * (own + unit));
        // The employee's share rounds a half down.
        const Decimal share = dec(premium) * own;
        const Decimal whole = share.truncated(0);
        // A share of 1123.5 becomes 1123, and 1123.51 becomes 1124. The employer's share is the
        // rest of the whole, so the two always add up.
        st.employee = (share - whole) > Decimal::fromString(u"0.5") ? whole.toInt64() + 1 : whole.toInt64();
        st.employer = st.whole - st.employee;
        out.standards.append(st);
    }
    int64_t dd = 0;
    QList<spread::Person> people;
    for (int i = 0; i < out.persons.size(); ++i) {
        const int64_t employer = out.persons.number(i, u"補助公保").toInt64();
        const int64_t employee = out.persons.number(i, u"公自").toInt64();
        const spread::Person p{out.persons.number(i, u"保額").toInt64(), employee + employer, employee, employer};
        // Halves the employer's amount rounding downwards, for negatives too: 5 gives 2 and −5
        // gives −3. Persons whose insured amount matches no bracket are not counted in dd.
        if (spread::bracketOf(out.brackets, p.amount)) dd += employer >= 0 ? employer / 2 : -((-employer + 1) / 2);
        people << p;
    }
    out.counts = spread::spread(out.brackets, people);
    if (halfEmployer) *halfEmployer = dd;
    return out;
}

QList<reports::pension::Statement> BackPayWork::pensionStatements(const QString& month) const {
    namespace spread = reports::spread;
    const int u = unitRow(m_a1);
    const Decimal multiple = m_a1.number(u, u"撫_倍");
    const master::PayStandards a2 = master::PayStandards::fromTable(m_a2t);
    // The brackets come from the 公 grades in a2's own row order, and the 教 statement uses the same
    // list.
    QList<int64_t> brackets;
    for (const master::StandardRow& row : a2.rows())
        if (row.category == u"公" && !row.grade.isEmpty()) brackets << r(dec(row.basePay) * multiple);
    QList<reports::pension::Statement> out;
    for (const QString& group : {s("公"), s("教")}) {
        reports::pension::Statement st;
        st.group = group;
        st.layout = s("退撫_公");
        st.brackets = brackets;
        st.persons = RowSet({fieldOf(u"b1", u"區月"), FieldDef::number(s("標準"), 10), fieldOf(u"c9", u"退自"),
                             fieldOf(u"c9", u"補助退撫")});
        QList<spread::Person> people;
        for (const Joined& j : monthRows(month, {})) {
            if (m_b1.trimmed(j.b1, u"區月") != group) continue;
            const BackPay b = read(j.c9);
            if (b.of(s("退自")) + b.of(s("補助退撫")) <= 0) continue;
            const master::StandardRow* g = a2.gradeRow(group, m_b1.trimmed(j.b1, u"月支"));
            if (!g) continue;
            // This is the bracket formula again, so the base of a 公 person equals one of the
            // brackets. Rounding it differently here would break that match.
            const int64_t base = r(dec(g->basePay) * multiple);
            st.persons.append({Value(group), Value(dec(base)), Value(dec(b.of(s("退自")))), Value(dec(b.of(s("補助退撫"))))});
            people << spread::Person{base, b.of(s("退自")) + b.of(s("補助退撫")), b.of(s("退自")), b.of(s("補助退撫"))};
        }
        // A group without persons produces no statement, so the result may hold two, one or none.
        if (st.persons.isEmpty()) continue;
        st.counts = spread::spread(brackets, people, group);
        // The back pay has no change records: one blank row of their layout.
        st.changes = RowSet(data::schema(u"d3").fields);
        st.changes.append(QList<Value>(st.changes.fields().size()));
        st.changeTotal = 0;
        st.amountText = backPayNumerals(st.counts.whole[spread::kTotal]);
        out.append(st);
    }
    return out;
}

QString backPayNumerals(int64_t amount) {
    QString text = reports::numerals::capitalAmount(amount);
    // Only the first character is tested; a 拾 further inside the text stays as it is.
    if (text.startsWith(u'拾')) text.prepend(u'壹');
    return text;
}

} // namespace lorq::allowances
