/*
 * Keeps each side's twelve slots and the working list in step while the clerk edits the report
 * columns. A choice or a removal turns the filled slots into list rows, changes them, and lays the
 * side out again from the list, so that gaps close and certain items return to their own slots.
 * Both sides share one working list, which holds the side that was dumped last. The storage
 * functions copy the layout and the list between these structs and their tables. The picker
 * functions read the pay tables to find which entries to offer and which items the fixed sets
 * contain.
 */
#include "reports/columns.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include <QSet>
#include <algorithm>

namespace lorq::reports {

using dbf::Table;
using dbf::Value;

// Only the name decides. A slot with a blank name counts as empty even if a kind is still stored
// in it.
bool Slot::filled() const { return !text::trim(name).isEmpty(); }

// Both payable names must match exactly after trimming. On the deduction side the two characters
// 應扣 are cut off and replaced, so 應扣公保 reads 自付公保, while 福利互助 has no such prefix and is returned
// unchanged.
QString fixedField(Side side, const QString& slotName) {
    const QString name = text::trim(slotName);
    if (side == Side::Payable) {
        if (name == u"技術加給") return QStringLiteral("技術");
        if (name == u"危險加給") return QStringLiteral("警勤");
        return name;
    }
    if (name.startsWith(u"應扣")) return QStringLiteral("自付") + name.mid(2);
    return name;
}

// Runs over the whole array, so the thirteenth slot is cleared along with the twelve usable ones.
void resetSide(ColumnLayout& layout, Side side) {
    for (Slot& s : layout.side(side)) s = Slot();
}

// The list is cleared first, so rows of the other side or of an earlier step never mix in. Rows
// come out in slot order with trimmed names, and empty slots leave no row, which is what closes
// gaps when replaceSide follows.
void dumpSide(const ColumnLayout& layout, Side side, WorkList& work) {
    work.clear();
    for (int n = 1; n <= kSlots; ++n) {
        const Slot& s = layout.slot(side, n);
        if (!s.filled()) continue;
        const WorkRow row{text::trim(s.name), s.kind};
        // The payable side keeps one row per name and kind; deductions keep every slot.
        if (side == Side::Payable &&
            std::any_of(work.begin(), work.end(), [&](const WorkRow& w) { return w.name == row.name && w.kind == row.kind; }))
            continue;
        work.append(row);
    }
}

namespace {

// The slot a name always takes, or 0.
int fixedSlot(Side side, const QString& name) {
    // Payable items outside these three prefixes return 0 and take the first free slot. The fixed
    // set has at most six such items, so slots 7 to 9 are still free for the 原 items.
    if (side == Side::Payable) {
        if (name.startsWith(u"原月支薪額")) return 7;
        if (name.startsWith(u"原專業加給")) return 8;
        if (name.startsWith(u"原主管加給")) return 9;
        return 0;
    }
    if (name.startsWith(u"應扣公保")) return 1;
    if (name.startsWith(u"應扣退撫")) return 2;
    if (name.startsWith(u"應扣健保")) return 3;
    if (name.startsWith(u"應扣勞保")) return 4;
    if (name == u"福利互助") return 5;
    return 0;
}

// n counts from 1 and is not checked here, so callers must pass 1 to 12. Whatever stood in the
// slot is replaced.
void put(ColumnLayout& layout, Side side, int n, const QString& name, int kind) {
    layout.side(side)[n - 1] = Slot{name, kind};
}

// The dump must come first, because replaceSide rebuilds the side from the list alone and would
// lose slots that are not in it.
void addAndReplace(ColumnLayout& layout, Side side, WorkList& work, const QString& name, int kind) {
    dumpSide(layout, side, work);
    work.append({name, kind});
    replaceSide(layout, side, work);
}

} // namespace

// Works through the list in order on an emptied side. An item with its own slot is put there
// directly, and the others take the lowest empty slot. Rows after the twelfth get no slot.
void replaceSide(ColumnLayout& layout, Side side, const WorkList& work) {
    resetSide(layout, side);
    for (int i = 0; i < work.size() && i < kSlots; ++i) {
        const QString name = text::trim(work[i].name);
        if (const int n = fixedSlot(side, name)) {
            put(layout, side, n, name, work[i].kind);
            continue;
        }
        // At most eleven rows were placed before this one, so a free slot among the twelve is
        // always found.
        for (int n = 1; n <= kSlots; ++n)
            if (!layout.slot(side, n).filled()) {
                put(layout, side, n, name, work[i].kind);
                break;
            }
    }
}

// The fixed entry starts the payable side afresh and drops earlier choices, while another entry is
// added to what is there. With 技術加給 and the previous standard applying, slots 1, 2, 3 and 5 are
// filled first. The new layout then moves 技術加給 to 4 and puts the 原 items in 7, 8 and 9.
void choosePayable(ColumnLayout& layout, WorkList& work, const QString& entry, const FixedConditions& c) {
    const QString name = text::trim(entry);
    if (name.isEmpty()) return;
    if (name.startsWith(kFixedPayable)) {
        resetSide(layout, Side::Payable);
        const int fixed = int(SlotKind::Fixed);
        put(layout, Side::Payable, 1, QStringLiteral("月支薪額"), fixed);
        put(layout, Side::Payable, 2, QStringLiteral("專業加給"), fixed);
        put(layout, Side::Payable, 3, QStringLiteral("主管加給"), fixed);
        if (c.regional) put(layout, Side::Payable, 4, QStringLiteral("地域加給"), fixed);
        if (c.technical) put(layout, Side::Payable, 5, QStringLiteral("技術加給"), fixed);
        if (c.danger) put(layout, Side::Payable, 6, QStringLiteral("危險加給"), fixed);
        if (c.previousStandard) {
            dumpSide(layout, Side::Payable, work);
            work << WorkRow{QStringLiteral("原月支薪額"), fixed} << WorkRow{QStringLiteral("原專業加給"), fixed}
                 << WorkRow{QStringLiteral("原主管加給"), fixed};
            replaceSide(layout, Side::Payable, work);
        }
        // Closes the gaps left by allowances that do not apply, even without the previous
        // standard, and leaves the working list equal to the slots.
        dumpSide(layout, Side::Payable, work);
        replaceSide(layout, Side::Payable, work);
        return;
    }
    dumpSide(layout, Side::Payable, work);
    const int nonFixed = int(SlotKind::NonFixed);
    // Name and kind must both match to count as a duplicate, so a non-fixed item may stand beside
    // a fixed one of the same name.
    if (std::none_of(work.begin(), work.end(), [&](const WorkRow& w) { return w.name == name && w.kind == nonFixed; }))
        work.append({name, nonFixed});
    replaceSide(layout, Side::Payable, work);
}

void chooseDeduction(ColumnLayout& layout, WorkList& work, const QString& entry, const FixedConditions& c) {
    const QString name = text::trim(entry);
    if (name.isEmpty()) return;
    if (name.startsWith(kFixedDeductions)) {
        resetSide(layout, Side::Deduction);
        const int fixed = int(SlotKind::Fixed);
        put(layout, Side::Deduction, 1, QStringLiteral("應扣公保"), fixed);
        put(layout, Side::Deduction, 2, QStringLiteral("應扣勞保"), fixed);
        put(layout, Side::Deduction, 3, QStringLiteral("應扣健保"), fixed);
        const std::pair<bool, const char*> optional[] = {
            {c.pensionFund, "應扣退撫"}, {c.mutualAid, "福利互助"},   {c.policeAid, "警察互助"},
            {c.savings, "自提儲金"},     {c.labourPension, "自提勞退"}, {c.supplementary, "補充保費"},
        };
        // Each item that applies lays the side out again. With 應扣退撫, the list 公保, 勞保, 健保, 退撫 goes
        // to slots 1, 4, 3 and 2, so 應扣勞保 leaves slot 2 to make room. 應扣退撫 comes first here, so
        // that slot 2 is taken before items without a slot of their own look for a gap.
        for (const auto& [applies, item] : optional)
            if (applies) addAndReplace(layout, Side::Deduction, work, QString::fromUtf8(item), fixed);
        return;
    }
    dumpSide(layout, Side::Deduction, work);
    // Here the name alone decides, unlike on the payable side: a deduction already present as a
    // fixed item is not added again as a non-fixed one.
    if (std::none_of(work.begin(), work.end(), [&](const WorkRow& w) { return w.name == name; }))
        work.append({name, int(SlotKind::NonFixed)});
    replaceSide(layout, Side::Deduction, work);
}

// The slot is emptied before the dump, so its item does not come back. With three ordinary payable
// items, removing slot 2 moves the third into it, while items with their own slot stay put. A
// number outside 1 to 12 empties nothing but still lays the side out again.
void removeSlot(ColumnLayout& layout, WorkList& work, Side side, int n) {
    if (n >= 1 && n <= kSlots) layout.side(side)[n - 1] = Slot();
    dumpSide(layout, side, work);
    replaceSide(layout, side, work);
}

// ---- Storage -----------------------------------------------------------------------------

namespace {

// `kind` chooses between the two fields of a slot: payable slot 3 has its name in 發3 and its kind
// in s3, deduction slot 3 in 扣3 and t3.
QString slotField(Side side, bool kind, int n) {
    if (side == Side::Payable) return (kind ? QStringLiteral("s%1") : QStringLiteral("發%1")).arg(n);
    return (kind ? QStringLiteral("t%1") : QStringLiteral("扣%1")).arg(n);
}

// Serves the tables that are read as a single record. It returns -1 when no live row exists, which
// callers must check before reading a field.
int firstLiveRow(const Table& t) {
    for (int r : t.visibleRows())
        if (!t.isDeleted(r)) return r;
    return -1;
}

} // namespace

ColumnLayout readLayout(const Table& d1) {
    ColumnLayout layout;
    const int row = firstLiveRow(d1);
    if (row < 0) return layout;
    for (Side side : {Side::Payable, Side::Deduction})
        for (int n = 1; n <= kStoredSlots; ++n) {
            Slot& s = layout.side(side)[n - 1];
            s.name = text::trim(d1.text(row, slotField(side, false, n)));
            s.kind = int(d1.integer(row, slotField(side, true, n)));
        }
    return layout;
}

// Gathers name and kind of all thirteen slots on both sides, 52 values, and writes them in one
// call. Empty slots are written too, so that an item removed in the editor also disappears from
// the table.
void writeLayout(Table& d1, const ColumnLayout& layout) {
    int row = firstLiveRow(d1);
    QList<std::pair<QString, Value>> values;
    for (Side side : {Side::Payable, Side::Deduction})
        for (int n = 1; n <= kStoredSlots; ++n) {
            const Slot& s = layout.side(side)[n - 1];
            values.append({slotField(side, false, n), Value(s.name)});
            values.append({slotField(side, true, n), Value(Decimal(s.kind))});
        }
    if (row < 0) d1.append(values);
    else d1.setValues(row, values);
}

QString layoutTablePath() { return root::table(QStringLiteral("d1")); }

ColumnLayout loadLayout() {
    const QString path = layoutTablePath();
    if (!Table::exists(path)) return {};
    return readLayout(Table::open(path));
}

QString workListPath() { return root::table(QStringLiteral("sql/dd1")); }

WorkList readWorkList(const Table& dd1) {
    WorkList work;
    for (int r : dd1.visibleRows())
        if (!dd1.isDeleted(r)) work.append({text::trim(dd1.text(r, u"項")), int(dd1.integer(r, u"分"))});
    return work;
}

WorkList loadWorkList() {
    const QString path = workListPath();
    if (!Table::exists(path)) return {};
    return readWorkList(Table::open(path));
}

// The whole table is rewritten. Row values go by position, so the field list must keep 項 first and
// 分 second.
void saveWorkList(const WorkList& work) {
    QList<QList<Value>> rows;
    for (const WorkRow& w : work) rows.append({Value(w.name), Value(Decimal(w.kind))});
    QList<dbf::FieldDef> fields{dbf::FieldDef::text(QStringLiteral("項"), 24), dbf::FieldDef::number(QStringLiteral("分"), 1)};
    const QString path = workListPath();
    if (Table::exists(path)) {
        // Keep the template's field widths.
        Table t = Table::open(path);
        fields = t.fields();
    }
    dbf::writeTable(path, fields, rows);
}

// ---- Pickers -----------------------------------------------------------------------------

namespace {

// A blank month is refused at once, as it would otherwise match rows whose 年月 is blank.
bool monthHasRows(const Table& b4, const QString& month) {
    const QString key = text::trim(month);
    if (key.isEmpty()) return false;
    for (int r : b4.visibleRows())
        if (!b4.isDeleted(r) && b4.trimmed(r, u"年月") == key) return true;
    return false;
}

// Takes live rows of one 發扣 class whose month passes `monthOk`. Names are compared trimmed, blank
// ones are skipped, and each is kept once before sorting.
QStringList distinctItems(const Table& b3, int itemClass, const std::function<bool(const QString&)>& monthOk) {
    QSet<QString> seen;
    QStringList names;
    for (int r : b3.visibleRows()) {
        if (b3.isDeleted(r) || b3.integer(r, u"發扣") != itemClass || !monthOk(b3.trimmed(r, u"年月"))) continue;
        const QString name = b3.trimmed(r, u"項");
        if (name.isEmpty() || seen.contains(name)) continue;
        seen.insert(name);
        names.append(name);
    }
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return big5::compare(a, b) < 0; });
    return names;
}

} // namespace

// The fixed entry is added before the sorted names, so it heads the picker whatever its Big5
// order.
QStringList payablePickerEntries(const Table& b4, const Table& b3, const QString& month) {
    QStringList out;
    if (monthHasRows(b4, month)) out.append(kFixedPayable);
    const QString key = text::trim(month);
    out += distinctItems(b3, 1, [&](const QString& m) { return m == key; });
    return out;
}

QStringList deductionPickerEntries(const Table& b4, const Table& b3, const QString& month, bool perMonthDeductions) {
    QStringList out;
    if (monthHasRows(b4, month)) out.append(kFixedDeductions);
    const QString key = text::trim(month);
    out += distinctItems(b3, 2, [&](const QString& m) { return !perMonthDeductions || m == key; });
    return out;
}

// Without a live a1 row the five conditions taken from it stay false. The b1 scan ignores the
// month, so one live staff record with 技術 or 警勤 filled is enough.
FixedConditions fixedConditions(const Table& a1, const Table& b1, const Table& b4, const QString& month) {
    FixedConditions c;
    const int u = firstLiveRow(a1);
    if (u >= 0) {
        c.regional = a1.number(u, u"地") > Decimal(0);
        c.previousStandard = a1.integer(u, u"上") == 1;
        c.pensionFund = a1.integer(u, u"撫") == 1;
        c.mutualAid = a1.integer(u, u"助") == 1;
        c.policeAid = a1.integer(u, u"警") == 1;
    }
    for (int r : b1.visibleRows()) {
        if (b1.isDeleted(r)) continue;
        c.technical = c.technical || !b1.trimmed(r, u"技術").isEmpty();
        c.danger = c.danger || !b1.trimmed(r, u"警勤").isEmpty();
    }
    const QString key = text::trim(month);
    for (int r : b4.visibleRows()) {
        if (b4.isDeleted(r) || b4.trimmed(r, u"年月") != key) continue;
        // Tests for not zero rather than above zero, so a negative amount in a single row also
        // brings the item in.
        c.savings = c.savings || !b4.number(r, u"自提儲金").isZero();
        c.labourPension = c.labourPension || !b4.number(r, u"自提勞退").isZero();
        c.supplementary = c.supplementary || !b4.number(r, u"補充保費").isZero();
    }
    return c;
}

} // namespace lorq::reports
