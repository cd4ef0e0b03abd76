/*
 * Finds, adds and removes ledger rows, and reads the settings and names that the prints of those
 * ledgers need. Ledger rows are matched on trimmed month and staff number, and ledgerRow builds on
 * findLedgerRow, so it appends only after a failed search. Settings go through unitRow, which
 * throws when a1 has no undeleted row. Lookups copies its keys into hashes at construction, so an
 * instance does not follow later table changes, and the staff row numbers it gives hold only while
 * b1 keeps its rows in place.
 */
#include "allowances/kit.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include <algorithm>

namespace lorq::allowances {

namespace fields {
dbf::FieldDef num(const char* name, int width, int decimals) {
    return dbf::FieldDef::number(QString::fromUtf8(name), width, decimals);
}
dbf::FieldDef txt(const char* name, int width) { return dbf::FieldDef::text(QString::fromUtf8(name), width); }
} // namespace fields


using dbf::Table;

dbf::FieldDef fieldOf(QStringView table, QStringView field) { return data::schema(table).field(field); }
dbf::FieldDef fieldOf(QStringView table, QStringView field, const QString& name) {
    dbf::FieldDef f = fieldOf(table, field);
    f.name = name;
    return f;
}

int findLedgerRow(const Table& ledger, QStringView month, QStringView no, QStringView monthField) {
    const QString m = text::trim(month), n = text::trim(no);
    for (int r : ledger.visibleRows())
        if (!ledger.isDeleted(r) && ledger.trimmed(r, monthField) == m && ledger.trimmed(r, u"no") == n) return r;
    return -1;
}

int ledgerRow(Table& ledger, const QString& month, const QString& no, QStringView monthField) {
    const int r = findLedgerRow(ledger, month, no, monthField);
    if (r >= 0) return r;
    // The new row gets just its two keys, trimmed as the search expects them; the caller fills in
    // the amounts.
    return ledger.append({{monthField.toString(), dbf::Value(text::trim(month))}, {QStringLiteral("no"), dbf::Value(text::trim(no))}});
}

int removeMonth(Table& ledger, QStringView month, QStringView monthField) {
    const QString m = text::trim(month);
    // Rows are gathered before deleteRows, because packing the ledger would disturb a loop still
    // running over it.
    QList<int> rows;
    for (int r : ledger.visibleRows())
        if (!ledger.isDeleted(r) && ledger.trimmed(r, monthField) == m) rows << r;
    ledger.deleteRows(rows);
    return int(rows.size());
}

int unitRow(const Table& a1) {
    for (int r : a1.visibleRows())
        if (!a1.isDeleted(r)) return r;
    throw Error(QStringLiteral("單位基本資料 a1 沒有資料"));
}

// Just the value 1 switches on; 0, 2 or another number reads as off.
bool flag(const Table& a1, QStringView field) { return a1.number(unitRow(a1), field) == Decimal(1); }

RegionalLevels regionalLevels(const Table& a1) {
    const int r = unitRow(a1);
    RegionalLevels l;
    const QStringList amounts{QStringLiteral("地"), QStringLiteral("地2"), QStringLiteral("地3")};
    const QStringList caps{QStringLiteral("地上"), QStringLiteral("地上2"), QStringLiteral("地上3")};
    for (int i = 0; i < 3; ++i) {
        // A field the table lacks leaves that level at its initial value instead of being read.
        if (a1.hasField(amounts[i])) l.amount[i] = a1.number(r, amounts[i]);
        if (a1.hasField(caps[i])) l.cap[i] = a1.number(r, caps[i]);
    }
    return l;
}

Lookups::Lookups(const Table& b1, const Table* a7, const Table* a6, const Table* a9) {
    for (int r : b1.visibleRows())
        if (!b1.isDeleted(r) && !m_staff.contains(b1.trimmed(r, u"no"))) m_staff.insert(b1.trimmed(r, u"no"), r);
    auto fill = [](const Table* t, QStringView key, QStringView value, QHash<QString, QString>& into) {
        // A null table leaves its map empty, so each look-up in it gives nullopt.
        if (!t) return;
        for (int r : t->visibleRows())
            if (!t->isDeleted(r) && !into.contains(t->trimmed(r, key))) into.insert(t->trimmed(r, key), t->trimmed(r, value));
    };
    fill(a7, u"單位", u"inx", m_units);
    fill(a6, u"職稱", u"inx", m_titles);
    fill(a9, u"inx", u"支薪", m_classes);
}

int Lookups::staff(QStringView no) const { return m_staff.value(text::trim(no), -1); }

namespace {
std::optional<QString> lookup(const QHash<QString, QString>& h, QStringView key) {
    auto it = h.find(text::trim(key));
    if (it == h.end()) return std::nullopt;
    return *it;
}
} // namespace

std::optional<QString> Lookups::unitOrder(QStringView unit) const { return lookup(m_units, unit); }
std::optional<QString> Lookups::titleOrder(QStringView title) const { return lookup(m_titles, title); }
std::optional<QString> Lookups::className(QStringView code) const { return lookup(m_classes, code); }

QList<int> staffInNameOrder(const Table& b1, const std::function<bool(const Table&, int)>& match) {
    QList<int> rows;
    for (int r : b1.visibleRows())
        if (!b1.isDeleted(r) && (!match || match(b1, r))) rows.append(r);
    // The stable sort keeps stored order among people whose names compare equal.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return big5::compare(b1.text(a, u"姓名"), b1.text(b, u"姓名")) < 0;
    });
    return rows;
}

dbf::RowSet orderedSelection(const dbf::RowSet& rows, const QList<dbf::RowSet::SortKey>& keys, const QStringList& keep) {
    // Ordering comes first so that a sort key need not be among the columns kept.
    return rows.ordered(keys).selected(keep);
}

QString strN(int64_t value, int width) {
    const QString s = QString::number(value);
    // The minus sign counts towards the width. With width 4, 7 becomes three blanks and 7, while
    // 12345 becomes four asterisks.
    if (s.size() > width) return QString(width, u'*');
    return s.rightJustified(width, u' ');
}

} // namespace lorq::allowances
