/*
 * Reduces a list of payees to one row of totals, split by whether tax was withheld, and stores
 * that row in a scratch table. Counting touches no table. The overload without a table argument
 * finds or makes the table at the fixed path and hands it to the other overload, which empties it
 * and writes.
 */
#include "bonus/withholding.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"

namespace lorq::bonus {

WithholdingCounts countWithholding(const QList<WithholdingPayee>& payees) {
    WithholdingCounts c;
    for (const WithholdingPayee& p : payees) {
        // Zero tax falls in the untaxed group: payees 500 with tax 25 and 300 with tax 0 give 1,
        // 500, 25 and 1, 300.
        if (p.tax > 0) {
            ++c.taxedCount;
            c.taxedIncome += p.income;
            c.taxedTax += p.tax;
        } else {
            ++c.untaxedCount;
            c.untaxedIncome += p.income;
        }
    }
    return c;
}

QList<dbf::FieldDef> withholdingFields() {
    // Counts of one unit's payees and whole-dollar sums of one payment.
    return {dbf::FieldDef::number(QStringLiteral("人1"), 6), dbf::FieldDef::number(QStringLiteral("額1"), 12),
            dbf::FieldDef::number(QStringLiteral("稅1"), 12), dbf::FieldDef::number(QStringLiteral("人2"), 6),
            dbf::FieldDef::number(QStringLiteral("額2"), 12)};
}

void writeWithholding(dbf::Table& table, const WithholdingCounts& c) {
    table.zap();
    table.append({{QStringLiteral("人1"), dbf::Value(Decimal(c.taxedCount))},
                  {QStringLiteral("額1"), dbf::Value(c.taxedIncome)},
                  {QStringLiteral("稅1"), dbf::Value(c.taxedTax)},
                  {QStringLiteral("人2"), dbf::Value(Decimal(c.untaxedCount))},
                  {QStringLiteral("額2"), dbf::Value(c.untaxedIncome)}});
}

QString withholdingTablePath() { return root::table(QStringLiteral("sql/統計_稅")); }

void writeWithholding(const WithholdingCounts& counts) {
    const QString path = withholdingTablePath();
    bool fits = dbf::Table::exists(path);
    if (fits) {
        dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        // Only the field names are compared, not types or widths.
        for (const dbf::FieldDef& f : withholdingFields())
            if (!t.hasField(f.name)) fits = false;
        if (fits) {
            writeWithholding(t, counts);
            return;
        }
    }
    // The exclusive handle opened above is out of scope here, before the same path is created
    // again.
    dbf::Table t = dbf::Table::create(path, withholdingFields());
    writeWithholding(t, counts);
}

} // namespace lorq::bonus
