/*
 * Keeps the ledger c5 of paid leave days and builds the row sets printed or mailed from it. An
 * edit takes the person's record from b1, works out the pay parts and daily rate, stores them in
 * the ledger row and then has recomputeTaxable derive 應稅 from what was stored. The prints read
 * those stored figures back through joinedRows, which adds names, units and titles and drops rows
 * it cannot join. The rate table and the one-day deduction bypass c5 and compute rates afresh from
 * b1. The labour-standards box must be set before any call that computes a rate.
 */
#include "allowances/leave.h"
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
const QString kOneDay = QStringLiteral("一日所得");
} // namespace

QList<FieldDef> leavePersonFields() {
    return {fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), num("單價", 7, 2), num("時數", 6, 3), num("補天", 6, 3),
            txt("印", 1)};
}

// The pay standards are built from a2 once, here, while the other tables are held by reference and
// must outlive this object.
LeaveWork::LeaveWork(const Table& a1, const Table& a2, const Table& b1, Table& c5, const Table& a6, const Table& a7,
                     const Table& a9)
    : m_a1(a1), m_b1(b1), m_c5(c5), m_a6(a6), m_a7(a7), m_a9(a9), m_a2(master::PayStandards::fromTable(a2)) {}

// The switches are read from a1 at each call, so a changed setting takes effect at the next edit,
// not in rows already stored. Each flag call throws when a1 is empty.
PartSwitches LeaveWork::switches() const {
    PartSwitches p;
    p.base = flag(m_a1, u"休_月");
    p.professional = flag(m_a1, u"休_專");
    p.supervisory = flag(m_a1, u"休_主");
    p.regional = flag(m_a1, u"休_地");
    p.technical = flag(m_a1, u"休_技");
    p.danger = flag(m_a1, u"休_警");
    return p;
}

std::optional<StaffRecord> LeaveWork::staff(QStringView no) const {
    const QString n = text::trim(no);
    for (int r : m_b1.visibleRows())
        if (!m_b1.isDeleted(r) && m_b1.trimmed(r, u"no") == n) return StaffRecord::fromTable(m_b1, r);
    return std::nullopt;
}

// Today's date is an input, so the same record can give other parts on another day.
PayParts LeaveWork::parts(const StaffRecord& st) const {
    return leaveParts(st, m_a2, switches(), regionalLevels(m_a1), roc::Clock::today());
}

// The caller value is handed on because the rate rule is chosen per caller; m_labour carries the
// state of the screen's box.
int64_t LeaveWork::dailyRate(LeaveCaller caller, const StaffRecord& st, const PayParts& p) const {
    return leaveDailyRate(caller, p, st.保險, st.區月, m_labour);
}

// Works from the row's stored fields, so it must run after they are set. The day pay counts only
// when 休_稅 is on; the subsidy counts either way. With 單 1500, 天 2.5, 補單 600 and 補天 2 the result is
// 3750 + 1200 = 4950, or 1200 with the switch off. Each product is rounded before the sum.
void LeaveWork::recomputeTaxable(int row) {
    const Decimal days = m_c5.number(row, u"單") * m_c5.number(row, u"天");
    const Decimal subsidy = m_c5.number(row, u"補單") * m_c5.number(row, u"補天");
    const int64_t taxable = (flag(m_a1, u"休_稅") ? roundDollars(days) : 0) + roundDollars(subsidy);
    m_c5.setNumber(row, u"應稅", Decimal(taxable));
}

namespace {
QList<std::pair<QString, Value>> partValues(const PayParts& p) {
    return {{s("月"), Value(Decimal(p.base))},     {s("專"), Value(Decimal(p.professional))},
            {s("主"), Value(Decimal(p.supervisory))}, {s("地"), Value(Decimal(p.regional))},
            {s("技"), Value(Decimal(p.technical))},  {s("警"), Value(Decimal(p.danger))}};
}
} // namespace

// Days above 0 create or update the row; 0 or less clears the days. A blank staff number changes
// nothing and returns 0.
int64_t LeaveWork::editDays(const QString& month, const QString& no, const Decimal& days) {
    if (text::trim(no).isEmpty()) return 0;
    if (days > Decimal(0)) {
        const std::optional<StaffRecord> st = staff(no);
        const PayParts p = st ? parts(*st) : PayParts();
        // A number missing from b1 still gets a ledger row, with zero parts and the rate that
        // rate240Hours gives for 0. defaultDays stores a rate of 0 in that case.
        const int64_t rate = st ? dailyRate(LeaveCaller::DaysEdit, *st, p) : rate240Hours(0);
        const int row = ledgerRow(m_c5, month, no);
        QList<std::pair<QString, Value>> values{{s("單"), Value(Decimal(rate))}, {s("天"), Value(days)}};
        // The parts are stored beside the rate, so later prints show the figures in force at the
        // edit rather than those of the print day.
        values << partValues(p);
        m_c5.setValues(row, values);
        recomputeTaxable(row);
        return rate;
    }
    const int row = findLedgerRow(m_c5, month, no);
    if (row >= 0) {
        // The day count is cleared first and the row judged afterwards: it stays, with 應稅
        // recomputed, while subsidy days remain, and is removed otherwise.
        m_c5.setNumber(row, u"天", Decimal());
        recomputeTaxable(row);
        if (m_c5.number(row, u"補天").isZero()) {
            m_c5.markDeleted(row);
            // Packing may renumber the rows behind this one, so no row number found earlier may be
            // used past this point.
            m_c5.pack();
        }
    }
    return 0;
}

// The unit price 補單 is copied from a1 into the row at each edit, so a later change in a1 leaves
// rows already entered as they are. A count of 0 also creates or keeps the row; removeEmptyRows
// takes it out once 天 is 0 too.
void LeaveWork::editSubsidyDays(const QString& month, const QString& no, const Decimal& days) {
    if (text::trim(no).isEmpty()) return;
    const int row = ledgerRow(m_c5, month, no);
    m_c5.setValues(row, {{s("補單"), Value(m_a1.number(unitRow(m_a1), u"補單"))}, {s("補天"), Value(days)}});
    recomputeTaxable(row);
}

// Overwrites 單, 天 and the parts of rows already there, but leaves 補單 and 補天 alone;
// recomputeTaxable then counts the kept subsidy again.
void LeaveWork::defaultDays(const QString& month, const RowSet& persons, const Decimal& days) {
    if (days <= Decimal(0)) return;
    for (int i = 0; i < persons.size(); ++i) {
        const QString no = persons.trimmed(i, u"no");
        if (no.isEmpty()) continue;
        const std::optional<StaffRecord> st = staff(no);
        const PayParts p = st ? parts(*st) : PayParts();
        const int64_t rate = st ? dailyRate(LeaveCaller::DefaultDays, *st, p) : 0;
        const int row = ledgerRow(m_c5, month, no);
        QList<std::pair<QString, Value>> values{{s("單"), Value(Decimal(rate))}, {s("天"), Value(days)}};
        values << partValues(p);
        m_c5.setValues(row, values);
        recomputeTaxable(row);
    }
}

void LeaveWork::clearMonth(const QString& month) { removeMonth(m_c5, month); }

void LeaveWork::removeEmptyRows() {
    QList<int> rows;
    // Subsidy days alone are enough to keep a row: 天 0 with 補天 1 sums to 1 and stays.
    for (int r : m_c5.visibleRows())
        if (!m_c5.isDeleted(r) && (m_c5.number(r, u"天") + m_c5.number(r, u"補天")).isZero()) rows << r;
    if (!rows.isEmpty()) m_c5.deleteRows(rows);
}

// Gives one line per staff row in the order passed in. A person without a ledger row appears with
// zeros, so the list can serve for entering new days.
RowSet LeaveWork::personList(const QList<int>& staffRows, const QString& month) const {
    RowSet out(leavePersonFields());
    for (int b : staffRows) {
        const QString no = m_b1.trimmed(b, u"no");
        const int row = findLedgerRow(m_c5, month, no);
        auto v = [&](const char* f) { return Value(row >= 0 ? m_c5.number(row, s(f)) : Decimal()); };
        out.append({Value(no), Value(m_b1.trimmed(b, u"姓名")), v("單"), v("天"), v("補天"), Value(QString())});
    }
    return out;
}

// Starts from the ledger instead of the staff, so people without a row this month are absent, as
// are rows whose number is not in b1.
RowSet LeaveWork::existing(const QString& month) const {
    const Lookups look(m_b1, nullptr, nullptr, nullptr);
    RowSet out(leavePersonFields());
    const QString m = text::trim(month);
    for (int r : m_c5.visibleRows()) {
        if (m_c5.isDeleted(r) || m_c5.trimmed(r, u"年月") != m) continue;
        const int b = look.staff(m_c5.trimmed(r, u"no"));
        if (b < 0) continue;
        out.append({Value(m_c5.trimmed(r, u"no")), Value(m_b1.trimmed(b, u"姓名")), Value(m_c5.number(r, u"單")),
                    Value(m_c5.number(r, u"天")), Value(m_c5.number(r, u"補天")), Value(QString())});
    }
    return out.ordered({{s("姓名")}});
}

// The common join behind the register, the notices and the mail. A known person and a unit found
// in a7 are required throughout; titles and classes make a6 and a9 required as well, and mailOnly
// drops people without an address.
RowSet LeaveWork::joinedRows(const QString& month, bool titles, bool classes, bool mailOnly) const {
    const Lookups look(m_b1, &m_a7, &m_a6, &m_a9);
    QList<FieldDef> f{fieldOf(u"b1", u"no"),   fieldOf(u"c5", u"單"),  fieldOf(u"c5", u"天"),  fieldOf(u"b1", u"姓名"),
                      fieldOf(u"b1", u"單位"), txt("支薪", 40),         fieldOf(u"c5", u"月"),  fieldOf(u"c5", u"專"),
                      fieldOf(u"c5", u"主"),   fieldOf(u"c5", u"地"),   fieldOf(u"c5", u"技"),  fieldOf(u"c5", u"警"),
                      fieldOf(u"b1", u"職稱"), txt("薪額", 30),         fieldOf(u"c5", u"補單"), fieldOf(u"c5", u"補天"),
                      fieldOf(u"c5", u"應稅"), fieldOf(u"b1", u"mail"), txt("類", 1),           txt("inx", 3),
                      txt("職", 3)};
    RowSet out(f);
    const QString m = text::trim(month);
    for (int r : m_c5.visibleRows()) {
        if (m_c5.isDeleted(r) || m_c5.trimmed(r, u"年月") != m) continue;
        const int b = look.staff(m_c5.trimmed(r, u"no"));
        if (b < 0) continue;
        if (mailOnly && m_b1.trimmed(b, u"mail").isEmpty()) continue;
        const std::optional<QString> unit = look.unitOrder(m_b1.trimmed(b, u"單位"));
        const std::optional<QString> title = look.titleOrder(m_b1.trimmed(b, u"職稱"));
        const QString code = m_b1.trimmed(b, u"支薪");
        const std::optional<QString> cls = look.className(code);
        // This test is what permits the dereferences below: unit is set from here on, and cls is
        // set whenever classes is true. The title may still be missing, hence value_or.
        if (!unit || (titles && !title) || (classes && !cls)) continue;
        QString grade = m_b1.trimmed(b, u"月支");
        // For 公 the grade text is 月支, one full-width space and 專業; for others it is 月支 alone.
        if (m_b1.trimmed(b, u"區專") == u"公") grade += QChar(0x3000) + m_b1.trimmed(b, u"專業");
        // Values are matched to fields by position, so a column added to f needs its value at the
        // same place here.
        QList<Value> row{Value(m_c5.trimmed(r, u"no")), Value(m_c5.number(r, u"單")), Value(m_c5.number(r, u"天")),
                         Value(m_b1.trimmed(b, u"姓名")), Value(m_b1.trimmed(b, u"單位")),
                         Value(classes ? *cls : code)};
        for (const char* p : {"月", "專", "主", "地", "技", "警"}) row << Value(m_c5.number(r, s(p)));
        row << Value(m_b1.trimmed(b, u"職稱")) << Value(grade) << Value(m_c5.number(r, u"補單"))
            << Value(m_c5.number(r, u"補天")) << Value(m_c5.number(r, u"應稅")) << Value(m_b1.trimmed(b, u"mail"))
            << Value(code) << Value(*unit) << Value(title.value_or(QString()));
        out.append(row);
    }
    // 類 holds the class code even when 支薪 shows the class name, so both kinds of print sort by
    // code and then by unit order.
    QList<RowSet::SortKey> keys{{s("類")}, {s("inx")}};
    if (titles) keys << RowSet::SortKey{s("職")};
    return out.ordered(keys);
}

namespace {
// Leaves out mail and the sort columns 類, inx and 職. The mail set is built from the same list, so
// a column added here reaches it too.
const QStringList& registerColumns() {
    static const QStringList c{s("no"), s("姓名"), s("單"), s("天"), s("單位"), s("支薪"), s("月"), s("專"), s("主"),
                               s("地"), s("技"), s("警"), s("職稱"), s("薪額"), s("補單"), s("補天"), s("應稅")};
    return c;
}
} // namespace

// Requires a class found in a9 and shows its name. noticeRows shows the bare code, so a person
// with an unknown code is missing here but present there.
RowSet LeaveWork::registerRows(const QString& month) const {
    return joinedRows(month, true, true, false).selected(registerColumns());
}

RowSet LeaveWork::noticeRows(const QString& month) const {
    return joinedRows(month, true, false, false).selected(registerColumns());
}

RowSet LeaveWork::mailRows(const QString& month, const RowSet& persons) const {
    const RowSet joined = payroll::keepMarked(joinedRows(month, false, false, true), persons);
    const int u = unitRow(m_a1);
    QList<FieldDef> f;
    // Definitions are taken from the joined set itself, so copied values keep their width and
    // decimals.
    for (const QString& c : registerColumns()) f << joined.fields()[joined.fieldIndex(c)];
    f << fieldOf(u"b1", u"mail") << fieldOf(u"a1", u"校名") << fieldOf(u"a1", u"年月") << fieldOf(u"a1", u"通知")
      << fieldOf(u"a1", u"休_天") << num("應發", 8) << num("補發", 8) << num("實發", 8);
    // The four caption columns exist only when there are rows. Code reading an empty result must
    // not expect them.
    if (!joined.isEmpty()) f << txt("月支", 8) << txt("專業", 8) << txt("主管", 8) << txt("地加", 8);
    RowSet out(f);
    for (int i = 0; i < joined.size(); ++i) {
        QList<Value> row;
        for (const QString& c : registerColumns()) row << joined.value(i, c);
        // Rounded separately, as in recomputeTaxable. Day pay of 3750 and a subsidy of 1200 give
        // 4950 in 應發 and 實發, and 1200 in 補發.
        const int64_t days = roundDollars(joined.number(i, u"單") * joined.number(i, u"天"));
        const int64_t subsidy = roundDollars(joined.number(i, u"補天") * joined.number(i, u"補單"));
        row << joined.value(i, u"mail") << Value(m_a1.trimmed(u, u"校名")) << Value(m_a1.trimmed(u, u"年月"))
            << Value(m_a1.trimmed(u, u"通知")) << Value(m_a1.number(u, u"休_天")) << Value(Decimal(days + subsidy))
            << Value(Decimal(subsidy)) << Value(Decimal(days + subsidy));
        // A caption is printed only for a part whose stored amount is not zero, so the mail does
        // not name parts the person was not paid.
        auto label = [&](const char* part, const char* caption) {
            return Value(joined.number(i, s(part)).isZero() ? QString() : s(caption));
        };
        row << label("月", "月支薪額") << label("專", "專業加給") << label("主", "主管加給") << label("地", "地域加給");
        out.append(row);
    }
    return out;
}

RowSet LeaveWork::rateTable() const {
    const Lookups look(m_b1, &m_a7, nullptr, nullptr);
    RowSet out({fieldOf(u"b1", u"no"), fieldOf(u"b1", u"姓名"), fieldOf(u"b1", u"單位"), txt("INX", 3),
                fieldOf(u"b1", u"保險"), fieldOf(u"b1", u"區月"), num("單價", 7, 2), txt("序", 8)});
    for (int b : staffInNameOrder(m_b1, {})) {
        // Limits the table to staff whose 支薪 begins with a number from 1 to 9.
        const int cls = leadingNumber(m_b1.text(b, u"支薪"));
        if (cls < 1 || cls > 9) continue;
        const std::optional<QString> unit = look.unitOrder(m_b1.trimmed(b, u"單位"));
        if (!unit) continue;
        const StaffRecord st = StaffRecord::fromTable(m_b1, b);
        const int64_t rate = dailyRate(LeaveCaller::RateTable, st, parts(st));
        // The sort text is the unit order followed by 9999 minus the rate, which puts higher rates
        // first within a unit: 1500 gives 8499 and 1200 gives 8799.
        out.append({Value(text::trim(st.no)), Value(text::trim(st.姓名)), Value(m_b1.trimmed(b, u"單位")), Value(*unit),
                    Value(text::trim(st.保險)), Value(text::trim(st.區月)), Value(Decimal(rate)),
                    Value(*unit + strN(9999 - rate, 4))});
    }
    return orderedSelection(out, {{s("序")}}, {s("no"), s("姓名"), s("單位"), s("INX"), s("保險"), s("區月"), s("單價")});
}

// Old deduction rows go before new ones are written, so a second run replaces the first instead of
// doubling it. The count returned covers rows written, not rows removed.
int LeaveWork::oneDayDeduction(Table& b3, Table& a3) const {
    QList<int> removed;
    // Four conditions pick the rows to drop: undeleted, no month, 發扣 2 and an item beginning with
    // the deduction's name. Rows that carry a month are kept.
    for (int r : b3.visibleRows())
        if (!b3.isDeleted(r) && b3.trimmed(r, u"年月").isEmpty() && b3.integer(r, u"發扣") == 2 &&
            b3.trimmed(r, u"項").startsWith(kOneDay))
            removed << r;
    if (!removed.isEmpty()) b3.deleteRows(removed);
    const RowSet rates = rateTable();
    int written = 0;
    for (int i = 0; i < rates.size(); ++i) {
        const Decimal rate = rates.number(i, u"單價");
        if (rate <= Decimal(0)) continue;
        // 年月 is not given, as the removal above recognises standing rows by their empty month.
        b3.append({{s("no"), Value(rates.trimmed(i, u"no"))}, {s("發扣"), Value(Decimal(2))}, {s("項"), Value(kOneDay)},
                   {s("金額"), Value(rate)}, {s("應稅"), Value(Decimal())}, {s("稅"), Value(Decimal())},
                   {s("補保"), Value(Decimal())}});
        ++written;
    }
    bool listed = false;
    // The item is added to the list a3 once; later runs find it and leave the list as it is.
    for (int r : a3.visibleRows())
        if (!a3.isDeleted(r) && a3.trimmed(r, u"非固") == kOneDay) listed = true;
    if (!listed) a3.append({{s("非固"), Value(kOneDay)}, {s("發扣"), Value(Decimal(2))}});
    return written;
}

} // namespace lorq::allowances
