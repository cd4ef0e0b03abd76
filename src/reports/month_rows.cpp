/*
 * Opens the installation's tables and joins a month's rows to their staff records for the list and
 * statistics programs. Tables::open comes first; the month's b4 or b3 rows then both go through
 * joinMonth, which looks up the trimmed staff number in staffIndex and applies the staff range
 * filter. The joined pairs hold row numbers, so they have meaning only with the same Tables.
 */
#include "reports/month_rows.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"

namespace lorq::reports::rows {

using dbf::Table;

Tables Tables::open() {
    auto t = [](const char* name) { return Table::open(root::table(QStringLiteral("dbf/") + QString::fromUtf8(name))); };
    // The names stand in the declaration order of Tables, because the members are filled by
    // position.
    return {t("a1"), t("a2"), t("a6"), t("a7"), t("a9"), t("b1"), t("b2"), t("b3"), t("b4")};
}

int Tables::unitRow() const {
    const QList<int> r = live(a1);
    if (r.isEmpty()) throw Error(QStringLiteral("單位資料 a1 沒有資料"));
    return r.first();
}

QList<int> live(const Table& t) {
    QList<int> rows;
    for (int r : t.visibleRows())
        if (!t.isDeleted(r)) rows.append(r);
    return rows;
}

QHash<QString, int> staffIndex(const Table& b1) {
    QHash<QString, int> index;
    for (int r : live(b1)) {
        const QString no = b1.trimmed(r, u"no");
        // The first record keeps the number; a plain insert would let a later duplicate replace
        // it.
        if (!index.contains(no)) index.insert(no, r);
    }
    return index;
}

QHash<QString, QString> lookup(const Table& table, QStringView key, QStringView value) {
    QHash<QString, QString> out;
    for (int r : live(table)) {
        const QString k = table.trimmed(r, key);
        if (!out.contains(k)) out.insert(k, table.trimmed(r, value));
    }
    return out;
}

namespace {
QList<Joined> joinMonth(const Tables& t, const Table& rows, const QString& month, const StaffFilter& filter) {
    const QHash<QString, int> staff = staffIndex(t.b1);
    const QString key = text::trim(month);
    QList<Joined> out;
    for (int r : live(rows)) {
        if (rows.trimmed(r, u"年月") != key) continue;
        const auto it = staff.constFind(rows.trimmed(r, u"no"));
        if (it == staff.constEnd() || !filter.accepts(t.b1, *it)) continue;
        out.append({r, *it});
    }
    return out;
}
} // namespace

QList<Joined> monthStaff(const Tables& t, const QString& month, const StaffFilter& filter) {
    return joinMonth(t, t.b4, month, filter);
}
QList<Joined> monthItems(const Tables& t, const QString& month, const StaffFilter& filter) {
    return joinMonth(t, t.b3, month, filter);
}

int64_t amount(const Table& t, int row, QStringView field) {
    // A row of -1 or a field the table lacks counts as 0, so a failed look-up needs no check of
    // its own.
    if (row < 0 || !t.hasField(field)) return 0;
    return t.number(row, field).roundedInt();
}

dbf::FieldDef fieldOf(const char* table, const char* field, const char* as) {
    dbf::FieldDef f = data::schema(QString::fromUtf8(table)).field(QString::fromUtf8(field));
    if (as) f.name = QString::fromUtf8(as);
    return f;
}

} // namespace lorq::reports::rows
