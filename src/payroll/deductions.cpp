/*
 * Keeps the deduction rows of one item in `b3`: edits them from a paged person list, imports them
 * from a file and shapes them for the outputs. A Ledger, bound to a table, a key and an item,
 * reads and writes the rows. Work holds the person list and makes a new Ledger for an operation,
 * so a changed key or item takes effect at the next call. Edits go to the table first, and the
 * list then takes the amount read back. The output functions use none of this state: they join the
 * tables, put the rows in order and then select columns.
 */
#include "payroll/deductions.h"
#include "payroll/records.h"
#include "payroll/nonfixed_items.h"
#include "platform/core/big5.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

namespace lorq::payroll::deductions {

namespace {

const QString kKey = QStringLiteral("年月");
const QString kNo = QStringLiteral("no");
const QString kItem = QStringLiteral("項");
const QString kClassField = QStringLiteral("發扣");
const QString kAmount = QStringLiteral("金額");

constexpr int kClass = static_cast<int>(ItemClass::Deduction);

bool isDeduction(const dbf::Table& t, int row) { return t.number(row, kClassField) == Decimal(kClass); }

// The item's rows joined to the staff record, the unit and (when asked) the title by the one
// join of the non-fixed prints, with the staff columns and the unit order (and the title
// order) carried as 單位序 and 職稱序.
dbf::RowSet joinedSet(const Sources& s, const std::function<bool(const dbf::Table&, int)>& keep, bool withTitle) {
    // The class test is added here, so the filters passed in need to look at the item and key
    // alone.
    const auto deductionKept = [&](const dbf::Table& t, int r) { return isDeduction(t, r) && keep(t, r); };
    const QStringList staffColumns = {QStringLiteral("姓名"), QStringLiteral("身分證"), QStringLiteral("單位"),
                                      QStringLiteral("職稱")};
    // Values are appended by position below, so the definitions and the values must keep the same
    // order: the `b3` fields, the staff columns, 單位序, then 職稱序 if asked for.
    QList<dbf::FieldDef> defs = s.b3.fields();
    for (const QString& c : staffColumns) defs.append(s.b1.field(s.b1.fieldIndex(c)));
    defs.append(dbf::FieldDef::text(QStringLiteral("單位序"), 3));
    if (withTitle) defs.append(dbf::FieldDef::text(QStringLiteral("職稱序"), 3));
    dbf::RowSet rows(defs);
    for (const JoinedRow& j : payroll::joinedRows(s.b3, s.b1, s.a7, withTitle ? &s.a6 : nullptr, deductionKept)) {
        QList<dbf::Value> v;
        for (int f = 0; f < s.b3.fieldCount(); ++f) v.append(s.b3.value(j.b3, f));
        for (const QString& c : staffColumns) v.append(s.b1.value(j.b1, c));
        v.append(s.a7.value(j.a7, u"inx"));
        // Without the title no `a6` table goes into the join, so `j.a6` is read only under this
        // flag.
        if (withTitle) v.append(s.a6.value(j.a6, u"inx"));
        rows.append(v);
    }
    return rows;
}

// The trimmed text is captured by value, so the filter stays valid after the caller's string is
// gone. Rows under any key pass.
std::function<bool(const dbf::Table&, int)> ofItem(const QString& item) {
    const QString it = text::trim(item);
    return [it](const dbf::Table& t, int r) { return t.trimmed(r, kItem) == it; };
}

std::function<bool(const dbf::Table&, int)> ofItemAndKey(const QString& item, const QString& key) {
    const QString it = text::trim(item);
    const QString k = text::trim(key);
    return [it, k](const dbf::Table& t, int r) { return t.trimmed(r, kItem) == it && t.trimmed(r, kKey) == k; };
}

// Needs a set joined with the title, since 職稱序 exists only there; the certificate and the chosen
// export sort by kUnitName instead.
const QList<dbf::RowSet::SortKey> kUnitTitleName = {{QStringLiteral("單位序")}, {QStringLiteral("職稱序")}, {QStringLiteral("姓名")}};
const QList<dbf::RowSet::SortKey> kUnitName = {{QStringLiteral("單位序")}, {QStringLiteral("姓名")}};

} // namespace

// An empty unit table, or one without the field, counts as standing.
Mode modeOf(const dbf::Table& a1) {
    if (a1.rowCount() == 0 || !a1.hasField(u"非扣")) return Mode::Standing;
    return a1.number(0, u"非扣") == Decimal(1) ? Mode::PerMonth : Mode::Standing;
}

// The month is not padded: "114" and "02" give "11402", but "114" and "2" give "1142". Callers
// must pass the month in the form the stored keys use.
QString workingKey(const QString& year, const QString& month) { return text::trim(year) + text::trim(month); }

Ledger::Ledger(dbf::Table& b3, QString key, const QString& item)
    : m_b3(b3), m_key(std::move(key)), m_item(text::trim(item)) {}

int Ledger::find(const QString& no) const {
    return findRow(m_b3, {m_key, text::trim(no), m_item, ItemClass::Deduction}).value_or(-1);
}

int Ledger::rowOf(const QString& no) {
    return findOrAppendRow(m_b3, {m_key, text::trim(no), m_item, ItemClass::Deduction});
}

// Returns what the column holds after the write, not the argument, so that the caller shows the
// stored value.
qint64 Ledger::setAmount(const QString& no, qint64 amount) {
    const int r = rowOf(no);
    m_b3.setNumber(r, kAmount, Decimal(static_cast<long long>(amount)));
    return m_b3.integer(r, kAmount);
}

// One pass over the table fills a lookup by staff number, which avoids a search per person. Should
// a number have two rows, the later one's amount is taken.
void Ledger::loadAmounts(QList<Person>& persons) const {
    QHash<QString, qint64> amounts;
    for (int r : liveRows(m_b3))
        if (m_b3.trimmed(r, kKey) == m_key && m_b3.trimmed(r, kItem) == m_item && isDeduction(m_b3, r))
            amounts.insert(m_b3.trimmed(r, kNo), m_b3.integer(r, kAmount));
    for (Person& p : persons) p.amount = amounts.value(text::trim(p.no), 0);
}

void Ledger::setAll(const QList<Person>& persons, qint64 amount) {
    for (const Person& p : persons) setAmount(p.no, amount);
}

// The rows of persons not listed stay. Packing removes the deleted rows, so row numbers taken
// before this call must not be used after it.
void Ledger::removeRows(const QList<Person>& persons) {
    QSet<QString> listed;
    for (const Person& p : persons) listed.insert(text::trim(p.no));
    deleteItemRows(m_b3, m_key, m_item, ItemClass::Deduction, listed);
    m_b3.pack();
}

QList<Person> Ledger::existing(const dbf::Table& b1) const {
    QHash<QString, QString> names;
    for (int r : liveRows(b1)) {
        const QString no = b1.trimmed(r, kNo);
        // The first live staff row of a number gives the name; later duplicates are ignored.
        if (!names.contains(no)) names.insert(no, b1.trimmed(r, u"姓名"));
    }
    QList<Person> out;
    for (int r : liveRows(m_b3)) {
        if (m_b3.trimmed(r, kKey) != m_key || m_b3.trimmed(r, kItem) != m_item || !isDeduction(m_b3, r)) continue;
        const qint64 amount = m_b3.integer(r, kAmount);
        const QString no = m_b3.trimmed(r, kNo);
        if (amount == 0 || !names.contains(no)) continue;
        out.append({no, names.value(no), amount});
    }
    // The stable sort leaves persons with equal names in table order.
    std::stable_sort(out.begin(), out.end(), [](const Person& a, const Person& b) { return big5::compare(a.name, b.name) < 0; });
    return out;
}

void Ledger::copyTo(const QString& targetKey, const QList<Person>& persons) {
    const QString target = text::trim(targetKey);
    // Clears the target for persons outside the list too. The amounts come from `persons`, not
    // from the table, so copying onto the ledger's own key does not lose them.
    deleteItemRows(m_b3, target, m_item, ItemClass::Deduction);
    m_b3.pack();
    for (const Person& p : persons)
        m_b3.append({{kKey, dbf::Value(target)},
                     {kItem, dbf::Value(m_item)},
                     {kClassField, dbf::Value(Decimal(kClass))},
                     {kNo, dbf::Value(text::trim(p.no))},
                     {kAmount, dbf::Value(Decimal(static_cast<long long>(p.amount)))}});
}

Work::Work(dbf::Table& b3, const dbf::Table& b1) : m_b3(b3), m_b1(b1) {}

// m_listItem is left as it was, which makes canCopy false until the amounts are read for the new
// item. The cleared page starts make page and personOf return nothing until then.
void Work::chooseItem(const QString& item) {
    m_item = text::trim(item);
    m_pageStart.clear();
}

void Work::clearItem() {
    m_item.clear();
    m_listItem.clear();
    m_pageStart.clear();
}

// Sorting comes before the reload because pages and grid rows address persons by their position in
// the list.
void Work::listPersons(QList<Person> staff) {
    std::stable_sort(staff.begin(), staff.end(),
                     [](const Person& a, const Person& b) { return big5::compare(a.name, b.name) < 0; });
    m_persons = std::move(staff);
    reload();
}

// Setting m_listItem after the amounts are read is what allows copying again.
void Work::reload() {
    ledger().loadAmounts(m_persons);
    m_listItem = m_item;
    pageAt(kLoadPages);
}

// The list is replaced by the persons found, so anyone listed before without a non-zero row drops
// out.
void Work::checkExisting() {
    m_persons = ledger().existing(m_b1);
    m_listItem = m_item;
    pageAt(kCheckPages);
}

void Work::pageAt(const int (&bounds)[3]) { m_pageStart = {0, bounds[0], bounds[1], bounds[2]}; }

qint64 Work::total() const {
    qint64 total = 0;
    for (const Person& p : m_persons) total += p.amount;
    return total;
}

// Both ends are cut to the list size. With 60 persons paged as loaded, page 2 runs from 54 to 60
// and holds six, and page 3 starts and ends at 60 and is empty.
QList<Person> Work::page(int page) const {
    if (!paged() || page < 0 || page >= kPages) return {};
    const int from = std::min<int>(m_pageStart[page], m_persons.size());
    const int to = page + 1 < kPages ? std::min<int>(m_pageStart[page + 1], m_persons.size()) : m_persons.size();
    return m_persons.mid(from, to - from);
}

// Paged as loaded, row 3 of page 1 is person 30, while row 27 would be person 54, which belongs to
// page 2, so the result is -1.
int Work::personOf(int page, int row) const {
    if (!paged() || page < 0 || page >= kPages || row < 0) return -1;
    const int person = m_pageStart[page] + row;
    const int end = page + 1 < kPages ? m_pageStart[page + 1] : int(m_persons.size());
    return person < end && person < m_persons.size() ? person : -1;
}

// An invalid person or no chosen item writes nothing and returns 0.
qint64 Work::typeAmount(int person, qint64 amount) {
    if (person < 0 || person >= m_persons.size() || !hasItem()) return 0;
    const qint64 stored = ledger().setAmount(m_persons[person].no, amount);
    m_persons[person].amount = stored;
    return stored;
}

qint64 Work::clickName(int person, qint64 defaultAmount) {
    if (person < 0 || person >= m_persons.size() || !hasItem()) return 0;
    Ledger l = ledger();
    const QString& no = m_persons[person].no;
    // The choice rests on the amount in the table, not the listed one. A stored 500 becomes 0; a
    // stored 0 with a default of 300 becomes 300. With no default a missing row is still appended,
    // at 0, and stays until sweep.
    const qint64 now = m_b3.integer(l.rowOf(no), kAmount);
    qint64 amount = now;
    if (now > 0) amount = 0;
    else if (defaultAmount > 0) amount = defaultAmount;
    m_persons[person].amount = l.setAmount(no, amount);
    return m_persons[person].amount;
}

// The reload also marks the list as belonging to the chosen item, so it may be copied afterwards.
void Work::loadDefault(qint64 amount) {
    if (!hasItem()) return;
    ledger().setAll(m_persons, amount);
    reload();
}

// The persons stay listed; the reload finds no rows for them and sets their amounts to 0.
void Work::deleteListed() {
    if (!hasItem()) return;
    ledger().removeRows(m_persons);
    reload();
}

bool Work::copyTo(const QString& targetKey) {
    if (!canCopy() || text::trim(targetKey).isEmpty()) return false;
    ledger().copyTo(targetKey, m_persons);
    return true;
}

void sweep(dbf::Table& b3) {
    for (int r : liveRows(b3))
        if (b3.number(r, kAmount).isZero()) b3.markDeleted(r);
    // Packing waits until the loop is done, because it would shift the row numbers still to be
    // visited.
    b3.pack();
}

// Ordering must precede the selection, which drops 單位序 and 職稱序.
dbf::RowSet registerRows(const Sources& s, const QString& key, const QString& item) {
    return joinedSet(s, ofItemAndKey(item, key), true)
        .ordered(kUnitTitleName)
        .selected({QStringLiteral("姓名"), QStringLiteral("單位"), QStringLiteral("職稱"), kAmount, QStringLiteral("應稅"),
                   QStringLiteral("稅"), kItem, kClassField, QStringLiteral("補保"), QStringLiteral("身分證")});
}

dbf::RowSet certificateRows(const Sources& s, const QString& item) {
    dbf::RowSet rows = joinedSet(s, ofItem(item), false);
    // One row per person: the sum of the amounts, the taxable part and tax of the last row.
    dbf::RowSet summed = rows.grouped({kNo}, {kAmount});
    QHash<QString, int> last;
    // A later insert replaces an earlier one, so a person with rows 2 and 5 ends up with 5.
    for (int i = 0; i < rows.size(); ++i) last.insert(rows.trimmed(i, kNo), i);
    for (int i = 0; i < summed.size(); ++i) {
        const int l = last.value(summed.trimmed(i, kNo));
        summed.set(i, u"應稅", rows.value(l, u"應稅"));
        summed.set(i, u"稅", rows.value(l, u"稅"));
        const QString id = summed.text(i, u"身分證");
        summed.set(i, u"身分證", dbf::Value(maskedId(text::trim(id))));
    }
    return summed.ordered(kUnitName).selected({QStringLiteral("姓名"), QStringLiteral("身分證"), kAmount,
                                                QStringLiteral("應稅"), QStringLiteral("稅"), kItem, kClassField});
}

// The unit's name and number are the same on each row, and empty text when the unit record has no
// row.
dbf::RowSet fixedExportRows(const Sources& s, const dbf::Table& a1, const QString& key, const QString& item) {
    dbf::RowSet rows = joinedSet(s, ofItemAndKey(item, key), true).ordered(kUnitTitleName);
    const bool haveUnit = a1.rowCount() > 0;
    rows.addField(dbf::FieldDef::text(QStringLiteral("單位名稱"), 40),
                  dbf::Value(haveUnit ? a1.text(0, u"校名") : QString()));
    rows.addField(dbf::FieldDef::text(QStringLiteral("統一編號"), 8),
                  dbf::Value(haveUnit ? a1.text(0, u"統一編號") : QString()));
    return rows.selected({QStringLiteral("姓名"), QStringLiteral("單位"), QStringLiteral("職稱"), kAmount,
                          QStringLiteral("應稅"), QStringLiteral("稅"), kItem, kClassField, QStringLiteral("身分證"),
                          QStringLiteral("單位名稱"), QStringLiteral("統一編號")});
}

dbf::RowSet chosenExportRows(const Sources& s, Mode mode, const QString& key, const QString& item) {
    auto keep = mode == Mode::PerMonth ? ofItemAndKey(item, key) : ofItem(item);
    return joinedSet(s, keep, false)
        .ordered(kUnitName)
        .selected({QStringLiteral("姓名"), QStringLiteral("單位"), kAmount, kItem, QStringLiteral("身分證")});
}

AmountImportResult importFile(const QString& path, bool matchById, dbf::Table& b3, const dbf::Table& b1, Mode mode,
                              const QString& key, const QString& item) {
    Ledger ledger(b3, key, item);
    // Must run before the first `apply`, which adds to what a row already holds; old amounts left
    // in place would be counted in.
    auto replace = [&] {
        if (mode == Mode::PerMonth) {
            deleteItemRows(b3, ledger.key(), ledger.item(), ItemClass::Deduction);
        } else {
            // A standing deduction replaces the item's rows under every key.
            for (int r : liveRows(b3))
                if (isDeduction(b3, r) && b3.trimmed(r, kItem) == ledger.item()) b3.markDeleted(r);
        }
        b3.pack();
    };
    auto apply = [&](const QString& no, const AmountLine&, int64_t amount) {
        bool appended = false;
        const int r = findOrAppendRow(b3, {ledger.key(), no, ledger.item(), ItemClass::Deduction}, &appended);
        // Two lines of 300 and 200 for one person give 500. The flag returned tells whether this
        // line made the row.
        b3.setNumber(r, kAmount, b3.number(r, kAmount) + Decimal(static_cast<long long>(amount)));
        return appended;
    };
    AmountImportRules rules;
    // The importer gets the width of the amount column from the table itself, so it follows the
    // table's definition.
    rules.amountWidth = b3.field(b3.fieldIndex(kAmount)).width;
    const AmountFileLayout layout{false, matchById};
    AmountImportResult result = importAmounts(path, layout, staffMatchKeys(b1), replace, apply, rules);
    // The lines that matched leave the work table: it keeps the unread ones, as 未讀.txt does.
    writeAmountWorkTable(result.unread, layout);
    return result;
}

// "A123456789" becomes "A12****789". An ID of seven characters or fewer has nothing after the
// asterisks.
QString maskedId(const QString& id) {
    if (id.isEmpty()) return id;
    return id.left(3) + QStringLiteral("****") + id.mid(7, 3);
}

} // namespace lorq::payroll::deductions
