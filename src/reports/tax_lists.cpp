/*
 * Gathers a month's taxable pay from two sources, the fixed pay rows in b4 and the non-fixed items
 * in b3, and gives it out as a list of persons and as statistics over four withholding categories.
 * Each runner computes a RowSet, stores it as a table under sql and hands it to the context under
 * the layout's name. The statistics take a detour over a work list in which a person can hold
 * several rows, told apart by the category code k. The steps that build this list depend on their
 * order, because later ones look up, extend or recode rows that earlier ones appended.
 */
#include "reports/tax_lists.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "reports/month_rows.h"
#include "reports/programs.h"
#include <map>

namespace lorq::reports {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;
using rows::num;

// Adds up fixed and non-fixed amounts per staff number in one pass over each source, then joins
// name, unit and grade key from b1. Someone with only non-fixed income still gets a row, with 所得
// and 稅 at 0.
RowSet taxableIncomeList(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    struct Person {
        int b1 = -1;
        int64_t income = 0, tax = 0, other = 0, otherTax = 0;
    };
    QList<QString> order;
    QHash<QString, Person> people;
    // Returns the person's running totals, creating them at the first sighting; the b1 row given
    // then is kept. The order list exists because QHash has no dependable iteration order. The
    // reference holds only until the next insertion, so use it before calling this again.
    auto person = [&](const QString& no, int b1) -> Person& {
        if (!people.contains(no)) {
            order.append(no);
            people.insert(no, Person{b1});
        }
        return people[no];
    };
    for (const rows::Joined& j : rows::monthStaff(t, month, staff)) {
        // The row's tax is skipped along with it: 所得 0 with 稅 500 adds nothing to this list, while
        // the work list below does count such a row.
        if (rows::amount(t.b4, j.row, u"所得") <= 0) continue;
        Person& p = person(t.b4.trimmed(j.row, u"no"), j.b1);
        p.income += rows::amount(t.b4, j.row, u"所得");
        p.tax += rows::amount(t.b4, j.row, u"稅");
    }
    for (const rows::Joined& j : rows::monthItems(t, month, staff)) {
        // Only zero is skipped, so a negative part lowers the sum: 應稅 3000 and -1000 give 非固 2000.
        if (rows::amount(t.b3, j.row, u"應稅") == 0) continue;
        Person& p = person(t.b3.trimmed(j.row, u"no"), j.b1);
        p.other += rows::amount(t.b3, j.row, u"應稅");
        p.otherTax += rows::amount(t.b3, j.row, u"稅");
    }
    const QHash<QString, QString> units = rows::lookup(t.a7, u"單位", u"inx");
    RowSet out({rows::fieldOf("b1", "姓名"), rows::fieldOf("b1", "單位"), rows::fieldOf("b4", "所得"), rows::fieldOf("b4", "稅"),
                FieldDef::number(QStringLiteral("非固"), 7), FieldDef::number(QStringLiteral("非固稅"), 6),
                FieldDef::text(QStringLiteral("k"), 1), FieldDef::text(QStringLiteral("inx"), 3), rows::fieldOf("b1", "月支")});
    for (const QString& no : order) {
        const Person& p = people[no];
        const QString unit = t.b1.trimmed(p.b1, u"單位");
        // A person whose unit is not in a7 has no inx to sort by and is left out of the list.
        if (!units.contains(unit)) continue;
        out.append({Value(t.b1.trimmed(p.b1, u"姓名")), Value(unit), num(p.income), num(p.tax), num(p.other),
                    num(p.otherTax), Value(p.tax + p.otherTax > 0 ? QStringLiteral("1") : QStringLiteral("0")),
                    Value(units.value(unit)), Value(t.b1.trimmed(p.b1, u"月支"))});
    }
    // k is "1" when the two taxes together exceed 0. The columns inx and 月支 serve this sort alone
    // and are dropped by the selection after it.
    out.sortBy({{QStringLiteral("k"), true}, {QStringLiteral("inx")}, {QStringLiteral("月支")}});
    return out.selected({QStringLiteral("姓名"), QStringLiteral("單位"), QStringLiteral("所得"), QStringLiteral("稅"),
                         QStringLiteral("非固"), QStringLiteral("非固稅"), QStringLiteral("k")});
}

RowSet withholdingWorkList(const QString& month, const StaffFilter& staff) {
    const rows::Tables t = rows::Tables::open();
    // One line of the work list. income and tax come from fixed pay, other and otherTax from
    // non-fixed items. k is "1" for fixed pay taxed by the table, "2" for fixed pay at the flat
    // rate, "3" for taxed non-fixed pay and "4" for no tax withheld; step 6 also puts tax without
    // fixed income under "3".
    struct Row {
        QString no;
        int64_t income = 0, tax = 0;
        QString k;
        int64_t other = 0, otherTax = 0;
    };
    QList<Row> list;
    // Finds the first row of this person in category k, or gives -1. The result is a position in
    // the list, so it goes stale once an earlier row is removed.
    auto categoryRow = [&](const QString& no, const char* k) -> int {
        for (int i = 0; i < list.size(); ++i)
            if (list[i].no == no && list[i].k == QString::fromUtf8(k)) return i;
        return -1;
    };
    const QList<rows::Joined> fixed = rows::monthStaff(t, month, staff);
    const QList<rows::Joined> items = rows::monthItems(t, month, staff);
    // 1. Fixed pay with taxable income and no tax.
    for (const rows::Joined& j : fixed)
        if (rows::amount(t.b4, j.row, u"所得") != 0 && rows::amount(t.b4, j.row, u"稅") == 0)
            list.append({t.b4.trimmed(j.row, u"no"), rows::amount(t.b4, j.row, u"所得"), 0, QStringLiteral("4")});
    // 2. Non-fixed taxable parts without tax, per person, onto the person's category-4 row.
    QList<QString> order;
    QHash<QString, int64_t> untaxed;
    QHash<QString, std::pair<int64_t, int64_t>> taxed;
    QList<QString> taxedOrder;
    for (const rows::Joined& j : items) {
        const QString no = t.b3.trimmed(j.row, u"no");
        const int64_t part = rows::amount(t.b3, j.row, u"應稅"), tax = rows::amount(t.b3, j.row, u"稅");
        // The split is made per item, so one person can land in both maps: items of 3000 without
        // tax and 20000 with tax 1000 give 3000 for category 4 and 20000/1000 for category 3.
        if (part != 0 && tax == 0) {
            if (!untaxed.contains(no)) order.append(no);
            untaxed[no] += part;
        }
        if (part > 0 && tax > 0) {
            if (!taxed.contains(no)) taxedOrder.append(no);
            taxed[no].first += part;
            taxed[no].second += tax;
        }
    }
    for (const QString& no : order) {
        // The row from step 1 is reused where there is one, so that untaxed fixed pay of 30000 and
        // untaxed items of 2000 make one person in category 4, not two. Without such a row, one
        // with 所得 0 is added.
        int i = categoryRow(no, "4");
        if (i < 0) {
            list.append({no, 0, 0, QStringLiteral("4")});
            i = int(list.size()) - 1;
        }
        list[i].other = untaxed.value(no);
    }
    // 3, 4. Fixed pay taxed by the table (扣方 0 or 1) or at the flat rate (扣方 2).
    for (const rows::Joined& j : fixed) {
        if (rows::amount(t.b4, j.row, u"所得") <= 0 || rows::amount(t.b4, j.row, u"稅") <= 0) continue;
        const int64_t method = t.b1.integer(j.b1, u"扣方");
        // Any other 扣方 leaves k empty, and the person gets no row from this step.
        const QString k = method == 0 || method == 1 ? QStringLiteral("1") : method == 2 ? QStringLiteral("2") : QString();
        if (k.isEmpty()) continue;
        list.append({t.b4.trimmed(j.row, u"no"), rows::amount(t.b4, j.row, u"所得"), rows::amount(t.b4, j.row, u"稅"), k});
    }
    // 5. Taxed non-fixed payments, one row per person.
    for (const QString& no : taxedOrder)
        list.append({no, 0, 0, QStringLiteral("3"), taxed[no].first, taxed[no].second});
    // 6. Tax on fixed pay without taxable income: the person's category-4 row becomes category
    // 3. One who already has a category-3 row keeps that one row, with the category-4 amounts
    // folded in, so that he still counts once in category 3.
    for (const rows::Joined& j : fixed) {
        // Takes exactly the fixed rows that steps 1, 3 and 4 pass over: 所得 of 0 but a positive 稅.
        if (rows::amount(t.b4, j.row, u"所得") != 0 || rows::amount(t.b4, j.row, u"稅") <= 0) continue;
        const QString no = t.b4.trimmed(j.row, u"no");
        int i = categoryRow(no, "4");
        // Example: 稅 500 without 所得, untaxed items of 3000 and taxed items of 20000/1000. Step 2
        // made a category-4 row with 3000 and step 5 a category-3 row with 20000/1000; folded,
        // they leave one category-3 row with 稅 500, 非固 23000 and 非固稅 1000.
        if (const int three = categoryRow(no, "3"); three >= 0) {
            if (i >= 0) {
                list[three].income += list[i].income;
                list[three].other += list[i].other;
                list[three].otherTax += list[i].otherTax;
                // Removing the row moves those behind it up by one, so the category-3 row has to
                // be looked up again before it is written to.
                list.removeAt(i);
            }
            i = categoryRow(no, "3");
        } else if (i < 0) {
            list.append({no, 0, 0, QStringLiteral("4")});
            i = int(list.size()) - 1;
        }
        list[i].k = QStringLiteral("3");
        // Steps 1, 2 and 5 leave 稅 at 0 in their rows, so this assignment loses none of their
        // amounts.
        list[i].tax = rows::amount(t.b4, j.row, u"稅");
    }
    RowSet out({rows::fieldOf("b1", "no"), rows::fieldOf("b4", "所得"), rows::fieldOf("b4", "稅"),
                FieldDef::text(QStringLiteral("k"), 1), FieldDef::number(QStringLiteral("非固"), 7),
                FieldDef::number(QStringLiteral("非固稅"), 6)});
    for (const Row& r : list) out.append({Value(r.no), num(r.income), num(r.tax), Value(r.k), num(r.other), num(r.otherTax)});
    return out;
}

// Counts rows of the work list, so a person with taxed fixed pay and taxed items counts once in
// category 1 or 2 and once more in category 3.
RowSet withholdingByMethod(const RowSet& work) {
    RowSet out({FieldDef::text(QStringLiteral("區"), 1), FieldDef::text(QStringLiteral("項"), 30),
                FieldDef::number(QStringLiteral("人"), 6), FieldDef::number(QStringLiteral("額"), 12),
                FieldDef::number(QStringLiteral("稅"), 12)});
    const QStringList captions{QStringLiteral("每月給付薪資：按扣繳稅額表"), QStringLiteral("每月給付薪資：按 5% 扣繳"),
                               QStringLiteral("非每月給付薪資：按 5% 扣繳"), QStringLiteral("免扣繳人數")};
    // A category without rows still gets its line, with zeros. The captions stand in the order of
    // the k codes, so the two must be changed together.
    for (int c = 1; c <= 4; ++c) {
        int64_t people = 0, income = 0, tax = 0;
        for (int i = 0; i < work.size(); ++i) {
            if (work.trimmed(i, u"k") != QString::number(c)) continue;
            ++people;
            income += work.number(i, u"所得").toInt64() + work.number(i, u"非固").toInt64();
            tax += work.number(i, u"稅").toInt64() + work.number(i, u"非固稅").toInt64();
        }
        out.append({Value(QString::number(c)), Value(captions[c - 1]), num(people), num(income), num(tax)});
    }
    return out;
}

void runTaxableIncomeList(RunContext& ctx) {
    const RowSet list = taxableIncomeList(ctx.month, ctx.staff);
    list.writeTo(root::table(QStringLiteral("sql/清冊_稅")));
    ctx.hand(ctx.request(QStringLiteral("清冊_稅"), list));
}

void runWithholdingByMethod(RunContext& ctx) {
    const RowSet work = withholdingWorkList(ctx.month, ctx.staff);
    work.writeTo(root::table(QStringLiteral("sql/清冊")));
    // Computed from the work list in memory, not read back from the table just written.
    const RowSet table = withholdingByMethod(work);
    table.writeTo(root::table(QStringLiteral("sql/統計_稅a")));
    rows::Tables t = rows::Tables::open();
    const int u = t.unitRow();
    t.a1.setText(u, u"年月", t.a1.trimmed(u, u"年月") + QStringLiteral("「當月所得」"));
    ctx.hand(ctx.request(QStringLiteral("統計_稅a"), table));
}

// The names registered here are the same ones the runners pass to ctx.request.
void addTaxPrograms() {
    addProgram(QStringLiteral("清冊_稅"), runTaxableIncomeList);
    addProgram(QStringLiteral("統計_稅a"), runWithholdingByMethod);
}

} // namespace lorq::reports
