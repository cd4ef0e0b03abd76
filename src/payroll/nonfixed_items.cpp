/*
 * Computes tax and supplementary premium for rows of non-fixed pay items, and maintains those rows
 * and the catalogue of item names. rowTax and rowPremium only calculate: they take the rates from
 * NonFixedRates and leave storing to the caller. rowPremium also needs the number list of sql/xx1,
 * which rebuildInsuredHere fills from the monthly rows, InsuredHere::load reads back and
 * clearInsuredHere empties. Row searches compare trimmed texts and take the first match. Removal
 * marks rows; the sweeps and removeCatalogueName also pack the table, deleteItemRows does not.
 */
#include "payroll/nonfixed_items.h"
#include "payroll/records.h"
#include <QHash>
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <algorithm>

namespace lorq::payroll {

using dbf::Table;
using dbf::Value;

namespace {

const QString kDeferredFormat = QStringLiteral("90"); // never freed of tax by the floor
bool isNineAB(QStringView f) { return f == u"9A" || f == u"9B"; }

// Readers take an empty format as salary.
QString effectiveFormat(QStringView format) {
    QString f = text::trim(format);
    return f.isEmpty() ? kSalaryFormat : f;
}

void sortNames(QStringList& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return big5::compare(a, b) < 0; });
}

// This number is stored in 發扣, so the enumerators' values are part of the data on file and must
// not be renumbered.
int classValue(ItemClass c) { return int(c); }



QString xx1Path() { return root::table(QStringLiteral("sql/xx1")); }

QList<dbf::FieldDef> xx1Fields() {
    return {dbf::FieldDef::text(QStringLiteral("no"), 5), dbf::FieldDef::number(QStringLiteral("健額"), 6)};
}

// Numbers and amounts are paired by index, so both lists must have the same length. Empty lists
// still write a table with its fields and no row.
void writeXx1(const QStringList& numbers, const QList<Decimal>& amounts) {
    QList<QList<Value>> rows;
    for (int i = 0; i < numbers.size(); ++i) rows.append({Value(numbers[i]), Value(amounts[i])});
    dbf::writeTable(xx1Path(), xx1Fields(), rows);
}

} // namespace

// ---- Income formats ---------------------------------------------------------------------

QList<IncomeFormat> incomeFormats(const Table& a8) {
    QList<IncomeFormat> out;
    for (int r : liveRows(a8)) {
        // Only these rows are listed; formatRate searches all live rows and can also find a format
        // left out here.
        if (a8.trimmed(r, u"inx") != u"1") continue;
        out.append({a8.trimmed(r, u"代"), a8.trimmed(r, u"別"), a8.number(r, u"比")});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const IncomeFormat& a, const IncomeFormat& b) { return big5::compare(a.code, b.code) < 0; });
    return out;
}

// The first matching row gives the rate, and an unknown format gives 0. An empty format is looked
// up as it is, without the salary default.
Decimal formatRate(const Table& a8, QStringView format) {
    const QString f = text::trim(format);
    for (int r : liveRows(a8))
        if (a8.trimmed(r, u"代") == f) return a8.number(r, u"比");
    return Decimal();
}

// ---- Row tax ----------------------------------------------------------------------------

NonFixedRates NonFixedRates::fromTable(const Table& a1) {
    const QList<int> rows = liveRows(a1);
    // Only the first live row counts. Without one it throws, since zero rates would silently yield
    // no tax.
    if (rows.isEmpty()) throw Error(QStringLiteral("單位資料 %1 沒有資料列").arg(a1.name()));
    const int r = rows.first();
    NonFixedRates out;
    out.稅_下 = a1.number(r, u"稅_下");
    out.稅_比 = a1.number(r, u"稅_比");
    out.保下 = a1.number(r, u"保下");
    out.保下9 = a1.number(r, u"保下9");
    out.補保_比 = a1.number(r, u"補保_比");
    return out;
}

// The rule decides which rate applies, how the floor is compared and which formats escape it, so
// the same amount can give different tax under different rules.
RowTax rowTax(const RowTaxInput& in, const NonFixedRates& rates) {
    const QString format = effectiveFormat(in.format);
    const Decimal floor = rates.稅_下;
    if (!in.taxable) {
        // Switching the item name keeps the row's earlier taxable part even though no tax is due;
        // the other rules reset it to 0.
        if (in.rule == TaxRule::NameToggle) return {in.previousTaxable, 0};
        return {0, 0};
    }
    const Decimal amount(static_cast<long long>(in.amount));
    switch (in.rule) {
    case TaxRule::AmountEdit: {
        const Decimal r = in.rate;
        RowTax out{in.amount, roundDollars(amount * r)};
        // "taxable part ≤ floor / rate" is taken as "taxable part × rate ≤ floor", which is
        // exact and needs no division; a rate of 0 already gives no tax.
        if (r.sign() > 0 && format != kDeferredFormat && amount * r <= floor) {
            // The product is compared unrounded, and equality counts as below. With a rate of 0.05
            // and a floor of 2000, an amount of 40000 gives exactly 2000 and no tax; 40020 gives
            // 2001 and keeps it.
            out.tax = 0;
            if (isNineAB(format)) {
                // Matters when the floor is above 2000. With a floor of 3000 and a rate of 0.05,
                // an amount of 50000 gives 2500: 9A and 9B keep that tax, cut to whole dollars,
                // while other formats pay none.
                out.tax = truncateDollars(amount * r);
                if (amount * r <= Decimal(2000)) out.tax = 0;
            }
        }
        return out;
    }
    case TaxRule::DefaultLoad: {
        RowTax out{in.amount, roundDollars(amount * in.rate)};
        // Here the rounded tax is compared and equality keeps it: with a floor of 2000, a product
        // of 1999.6 rounds to 2000 and stays.
        if (Decimal(static_cast<long long>(out.tax)) < floor && format != kDeferredFormat) out.tax = 0;
        return out;
    }
    case TaxRule::NameToggle: {
        // Uses the unit's rate 稅_比; in.rate plays no part under this rule.
        RowTax out{in.amount, roundDollars(amount * rates.稅_比)};
        if (Decimal(static_cast<long long>(out.tax)) < floor) out.tax = 0;
        return out;
    }
    case TaxRule::FileImport: {
        RowTax out{in.amount, 0};
        // A tax-free share of 0.3 on 10000 leaves 7000 taxable; without a share the whole amount
        // is.
        if (in.taxFreeShare) out.taxable = roundDollars(amount * (Decimal(1) - *in.taxFreeShare));
        // A tax given by the file is taken as it is, with no floor applied.
        if (in.fileTax) {
            out.tax = *in.fileTax;
            return out;
        }
        out.tax = roundDollars(Decimal(static_cast<long long>(out.taxable)) * rates.稅_比);
        const Decimal tax(static_cast<long long>(out.tax));
        // The tax is worked out on the reduced taxable part. Salary is measured against the unit's
        // floor, other formats against a fixed 2000, and the deferred format against neither.
        if (format != kDeferredFormat &&
            ((format == kSalaryFormat && tax < floor) || (format != kSalaryFormat && tax < Decimal(2000))))
            out.tax = 0;
        return out;
    }
    }
    return {};
}

// ---- Supplementary premium --------------------------------------------------------------

InsuredHere InsuredHere::load() {
    const QString path = xx1Path();
    // A missing table counts as an empty list, for which rowPremium returns nullopt.
    if (!Table::exists(path)) return {};
    Table t = Table::open(path);
    QSet<QString> numbers;
    for (int r : liveRows(t)) {
        const QString no = t.trimmed(r, u"no");
        // A blank number must not enter the set: it alone would make the list non-empty, and
        // rowPremium would start returning figures.
        if (!no.isEmpty()) numbers.insert(no);
    }
    return InsuredHere(std::move(numbers));
}

void clearInsuredHere() { writeXx1({}, {}); }

InsuredHere rebuildInsuredHere(int rocYear, const QString& monthKey, const Table& b4) {
    QStringList numbers;
    QList<Decimal> amounts;
    // Collects the rows of one month whose 健額 is above 0; the others do not count as insured here.
    auto take = [&](const QString& key) {
        for (int r : liveRows(b4)) {
            if (b4.trimmed(r, u"年月") != key) continue;
            const Decimal amount = b4.number(r, u"健額");
            if (amount.sign() <= 0) continue;
            numbers.append(b4.trimmed(r, u"no"));
            amounts.append(amount);
        }
    };
    if (rocYear >= 102) {
        take(text::trim(monthKey));
        // The test is on collected numbers, so a month that has rows but no positive 健額 also falls
        // back.
        if (numbers.isEmpty()) {
            // The latest month on file from ROC 101 on stands in for a month not yet computed.
            QString latest;
            for (int r : liveRows(b4)) {
                const QString key = b4.trimmed(r, u"年月");
                const Decimal value = Decimal::parse(key).value_or(Decimal());
                // A key that is not a number reads as 0 and is skipped; "10101" passes, "10012"
                // does not.
                if (value <= Decimal(10100)) continue;
                // Text comparison orders keys of equal length by month, so "11312" comes after
                // "11209".
                if (latest.isEmpty() || big5::compare(key, latest) > 0) latest = key;
            }
            if (!latest.isEmpty()) take(latest);
        }
    }
    // Written even when nothing was collected, so that the list of an earlier month does not
    // remain in force.
    writeXx1(numbers, amounts);
    // The table may hold a number twice when the month does; the returned set holds it once.
    return InsuredHere(QSet<QString>(numbers.begin(), numbers.end()));
}

std::optional<int64_t> rowPremium(const PremiumInput& in, const InsuredHere& list, const NonFixedRates& rates) {
    // Tested before the exemption: nullopt means that the premium cannot be determined, whereas 0
    // means that none is due.
    if (list.isEmpty()) return std::nullopt;
    const QString format = effectiveFormat(in.format);
    const Decimal taxable(static_cast<long long>(in.taxable));
    const bool exempt = !in.免二.isZero();
    if (exempt) return 0;
    // Salary bears the premium only for persons not on the list, and the limit itself counts. With
    // 保下 at 20000 and 補保_比 at 0.02, a taxable 20000 gives 400 and 19999 gives 0.
    if (format == kSalaryFormat && taxable >= rates.保下 && !list.contains(in.no))
        return roundDollars(taxable * rates.補保_比);
    // These formats have their own limit, and being on the list does not exempt them.
    if (isNineAB(format) && taxable >= rates.保下9) return roundDollars(taxable * rates.補保_比);
    return 0;
}

// ---- Rows -------------------------------------------------------------------------------

std::optional<int> findRow(const Table& b3, const RowKey& key) {
    const QString month = text::trim(key.monthKey), no = text::trim(key.no), item = text::trim(key.item);
    const int cls = classValue(key.itemClass);
    for (int r : liveRows(b3)) {
        if (b3.trimmed(r, u"年月") == month && b3.trimmed(r, u"項") == item && b3.integer(r, u"發扣") == cls &&
            b3.trimmed(r, u"no") == no)
            return r;
    }
    return std::nullopt;
}

// A new row carries only the four key fields. The caller has to set 金額, because sweepEmptyRows
// removes rows where it is zero.
int findOrAppendRow(Table& b3, const RowKey& key, bool* appended) {
    if (auto r = findRow(b3, key)) {
        if (appended) *appended = false;
        return *r;
    }
    const int r = b3.append({{QStringLiteral("年月"), Value(text::trim(key.monthKey))},
                             {QStringLiteral("no"), Value(text::trim(key.no))},
                             {QStringLiteral("項"), Value(text::trim(key.item))},
                             {QStringLiteral("發扣"), Value(Decimal(classValue(key.itemClass)))}});
    if (appended) *appended = true;
    return r;
}

int deleteItemRows(Table& b3, const QString& monthKey, const QString& item, ItemClass cls,
                   const std::optional<QSet<QString>>& numbers) {
    const QString month = text::trim(monthKey), name = text::trim(item);
    int count = 0;
    for (int r : liveRows(b3)) {
        if (b3.trimmed(r, u"年月") != month || b3.trimmed(r, u"項") != name ||
            b3.integer(r, u"發扣") != classValue(cls))
            continue;
        // Without a set, everyone's rows of the item go; an empty set matches nobody and deletes
        // nothing.
        if (numbers && !numbers->contains(b3.trimmed(r, u"no"))) continue;
        b3.markDeleted(r);
        ++count;
    }
    return count;
}

// Month and class are ignored, so any live row with the name counts, including one of another
// class.
bool itemNameInUse(const Table& b3, QStringView name) {
    const QString n = text::trim(name);
    for (int r : liveRows(b3))
        if (b3.trimmed(r, u"項") == n) return true;
    return false;
}

int sweepEmptyRows(Table& b3) {
    int count = 0;
    for (int r : liveRows(b3)) {
        if (b3.number(r, u"金額").isZero() || b3.trimmed(r, u"no").isEmpty() || b3.trimmed(r, u"項").isEmpty()) {
            b3.markDeleted(r);
            ++count;
        }
    }
    // Packing renumbers the rows, so row indexes obtained before the sweep must not be used
    // afterwards.
    b3.pack();
    return count;
}

// ---- Catalogue --------------------------------------------------------------------------

QStringList catalogueNames(const Table& a3, ItemClass cls) {
    QStringList names;
    QSet<QString> seen;
    for (int r : liveRows(a3)) {
        if (a3.integer(r, u"發扣") != classValue(cls)) continue;
        const QString n = a3.trimmed(r, u"非固");
        // Names are listed once even if the catalogue repeats them within the class.
        if (n.isEmpty() || seen.contains(n)) continue;
        seen.insert(n);
        names.append(n);
    }
    sortNames(names);
    return names;
}

// The search text is not trimmed, and an empty text matches every name of the class.
QStringList searchCatalogue(const Table& a3, ItemClass cls, QStringView text) {
    QStringList out;
    for (const QString& n : catalogueNames(a3, cls))
        if (n.contains(text, Qt::CaseInsensitive)) out.append(n);
    return out;
}

std::optional<int> findCatalogueRow(const Table& a3, QStringView name, ItemClass cls) {
    const QString n = text::trim(name);
    for (int r : liveRows(a3))
        if (a3.integer(r, u"發扣") == classValue(cls) && a3.trimmed(r, u"非固") == n) return r;
    return std::nullopt;
}

bool addCatalogueName(Table& a3, const QString& name, ItemClass cls) {
    // Names are unique within a class only; the same name may exist in another class.
    if (findCatalogueRow(a3, name, cls)) return false;
    QList<std::pair<QString, Value>> values{{QStringLiteral("非固"), Value(text::trim(name))},
                                            {QStringLiteral("發扣"), Value(Decimal(classValue(cls)))}};
    // Pay items start as taxable salary; a deduction gets neither a format nor a tax flag.
    if (cls != ItemClass::Deduction) {
        values.append({QStringLiteral("稅_類"), Value(kSalaryFormat)});
        values.append({QStringLiteral("稅"), Value(Decimal(1))});
    }
    a3.append(values);
    return true;
}

CatalogueItem chooseCatalogueItem(Table& a3, QStringView name, ItemClass cls) {
    const auto r = findCatalogueRow(a3, name, cls);
    if (!r) throw Error(QStringLiteral("項目「%1」不在非固定項目中").arg(text::trim(name)));
    CatalogueItem item;
    item.name = a3.trimmed(*r, u"非固");
    item.itemClass = cls;
    item.format = a3.trimmed(*r, u"稅_類");
    if (item.format.isEmpty()) {
        item.format = kSalaryFormat;
        // Choosing an item can therefore write to the catalogue: the salary default is stored, and
        // later reads find it in the row.
        a3.setText(*r, u"稅_類", item.format);
    }
    item.taxable = a3.integer(*r, u"稅") == 1;
    return item;
}

// A name that is not in the catalogue is passed over without an error, as in setCatalogueTaxable.
void setCatalogueFormat(Table& a3, QStringView name, ItemClass cls, const QString& format) {
    if (auto r = findCatalogueRow(a3, name, cls)) a3.setText(*r, u"稅_類", text::trim(format));
}

void setCatalogueTaxable(Table& a3, QStringView name, ItemClass cls, bool taxable) {
    if (auto r = findCatalogueRow(a3, name, cls)) a3.setNumber(*r, u"稅", Decimal(taxable ? 1 : 0));
}

RemoveResult removeCatalogueName(Table& a3, const Table& b3, QStringView name, ItemClass cls) {
    // Checked before anything is marked, so a refused removal leaves the catalogue unchanged. Use
    // under another class also blocks it.
    if (itemNameInUse(b3, name)) return RemoveResult::InUse;
    // One pass over the rows: a row marked deleted may stay visible until the pack.
    const QString n = text::trim(name);
    bool found = false;
    for (int r : liveRows(a3)) {
        if (a3.integer(r, u"發扣") != classValue(cls) || a3.trimmed(r, u"非固") != n) continue;
        // Every duplicate of the name in the class is marked, not just the first.
        a3.markDeleted(r);
        found = true;
    }
    if (!found) return RemoveResult::Missing;
    a3.pack();
    return RemoveResult::Removed;
}

int sweepEmptyCatalogueNames(Table& a3) {
    int count = 0;
    for (int r : liveRows(a3)) {
        if (a3.trimmed(r, u"非固").isEmpty()) {
            a3.markDeleted(r);
            ++count;
        }
    }
    a3.pack();
    return count;
}

// Joins each item row to its person, that person's unit and, if a6 is given, the title, and
// returns row indexes instead of copied values. They hold only while the tables are not packed.
// The lookups are built once, which avoids rescanning the staff for each item row.
QList<JoinedRow> joinedRows(const Table& b3, const Table& b1, const Table& a7, const Table* a6,
                            const std::function<bool(const Table&, int)>& keep) {
    // The staff, units and titles by their trimmed key, in stored order.
    QHash<QString, QList<int>> staff, units, titles;
    for (int r : liveRows(b1)) staff[b1.trimmed(r, u"no")].append(r);
    for (int r : liveRows(a7)) units[a7.trimmed(r, u"單位")].append(r);
    if (a6)
        for (int r : liveRows(*a6)) titles[a6->trimmed(r, u"職稱")].append(r);
    // Without a6 this one-element list keeps the innermost loop running once, with -1 as the title
    // index.
    const QList<int> noTitle{-1};
    QList<JoinedRow> out;
    for (int r : liveRows(b3)) {
        // Zero amounts are dropped before keep is asked; keep must be callable, as it is not
        // tested for being empty.
        if (b3.number(r, u"金額").isZero() || !keep(b3, r)) continue;
        // Works as an inner join: a row without a matching person or unit gives no result, nor
        // does one without a title when a6 is given. Duplicate keys multiply, so two staff records
        // with one number and one unit each give two results.
        for (int s : staff.value(b3.trimmed(r, u"no"))) {
            for (int u : units.value(b1.trimmed(s, u"單位"))) {
                const QList<int> t = a6 ? titles.value(b1.trimmed(s, u"職稱")) : noTitle;
                for (int title : t) out.append({r, s, u, title});
            }
        }
    }
    return out;
}

} // namespace lorq::payroll
