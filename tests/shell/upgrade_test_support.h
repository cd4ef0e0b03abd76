#pragma once
// Helpers of the login refresh and layout upgrade tests: old-layout tables built in the test,
// snapshots of the installation's files, layouts compared with the registry.
#include "data/schema.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace lorq::test {

using namespace Qt::StringLiterals;

// The first `n` fields of a table's current layout: the layout of an older release for the
// tables whose later layouts only appended fields.
inline QList<dbf::FieldDef> firstFields(QStringView table, int n) { return data::schema(table).fields.mid(0, n); }

// Replaces a permanent table of the installation with one built here.
inline void putTable(const QString& relative, const QList<dbf::FieldDef>& fields,
                     const QList<QList<std::pair<QString, dbf::Value>>>& rows = {}) {
    const QString path = root::table(relative);
    QFile::remove(path);
    for (const QString& ext : {u".fpt"_s, u".dbt"_s}) QFile::remove(QString(path).replace(u".dbf"_s, ext));
    dbf::Table t = dbf::Table::create(path, fields);
    for (const auto& row : rows) t.append(row);
}

// Every file of the installation that a login may touch but must not change when it has
// nothing to do: the data folders and the tables in the root (the scratch folder, restored
// at every login, is left out).
inline QMap<QString, QByteArray> snapshot() {
    QMap<QString, QByteArray> files;
    const QDir base(root::path());
    QDirIterator it(root::path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = base.relativeFilePath(path);
        if (rel.startsWith(u"sql/"_s) || rel.startsWith(u"html/"_s) || rel.startsWith(u"mail/"_s)) continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) files.insert(rel, f.readAll());
    }
    return files;
}

// The names of the files that differ between two snapshots.
inline QStringList changedFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after) {
    QStringList r;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value()) r.append(it.key());
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key())) r.append(it.key());
    return r;
}

// Asserts that a table stands at exactly its current layout (letter case of names aside).
inline void expectCurrentLayout(const QString& table) {
    const data::TableSchema& s = data::schema(table);
    dbf::Table t = dbf::Table::open(root::table(s.path));
    ASSERT_EQ(t.fieldCount(), s.fields.size()) << table.toStdString();
    for (int i = 0; i < t.fieldCount(); ++i) {
        dbf::FieldDef have = t.field(i);
        EXPECT_EQ(have.name.compare(s.fields[i].name, Qt::CaseInsensitive), 0)
            << table.toStdString() << " field " << i << ": " << have.name.toStdString();
        have.name = s.fields[i].name;
        EXPECT_TRUE(have == s.fields[i]) << table.toStdString() << "." << s.fields[i].name.toStdString() << " "
                                         << char(have.type) << "(" << have.width << "," << have.decimals << ")";
    }
}

inline dbf::Value num(const char* text) { return Decimal::fromString(QString::fromLatin1(text)); }
inline Decimal dec(const char* text) { return Decimal::fromString(QString::fromLatin1(text)); }

} // namespace lorq::test
