/*
 * Turns the payroll ledgers of a year into income lines and sums them by person and income format
 * into the annual table d2. For the filing, rebuildYear calls gather, which calls gatherLines; for
 * one person's notice, gatherPerson calls gatherLines and leaves d2 alone. recount reaches d2
 * another way: it adds up one person's ledger rows directly and builds no lines, so the rules on
 * which rows count stand both there and in gatherLines. gather and gatherPerson write the same
 * line table, which therefore holds the latest run only.
 */
#include "annual/gathering.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace lorq::annual {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

QString trim(QStringView s) { return text::trim(s); }
Decimal num(const RowSet& s, int r, const char* f) { return s.number(r, QString::fromUtf8(f)); }

// Field access by a position looked up once: a year of 5,000 staff reads each field
// hundreds of thousands of times.
class Col {
public:
    // The position is valid for row sets with the same field layout as the one given here. A field
    // that is not found leaves a negative position, and the readers then return zero or empty text
    // instead of failing.
    Col(const RowSet& s, const char* name) : m_at(s.fieldIndex(QString::fromUtf8(name))) {}
    Decimal num(const RowSet& s, int r) const { return m_at < 0 ? Decimal() : dbf::asNumber(s.row(r).value(m_at)); }
    QString text(const RowSet& s, int r) const { return m_at < 0 ? QString() : dbf::asText(s.row(r).value(m_at)); }
    QString trimmed(const RowSet& s, int r) const { return text::trim(text(s, r)); }

private:
    int m_at;
};

// A month-keyed row belongs to the year when its key begins with the year text; standing
// rows (no key) belong to no year.
bool inYear(const RowSet& s, int r, const QString& year) {
    const QString key = s.text(r, u"年月");
    return !trim(key).isEmpty() && text::beginsWith(key, year);
}

// Counted in Big5 bytes, two for each Chinese character.
constexpr int kItemWidth = 16;
constexpr int kLineAmountWidth = 7;
// Self contributions carry the fraction of a month of the assessment award's pension difference.
constexpr int kContributionWidth = 12;
constexpr int kContributionDecimals = 3;

// The item name of a back-pay row as the back-pay load writes it: a month key of January
// or February followed by 補發 ("11301補發"). Only those two months carry back pay.
QString backPayMonth(const QString& item) {
    // "11301補發" has seven characters: three of year, two of month, two of suffix. mid(3, 2) gives
    // "01". Another length, suffix or month gives an empty string, which callers read as "not back
    // pay".
    const QString t = trim(item);
    if (t.size() != 7 || !t.endsWith(QStringLiteral("補發"))) return {};
    const QString mm = t.mid(3, 2);
    return mm == u"01" || mm == u"02" ? mm : QString();
}

} // namespace

// Reads the first visible row only. A switch is on when its field equals exactly 1, so an empty
// field or another number leaves it off; a table without rows gives the default Switches.
Switches switchesOf(const dbf::Table& unit) {
    Switches s;
    const QList<int> rows = unit.visibleRows();
    if (rows.isEmpty()) return s;
    const int r = rows.first();
    const auto on = [&](const char* f) { return unit.number(r, QString::fromUtf8(f)) == Decimal(1); };
    s.overtime = on("加_稅");
    s.consolation = on("問_稅");
    s.untakenLeave = on("休_稅");
    s.fundRule = on("撫");
    return s;
}

Switches unitSwitches() {
    const dbf::Table a1 = dbf::Table::open(root::table(data::schema(u"a1").path));
    return switchesOf(a1);
}

// A ledger that does not exist becomes an empty set that still has the schema's fields, so the
// loops over it run zero times and need no special case.
RowSet loadIfThere(QStringView schemaName) {
    const data::TableSchema& s = data::schema(schemaName);
    const QString path = root::table(s.path);
    if (!dbf::Table::exists(path)) return RowSet(s.fields);
    return RowSet::load(path);
}

Sources Sources::load() {
    Sources s;
    s.b4 = loadIfThere(u"b4");
    s.b3 = loadIfThere(u"b3");
    s.c3 = loadIfThere(u"c3");
    s.c4 = loadIfThere(u"c4");
    s.c5 = loadIfThere(u"c5");
    s.c6 = loadIfThere(u"c6");
    s.c7 = loadIfThere(u"c7");
    s.c8 = loadIfThere(u"c8");
    s.c9 = loadIfThere(u"c9");
    return s;
}

// The order of these fields is the order in which gatherLines fills a line by position. 格式 comes
// last because notice lines do without it.
QList<FieldDef> lineFields(bool withFormat) {
    const FieldDef tax = data::schema(u"b4").field(u"稅");
    QList<FieldDef> f{FieldDef::text(QStringLiteral("no"), 5),
                      FieldDef::text(QStringLiteral("項"), kItemWidth),
                      FieldDef::number(QStringLiteral("得"), kLineAmountWidth),
                      FieldDef::number(QStringLiteral("稅"), tax.width),
                      FieldDef::text(QStringLiteral("註"), 50),
                      FieldDef::number(QStringLiteral("退自"), kContributionWidth, kContributionDecimals)};
    if (withFormat) f << FieldDef::text(QStringLiteral("格式"), 2);
    return f;
}

// Goes through the ledgers one after another and appends a line for each row that counts, so the
// line order follows the steps below. An empty person means everybody. opt.notice changes some
// item names, drops the format field and makes the contribution deduction depend on the unit's
// switch. businessStaff may be null; otherwise it receives the staff numbers that have 9A or 9B
// items.
RowSet gatherLines(const Sources& src, const Switches& sw, const GatherOptions& opt, QSet<QString>* businessStaff) {
    const QString year = trim(opt.year);
    const QString person = trim(opt.person);
    const bool withFormat = !opt.notice;
    RowSet lines(lineFields(withFormat));
    // The notice of one person deducts the year-110 contributions only where the unit says
    // so; the filing always does.
    const bool deductContributions = year == kContributionYear && (!opt.notice || sw.fundRule);
    const QString salary = QStringLiteral("50");

    // The keys every ledger shares.
    struct Keys {
        // A ledger lacking one of these fields reads as empty text there, which is why one struct
        // can serve both month-keyed and year-keyed tables.
        Col no, key, yr;
        Keys(const RowSet& s) : no(s, "no"), key(s, "年月"), yr(s, "年") {}
    };
    const auto mine = [&](const RowSet& s, const Keys& k, int r) { return person.isEmpty() || k.no.trimmed(s, r) == person; };
    // A month-keyed row belongs to the year when its key begins with the year text; standing
    // rows (no key) belong to no year.
    const auto monthly = [&](const RowSet& s, const Keys& k, int r) {
        const QString key = k.key.text(s, r);
        return !trim(key).isEmpty() && text::beginsWith(key, year) && mine(s, k, r);
    };
    const auto yearly = [&](const RowSet& s, const Keys& k, int r) { return k.yr.trimmed(s, r) == year && mine(s, k, r); };
    const auto mm = [](const RowSet& s, const Keys& k, int r) { return k.key.trimmed(s, r).right(2); };
    // Progress is told at rows 0, 5000, 10000 and so on: a table of 12,000 rows reports 1/12000,
    // 5001/12000 and 10001/12000. Telling every row would call the callback far too often.
    constexpr int kEvery = 5000;
    const auto tell = [&](const RowSet& t, const char* name, int r) {
        if (opt.progress && r % kEvery == 0) opt.progress(QStringLiteral("%1 %2/%3").arg(QString::fromUtf8(name)).arg(r + 1).arg(t.size()));
    };
    // Values go in by position and must keep the order of lineFields. The taxable amount is
    // rounded to whole units here, after any deduction, while the contribution keeps its decimals.
    const auto add = [&](const RowSet& s, const Keys& k, int r, const QString& item, const Decimal& taxable,
                         const Decimal& tax, const QString& remark, const Decimal& contribution, const QString& format) {
        // Eight characters always fit the sixteen bytes; only a longer text needs cutting.
        QList<Value> line{k.no.text(s, r), item.size() <= kItemWidth / 2 ? item : big5::cut(item, kItemWidth),
                          taxable.roundHalfAway(0), tax, remark, contribution};
        if (withFormat) line << format;
        lines.append(line);
    };

    // 1. Fixed income of each month.
    {
        const RowSet& t = src.b4;
        const Keys k(t);
        const Col income(t, "所得"), tax(t, "稅"), voluntary(t, "自提勞退"), own(t, "退自"), remark(t, "註");
        for (int r = 0; r < t.size(); ++r) {
            tell(t, "b4", r);
            if (!monthly(t, k, r)) continue;
            const Decimal i = income.num(t, r), x = tax.num(t, r);
            // A row with no income but some tax still makes a line, so that the tax withheld is
            // not lost.
            if ((i + x).isZero()) continue;
            // Both kinds of contribution are added together. With deduction on, an income of
            // 42,000 and contributions of 1,200.5 give 40,799.5, which add rounds to 40,800. With
            // deduction off, the line shows 42,000 and the contributions are merely carried beside
            // it.
            const Decimal o = voluntary.num(t, r) + own.num(t, r);
            add(t, k, r, mm(t, k, r) + QStringLiteral("月固定所得"), deductContributions ? i - o : i, x, remark.text(t, r), o,
                salary);
        }
    }
    // 2. Non-fixed items of every class; the back-pay lines among them are remembered for step 9.
    struct BackPay {
        // Position in lines. It stays right because lines are only appended after it is noted,
        // never removed or sorted.
        int line;
        QString no, month;
    };
    QList<BackPay> backPay;
    {
        const RowSet& t = src.b3;
        const Keys k(t);
        const Col taxable(t, "應稅"), tax(t, "稅"), fmt(t, "格式"), item(t, "項");
        for (int r = 0; r < t.size(); ++r) {
            tell(t, "b3", r);
            if (!monthly(t, k, r)) continue;
            const Decimal v = taxable.num(t, r);
            if (v.isZero()) continue;
            QString format = fmt.trimmed(t, r);
            // An item without a format of its own counts as salary, so it is summed under "50" and
            // not under an empty format.
            if (format.isEmpty()) format = salary;
            const QString name = item.text(t, r);
            const QString bm = backPayMonth(name);
            // Must come before add: lines.size() is at this point the position the next line will
            // take.
            if (!bm.isEmpty()) backPay.append({lines.size(), k.no.trimmed(t, r), bm});
            add(t, k, r, mm(t, k, r) + QStringLiteral("月") + trim(name), v, tax.num(t, r), {}, {}, format);
            if (businessStaff && (format == u"9A" || format == u"9B")) businessStaff->insert(k.no.trimmed(t, r));
        }
    }
    // 3. Hourly overtime, when the unit taxes it.
    if (sw.overtime) {
        const RowSet& t = src.c3;
        const Keys k(t);
        const Col taxable(t, "應稅");
        for (int r = 0; r < t.size(); ++r) {
            tell(t, "c3", r);
            // The tax of an overtime line is left at zero, since this ledger is read for its
            // taxable amount alone.
            if (monthly(t, k, r) && !taxable.num(t, r).isZero())
                add(t, k, r, mm(t, k, r) + QStringLiteral("月加班費"), taxable.num(t, r), {}, {}, {}, salary);
        }
    }
    // 4. Assessment awards, with the pension difference that goes with a promotion.
    {
        const RowSet& t = src.c6;
        const Keys k(t);
        const Col bonus(t, "應稅_金"), promotion(t, "應稅_晉"), tax(t, "稅"), before(t, "前_撫自"), after(t, "後_撫自"),
            months(t, "月_退");
        for (int r = 0; r < t.size(); ++r) {
            tell(t, "c6", r);
            if (!monthly(t, k, r)) continue;
            const Decimal taxable = bonus.num(t, r) + promotion.num(t, r);
            if (taxable.isZero()) continue;
            // The monthly pension contribution after the promotion less the one before, times the
            // months concerned. From 2,000 to 2,150 over 6.5 months gives 975, which also explains
            // why contributions need decimals.
            const Decimal diff = (after.num(t, r) - before.num(t, r)) * months.num(t, r);
            add(t, k, r, mm(t, k, r) + QStringLiteral("月考績獎金"), deductContributions ? taxable - diff : taxable,
                tax.num(t, r), {}, diff, salary);
        }
    }
    // 5. Year-end bonus.
    {
        const RowSet& t = src.c4;
        const Keys k(t);
        const Col taxable(t, "應稅"), tax(t, "稅");
        for (int r = 0; r < t.size(); ++r) {
            tell(t, "c4", r);
            // The year is matched on 年, not on the month key, so a bonus counts for the year it is
            // entered under whatever month it was paid in.
            if (!yearly(t, k, r) || taxable.num(t, r).isZero()) continue;
            // The filing puts the whole month key in front, as in "11302月年終工作獎金", where other
            // items carry just the two-digit month.
            const QString item = opt.notice ? QStringLiteral("年終工作獎金") : k.key.trimmed(t, r) + QStringLiteral("月年終工作獎金");
            add(t, k, r, item, taxable.num(t, r), tax.num(t, r), {}, {}, salary);
        }
    }
    // 6. Retirees' consolation, when the unit taxes it.
    if (sw.consolation) {
        const RowSet& t = src.c8;
        const Keys k(t);
        const Col taxable(t, "應稅"), tax(t, "稅");
        for (int r = 0; r < t.size(); ++r) {
            tell(t, "c8", r);
            // Matched on 年 like the year-end bonus, and the item name carries no month.
            if (yearly(t, k, r) && !taxable.num(t, r).isZero())
                add(t, k, r, QStringLiteral("年終慰問金"), taxable.num(t, r), tax.num(t, r), {}, {}, salary);
        }
    }
    // 7. Untaken leave.
    {
        const RowSet& t = src.c5;
        const Keys k(t);
        const Col taxable(t, "應稅");
        for (int r = 0; r < t.size(); ++r) {
            tell(t, "c5", r);
            if (monthly(t, k, r) && !taxable.num(t, r).isZero())
                add(t, k, r, mm(t, k, r) + (opt.notice ? QStringLiteral("月未休假加班費") : QStringLiteral("月未休假")),
                    taxable.num(t, r), {}, {}, {}, salary);
        }
    }
    // 8. Education subsidy.
    {
        const RowSet& t = src.c7;
        const Keys k(t);
        const Col taxable(t, "應稅"), tax(t, "稅");
        for (int r = 0; r < t.size(); ++r) {
            tell(t, "c7", r);
            if (monthly(t, k, r) && !(taxable.num(t, r) + tax.num(t, r)).isZero())
                add(t, k, r, mm(t, k, r) + QStringLiteral("月教育補助費"), taxable.num(t, r), tax.num(t, r), {}, {}, salary);
        }
    }
    // 9. The back pay of January and February carries the self contribution of its difference row.
    if (!backPay.isEmpty()) {
        // Runs last because it fills in lines that step 2 has already made. Year "113" and month
        // "01" are joined to "11301" and compared with the key of the difference row. Only the
        // contribution field is overwritten: the line's taxable amount stays as it was, and a
        // later matching row replaces the value of an earlier one.
        const RowSet& t = src.c9;
        const Keys k(t);
        const Col income(t, "所得"), own(t, "退自");
        // Looked up once, outside the loops, because row() gives access by position.
        const int at = lines.fieldIndex(u"退自");
        for (int r = 0; r < t.size(); ++r) {
            tell(t, "c9", r);
            if (!monthly(t, k, r) || income.num(t, r).isZero()) continue;
            const QString no = k.no.trimmed(t, r), key = k.key.trimmed(t, r);
            for (const BackPay& b : backPay)
                if (b.no == no && year + b.month == key) lines.row(b.line)[at] = own.num(t, r);
        }
    }
    return lines;
}

namespace {

// Creates the tax folder as well as naming the table, so a caller can write to the path at once.
QString lineTablePath() {
    QDir().mkpath(root::file(QStringLiteral("tax")));
    return root::table(QStringLiteral("tax/明細"));
}

// Fills in 98 only where 業別 is blank, so a code entered by hand is kept. With no staff to mark, b1
// is not opened at all.
void giveBusinessCode(const QSet<QString>& staffNos) {
    if (staffNos.isEmpty()) return;
    dbf::Table b1 = dbf::Table::open(root::table(data::schema(u"b1").path));
    for (int row : b1.visibleRows())
        if (staffNos.contains(trim(b1.text(row, u"no"))) && trim(b1.text(row, u"業別")).isEmpty())
            b1.setText(row, u"業別", QStringLiteral("98"));
}

} // namespace

// The line table is written before b1 is touched. Gathering again is harmless to b1, since rows
// that already have a code are passed over.
RowSet gather(const QString& year, const std::function<void(const QString&)>& progress) {
    QSet<QString> business;
    const RowSet lines = gatherLines(Sources::load(), unitSwitches(), {trim(year), {}, false, progress}, &business);
    lines.writeTo(lineTablePath());
    giveBusinessCode(business);
    return lines;
}

// Gathers in notice form, so the lines have no format field. No staff set is handed over, and b1
// therefore stays unchanged.
RowSet gatherPerson(const QString& year, const QString& staffNo) {
    const RowSet lines = gatherLines(Sources::load(), unitSwitches(), {trim(year), trim(staffNo), true});
    lines.writeTo(lineTablePath());
    return lines;
}

// Compares trimmed text on both sides, so padding in the table or the arguments does not matter.
// Gives the first match among the visible rows, or -1.
int findRecord(const dbf::Table& d2, const QString& year, const QString& staffNo, const QString& format) {
    const QString y = trim(year), n = trim(staffNo), f = trim(format);
    for (int r : d2.visibleRows())
        if (trim(d2.text(r, u"年")) == y && trim(d2.text(r, u"no")) == n && trim(d2.text(r, u"格式")) == f) return r;
    return -1;
}

// Collects the rows first and deletes them in one call, so drop is asked about row numbers that no
// deletion has shifted. Nothing is called when no row matches.
void removeRows(dbf::Table& table, const std::function<bool(int)>& drop) {
    QList<int> rows;
    for (int r : table.visibleRows())
        if (drop(r)) rows << r;
    if (!rows.isEmpty()) table.deleteRows(rows);
}

namespace {

// d2 as shipped has five fields; the totals carry the self contributions too.
void ensureContributionField(dbf::Table& d2) {
    // Existing rows get 0 in the new field. Without the field, the contribution totals appended by
    // rebuildYear would have no place.
    if (!d2.hasField(u"退自"))
        d2.addFields({{data::schema(u"d2").field(u"退自"), Value(Decimal(0)), QString()}});
}

} // namespace

// Gathers before it deletes: an exception during gathering leaves d2's old rows in place. After
// that, the visible rows of the year are replaced as a whole, including amounts changed by hand.
// Returns the number of rows appended.
int rebuildYear(dbf::Table& d2, const QString& year, const std::function<void(const QString&)>& progress) {
    const QString y = trim(year);
    const RowSet lines = gather(y, progress);
    removeRows(d2, [&](int r) { return trim(d2.text(r, u"年")) == y; });

    // One row remains for each pair of staff number and format. Lines of 40,000 and 5,000 under
    // "50" and one of 3,000 under "9A" become two rows for that person, 45,000 and 3,000.
    RowSet kk = lines.selected({QStringLiteral("no"), QStringLiteral("得"), QStringLiteral("稅"), QStringLiteral("格式"),
                                QStringLiteral("退自")})
                    .grouped({QStringLiteral("no"), QStringLiteral("格式")},
                             {QStringLiteral("得"), QStringLiteral("稅"), QStringLiteral("退自")});
    // The sums of a year need the widths of the annual record, not those of one line.
    RowSet wide({FieldDef::text(QStringLiteral("no"), 5), data::schema(u"d2").field(u"得"),
                 data::schema(u"d2").field(u"稅"), FieldDef::text(QStringLiteral("格式"), 2),
                 FieldDef::number(QStringLiteral("退自"), kContributionWidth, kContributionDecimals)});
    // Rows are copied by position, so wide declares its fields in the order selected above. A line
    // amount has seven digits, but twelve months of 900,000 come to 10,800,000, which needs eight.
    for (int i = 0; i < kk.size(); ++i) wide.append(kk.row(i));
    kk = wide;
    // Added after the grouping, because the lines themselves carry no year; every total gets the
    // same one.
    kk.addField(FieldDef::text(QStringLiteral("年"), 3), Value(y));
    QDir().mkpath(root::file(QStringLiteral("sql")));
    kk.writeTo(root::table(QStringLiteral("sql/kk")));

    ensureContributionField(d2);
    for (int i = 0; i < kk.size(); ++i)
        d2.append({{QStringLiteral("年"), Value(y)},
                   {QStringLiteral("no"), kk.value(i, u"no")},
                   {QStringLiteral("格式"), kk.value(i, u"格式")},
                   {QStringLiteral("得"), kk.value(i, u"得")},
                   {QStringLiteral("稅"), kk.value(i, u"稅")},
                   {QStringLiteral("退自"), kk.value(i, u"退自")}});
    return kk.size();
}

// Rebuilds one person's rows in d2 from the ledgers as they stand on disk, without writing the
// line table. personList may be null; when given, it is updated in place for the shown format.
void recount(dbf::Table& d2, const QString& year, const QString& staffNo, const QString& shownFormat,
             dbf::Table* personList) {
    const QString y = trim(year), n = trim(staffNo);
    const QString salary = QStringLiteral("50");
    const Switches sw = unitSwitches();
    const Sources src = Sources::load();

    // Totals per format, "50" first, in the order the formats appear.
    QList<QString> order{salary};
    // "50" is entered from the start, so a person without any income still gets one row of zeros.
    // The separate order list is needed because a QHash keeps no order.
    QHash<QString, std::pair<Decimal, Decimal>> sums{{salary, {}}};
    const auto addTo = [&](const QString& format, const Decimal& paid, const Decimal& tax) {
        if (!sums.contains(format)) order << format;
        auto& s = sums[format];
        s.first += paid;
        s.second += tax;
    };
    const auto mine = [&](const RowSet& s, int r) { return trim(s.text(r, u"no")) == n; };
    // The staff number is tested first, so the year is checked for this person's rows only.
    const auto monthly = [&](const RowSet& s, int r) { return mine(s, r) && inYear(s, r, y); };
    const auto yearly = [&](const RowSet& s, int r) { return mine(s, r) && trim(s.text(r, u"年")) == y; };

    for (int r = 0; r < src.b4.size(); ++r)
        if (monthly(src.b4, r) && !num(src.b4, r, "所得").isZero())
            addTo(salary, num(src.b4, r, "所得"), num(src.b4, r, "稅"));
    for (int r = 0; r < src.b3.size(); ++r) {
        if (!monthly(src.b3, r) || num(src.b3, r, "應稅").isZero()) continue;
        QString f = trim(src.b3.text(r, u"格式"));
        if (f.isEmpty()) f = salary;
        addTo(f, num(src.b3, r, "應稅"), num(src.b3, r, "稅"));
    }
    if (sw.overtime)
        for (int r = 0; r < src.c3.size(); ++r)
            if (monthly(src.c3, r)) addTo(salary, num(src.c3, r, "應稅"), {});
    for (int r = 0; r < src.c7.size(); ++r)
        if (monthly(src.c7, r) && !(num(src.c7, r, "應稅") + num(src.c7, r, "稅")).isZero())
            addTo(salary, num(src.c7, r, "應稅"), num(src.c7, r, "稅"));
    for (int r = 0; r < src.c6.size(); ++r)
        if (monthly(src.c6, r)) addTo(salary, num(src.c6, r, "應稅_金") + num(src.c6, r, "應稅_晉"), num(src.c6, r, "稅"));
    for (int r = 0; r < src.c4.size(); ++r)
        if (yearly(src.c4, r)) addTo(salary, num(src.c4, r, "應稅"), num(src.c4, r, "稅"));
    if (sw.consolation)
        for (int r = 0; r < src.c8.size(); ++r)
            if (yearly(src.c8, r)) addTo(salary, num(src.c8, r, "應稅"), num(src.c8, r, "稅"));
    if (sw.untakenLeave)
        for (int r = 0; r < src.c5.size(); ++r)
            if (monthly(src.c5, r)) addTo(salary, num(src.c5, r, "應稅"), {});

    // The old rows go only after the totals are complete. Removing them before appending keeps a
    // repeated recount from doubling the person's rows.
    removeRows(d2, [&](int r) { return trim(d2.text(r, u"年")) == y && trim(d2.text(r, u"no")) == n; });
    for (const QString& f : order) {
        QList<std::pair<QString, Value>> row{{QStringLiteral("年"), Value(y)},
                                              {QStringLiteral("no"), Value(n)},
                                              {QStringLiteral("格式"), Value(f)},
                                              {QStringLiteral("得"), Value(sums[f].first)},
                                              {QStringLiteral("稅"), Value(sums[f].second)}};
        if (d2.hasField(u"退自")) row.append({QStringLiteral("退自"), Value(Decimal(0))});
        d2.append(row);
    }

    if (!personList) return;
    const QString shown = trim(shownFormat);
    // The shown format may have no total any more, for instance after its last item was deleted;
    // the list then shows zero instead of the old amounts.
    const auto it = sums.constFind(shown);
    bool listed = false;
    for (int r : personList->visibleRows())
        if (trim(personList->text(r, u"no")) == n) {
            personList->setNumber(r, u"得", it == sums.cend() ? Decimal() : it->first);
            personList->setNumber(r, u"稅", it == sums.cend() ? Decimal() : it->second);
            listed = true;
        }
    // The two page tables are copies of the list, so they are written again once it has changed.
    // If the person is not in the list, they are left alone.
    if (listed) pageList(*personList);
}

void pageList(const dbf::Table& personList) {
    const RowSet all = RowSet::load(personList);
    RowSet first(all.fields()), rest(all.fields());
    // The first kFirstGridRows rows go to one table and the remainder to the other, both in list
    // order. A short list leaves the second table without rows, but it is still written, so rows
    // from an earlier, longer list do not linger.
    for (int i = 0; i < all.size(); ++i) (i < kFirstGridRows ? first : rest).append(all.row(i));
    QDir().mkpath(root::file(QStringLiteral("sql")));
    first.writeTo(root::table(QStringLiteral("sql/名1")));
    rest.writeTo(root::table(QStringLiteral("sql/名2")));
}

} // namespace lorq::annual
