/*
 * Counts persons into amount brackets and writes the results, and the standard amounts, to scratch
 * tables. Counts are built by spread, turned into rows by countRows and stored by writeCounts;
 * standards go through standardRow and writeStandards. Both writers call prepare first and then
 * fill. The field lists and the row builders are matched by position, so a change to the order of
 * one needs the same change in the other.
 */
#include "reports/bracket_spread.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"

namespace lorq::reports::spread {

using dbf::FieldDef;
using dbf::Value;

namespace {

QString col(char prefix, int i) { return QStringLiteral("%1%2").arg(QLatin1Char(prefix)).arg(i); }
Value num(int64_t v) { return Value(Decimal(static_cast<long long>(v))); }

// Opens a scratch table for a new run: emptied, with every field the writer needs in the
// kind it needs (a previous run of another writer may have left a column as text).
dbf::Table prepare(const QString& path, const QList<FieldDef>& defs) {
    if (!dbf::Table::exists(path)) return dbf::Table::create(path, defs);
    dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    // Emptying comes before the field changes, so no old values have to be carried into a column
    // of another kind.
    t.zap();
    QList<dbf::Table::NewField> missing;
    for (const FieldDef& d : defs) {
        const int i = t.fieldIndex(d.name);
        // Only the kind of a field is compared, so an existing column keeps its width even if it
        // differs from the definition. Missing fields are collected and added together after the
        // loop.
        if (i < 0) missing.append({d, Value()});
        else if (t.field(i).isNumber() != d.isNumber() || t.field(i).isText() != d.isText()) t.alterField(d.name, d);
    }
    if (!missing.isEmpty()) t.addFields(missing);
    return t;
}

// Values are stored by field name, so the table's own column order does not matter; r[i] must
// belong to field i of the row set.
void fill(dbf::Table& t, const dbf::RowSet& rows) {
    for (const auto& r : rows.rows()) {
        QList<std::pair<QString, Value>> values;
        for (int i = 0; i < rows.fields().size(); ++i) values.append({rows.fields()[i].name, r[i]});
        t.append(values);
    }
}

} // namespace

// The match is exact, not a range: with brackets 100, 200, 300, an amount of 200 gives 2 and 250
// gives nothing. List position 49 gives 50, the highest result, so a bracket never lands on the
// totals slot.
std::optional<int> bracketOf(const QList<int64_t>& brackets, int64_t amount) {
    const int i = int(brackets.indexOf(amount));
    if (i < 0 || i >= kBrackets) return std::nullopt;
    return i + 1;
}

void count(Counts& c, const QList<int64_t>& brackets, const Person& p) {
    const auto b = bracketOf(brackets, p.amount);
    if (!b) return;
    // Every counted person is added to the bracket and to slot 51 alike, which keeps the totals
    // equal to the sum of slots 1 to 50.
    for (int i : {*b, kTotal}) {
        c.persons[i] += 1;
        c.whole[i] += p.whole;
        c.employee[i] += p.employee;
        c.employer[i] += p.employer;
    }
}

Counts spread(const QList<int64_t>& brackets, const QList<Person>& persons, const QString& label) {
    Counts c;
    c.label = label;
    for (const Person& p : persons) count(c, brackets, p);
    return c;
}

// standardRow computes its positions from this order: a1 is at 0, b1 at 50, c1 at 100 and d1 at
// 150.
QList<FieldDef> standardFields() {
    QList<FieldDef> f;
    for (int i = 1; i <= kBrackets; ++i) f << FieldDef::number(col('a', i), 6);
    for (char p : {'b', 'c', 'd'})
        for (int i = 1; i <= kBrackets; ++i) f << FieldDef::number(col(p, i), 7);
    return f;
}

QList<FieldDef> countFields() {
    QList<FieldDef> f{FieldDef::text(QStringLiteral("a"), 4)};
    for (int i = 1; i <= kTotal; ++i) f << FieldDef::number(col('a', i), 6);
    for (char p : {'b', 'c', 'd'})
        for (int i = 1; i <= kTotal; ++i) f << FieldDef::number(col(p, i), 10);
    f << FieldDef::number(kChangesField, 10) << FieldDef::text(kAmountTextField, 50);
    return f;
}

dbf::RowSet standardRow(const QList<Standard>& standards) {
    dbf::RowSet set(standardFields());
    // The row starts as zeros, so brackets beyond the end of a short list hold 0 rather than an
    // empty value.
    QList<Value> row(set.fields().size(), num(0));
    for (int i = 0; i < kBrackets && i < standards.size(); ++i) {
        row[i] = num(standards[i].heading);
        row[kBrackets + i] = num(standards[i].whole);
        row[2 * kBrackets + i] = num(standards[i].employee);
        row[3 * kBrackets + i] = num(standards[i].employer);
    }
    set.append(row);
    return set;
}

dbf::RowSet countRows(const QList<Counts>& groups, const QList<Statement>& statements) {
    dbf::RowSet set(countFields());
    for (int g = 0; g < groups.size(); ++g) {
        const Counts& c = groups[g];
        QList<Value> row{Value(c.label)};
        // The arrays go in the order of the a, b, c and d columns, and the loop starts at 1
        // because slot 0 has no column.
        for (const auto* a : {&c.persons, &c.whole, &c.employee, &c.employer})
            for (int i = 1; i <= kTotal; ++i) row << num((*a)[i]);
        // Statements belong to groups by position. A group without one still gets both values,
        // empty, so that the row has as many values as there are fields.
        if (g < statements.size()) row << num(statements[g].changes) << Value(statements[g].amountText);
        else row << Value() << Value(QString());
        set.append(row);
    }
    return set;
}

QString standardsPath() { return root::table(QStringLiteral("sql/退_1")); }
QString countsPath() { return root::table(QStringLiteral("sql/退_2")); }

void writeStandards(const QList<Standard>& standards, const QString& path) {
    dbf::Table t = prepare(path.isEmpty() ? standardsPath() : path, standardFields());
    fill(t, standardRow(standards));
}

// The table is emptied even when there are no groups, which leaves it with no rows.
void writeCounts(const QList<Counts>& groups, const QList<Statement>& statements, const QString& path) {
    dbf::Table t = prepare(path.isEmpty() ? countsPath() : path, countFields());
    fill(t, countRows(groups, statements));
}

} // namespace lorq::reports::spread
