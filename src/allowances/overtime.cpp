/*
 * Keeps the ledger c3 of overtime hours and builds its lists, prints and mail data. An edit
 * derives an hourly rate from the person's pay parts and the divisor in a1, stores it with the
 * hours, and then computeAmount turns the stored values into 金額 and 應稅. The monthly prints and the
 * mail start from monthRows, which pairs each usable ledger row with its staff row and unit order.
 * Rates and amounts come from the ledger, but pay parts are worked out again from the current
 * records, since the edits do not store them.
 */
#include "allowances/overtime.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/rocdate.h"

namespace lorq::allowances {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Table;
using dbf::Value;
using fields::num;
using fields::txt;
using payroll::StaffRecord;

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
} // namespace

QList<FieldDef> overtimePersonFields() {
    return {fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), num("單價", 7, 2), num("時數", 5, 1),
            num("時1", 5, 1),      num("時2", 5, 1),         txt("印", 1)};
}

// The pay standards are built from a2 once, at construction. The remaining tables are references
// that must stay alive as long as this object.
OvertimeWork::OvertimeWork(const Table& a1, const Table& a2, const Table& b1, Table& c3, const Table& a6,
                           const Table& a7, const Table& a9)
    : m_a1(a1), m_b1(b1), m_c3(c3), m_a6(a6), m_a7(a7), m_a9(a9), m_a2(master::PayStandards::fromTable(a2)) {}

// Sets four of the switches; technical and danger keep their initial values.
PartSwitches OvertimeWork::switches() const {
    PartSwitches p;
    p.base = flag(m_a1, u"加_月");
    p.professional = flag(m_a1, u"加_專");
    p.supervisory = flag(m_a1, u"加_主");
    p.regional = flag(m_a1, u"加_地");
    return p;
}

// Read from a1 at each call, so a new divisor changes rates computed later but not those already
// in the ledger.
Decimal OvertimeWork::divisor() const { return m_a1.number(unitRow(m_a1), u"加_時"); }

std::optional<StaffRecord> OvertimeWork::staff(QStringView no) const {
    const QString n = text::trim(no);
    for (int r : m_b1.visibleRows())
        if (!m_b1.isDeleted(r) && m_b1.trimmed(r, u"no") == n) return StaffRecord::fromTable(m_b1, r);
    return std::nullopt;
}

// Uses today's date, not the ledger month, so entering hours for a past month applies the
// standards by the current day.
PayParts OvertimeWork::parts(const StaffRecord& st) const {
    return overtimeParts(st, m_a2, switches(), regionalLevels(m_a1), roc::Clock::today());
}

// Adds up the parts before dividing, so rounding by m_rounding touches the hourly rate and not the
// single parts.
Decimal OvertimeWork::rate(const StaffRecord& st) const { return hourlyRate(parts(st).sum(), divisor(), m_rounding); }

// Reads 單價 and the three hour counts back from the row, so they must be stored first. The person
// is looked up only for 保險, which overtimeAmount takes into account; an unknown number passes an
// empty text.
void OvertimeWork::computeAmount(int row) {
    const std::optional<StaffRecord> st = staff(m_c3.trimmed(row, u"no"));
    const OvertimeAmount a = overtimeAmount(m_c3.number(row, u"單價"), m_c3.number(row, u"時數"), m_c3.number(row, u"時1"),
                                            m_c3.number(row, u"時2"), st ? st->保險 : QString());
    // Taxation is all or nothing: a total of 1200 gives 應稅 1200 with 加_稅 on and 0 with it off.
    const int64_t taxable = flag(m_a1, u"加_稅") ? a.total() : 0;
    m_c3.setValues(row, {{s("金額"), Value(Decimal(a.total()))}, {s("應稅"), Value(Decimal(taxable))}});
}

Decimal OvertimeWork::editHours(const QString& month, const QString& no, const Decimal& hours, const Decimal& hours1,
                                const Decimal& hours2) {
    if (text::trim(no).isEmpty()) return Decimal();
    // The three counts are judged by their sum, so 0, 2 and 1.5 hours make 3.5 and keep the row
    // even though ordinary hours are 0.
    if (hours + hours1 + hours2 > Decimal(0)) {
        const std::optional<StaffRecord> st = staff(no);
        // Someone missing from b1 gets a rate of 0, and the hours are stored all the same.
        const Decimal r = st ? rate(*st) : Decimal();
        const int row = findLedgerRow(m_c3, month, no);
        const QList<std::pair<QString, Value>> values{{s("單價"), Value(r)}, {s("時數"), Value(hours)},
                                                      {s("時1"), Value(hours1)}, {s("時2"), Value(hours2)}};
        // An existing row is overwritten with a fresh rate, so correcting the hours also reprices
        // them at today's pay.
        if (row >= 0) {
            m_c3.setValues(row, values);
            computeAmount(row);
        } else {
            // A new row is appended with keys and values together, and the row number append
            // returns goes straight to computeAmount.
            QList<std::pair<QString, Value>> all{{s("年月"), Value(text::trim(month))}, {s("no"), Value(text::trim(no))}};
            all << values;
            computeAmount(m_c3.append(all));
        }
        return r;
    }
    // With no hours left the whole row is removed. Packing may renumber the rows after it, so row
    // numbers held from before are not to be reused.
    const int row = findLedgerRow(m_c3, month, no);
    if (row >= 0) {
        m_c3.markDeleted(row);
        m_c3.pack();
    }
    return Decimal();
}

// Changes both sides: the rate goes into the person list for display and into the ledger. Hours of
// 0 or less change nothing, so this cannot be used to clear a month.
void OvertimeWork::defaultHours(const QString& month, RowSet& persons, const Decimal& hours) {
    if (hours <= Decimal(0)) return;
    for (int i = 0; i < persons.size(); ++i) {
        const QString no = persons.trimmed(i, u"no");
        const std::optional<StaffRecord> st = staff(no);
        const Decimal r = st ? rate(*st) : Decimal();
        persons.set(i, u"單價", Value(r));
        const int row = ledgerRow(m_c3, month, no);
        // 時1 and 時2 are not touched, and computeAmount includes whatever an existing row holds
        // there.
        m_c3.setValues(row, {{s("單價"), Value(r)}, {s("時數"), Value(hours)}});
        computeAmount(row);
    }
}

void OvertimeWork::clearMonth(const QString& month) { removeMonth(m_c3, month); }

// Follows the staff rows passed in, filling zeros where the month has no ledger row. Blank lines
// are thus ready for entry.
RowSet OvertimeWork::personList(const QList<int>& staffRows, const QString& month) const {
    RowSet out(overtimePersonFields());
    for (int b : staffRows) {
        const QString no = m_b1.trimmed(b, u"no");
        const int row = findLedgerRow(m_c3, month, no);
        auto v = [&](const char* f) { return Value(row >= 0 ? m_c3.number(row, s(f)) : Decimal()); };
        out.append({Value(no), Value(m_b1.trimmed(b, u"姓名")), v("單價"), v("時數"), v("時1"), v("時2"), Value(QString())});
    }
    return out;
}

// The reverse of personList: it walks the ledger and keeps rows whose number is known in b1, then
// sorts by name.
RowSet OvertimeWork::existing(const QString& month) const {
    const Lookups look(m_b1, nullptr, nullptr, nullptr);
    RowSet out(overtimePersonFields());
    const QString m = text::trim(month);
    for (int r : m_c3.visibleRows()) {
        if (m_c3.isDeleted(r) || m_c3.trimmed(r, u"年月") != m) continue;
        const int b = look.staff(m_c3.trimmed(r, u"no"));
        if (b < 0) continue;
        out.append({Value(m_c3.trimmed(r, u"no")), Value(m_b1.trimmed(b, u"姓名")), Value(m_c3.number(r, u"單價")),
                    Value(m_c3.number(r, u"時數")), Value(m_c3.number(r, u"時1")), Value(m_c3.number(r, u"時2")),
                    Value(QString())});
    }
    return out.ordered({{s("姓名")}});
}

// Joined holds row numbers, not copies, so the result must be used before c3 or b1 is changed or
// packed.
QList<OvertimeWork::Joined> OvertimeWork::monthRows(const QString& month, bool needClass) const {
    const Lookups look(m_b1, &m_a7, nullptr, &m_a9);
    const QString m = text::trim(month);
    QList<Joined> out;
    for (int r : m_c3.visibleRows()) {
        if (m_c3.isDeleted(r) || m_c3.trimmed(r, u"年月") != m) continue;
        const int b = look.staff(m_c3.trimmed(r, u"no"));
        if (b < 0) continue;
        const std::optional<QString> unit = look.unitOrder(m_b1.trimmed(b, u"單位"));
        // A unit absent from a7 has no place in the print order, and its rows are left out.
        if (!unit) continue;
        // Only the register asks for this test, as it prints the class name; the notices and the
        // mail also take people whose code is not in a9.
        if (needClass && !look.className(m_b1.trimmed(b, u"支薪"))) continue;
        out.append({r, b, *unit});
    }
    return out;
}

RowSet OvertimeWork::registerRows(const QString& month) const {
    const Lookups look(m_b1, &m_a7, nullptr, &m_a9);
    RowSet out({fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), num("單價", 7, 2), num("時數", 5, 1),
                fieldOf(u"b1", u"單位"), fieldOf(u"a9", u"支薪"), num("金額", 6), txt("類", 1), txt("inx", 3)});
    for (const Joined& j : monthRows(month, true)) {
        // Counts ordinary hours alone: a row with 時數 0 and 時1 2 is missing here, though noticeRows
        // includes it.
        if (m_c3.number(j.c3, u"時數") <= Decimal(0)) continue;
        // The code is kept in 類 for sorting, while the 支薪 column shows the name from a9. Both sort
        // columns are dropped at the end.
        const QString code = m_b1.trimmed(j.b1, u"支薪");
        out.append({Value(m_c3.trimmed(j.c3, u"no")), Value(m_b1.trimmed(j.b1, u"姓名")), Value(m_c3.number(j.c3, u"單價")),
                    Value(m_c3.number(j.c3, u"時數")), Value(m_b1.trimmed(j.b1, u"單位")),
                    Value(look.className(code).value_or(QString())), Value(m_c3.number(j.c3, u"金額")), Value(code),
                    Value(j.unitOrder)});
    }
    return orderedSelection(out, {{s("類")}, {s("inx")}, {s("姓名")}},
                            {s("no"), s("姓名"), s("單價"), s("時數"), s("單位"), s("支薪"), s("金額")});
}

namespace {
QList<FieldDef> partFields() {
    return {num("月", 5), num("專", 5), num("主", 5), num("地", 5), num("技", 5), num("警", 5)};
}
// The order must match partFields, since values are placed by position. 技 and 警 are fixed at 0
// here.
QList<Value> partValues(const PayParts& p) {
    return {Value(Decimal(p.base)), Value(Decimal(p.professional)), Value(Decimal(p.supervisory)),
            Value(Decimal(p.regional)), Value(Decimal(0)), Value(Decimal(0))};
}
} // namespace

RowSet OvertimeWork::noticeRows(const QString& month) const {
    QList<FieldDef> f{fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), num("單價", 7, 2), num("時數", 5, 1),
                      num("時1", 5, 1),      num("時2", 5, 1),         num("金額", 6),     num("應稅", 6),
                      fieldOf(u"b1", u"單位"), fieldOf(u"b1", u"職稱"), fieldOf(u"b1", u"月支")};
    f << partFields() << txt("inx", 3);
    RowSet out(f);
    for (const Joined& j : monthRows(month, false)) {
        // One kind of hours is enough for a notice, the same test on the sum that editHours uses
        // to keep a row.
        const Decimal h = m_c3.number(j.c3, u"時數") + m_c3.number(j.c3, u"時1") + m_c3.number(j.c3, u"時2");
        if (h <= Decimal(0)) continue;
        // The parts reflect the staff record and settings at printing. If pay changed after the
        // hours were entered, they need not add up to the basis of the stored 單價.
        const PayParts p = parts(StaffRecord::fromTable(m_b1, j.b1));
        QList<Value> row{Value(m_c3.trimmed(j.c3, u"no")), Value(m_b1.trimmed(j.b1, u"姓名")),
                         Value(m_c3.number(j.c3, u"單價")), Value(m_c3.number(j.c3, u"時數")),
                         Value(m_c3.number(j.c3, u"時1")), Value(m_c3.number(j.c3, u"時2")),
                         Value(m_c3.number(j.c3, u"金額")), Value(m_c3.number(j.c3, u"應稅")),
                         Value(m_b1.trimmed(j.b1, u"單位")), Value(m_b1.trimmed(j.b1, u"職稱")),
                         Value(m_b1.trimmed(j.b1, u"月支"))};
        row << partValues(p) << Value(j.unitOrder);
        out.append(row);
    }
    // The kept columns are derived from f, so a new field reaches the result without a second
    // list; inx serves the sort and is then dropped.
    QStringList keep;
    for (const FieldDef& d : f)
        if (d.name != u"inx") keep << d.name;
    return orderedSelection(out, {{s("inx")}, {s("姓名")}}, keep);
}

// Takes the notices narrowed by the person list and adds class and grade. The hours rule and the
// join of noticeRows therefore apply here as well.
RowSet OvertimeWork::extendedRows(const QString& month, const RowSet& persons, int order) const {
    const RowSet notices = payroll::keepMarked(noticeRows(month), persons);
    QList<FieldDef> f{fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), num("單價", 7, 2), num("時數", 5, 1),
                      num("時1", 5, 1),      num("時2", 5, 1),         fieldOf(u"b1", u"單位"), fieldOf(u"b1", u"職稱"),
                      num("金額", 6),        num("應稅", 6),           fieldOf(u"b1", u"月支"), fieldOf(u"b1", u"支薪"),
                      txt("薪額", 30)};
    f << partFields();
    RowSet out(f);
    const Lookups look(m_b1, nullptr, nullptr, nullptr);
    for (int i = 0; i < notices.size(); ++i) {
        // This cannot give -1, since monthRows has already dropped numbers that Lookups does not
        // find in b1.
        const int b = look.staff(notices.trimmed(i, u"no"));
        QString grade = m_b1.trimmed(b, u"月支");
        // When 區專 begins with 公, 專業 follows 月支 after three blanks.
        if (m_b1.trimmed(b, u"區專").startsWith(u'公')) grade += QStringLiteral("   ") + m_b1.trimmed(b, u"專業");
        QList<Value> row;
        // Values are picked by field name, so the columns of f may be reordered freely. A new name
        // needs a branch here or a column in the notices.
        for (const FieldDef& d : f) {
            if (d.name == u"支薪") row << Value(m_b1.trimmed(b, u"支薪"));
            else if (d.name == u"薪額") row << Value(grade);
            else row << notices.value(i, d.name);
        }
        out.append(row);
    }
    // Class always sorts first and name last. Order 2 puts 薪額 between them, order 3 puts 職稱 and
    // then 薪額, and another value adds nothing.
    QList<RowSet::SortKey> keys{{s("支薪")}};
    if (order == 2) keys << RowSet::SortKey{s("薪額"), true};
    else if (order == 3) keys << RowSet::SortKey{s("職稱")} << RowSet::SortKey{s("薪額"), true};
    keys << RowSet::SortKey{s("姓名")};
    return out.ordered(keys);
}

RowSet OvertimeWork::rateTable() const {
    const Lookups look(m_b1, &m_a7, nullptr, nullptr);
    RowSet out({fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), fieldOf(u"b1", u"單位"), txt("INX", 3), num("單價", 7, 2),
                txt("序", 8)});
    for (int b : staffInNameOrder(m_b1, {})) {
        const int cls = leadingNumber(m_b1.text(b, u"支薪"));
        // Leaves out staff whose 支薪 does not begin with a number from 1 to 9.
        if (cls < 1 || cls > 9) continue;
        const std::optional<QString> unit = look.unitOrder(m_b1.trimmed(b, u"單位"));
        if (!unit) continue;
        // Computed from the current record, without looking at c3. In the sort text a rate that
        // rounds to 215 becomes 9784 and one of 180 becomes 9819, so the higher rate comes first
        // within its unit.
        const Decimal r = rate(StaffRecord::fromTable(m_b1, b));
        out.append({Value(m_b1.trimmed(b, u"no")), Value(m_b1.trimmed(b, u"姓名")), Value(m_b1.trimmed(b, u"單位")),
                    Value(*unit), Value(r), Value(*unit + strN(9999 - r.roundedInt(), 4))});
    }
    return orderedSelection(out, {{s("序")}}, {s("no"), s("姓名"), s("單位"), s("INX"), s("單價")});
}

// Unlike noticeRows it has no test on hours, so each joined row whose person has an address is
// included. The unit record is read before the loop, so an empty a1 throws even when nobody would
// get mail.
RowSet OvertimeWork::mailRows(const QString& month) const {
    const int u = unitRow(m_a1);
    const QString school = m_a1.trimmed(u, u"校名"), period = m_a1.trimmed(u, u"年月"), remark = m_a1.trimmed(u, u"通知");
    const Decimal div = divisor();
    const PartSwitches on = switches();
    // The regional caption needs both the switch and an amount above 0 in 地; 地2 and 地3 are not
    // consulted.
    const bool regionalOn = on.regional && m_a1.number(u, u"地") > Decimal(0);
    QList<FieldDef> f{fieldOf(u"b1", u"no"),   fieldOf(u"b1", u"姓名"), fieldOf(u"b1", u"mail"), num("單價", 7, 2),
                      num("時數", 5, 1),       num("時1", 5, 1),         num("時2", 5, 1),         num("金額", 6),
                      num("應稅", 6),          fieldOf(u"b1", u"單位"), fieldOf(u"b1", u"職稱"), fieldOf(u"a1", u"校名"),
                      fieldOf(u"a1", u"年月"), fieldOf(u"a1", u"通知"), fieldOf(u"a1", u"加_時"), fieldOf(u"b1", u"保險"),
                      num("金1", 6),           num("金2", 6),            num("金3", 6),            num("月", 5),
                      num("專", 5),            num("主", 5),             num("導", 5),             num("地", 5),
                      txt("月支", 8),          txt("專業", 8),           txt("主管", 8),           txt("地加", 8),
                      txt("inx", 3)};
    RowSet out(f);
    for (const Joined& j : monthRows(month, false)) {
        const QString mail = m_b1.trimmed(j.b1, u"mail");
        if (mail.isEmpty()) continue;
        const StaffRecord st = StaffRecord::fromTable(m_b1, j.b1);
        const PayParts p = parts(st);
        // The ledger stores just the total, so its split into 金1, 金2 and 金3 is worked out again
        // from the stored rate and hours. 金額 itself is still taken from the ledger.
        const OvertimeAmount a = overtimeAmount(m_c3.number(j.c3, u"單價"), m_c3.number(j.c3, u"時數"),
                                                m_c3.number(j.c3, u"時1"), m_c3.number(j.c3, u"時2"), st.保險);
        // The parameter on hides the switches of the same name inside this lambda, as a and b in
        // the next one hide outer names; the calls below pass the outer switches.
        auto label = [](bool on, const char* caption) { return Value(on ? s(caption) : QString()); };
        // A part is captioned only when both of its key fields are filled in, so a switch alone
        // does not bring up a caption.
        auto keys = [](const QString& a, const QString& b) { return !text::trim(a).isEmpty() && !text::trim(b).isEmpty(); };
        // Values follow f by position, and a swapped pair of numbers would go unnoticed. 導 is sent
        // as 0, between 主 and 地.
        out.append({Value(m_c3.trimmed(j.c3, u"no")), Value(st.姓名), Value(mail), Value(m_c3.number(j.c3, u"單價")),
                    Value(m_c3.number(j.c3, u"時數")), Value(m_c3.number(j.c3, u"時1")), Value(m_c3.number(j.c3, u"時2")),
                    Value(m_c3.number(j.c3, u"金額")), Value(m_c3.number(j.c3, u"應稅")), Value(m_b1.trimmed(j.b1, u"單位")),
                    Value(m_b1.trimmed(j.b1, u"職稱")), Value(school), Value(period), Value(remark), Value(div),
                    Value(text::trim(st.保險)), Value(Decimal(a.ordinary)), Value(Decimal(a.extended1)),
                    Value(Decimal(a.extended2)), Value(Decimal(p.base)), Value(Decimal(p.professional)),
                    Value(Decimal(p.supervisory)), Value(Decimal(0)), Value(Decimal(p.regional)),
                    label(on.base && keys(st.區月, st.月支), "月支薪額"), label(on.professional && keys(st.區專, st.專業), "專業加給"),
                    label(on.supervisory && keys(st.區主, st.主管), "主管加給"),
                    label(regionalOn && st.地 != Decimal(1), "地域加給"), Value(j.unitOrder)});
    }
    QStringList keep;
    for (const FieldDef& d : f)
        if (d.name != u"inx") keep << d.name;
    // Sorted by unit order and name before inx is dropped, the same order as the notices.
    return orderedSelection(out, {{s("inx")}, {s("姓名")}}, keep);
}

} // namespace lorq::allowances
