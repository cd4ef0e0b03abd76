/*
 * Holds the working state of the screen that enters amounts of non-fixed items for one item class:
 * the chosen month key, the chosen item with its rate, the insured list and the listed persons.
 * Choosing a month and an item comes first, since together with the class they form the key of
 * each b3 row read or written. Edits go to b3 at once and the person list mirrors them; reload and
 * checkExisting read the list back from the table. Tax is computed before the premium, because the
 * premium is worked out from the format and taxable part already stored in the row.
 */
#include "payroll/nonfixed_payable.h"
#include "payroll/records.h"
#include "platform/core/big5.h"
#include "platform/dbf/table.h"
#include <algorithm>

namespace lorq::payroll {

using dbf::Table;
using dbf::Value;

namespace {

void byName(QList<PayablePerson>& persons) {
    // Names are compared in Big5 order, and the stable sort leaves persons of the same name in the
    // order they were listed.
    std::stable_sort(persons.begin(), persons.end(), [](const PayablePerson& a, const PayablePerson& b) {
        return big5::compare(a.name, b.name) < 0;
    });
}

Value money(int64_t v) { return Value(Decimal(static_cast<long long>(v))); }

} // namespace

// The rates of a1 and the staff facts and match keys of b1 are taken once here, so later changes
// to those tables do not reach this object. A missing rate row in a1 makes the construction fail
// with lorq::Error.
PayableWork::PayableWork(const Table& a1, Table& a3, const Table& a8, const Table& b1, Table& b3, const Table& b4,
                         ItemClass itemClass)
    : m_a3(a3), m_a8(a8), m_b3(b3), m_b4(b4), m_class(itemClass), m_rates(NonFixedRates::fromTable(a1)),
      m_matchKeys(staffMatchKeys(b1)) {
    m_item.itemClass = itemClass;
    // Empties the stored list as well, so that one left from earlier work cannot take effect
    // before a month is chosen.
    emptyInsuredHere();
    for (int r : liveRows(b1)) {
        const QString no = b1.trimmed(r, u"no");
        // When a staff number occurs more than once, its first visible record supplies the name,
        // 免二 and 免稅比.
        if (m_staff.contains(no)) continue;
        m_staff.insert(no, {b1.trimmed(r, u"姓名"), b1.number(r, u"免二"), b1.number(r, u"免稅比")});
    }
}

// The scratch table and the copy in memory are emptied together so that they agree. With an empty
// list rowPremium gives no value and stored premiums stay as they are.
void PayableWork::emptyInsuredHere() {
    clearInsuredHere();
    m_insured = InsuredHere();
}

// Month key and insured list depend on the year, so both go; chooseMonth sets them again.
void PayableWork::chooseYear() {
    m_key.clear();
    emptyInsuredHere();
}

// The key is the two trimmed texts joined: 113 and 05 give 11305. A year that is not a number
// converts to 0 and so falls on the side without an insured list.
void PayableWork::chooseMonth(const QString& year, const QString& month) {
    m_key = text::trim(year) + text::trim(month);
    const int y = text::trim(year).toInt();
    if (y >= 102)
        m_insured = rebuildInsuredHere(y, m_key, m_b4);
    else
        emptyInsuredHere();
}

bool PayableWork::addItem(const QString& name) {
    if (text::trim(name).isEmpty()) return false;
    return addCatalogueName(m_a3, name, m_class);
}

// When the catalogue lacks the name, the error leaves before the item is assigned, so the previous
// item, rate and list remain as they were.
void PayableWork::chooseItem(const QString& name) {
    m_item = chooseCatalogueItem(m_a3, name, m_class);
    m_rate = formatRate(m_a8, m_item.format);
    // The list belonged to the previous item: it goes, and nothing is left to copy.
    m_persons.clear();
    m_listItem.clear();
}

// Changes the catalogue and the rate for what is entered next. Rows already in b3 keep their
// format and tax until their amount is stored again.
void PayableWork::setFormat(const QString& format) {
    if (!hasItem()) return;
    m_item.format = text::trim(format);
    setCatalogueFormat(m_a3, m_item.name, m_class, m_item.format);
    m_rate = formatRate(m_a8, m_item.format);
}

// As with the format, rows already stored are not recomputed.
void PayableWork::setTaxable(bool taxable) {
    if (!hasItem()) return;
    m_item.taxable = taxable;
    setCatalogueTaxable(m_a3, m_item.name, m_class, taxable);
}

void PayableWork::clearItem() {
    m_item = CatalogueItem();
    // A default item is of class Payable, so the class of this screen has to be put back.
    m_item.itemClass = m_class;
    m_rate = Decimal();
    m_persons.clear();
    m_listItem.clear();
}

RemoveResult PayableWork::removeItem(const QString& name) {
    const RemoveResult r = removeCatalogueName(m_a3, m_b3, name, m_class);
    // A name still in use or not found changes nothing. After a removal the insured list is empty
    // too, so premiums are computed again only after the next chooseMonth.
    if (r == RemoveResult::Removed) {
        clearItem();
        emptyInsuredHere();
    }
    return r;
}

RowKey PayableWork::key(const QString& no) const { return {m_key, no, m_item.name, m_class}; }

// The list shows the given persons whether or not they have a row; reload then fills in the
// figures of those who do.
void PayableWork::listPersons(QList<StaffEntry> staff) {
    m_persons.clear();
    for (const StaffEntry& s : staff) m_persons.append({s.no, s.name});
    byName(m_persons);
    m_listItem = m_item.name;
    reload();
}

// Sets all figures to 0 first, so a person without a row shows 0 and not an old value. One pass
// over b3 then finds each person through an index by staff number. If a number is listed twice,
// only its last entry is filled; if it has several rows, the last one stored counts.
void PayableWork::reload() {
    QHash<QString, int> at;
    for (int i = 0; i < m_persons.size(); ++i) {
        PayablePerson& p = m_persons[i];
        p.amount = p.tax = p.premium = p.taxable = 0;
        p.marked = false;
        at.insert(text::trim(p.no), i);
    }
    if (!hasItem()) return;
    for (int r : liveRows(m_b3)) {
        if (m_b3.trimmed(r, u"年月") != m_key || m_b3.trimmed(r, u"項") != m_item.name ||
            m_b3.integer(r, u"發扣") != int(m_class))
            continue;
        const auto it = at.constFind(m_b3.trimmed(r, u"no"));
        if (it == at.constEnd()) continue;
        PayablePerson& p = m_persons[*it];
        p.amount = m_b3.integer(r, u"金額");
        p.tax = m_b3.integer(r, u"稅");
        p.premium = m_b3.integer(r, u"補保");
        // Kept too, so that a copy after any listing carries the taxable part with its tax.
        p.taxable = m_b3.integer(r, u"應稅");
    }
}

// Sums the amounts before tax and premium.
int64_t PayableWork::total() const {
    int64_t sum = 0;
    for (const PayablePerson& p : m_persons) sum += p.amount;
    return sum;
}

// Reads format and taxable part back from the row, so both must be stored before the call. When no
// value comes back, the row's 補保 is left untouched.
void PayableWork::premium(int row, const QString& no) {
    const StaffFacts facts = m_staff.value(text::trim(no));
    const auto p = rowPremium({no, m_b3.trimmed(row, u"格式"), m_b3.integer(row, u"應稅"), facts.免二}, m_insured, m_rates);
    if (p) m_b3.setNumber(row, u"補保", Decimal(static_cast<long long>(*p)));
}

// The one path for typed and default amounts. It stores the item's current format with the amount
// and replaces the tax, including one typed by hand; the premium has to come after setValues
// because it reads the new 應稅.
RowTax PayableWork::storeAmount(int row, const QString& no, int64_t amount, TaxRule rule) {
    RowTaxInput in;
    in.rule = rule;
    in.amount = amount;
    in.format = m_item.format;
    in.taxable = m_item.taxable;
    in.rate = m_rate;
    const RowTax t = rowTax(in, m_rates);
    m_b3.setValues(row, {{QStringLiteral("格式"), Value(m_item.format)},
                         {QStringLiteral("金額"), money(amount)},
                         {QStringLiteral("應稅"), money(t.taxable)},
                         {QStringLiteral("稅"), money(t.tax)}});
    premium(row, no);
    return t;
}

// Creates the row when the person has none. Typing 0 does not delete it: the row stays with amount
// 0 until sweepEmptyRows removes it.
void PayableWork::typeAmount(int person, int64_t amount) {
    if (person < 0 || person >= m_persons.size() || !hasItem()) return;
    PayablePerson& p = m_persons[person];
    const int row = findOrAppendRow(m_b3, key(p.no));
    const RowTax t = storeAmount(row, p.no, amount, TaxRule::AmountEdit);
    p.amount = amount;
    p.taxable = t.taxable;
    p.tax = t.tax;
    // Read back from the row, since the premium may have been left at its former value.
    p.premium = m_b3.integer(row, u"補保");
}

// Only changes an existing row, as a tax without an amount gets no row of its own. The typed tax
// holds until the amount is stored again, which recomputes it.
void PayableWork::typeTax(int person, int64_t tax) {
    if (person < 0 || person >= m_persons.size() || !hasItem()) return;
    PayablePerson& p = m_persons[person];
    if (const auto row = findRow(m_b3, key(p.no))) {
        m_b3.setNumber(*row, u"稅", Decimal(static_cast<long long>(tax)));
        p.tax = tax;
    }
}

// Like typeTax, it needs an existing row. The value can be replaced by the next stored amount when
// there is an insured list.
void PayableWork::typePremium(int person, int64_t value) {
    if (person < 0 || person >= m_persons.size() || !hasItem()) return;
    PayablePerson& p = m_persons[person];
    if (const auto row = findRow(m_b3, key(p.no))) {
        m_b3.setNumber(*row, u"補保", Decimal(static_cast<long long>(value)));
        p.premium = value;
    }
}

// Switches between nothing and the default: a row of 3000 goes to 0, and the next click with a
// default of 500 makes it 500. The row's 補保 is not touched either way.
void PayableWork::clickName(int person, int64_t defaultAmount) {
    if (person < 0 || person >= m_persons.size() || !hasItem()) return;
    PayablePerson& p = m_persons[person];
    const int row = findOrAppendRow(m_b3, key(p.no));
    if (m_b3.integer(row, u"金額") > 0) {
        m_b3.setValues(row, {{QStringLiteral("金額"), money(0)}, {QStringLiteral("應稅"), money(0)},
                             {QStringLiteral("稅"), money(0)}});
    } else if (defaultAmount > 0) {
        RowTaxInput in;
        in.rule = TaxRule::NameToggle;
        in.amount = defaultAmount;
        in.taxable = m_item.taxable;
        in.previousTaxable = m_b3.integer(row, u"應稅");
        // Uses the format already in the row, not the item's, and does not write one; a row just
        // appended therefore has none yet.
        in.format = m_b3.trimmed(row, u"格式");
        const RowTax t = rowTax(in, m_rates);
        m_b3.setValues(row, {{QStringLiteral("金額"), money(defaultAmount)},
                             {QStringLiteral("應稅"), money(t.taxable)},
                             {QStringLiteral("稅"), money(t.tax)}});
    }
    // Reading back covers all cases alike, including a default of 0 or less, where the row is left
    // as it was.
    p.amount = m_b3.integer(row, u"金額");
    p.taxable = m_b3.integer(row, u"應稅");
    p.tax = m_b3.integer(row, u"稅");
}

// Overwrites the amount of every listed person, also those who already had one. The list itself is
// refreshed once at the end.
void PayableWork::loadDefault(int64_t amount) {
    for (const PayablePerson& p : m_persons) {
        storeAmount(findOrAppendRow(m_b3, key(p.no)), p.no, amount, TaxRule::DefaultLoad);
    }
    reload();
}

// Restricts the deletion to the listed numbers, so other persons keep their rows of this item. An
// empty list deletes nothing, because an empty set is passed and not a missing one.
void PayableWork::deleteListed() {
    QSet<QString> numbers;
    for (const PayablePerson& p : m_persons) numbers.insert(text::trim(p.no));
    deleteItemRows(m_b3, m_key, m_item.name, m_class, numbers);
    m_b3.pack();
    reload();
}

// Builds the list from b3 instead of from chosen staff: only rows with an amount other than 0 and
// a known staff number appear, each row as its own entry.
void PayableWork::checkExisting() {
    m_persons.clear();
    m_listItem = m_item.name;
    for (int r : liveRows(m_b3)) {
        if (m_b3.trimmed(r, u"年月") != m_key || m_b3.trimmed(r, u"項") != m_item.name ||
            m_b3.integer(r, u"發扣") != int(m_class) || m_b3.number(r, u"金額").isZero())
            continue;
        const QString no = m_b3.trimmed(r, u"no");
        const auto staff = m_staff.constFind(no);
        if (staff == m_staff.constEnd()) continue; // joined to its staff record
        PayablePerson p{no, staff->name};
        p.amount = m_b3.integer(r, u"金額");
        p.tax = m_b3.integer(r, u"稅");
        p.premium = m_b3.integer(r, u"補保");
        p.taxable = m_b3.integer(r, u"應稅");
        m_persons.append(p);
    }
    byName(m_persons);
}

bool PayableWork::copyTo(const QString& targetKey) {
    if (!canCopy()) return false;
    const QString target = text::trim(targetKey);
    // Clears the item from the target month for all persons, not just those listed. The new rows
    // come from the list in memory, so deleting first does not lose their figures even when the
    // target is the current month.
    deleteItemRows(m_b3, target, m_item.name, m_class);
    m_b3.pack();
    for (const PayablePerson& p : m_persons) {
        m_b3.append({{QStringLiteral("年月"), Value(target)},
                     {QStringLiteral("no"), Value(text::trim(p.no))},
                     {QStringLiteral("項"), Value(m_item.name)},
                     {QStringLiteral("發扣"), Value(Decimal(int(m_class)))},
                     {QStringLiteral("金額"), money(p.amount)},
                     {QStringLiteral("應稅"), money(p.taxable)},
                     {QStringLiteral("稅"), money(p.tax)},
                     {QStringLiteral("格式"), Value(m_item.format)},
                     {QStringLiteral("補保"), money(0)}});
    }
    return true;
}

AmountImportResult PayableWork::importFile(const QString& path, const ImportOptions& options) {
    AmountFileLayout layout{true, options.matchById};
    // Used both for the width check and for storing, so the figures tested are worked out in the
    // same way as those written.
    const auto taxOf = [&](const QString& no, const AmountLine& line, int64_t sum) {
        RowTaxInput in;
        in.rule = TaxRule::FileImport;
        in.amount = sum;
        in.format = m_item.format;
        in.taxable = m_item.taxable;
        if (options.applyTaxFreeShare) in.taxFreeShare = m_staff.value(no).免稅比;
        // A tax text that cannot be read as an amount falls back to the default Decimal and does
        // not bring back the computed tax.
        if (options.taxFromFile) in.fileTax = roundDollars(readAmount(line.tax).value_or(Decimal()));
        return rowTax(in, m_rates);
    };
    // Takes the widths from the open b3, so the limits follow the table that is written to.
    const auto width = [&](QStringView field) { return m_b3.field(m_b3.fieldIndex(field)).width; };
    AmountImportRules rules;
    rules.amountWidth = width(u"金額");
    rules.taxRead = options.taxFromFile;
    // An empty text means the figures fit; otherwise the text names the one that does not. For a
    // field 6 wide, a tax of 1000000 is too long.
    rules.check = [&](const QString& no, const AmountLine& line, int64_t sum) {
        const RowTax t = taxOf(no, line, sum);
        if (!fitsWidth(t.taxable, width(u"應稅"))) return QStringLiteral("應稅金額 %1 超過應稅欄位的寬度").arg(t.taxable);
        if (!fitsWidth(t.tax, width(u"稅"))) return QStringLiteral("稅額 %1 超過稅額欄位的寬度").arg(t.tax);
        return QString();
    };
    const AmountImportResult result = importAmounts(
        path, layout, m_matchKeys,
        [&] {
            // The import replaces the item for the whole month: persons who do not occur in the
            // file lose their rows as well.
            deleteItemRows(m_b3, m_key, m_item.name, m_class);
            m_b3.pack();
        },
        [&](const QString& no, const AmountLine& line, int64_t amount) {
            bool appended = false;
            const int row = findOrAppendRow(m_b3, key(no), &appended);
            // Several lines of one person add up: 1000 and then 500 leave 1500, and the tax is
            // computed anew on 1500, not per line. This relies on each line being stored before
            // the next is handled.
            const int64_t sum = m_b3.integer(row, u"金額") + amount;
            const RowTax t = taxOf(no, line, sum);
            m_b3.setValues(row, {{QStringLiteral("格式"), Value(m_item.format)},
                                 {QStringLiteral("金額"), money(sum)},
                                 {QStringLiteral("應稅"), money(t.taxable)},
                                 {QStringLiteral("稅"), money(t.tax)}});
            premium(row, no);
            return appended;
        },
        rules);
    // Runs whatever the result says, so the list shows what b3 actually holds after the import.
    checkExisting();
    return result;
}

// Works on the tables passed in, not on the chosen month or item. Both calls delete and pack, so
// row numbers obtained earlier no longer hold.
void PayableWork::sweep(Table& b3, Table& a3) {
    sweepEmptyRows(b3);
    sweepEmptyCatalogueNames(a3);
}

} // namespace lorq::payroll
