/*
 * Joins the monthly pay tables to the staff list and turns them into two report row sets, one of
 * pay per unit and one of employer burden per person. Both reports open the tables, take the
 * accepted staff from listedStaff and drop month rows whose staff number is not among them. The
 * unit order found there travels with each row and decides the sorting. burdenExportOrder works on
 * the finished burden rows, so it relies on the column names that burdenDetails gives them.
 */
#include "reports/assistant.h"
#include "platform/core/big5.h"
#include "platform/core/rocdate.h"
#include "reports/month_rows.h"

namespace lorq::reports {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;
using rows::num;

namespace {

// b1 is a row index into the b1 table of the same Tables object, so a Person means nothing once
// another set of tables is opened.
struct Person {
    int b1 = -1;
    QString unitOrder;
};

// The staff records whose unit and title the code tables list.
QHash<QString, Person> listedStaff(const rows::Tables& t) {
    const QHash<QString, QString> units = rows::lookup(t.a7, u"單位", u"inx");
    // Only the keys of this lookup are used, to test that a title is listed; the unit lookup also
    // supplies the order text.
    const QHash<QString, QString> titles = rows::lookup(t.a6, u"職稱", u"inx");
    QHash<QString, Person> out;
    for (int r : rows::live(t.b1)) {
        const QString no = t.b1.trimmed(r, u"no");
        const QString unit = t.b1.trimmed(r, u"單位");
        // The first accepted record of a staff number wins. A record turned down for its unit or
        // title is not stored, so a later one with the same number can still be taken.
        if (out.contains(no) || !units.contains(unit) || !titles.contains(t.b1.trimmed(r, u"職稱"))) continue;
        out.insert(no, {r, units.value(unit)});
    }
    return out;
}

} // namespace

RowSet assistantPay(const QString& monthKey, const AssistantCaps& caps) {
    const rows::Tables t = rows::Tables::open();
    const QHash<QString, Person> staff = listedStaff(t);
    struct Taken {
        int b4, b1;
        QString unitOrder;
    };
    QList<Taken> taken;
    const QString key = text::trim(monthKey);
    for (int r : rows::live(t.b4)) {
        if (t.b4.trimmed(r, u"年月") != key) continue;
        const auto it = staff.constFind(t.b4.trimmed(r, u"no"));
        if (it != staff.constEnd()) taken.append({r, it->b1, it->unitOrder});
    }
    // The units are created below in the order their first row turns up, so this sort sets the
    // order of the report. Being stable, it leaves rows with equal order text in table order.
    std::stable_sort(taken.begin(), taken.end(),
                     [](const Taken& a, const Taken& b) { return big5::compare(a.unitOrder, b.unitOrder) < 0; });
    RowSet out({rows::fieldOf("b1", "單位"), FieldDef::number(QStringLiteral("應發金額"), 10),
                FieldDef::number(QStringLiteral("月薪總額"), 10), FieldDef::number(QStringLiteral("日薪總額"), 10),
                FieldDef::number(QStringLiteral("月薪人數"), 5), FieldDef::number(QStringLiteral("日薪人數"), 5),
                FieldDef::text(QStringLiteral("備註"), 20)});
    struct Unit {
        QString name;
        int64_t pay = 0, monthly = 0, daily = 0, monthlyHeads = 0, dailyHeads = 0;
    };
    QList<Unit> units;
    for (const Taken& k : taken) {
        const QString unit = t.b1.trimmed(k.b1, u"單位"), title = t.b1.trimmed(k.b1, u"職稱");
        // Units are told apart by name, not by order text, so two units that share an order text
        // still get a row each.
        auto it = std::find_if(units.begin(), units.end(), [&](const Unit& u) { return u.name == unit; });
        if (it == units.end()) {
            units.append({unit});
            // The iterator is taken again because appending can move the list's storage and leave
            // the old one dangling.
            it = units.end() - 1;
        }
        int64_t pay = 0;
        for (const char* f : {"月支薪額", "專業加給", "主管加給", "地域加給", "原月支薪額", "原專業加給", "原主管加給"})
            pay += rows::amount(t.b4, k.b4, QString::fromUtf8(f));
        it->pay += pay;
        // A title that starts with neither character counts in the unit's pay only. With 30,000
        // under 月, 8,000 under 日 and 5,000 under another title, the columns read 43,000, 30,000
        // and 8,000.
        if (title.startsWith(u"月")) {
            it->monthly += pay;
            ++it->monthlyHeads;
        } else if (title.startsWith(u"日")) {
            it->daily += pay;
            ++it->dailyHeads;
        }
    }
    for (const Unit& u : units) {
        QString marks;
        // Only pay above a cap is marked: with a cap of 100,000, a unit at 100,000 stays unmarked
        // and one at 100,001 is marked.
        if (u.pay > caps.total) marks = QStringLiteral("總額超額、");
        if (u.daily > caps.daily) marks = text::trim(marks) + QStringLiteral("日薪超額");
        out.append({Value(u.name), num(u.pay), num(u.monthly), num(u.daily), num(u.monthlyHeads), num(u.dailyHeads), Value(marks)});
    }
    return out;
}

RowSet burdenDetails(const QString& start, const QString& end) {
    const rows::Tables t = rows::Tables::open();
    const QHash<QString, Person> staff = listedStaff(t);
    const int from = roc::monthKeyValue(text::trim(start)), to = roc::monthKeyValue(text::trim(end));
    auto inPeriod = [&](const QString& key) {
        const int v = roc::monthKeyValue(text::trim(key));
        // A key with the value 0 is left out even when the start of the period is 0 too. Both ends
        // of the period belong to it.
        return v != 0 && v >= from && v <= to;
    };
    RowSet out({rows::fieldOf("b1", "no"), rows::fieldOf("b1", "單位"), FieldDef::text(QStringLiteral("月"), 2),
                rows::fieldOf("b1", "姓名"), rows::fieldOf("b1", "職稱"), rows::fieldOf("b3", "項", "項目"),
                FieldDef::number(QStringLiteral("金額"), 10), FieldDef::text(QStringLiteral("單序"), 3)});
    // The values must follow the field order of `out`. The month is the last two characters of the
    // key, so a key ending in 03 gives 03 and the year is not kept.
    auto add = [&](RowSet& part, const QString& no, const Person& p, const QString& key, const QString& item, int64_t amount) {
        part.append({Value(no), Value(t.b1.trimmed(p.b1, u"單位")), Value(text::trim(key).right(2)),
                     Value(t.b1.trimmed(p.b1, u"姓名")), Value(t.b1.trimmed(p.b1, u"職稱")), Value(item), num(amount),
                     Value(p.unitOrder)});
    };
    // Each source is gathered and sorted on its own before it is appended, so the result keeps
    // three blocks in this order, followed by the b3 items.
    for (const char* source : {"補助健保", "補助勞保", "公提勞退"}) {
        const QString field = QString::fromUtf8(source);
        const QString item = field == u"補助健保" ? QStringLiteral("健保補助")
                             : field == u"補助勞保" ? QStringLiteral("勞保補助")
                                                    : QStringLiteral("勞退補助");
        RowSet part(out.fields());
        for (int r : rows::live(t.b4)) {
            const int64_t amount = rows::amount(t.b4, r, field);
            // Zero amounts make no row, while negative ones do.
            if (amount == 0 || !inPeriod(t.b4.trimmed(r, u"年月"))) continue;
            const auto it = staff.constFind(t.b4.trimmed(r, u"no"));
            if (it == staff.constEnd()) continue;
            add(part, it.key(), *it, t.b4.trimmed(r, u"年月"), item, amount);
        }
        part.sortBy({{QStringLiteral("單序")}, {QStringLiteral("月")}});
        for (const QList<Value>& row : part.rows()) out.append(row);
    }
    RowSet items(out.fields());
    for (int r : rows::live(t.b3)) {
        const int64_t amount = rows::amount(t.b3, r, u"金額");
        // Of the b3 records only those with 發扣 equal to 3 are taken, under the item name they
        // carry themselves.
        if (t.b3.integer(r, u"發扣") != 3 || amount == 0 || !inPeriod(t.b3.trimmed(r, u"年月"))) continue;
        const auto it = staff.constFind(t.b3.trimmed(r, u"no"));
        if (it == staff.constEnd()) continue;
        add(items, it.key(), *it, t.b3.trimmed(r, u"年月"), t.b3.trimmed(r, u"項"), amount);
    }
    // These rows mix several items, so the item joins the sort keys; in the blocks above it is the
    // same throughout.
    items.sortBy({{QStringLiteral("單序")}, {QStringLiteral("月")}, {QStringLiteral("項目")}});
    for (const QList<Value>& row : items.rows()) out.append(row);
    return out;
}

// Sorting by unit before item breaks up the item blocks of burdenDetails, so that all burden of
// one unit stands together.
RowSet burdenExportOrder(const RowSet& details) {
    return details.ordered({{QStringLiteral("單序")}, {QStringLiteral("項目")}, {QStringLiteral("月")}, {QStringLiteral("no")}});
}

} // namespace lorq::reports
