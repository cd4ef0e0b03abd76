/*
 * Gathers the table layouts of all groups into one registry, built on first use, and looks them up
 * by name. Lookups return pointers or references into that constant list, so they stay valid while
 * the program runs.
 */
#include "data/schema.h"
#include "platform/core/error.h"

namespace lorq::data {

int TableSchema::fieldIndex(QStringView f) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(f, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const dbf::FieldDef& TableSchema::field(QStringView f) const {
    int i = fieldIndex(f);
    if (i < 0) throw Error(QStringLiteral("資料表 %1 沒有欄位 %2").arg(name, f.toString()));
    return fields[i];
}

static const QList<TableSchema>& registry() {
    // The group functions run inside this initialiser, so none may call schema or findSchema,
    // which would enter it again; newPayStandard asks masterTables directly.
    static const QList<TableSchema> all = [] {
        QList<TableSchema> r;
        r += unitTables();
        r += masterTables();
        r += payrollTables();
        r += payrollItemTables();
        r += otherTables();
        return r;
    }();
    return all;
}

const TableSchema* findSchema(QStringView name) {
    // Compares names, not paths: d1 and dbf/d1 are two different tables.
    for (const auto& s : registry())
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

const TableSchema& schema(QStringView name) {
    if (auto s = findSchema(name)) return *s;
    throw Error(QStringLiteral("沒有資料表 %1 的定義").arg(name.toString()));
}

QList<const TableSchema*> allSchemas() {
    QList<const TableSchema*> r;
    for (const auto& s : registry()) r.append(&s);
    return r;
}

} // namespace lorq::data
