#pragma once
#include "platform/dbf/value.h"
#include <QList>
#include <QString>

namespace lorq::data {

// The current layout of one permanent table: the one definition that the release, the
// layout upgrade and every reader share.
struct TableSchema {
    QString name;   // the table's name as the rules use it: "a1", "b4", "分處"
    QString path;   // under the installation root, without extension: "dbf/a1", "d1"
    QList<dbf::FieldDef> fields;

    int fieldIndex(QStringView field) const;
    const dbf::FieldDef& field(QStringView field) const; // throws lorq::Error when missing
};

// Every permanent table. Unknown names throw lorq::Error.
const TableSchema& schema(QStringView name);
const TableSchema* findSchema(QStringView name);
QList<const TableSchema*> allSchemas();

// The tables of each group, each defined in its own source file.
QList<TableSchema> unitTables();     // a1
QList<TableSchema> masterTables();   // a2, a4 to a9, b1, b2, 分處
QList<TableSchema> payrollTables();  // b4
QList<TableSchema> payrollItemTables(); // b3, a3, b5
QList<TableSchema> otherTables();    // the ledgers and layouts of the later subsystems

} // namespace lorq::data
