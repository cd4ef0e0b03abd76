/*
 * Condenses a year's premium ledgers into one d1 row per staff record and keeps that row in step
 * with later edits. premiumMonths flattens b4, c6 and c9 into month rows; summarizeYear adds them
 * up per person, appends the d1 rows and lets applySplit divide the health amount over 健1 to 健5.
 * For a single edit, loadBuffer turns month rows into a PremiumBuffer, and storeMonth carries one
 * month of it to b4, sql/保 and d1. recomputeHealth works the other way, from the slots back to 健.
 */
#include "annual/premiums.h"
#include "annual/gathering.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QHash>

namespace lorq::annual {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Table;
using dbf::Value;

namespace {

QString trim(QStringView s) { return text::trim(s); }

// premiumMonths appends its values by position in this order, so a change here must be made there
// too.
QList<FieldDef> monthFields() {
    return {FieldDef::text(QStringLiteral("no"), 5), FieldDef::number(QStringLiteral("保自"), 10),
            FieldDef::number(QStringLiteral("健自"), 10), FieldDef::text(QStringLiteral("月"), 2)};
}

// Compares by prefix, so 112 matches 11203; `year` must arrive trimmed.
bool ofYear(const RowSet& s, int r, const QString& year) {
    const QString key = s.text(r, u"年月");
    return !trim(key).isEmpty() && text::beginsWith(key, year);
}

// The first match wins. Callers turn -1 into an empty insurance code, and applySplit also into a
// ratio of 0.
int staffRow(const RowSet& staff, const QString& no) {
    for (int r = 0; r < staff.size(); ++r)
        if (staff.trimmed(r, u"no") == trim(no)) return r;
    return -1;
}

// Gives 0 when a1 has no row; splitHealth then cuts the heads to 0 and writes no slot.
Decimal capOf() {
    const RowSet a1 = loadIfThere(u"a1");
    return a1.isEmpty() ? Decimal() : a1.number(0, u"健_上");
}

} // namespace

RowSet premiumMonths(const QString& year) {
    const QString y = trim(year);
    RowSet out(monthFields());
    const RowSet b4 = loadIfThere(u"b4");
    for (int r = 0; r < b4.size(); ++r) {
        if (!ofYear(b4, r, y)) continue;
        const Decimal civil = b4.number(r, u"公自"), labour = b4.number(r, u"勞自"), health = b4.number(r, u"健自");
        if ((civil + labour + health).isZero()) continue;
        // Civil and labour shares are merged into one 保自 amount, and the month is kept as text
        // because 差 and 補 share the column.
        out.append({b4.text(r, u"no"), civil + labour, health, b4.trimmed(r, u"年月").right(2)});
    }
    const RowSet c6 = loadIfThere(u"c6");
    for (int r = 0; r < c6.size(); ++r) {
        const Decimal diff = c6.number(r, u"後_公自") - c6.number(r, u"前_公自");
        if (!ofYear(c6, r, y) || diff.isZero()) continue;
        // The mark 差 stands where a month number would, which is how loadBuffer tells the row
        // apart. A lowered share gives a negative amount: -12.5 times 3 is -37.5 and becomes -38.
        out.append({c6.trimmed(r, u"no"), (diff * c6.number(r, u"月_公")).roundHalfAway(0), Decimal(), QStringLiteral("差")});
    }
    const RowSet c9 = loadIfThere(u"c9");
    for (int r = 0; r < c9.size(); ++r) {
        if (!text::beginsWith(c9.trimmed(r, u"年月"), y) || c9.trimmed(r, u"年月").isEmpty() || c9.number(r, u"公自").isZero())
            continue;
        out.append({c9.trimmed(r, u"no"), c9.number(r, u"公自"), Decimal(), QStringLiteral("補")});
    }
    return out;
}

RowSet writePremiumMonths(const QString& year) {
    const RowSet months = premiumMonths(year);
    // The folder has to exist before the table can be created in it.
    QDir().mkpath(root::file(QStringLiteral("sql")));
    months.writeTo(root::table(QStringLiteral("sql/保")));
    return months;
}

Split splitHealth(const SplitInput& in) {
    Split out;
    Decimal h = in.heads;
    // With a cap of 3, five heads count as 3. If heads or health are not positive after this, all
    // slots stay unset.
    if (h > in.cap) h = in.cap;
    if (h <= Decimal(0) || in.health <= Decimal(0)) return out;
    const qint64 n = roundUpDollars(h);
    const qint64 health = in.health.roundedInt();
    // A slot up to 5 is set and a higher one is added to the fifth, so slots must be put in
    // ascending order: a late put to slot 5 would wipe what had joined it. With 600 over 6 heads
    // at ratio 1, slot 5 gets 100 and then 200.
    const auto put = [&](qint64 slot, qint64 amount) {
        const qint64 at = std::min<qint64>(slot, 5) - 1; // a sixth slot's amount joins the fifth
        out[at] = (at == slot - 1 ? 0 : out[at].value_or(0)) + amount;
    };
    // The share is rounded to a whole amount, so each branch gives one slot the rest instead,
    // which keeps the sum equal to the health premium.
    const auto share = [&](const Decimal& by) { return in.health.divided(by, 0).roundedInt(); };
    // Slot 1 stays unwritten and the person is left out of the divisor: 1000 for 4 heads is shared
    // by 3, giving 333 in slots 2 and 3 and 334 in slot 4. Up to two heads everything goes to slot
    // 2, which also avoids dividing by 0 for a single head.
    if (trim(in.insuranceCode).startsWith(QStringLiteral("公30年"))) {
        if (n <= 2) {
            put(2, health);
            return out;
        }
        const qint64 g = share(h - Decimal(1));
        for (qint64 k = 2; k <= n - 1; ++k) put(k, g);
        put(n, health - (n - 2) * g);
        return out;
    }
    const qint64 g = share(h);
    // 1000 for 3 heads puts 333 in slots 1 and 2 and the rest, 334, in slot 3.
    if (in.ratio == Decimal(1)) {
        for (qint64 k = 1; k <= n - 1; ++k) put(k, g);
        put(n, health - (n - 1) * g);
    } else if (in.ratio.isZero()) {
        // The slots shift by one and slot 1 stays unwritten: 1000 for 3 heads gives 333, 333 and
        // 334 in slots 2 to 4. With 5 heads the rest is meant for slot 6 and joins the fifth.
        for (qint64 k = 2; k <= n; ++k) put(k, g);
        put(n + 1, health - (n - 1) * g);
    } else {
        // For other ratios the person takes the rest: 1000 for 3 heads gives 333 in slots 2 and 3
        // and 334 in slot 1.
        for (qint64 k = 2; k <= n; ++k) put(k, g);
        put(1, health - (n - 1) * g);
    }
    return out;
}

// Reads 口 and 健 back from the row, so both must be stored before the call. Without a staff record
// the ratio is 0 and the split starts at slot 2.
void applySplit(Table& d1, int row, const RowSet& staff, const Decimal& cap) {
    const int s = staffRow(staff, d1.text(row, u"no"));
    const Split split = splitHealth({d1.number(row, u"口"), d1.number(row, u"健"),
                                     s < 0 ? QString() : staff.text(s, u"保險"), s < 0 ? Decimal() : staff.number(s, u"保比"),
                                     cap});
    QList<std::pair<QString, Value>> values;
    // Unset slots are not touched, so a caller that splits a row again must zero them first, as
    // storeMonth does.
    for (int k = 0; k < 5; ++k)
        if (split[k]) values.append({QStringLiteral("健%1").arg(k + 1), Decimal(*split[k])});
    if (!values.isEmpty()) d1.setValues(row, values);
}

int summarizeYear(Table& d1, const QString& year) {
    const QString y = trim(year);
    // The year's old rows go first, so a second run replaces the summary instead of doubling it.
    removeRows(d1, [&](int r) { return trim(d1.text(r, u"年")) == y; });
    const RowSet months = writePremiumMonths(y);
    QHash<QString, std::pair<Decimal, Decimal>> sums;
    for (int i = 0; i < months.size(); ++i) {
        // A new key starts at zero. The 差 and 補 rows have no health amount and so raise just the
        // insurance sum.
        auto& s = sums[months.trimmed(i, u"no")];
        s.first += months.number(i, u"保自");
        s.second += months.number(i, u"健自");
    }
    const RowSet staff = loadIfThere(u"b1");
    const Decimal cap = capOf();
    for (int r = 0; r < staff.size(); ++r) {
        // Staff without premium rows get zero sums and still receive a d1 row.
        const auto s = sums.value(staff.trimmed(r, u"no"));
        const int row = d1.append({{QStringLiteral("年"), y},
                                   {QStringLiteral("no"), staff.value(r, u"no")},
                                   {QStringLiteral("口"), staff.number(r, u"健保口") - staff.number(r, u"健免")},
                                   {QStringLiteral("姓名"), staff.value(r, u"姓名")},
                                   {QStringLiteral("單位"), staff.value(r, u"單位")},
                                   {QStringLiteral("職稱"), staff.value(r, u"職稱")},
                                   {QStringLiteral("支薪"), staff.value(r, u"支薪")},
                                   {QStringLiteral("保"), s.first},
                                   {QStringLiteral("健"), s.second}});
        applySplit(d1, row, staff, cap);
    }
    return staff.size();
}

// Touches d1 alone; the ledgers and sql/保 keep the year's amounts, so summarizeYear can rebuild
// it.
void clearPremiumYear(Table& d1, const QString& year) {
    const QString y = trim(year);
    removeRows(d1, [&](int r) { return trim(d1.text(r, u"年")) == y; });
}

Decimal PremiumBuffer::insuranceTotal() const {
    Decimal t = promotion + adjustment;
    for (const Decimal& v : a) t += v;
    return t;
}
Decimal PremiumBuffer::healthTotal() const {
    Decimal t;
    for (const Decimal& v : b) t += v;
    return t;
}

void writeBuffer(const PremiumBuffer& buf) {
    QList<FieldDef> f{FieldDef::text(QStringLiteral("no"), 5)};
    QList<Value> row{buf.no};
    for (int m = 1; m <= 12; ++m) {
        f << FieldDef::number(QStringLiteral("a%1").arg(m), 6);
        row << buf.a[m - 1];
    }
    // Here a is the promotion difference, ab the adjustment and aa the insurance total, unlike the
    // certificates, where a is the total.
    f << FieldDef::number(QStringLiteral("a"), 6) << FieldDef::number(QStringLiteral("ab"), 6) << FieldDef::number(QStringLiteral("aa"), 6);
    row << buf.promotion << buf.adjustment << buf.insuranceTotal();
    for (int m = 1; m <= 12; ++m) {
        f << FieldDef::number(QStringLiteral("b%1").arg(m), 6);
        row << buf.b[m - 1];
    }
    f << FieldDef::number(QStringLiteral("bb"), 6);
    row << buf.healthTotal();
    QDir().mkpath(root::file(QStringLiteral("sql")));
    dbf::writeTable(root::table(QStringLiteral("sql/保c")), f, {row});
}

// Difference rows add up, while a repeated month row replaces the earlier one. A 月 that is neither
// a mark nor 1 to 12 is ignored, and a person without rows gets a zero buffer with `no` set.
PremiumBuffer loadBuffer(const RowSet& months, const QString& staffNo) {
    PremiumBuffer buf;
    buf.no = trim(staffNo);
    for (int i = 0; i < months.size(); ++i) {
        if (months.trimmed(i, u"no") != buf.no) continue;
        const QString m = months.trimmed(i, u"月");
        if (m == u"差") buf.promotion += months.number(i, u"保自");
        else if (m == u"補") buf.adjustment += months.number(i, u"保自");
        else if (const int k = m.toInt(); k >= 1 && k <= 12) {
            buf.a[k - 1] = months.number(i, u"保自");
            buf.b[k - 1] = months.number(i, u"健自");
        }
    }
    return buf;
}

int findPremiumRow(const Table& d1, const QString& year, const QString& staffNo) {
    const QString y = trim(year), n = trim(staffNo);
    for (int r : d1.visibleRows())
        if (trim(d1.text(r, u"年")) == y && trim(d1.text(r, u"no")) == n) return r;
    return -1;
}

void storeMonth(Table& d1, Table& b4, const QString& year, const PremiumBuffer& buf, int month) {
    // Checked before anything is written, since the month also indexes the arrays.
    if (buf.no.isEmpty() || month < 1 || month > 12) return;
    const QString y = trim(year);
    const QString mm = QStringLiteral("%1").arg(month, 2, 10, QChar(u'0'));
    // Year 112 and month 3 give 11203, the form that premiumMonths takes apart again.
    const QString key = y + mm;
    const Decimal insurance = buf.a[month - 1], health = buf.b[month - 1];

    int r = -1;
    for (int i : b4.visibleRows())
        if (trim(b4.text(i, u"no")) == buf.no && trim(b4.text(i, u"年月")) == key) {
            r = i;
            break;
        }
    if (r < 0) r = b4.append({{QStringLiteral("no"), buf.no}, {QStringLiteral("年月"), key}});
    const RowSet staff = loadIfThere(u"b1");
    const int s = staffRow(staff, buf.no);
    const QString code = s < 0 ? QString() : staff.trimmed(s, u"保險");
    QList<std::pair<QString, Value>> values{{QStringLiteral("健自"), health}};
    // The start of the insurance code picks the ledger column; premiumMonths later adds both
    // columns into 保自.
    if (code.startsWith(u'公')) values.append({QStringLiteral("公自"), insurance});
    else if (code.startsWith(u'勞')) values.append({QStringLiteral("勞自"), insurance});
    b4.setValues(r, values);

    // The premium month table keeps the screen's view of the year.
    const QString monthsPath = root::table(QStringLiteral("sql/保"));
    // Builds the whole year for everybody, not just this person, so the table is complete before
    // the one row is changed.
    if (!Table::exists(monthsPath)) writePremiumMonths(y);
    Table months = Table::open(monthsPath);
    int m = -1;
    for (int i : months.visibleRows())
        if (trim(months.text(i, u"no")) == buf.no && trim(months.text(i, u"月")) == mm) {
            m = i;
            break;
        }
    if (m < 0) m = months.append({{QStringLiteral("no"), buf.no}, {QStringLiteral("月"), mm}});
    months.setValues(m, {{QStringLiteral("保自"), insurance}, {QStringLiteral("健自"), health}});

    const int row = findPremiumRow(d1, y, buf.no);
    // Without a summary row for the year, the month stays stored in b4 and sql/保 and no d1 row is
    // created.
    if (row < 0) return;
    QList<std::pair<QString, Value>> totals{{QStringLiteral("保"), buf.insuranceTotal()}, {QStringLiteral("健"), buf.healthTotal()}};
    // Clears all slots because applySplit writes just those it needs: if health drops to 0 it
    // writes none, and the old shares would remain.
    for (int k = 1; k <= 5; ++k) totals.append({QStringLiteral("健%1").arg(k), Decimal()});
    d1.setValues(row, totals);
    applySplit(d1, row, staff, capOf());
}

// Takes the slots as they stand and does not split again, so an edited slot survives. Slots 334,
// 333 and 333 store 1000 in 健, and with a 保 of 500 the result is 1500.
Decimal recomputeHealth(Table& d1, int row) {
    Decimal health;
    for (int k = 1; k <= 5; ++k) health += d1.number(row, QStringLiteral("健%1").arg(k));
    d1.setNumber(row, u"健", health);
    return health + d1.number(row, u"保");
}

} // namespace lorq::annual
