/*
 * Turns a retiree's grade, years of service and months into a payment with its taxable part and
 * tax, and keeps staff table b1, ledger c8 and the screen list in step. The free functions do the
 * arithmetic without touching a table; fill and editAmount feed them from the tables and store the
 * three results in c8. A grid edit travels from the list row through the staff number to b1 or c8
 * and back into the list by refreshListRow. m_year selects the ledger rows, so setYear must come
 * first. The register, mail and withholding methods read stored amounts and recompute nothing.
 */
#include "bonus/consolation.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <algorithm>

namespace lorq::bonus {

namespace {

using dbf::Value;

// Whole units, with halves going away from zero: 2.5 gives 3 and -2.5 gives -3.
Decimal R(const Decimal& d) { return d.roundHalfAway(0); }
// Reads row 0 of the unit record. A missing field or an empty table yields a default Decimal, so
// the settings can be read before the unit record is filled.
Decimal unitNumber(const dbf::Table& a1, const char* field) {
    const QString name = QString::fromUtf8(field);
    return a1.hasField(name) && a1.rowCount() > 0 ? a1.number(0, name) : Decimal();
}
// Gate for list and computeAll. The grid edits do not test the class again; they rely on the list
// holding retirees.
bool retiree(const QString& cls) { return cls == QStringLiteral("A") || cls == QStringLiteral("B"); }

QDate dateOf(const dbf::Table& t, int row, const char* field) { return t.date(row, QString::fromUtf8(field)); }

// A whole number right-aligned in `width` characters, then `tail`.
QString percent(const Decimal& v, int width, const QString& tail) {
    // The width is a minimum: 5 in width 2 gives a leading space and "5%", while 100 is not cut
    // and gives "100%".
    return QStringLiteral("%1").arg(v.roundHalfAway(0).toInt64(), width) + tail;
}

} // namespace

// fill and editAmount call this at each calculation, so a changed unit setting counts from the
// next one, and rows already stored stay as they are.
ConsolationSettings ConsolationSettings::read(const dbf::Table& a1) {
    ConsolationSettings s;
    s.multiple = unitNumber(a1, "問_倍");
    s.taxable = unitNumber(a1, "問_稅") == 1;
    s.taxRate = unitNumber(a1, "稅_比");
    s.taxFloor = unitNumber(a1, "稅_下");
    return s;
}

// Old 20 and new 10 years give 90 / 100 = 0.90; 25 and 15 give 1.00, which the cap brings down to
// 0.95. No years at all still give 0.60.
Decimal pensionRatio(const Decimal& oldYears, const Decimal& newYears) {
    const Decimal ratio = (Decimal(75) + oldYears + newYears - 15).divided(100, 6);
    const Decimal cap = Decimal::fromRaw(95, 2);
    return ratio > cap ? cap : ratio;
}

// An amount of 30000 with a tax-free share of 0.4 leaves 18000 taxable; at a rate of 0.05 the tax
// is 900, and a floor of 1000 turns that into 0. The taxable part stays 18000 even then.
Consolation consolationTax(const Decimal& amount, const Decimal& taxFree, const ConsolationSettings& s,
                           const Consolation& current) {
    Consolation c = current;
    c.amount = amount;
    if (!s.taxable) return c;
    const Decimal part = amount * (Decimal(1) - taxFree);
    c.taxable = R(part);
    c.tax = R(part * s.taxRate); // from the unrounded taxable part
    // A tax equal to the floor is kept; the comparison is strict.
    if (c.tax < s.taxFloor) c.tax = 0;
    return c;
}

// A base of 40000 with ratio 0.90, multiplier 1.5 and 12 months gives 54000, and 6 months give
// 27000. The reduction for a concurrent pension works on this rounded amount and is rounded again.
Consolation consolationAmount(const Decimal& base, const Decimal& oldYears, const Decimal& newYears,
                              const Decimal& concurrent, const Decimal& months, const Decimal& taxFree,
                              const ConsolationSettings& s, const Consolation& current) {
    // Ten places decide every tie of a twelfth of these products exactly.
    Decimal amount = (base * pensionRatio(oldYears, newYears) * s.multiple * months).divided(12, 10).roundHalfAway(0);
    // A stored 0.67 is taken as exactly two thirds: 54000 becomes 36000, where multiplying by 0.67
    // would give 36180. Other positive ratios multiply directly, and zero or less leaves the
    // amount whole.
    if (concurrent == Decimal::fromRaw(67, 2))
        amount = (amount * 2).divided(3, 10).roundHalfAway(0);
    else if (concurrent > 0)
        amount = R(amount * concurrent);
    // Tax comes last because it is due on the reduced amount.
    return consolationTax(amount, taxFree, s, current);
}

// With 30 old years a typed 10 becomes 5. With 36 old years the difference is -1, which the last
// line raises to 0.
Decimal limitedNewYears(const Decimal& typed, const Decimal& oldYears) {
    Decimal years = typed;
    if (years + oldYears > 35) years = Decimal(35) - oldYears;
    return years.isNegative() ? Decimal(0) : years;
}

// Keeps the pointers without owning the tables, so the caller must keep them open as long as this
// object is used. The methods dereference them without a null test.
ConsolationWork::ConsolationWork(const Tables& tables) : t(tables) {}

// Creates the ledger from its schema when no file exists yet, so a new installation needs no
// prepared table.
dbf::Table ConsolationWork::openLedger() {
    const data::TableSchema& s = data::schema(u"c8");
    const QString path = root::table(s.path);
    if (!dbf::Table::exists(path)) return dbf::Table::create(path, s.fields);
    return dbf::Table::open(path, dbf::OpenMode::Exclusive);
}

QList<dbf::FieldDef> ConsolationWork::listFields() {
    using F = dbf::FieldDef;
    // The names are those of b1 and c8, because list and refreshListRow copy values across under
    // the same field name.
    return {F::text(QStringLiteral("no"), 5),         F::text(QStringLiteral("姓名"), 40),
            F::date(QStringLiteral("退_年")),          F::number(QStringLiteral("退_舊"), 5, 2),
            F::number(QStringLiteral("退_新"), 5, 2),  F::number(QStringLiteral("退_比"), 4, 2),
            F::number(QStringLiteral("月"), 2),        F::number(QStringLiteral("金額"), 6)};
}

bool ConsolationWork::yearHasRows() const {
    for (int r : t.c8->visibleRows())
        if (!t.c8->isDeleted(r) && t.c8->trimmed(r, u"年") == m_year) return true;
    return false;
}

// The first live row of the year wins, and -1 means none. The number is trimmed on both sides but
// m_year is compared as given, so a year set with blanks around it would match nothing.
int ConsolationWork::findRow(const QString& no) const {
    const QString key = text::trim(no);
    for (int r : t.c8->visibleRows())
        if (!t.c8->isDeleted(r) && t.c8->trimmed(r, u"年") == m_year && t.c8->trimmed(r, u"no") == key) return r;
    return -1;
}

// Returns -1 for an unknown number; each caller must test that before it uses the row.
int ConsolationWork::staffRow(const QString& no) const {
    const QString key = text::trim(no);
    for (int r : t.b1->visibleRows())
        if (t.b1->trimmed(r, u"no") == key) return r;
    return -1;
}

// The grade is looked up by two keys. In b1 the field 月支 holds the grade and is matched with 薪額 of
// a2, whereas 月支 of a2 is the pay itself. No match gives 0, and with it a payment of 0.
Decimal ConsolationWork::baseOf(int s) const {
    if (s < 0) return 0;
    const QString category = t.b1->trimmed(s, u"區月"), grade = t.b1->trimmed(s, u"月支");
    for (int r : t.a2->visibleRows())
        if (t.a2->trimmed(r, u"區分") == category && t.a2->trimmed(r, u"薪額") == grade) return t.a2->number(r, u"月支");
    return 0;
}

// Rebuilds the list from nothing, so list row numbers held from before no longer apply.
void ConsolationWork::list(int retiredIn) {
    t.list->zap();
    const dbf::RowSet staff = dbf::RowSet::load(*t.b1).ordered({{QStringLiteral("姓名")}});
    for (int i = 0; i < staff.size(); ++i) {
        if (!retiree(staff.trimmed(i, u"支薪"))) continue;
        const dbf::Value retired = staff.value(i, u"退_年");
        // get_if gives null when the field holds no date, so d must be tested before each use.
        const QDate* d = std::get_if<QDate>(&retired);
        // ROC year is the calendar year less 1911: a date in 2020 matches 109. While the filter is
        // on, staff without a valid date are left out.
        if (retiredIn > 0 && !(d && d->isValid() && d->year() - 1911 == retiredIn)) continue;
        QList<std::pair<QString, Value>> v{{QStringLiteral("no"), Value(staff.trimmed(i, u"no"))},
                                           {QStringLiteral("姓名"), staff.value(i, u"姓名")},
                                           {QStringLiteral("退_舊"), Value(staff.number(i, u"退_舊"))},
                                           {QStringLiteral("退_新"), Value(staff.number(i, u"退_新"))},
                                           {QStringLiteral("退_比"), Value(staff.number(i, u"退_比"))}};
        if (d && d->isValid()) v.append({QStringLiteral("退_年"), Value(*d)});
        const int row = findRow(staff.trimmed(i, u"no"));
        // Without a ledger row the months and amount are not set at all.
        if (row >= 0) {
            v.append({QStringLiteral("月"), Value(t.c8->number(row, u"月"))});
            v.append({QStringLiteral("金額"), Value(t.c8->number(row, u"金額"))});
        }
        t.list->append(v);
    }
}

// Years are sorted as numbers before they become text, so 99 comes before 100; sorted as text,
// "100" would come first.
QStringList ConsolationWork::retirementYears() const {
    QList<int> years;
    for (int r : t.b1->visibleRows()) {
        const QDate d = dateOf(*t.b1, r, "退_年");
        if (d.isValid() && !years.contains(d.year() - 1911)) years << d.year() - 1911;
    }
    std::sort(years.begin(), years.end());
    QStringList out;
    for (int y : years) out << QString::number(y);
    return out;
}

// Takes the months from the ledger row, so 月 must be stored before the call. A negative staff row
// gives base 0 and hence amount 0.
void ConsolationWork::fill(int row, int s) {
    const ConsolationSettings settings = ConsolationSettings::read(*t.a1);
    // The stored taxable part and tax go in so that they survive when the unit does not tax the
    // payment.
    const Consolation current{t.c8->number(row, u"金額"), t.c8->number(row, u"應稅"), t.c8->number(row, u"稅")};
    const Consolation c = consolationAmount(baseOf(s), s >= 0 ? t.b1->number(s, u"退_舊") : Decimal(),
                                            s >= 0 ? t.b1->number(s, u"退_新") : Decimal(),
                                            s >= 0 ? t.b1->number(s, u"退_比") : Decimal(), t.c8->number(row, u"月"),
                                            s >= 0 ? t.b1->number(s, u"免稅比") : Decimal(), settings, current);
    t.c8->setValues(row, {{QStringLiteral("金額"), Value(c.amount)},
                          {QStringLiteral("應稅"), Value(c.taxable)},
                          {QStringLiteral("稅"), Value(c.tax)}});
}

// Clears the year first, since appending to existing rows would leave two rows per person. Amounts
// typed by hand are lost with the old rows.
void ConsolationWork::computeAll() {
    clearYear();
    for (int s : t.b1->visibleRows()) {
        if (!retiree(t.b1->trimmed(s, u"支薪"))) continue;
        if (!(t.b1->number(s, u"退_舊") + t.b1->number(s, u"退_新") > 0)) continue;
        const int row = t.c8->append({{QStringLiteral("年"), Value(m_year)},
                                      {QStringLiteral("no"), Value(t.b1->trimmed(s, u"no"))},
                                      {QStringLiteral("月"), Value(Decimal(12))}});
        fill(row, s);
    }
}

// Row numbers are gathered first and deleted in one call, so the loop does not walk rows that are
// being removed.
void ConsolationWork::clearYear() {
    QList<int> rows;
    for (int r : t.c8->visibleRows())
        if (!t.c8->isDeleted(r) && t.c8->trimmed(r, u"年") == m_year) rows << r;
    if (!rows.isEmpty()) t.c8->deleteRows(rows);
}

// Copies back what b1 and c8 really hold, which may differ from what was typed. Columns whose
// source row is missing keep what they show.
void ConsolationWork::refreshListRow(int k) {
    const QString no = t.list->trimmed(k, u"no");
    const int s = staffRow(no);
    QList<std::pair<QString, Value>> v;
    if (s >= 0) {
        v.append({QStringLiteral("退_舊"), Value(t.b1->number(s, u"退_舊"))});
        v.append({QStringLiteral("退_新"), Value(t.b1->number(s, u"退_新"))});
        v.append({QStringLiteral("退_比"), Value(t.b1->number(s, u"退_比"))});
    }
    const int row = findRow(no);
    if (row >= 0) {
        v.append({QStringLiteral("月"), Value(t.c8->number(row, u"月"))});
        v.append({QStringLiteral("金額"), Value(t.c8->number(row, u"金額"))});
    }
    if (!v.isEmpty()) t.list->setValues(k, v);
}

// Months in the list mean a payment is to be worked out, so changed years or ratios recalculate it
// and replace a typed amount.
void ConsolationWork::recomputeIfMonths(int k) {
    if (t.list->number(k, u"月") > 0) editMonths(k, t.list->number(k, u"月"));
    else refreshListRow(k);
}

// The date does not enter the amount, so nothing is recomputed.
void ConsolationWork::editRetired(int k, const QDate& date) {
    const int s = staffRow(t.list->trimmed(k, u"no"));
    if (s < 0) return;
    t.b1->setDate(s, u"退_年", date);
}

void ConsolationWork::editOldYears(int k, const Decimal& years) {
    const int s = staffRow(t.list->trimmed(k, u"no"));
    if (s < 0) return;
    t.b1->setNumber(s, u"退_舊", years);
    recomputeIfMonths(k);
}

void ConsolationWork::editNewYears(int k, const Decimal& years) {
    const int s = staffRow(t.list->trimmed(k, u"no"));
    if (s < 0) return;
    // The old years are read from the record, so the limit follows the value stored last: 28 old
    // years cut a typed 10 to 7.
    t.b1->setNumber(s, u"退_新", limitedNewYears(years, t.b1->number(s, u"退_舊")));
    recomputeIfMonths(k);
}

void ConsolationWork::editConcurrent(int k, const Decimal& ratio) {
    const int s = staffRow(t.list->trimmed(k, u"no"));
    if (s < 0) return;
    t.b1->setNumber(s, u"退_比", ratio);
    recomputeIfMonths(k);
}

void ConsolationWork::editMonths(int k, const Decimal& months) {
    const QString no = t.list->trimmed(k, u"no");
    const int s = staffRow(no);
    if (no.isEmpty() || m_year.isEmpty() || s < 0) return;
    // Without years of service nothing is written to the ledger; the list row is just refreshed
    // from the stored values.
    if (!(t.b1->number(s, u"退_舊") + t.b1->number(s, u"退_新") > 0)) {
        refreshListRow(k);
        return;
    }
    int row = findRow(no);
    // Appending only when the search failed keeps one row per year and person.
    if (row < 0) row = t.c8->append({{QStringLiteral("年"), Value(m_year)}, {QStringLiteral("no"), Value(no)}});
    t.c8->setNumber(row, u"月", months);
    fill(row, s);
    refreshListRow(k);
}

// The typed amount is stored unchanged and only its tax is worked out, so months and years play no
// part. A number without a staff record is accepted too.
void ConsolationWork::editAmount(int k, const Decimal& amount) {
    const QString no = t.list->trimmed(k, u"no");
    if (no.isEmpty() || m_year.isEmpty()) return;
    int row = findRow(no);
    if (row < 0) row = t.c8->append({{QStringLiteral("年"), Value(m_year)}, {QStringLiteral("no"), Value(no)}});
    const ConsolationSettings settings = ConsolationSettings::read(*t.a1);
    const int s = staffRow(no);
    const Consolation c = consolationTax(amount, s >= 0 ? t.b1->number(s, u"免稅比") : Decimal(), settings,
                                         {amount, t.c8->number(row, u"應稅"), t.c8->number(row, u"稅")});
    t.c8->setValues(row, {{QStringLiteral("金額"), Value(c.amount)},
                          {QStringLiteral("應稅"), Value(c.taxable)},
                          {QStringLiteral("稅"), Value(c.tax)}});
    refreshListRow(k);
}

// Joins snapshots of three tables. A ledger row whose staff record or grade is not found drops
// out.
dbf::RowSet ConsolationWork::registerRows() const {
    const dbf::RowSet c8 = dbf::RowSet::load(*t.c8);
    const dbf::RowSet b1 = dbf::RowSet::load(*t.b1);
    const dbf::RowSet a2 = dbf::RowSet::load(*t.a2);
    QList<dbf::FieldDef> fields = c8.fields();
    // Borrows the column definition from b1, or falls back to 40 characters of text so that the
    // column exists even when b1 lacks the field.
    auto staffField = [&](const char* f) {
        const int i = b1.fieldIndex(QString::fromUtf8(f));
        return i >= 0 ? b1.fields()[i] : dbf::FieldDef::text(QString::fromUtf8(f), 40);
    };
    fields << staffField("姓名") << staffField("區月");
    dbf::FieldDef grade = staffField("月支");
    // Renamed because the joined rows also carry the pay from a2 under the name 月支.
    grade.name = QStringLiteral("薪額");
    fields << grade << staffField("退_舊") << staffField("退_新") << staffField("退_比") << staffField("退_年")
           << dbf::FieldDef::number(QStringLiteral("月支"), 8) << staffField("mail");
    dbf::RowSet out(fields);
    for (int i = 0; i < c8.size(); ++i) {
        if (c8.trimmed(i, u"年") != m_year || !(c8.number(i, u"金額") > 0)) continue;
        int p = -1;
        for (int j = 0; j < b1.size() && p < 0; ++j)
            if (b1.trimmed(j, u"no") == c8.trimmed(i, u"no")) p = j;
        if (p < 0) continue;
        int g = -1;
        for (int j = 0; j < a2.size() && g < 0; ++j)
            if (a2.trimmed(j, u"區分") == b1.trimmed(p, u"區月") && a2.trimmed(j, u"薪額") == b1.trimmed(p, u"月支")) g = j;
        if (g < 0) continue;
        QList<Value> row = c8.row(i);
        // Values are added by position and must follow the order of the fields above, with the
        // grade going into 薪額.
        for (const char* f : {"姓名", "區月", "月支", "退_舊", "退_新", "退_比", "退_年"}) row << b1.value(p, QString::fromUtf8(f));
        row << a2.value(g, u"月支") << b1.value(p, u"mail");
        out.append(row);
    }
    out = out.ordered({{QStringLiteral("退_年")}, {QStringLiteral("區月")}, {QStringLiteral("月支")}});
    QStringList keep;
    for (const dbf::FieldDef& f : out.fields()) keep << f.name;
    // Works only while mail is the last field.
    keep.removeLast(); // mail, for the e-mail only
    return out.selected(keep);
}

dbf::RowSet ConsolationWork::mailRows() const {
    dbf::RowSet base = registerRows();
    const dbf::RowSet b1 = dbf::RowSet::load(*t.b1);
    const dbf::RowSet a1 = dbf::RowSet::load(*t.a1);
    QList<dbf::FieldDef> fields = base.fields();
    fields << dbf::FieldDef::text(QStringLiteral("mail"), 50) << dbf::FieldDef::text(QStringLiteral("校名"), 40)
           << dbf::FieldDef::text(QStringLiteral("年月"), 40) << dbf::FieldDef::text(QStringLiteral("通知"), 120)
           << dbf::FieldDef::number(QStringLiteral("問_倍"), 4, 2) << dbf::FieldDef::number(QStringLiteral("實"), 7)
           << dbf::FieldDef::text(QStringLiteral("舊比"), 4) << dbf::FieldDef::text(QStringLiteral("新比"), 3)
           << dbf::FieldDef::text(QStringLiteral("兼比"), 12);
    dbf::RowSet out(fields);
    for (int i = 0; i < base.size(); ++i) {
        QString mail;
        // No early exit: with several staff rows of one number the last address counts.
        for (int j = 0; j < b1.size(); ++j)
            if (b1.trimmed(j, u"no") == base.trimmed(i, u"no")) mail = b1.trimmed(j, u"mail");
        if (mail.isEmpty()) continue;
        QList<Value> row = base.row(i);
        const Decimal concurrent = base.number(i, u"退_比");
        // Same order as the fields appended above. 20 old years print as "80%", and a ratio of
        // 0.67 as "兼領67%月退".
        row << Value(mail) << (a1.isEmpty() ? Value() : a1.value(0, u"校名"))
            << (a1.isEmpty() ? Value() : Value(a1.trimmed(0, u"年月"))) << (a1.isEmpty() ? Value() : a1.value(0, u"通知"))
            << (a1.isEmpty() ? Value() : Value(a1.number(0, u"問_倍")))
            << Value(base.number(i, u"金額") - base.number(i, u"稅"))
            // Two places; sixty and forty old-system years or more take the three they need.
            << Value(percent(Decimal(60) + base.number(i, u"退_舊"), 2, QStringLiteral("%")))
            << Value(percent(base.number(i, u"退_新"), 2, QStringLiteral("%")))
            << Value(concurrent > 0 ? QStringLiteral("兼領") + percent(concurrent * 100, 2, QStringLiteral("%月退")) : QString());
        out.append(row);
    }
    return out;
}

WithholdingCounts ConsolationWork::withholding() const {
    QList<WithholdingPayee> payees;
    // A payee counts once something is taxable, even when the floor has brought the tax to 0.
    for (int r : t.c8->visibleRows())
        if (!t.c8->isDeleted(r) && t.c8->trimmed(r, u"年") == m_year && t.c8->number(r, u"應稅") > 0)
            payees.append({t.c8->number(r, u"應稅"), t.c8->number(r, u"稅")});
    return countWithholding(payees);
}

} // namespace lorq::bonus
