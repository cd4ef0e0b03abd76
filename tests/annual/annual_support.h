/*
 * Lets the annual tests fill ledgers row by row. The row helpers all ask one lookup for their
 * table, which opens or creates the file on first use and keeps it in a shared map until the
 * tables are released. Later calls work on the same open object, so a test can change rows it put
 * in earlier.
 */
#pragma once
#include "data/schema.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QDir>
#include <QFileInfo>
#include <initializer_list>

namespace lorq::test {

// Ledger rows of a fixture year, written into a fresh installation: the ledgers stand in for
// the screens that fill them.
class AnnualFixture : public RootFixture {
protected:
    using Field = std::pair<const char*, dbf::Value>;

    // std::map keeps its nodes in place, so a returned reference survives later calls for other
    // names. It dies when m_tables is cleared, in closeTables or TearDown.
    dbf::Table& table(const char* name) {
        const QString n = QString::fromUtf8(name);
        auto it = m_tables.find(n);
        if (it != m_tables.end()) return it->second;
        const data::TableSchema& s = data::schema(n);
        const QString path = root::table(s.path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        dbf::Table t = dbf::Table::exists(path) ? dbf::Table::open(path) : dbf::Table::create(path, s.fields);
        return m_tables.emplace(n, std::move(t)).first->second;
    }
    int put(const char* name, std::initializer_list<Field> fields) {
        QList<std::pair<QString, dbf::Value>> values;
        for (const Field& f : fields) values.append({QString::fromUtf8(f.first), f.second});
        return table(name).append(values);
    }
    static dbf::Value t(const char* s) { return dbf::Value(QString::fromUtf8(s)); }
    static dbf::Value n(long long v) { return dbf::Value(Decimal(v)); }
    // Takes text, so a value such as 1.5 never passes through a binary floating number.
    static dbf::Value d(const char* s) { return dbf::Value(Decimal::fromString(QString::fromUtf8(s))); }

    // The unit record's one row.
    void unit(std::initializer_list<Field> fields) {
        // Needs a visible row in a1 already, because first() on an empty list is invalid.
        dbf::Table& a1 = table("a1");
        for (const Field& f : fields) a1.setValue(a1.visibleRows().first(), QString::fromUtf8(f.first), f.second);
    }
    void staff(const char* no, const char* name, const char* unitName, std::initializer_list<Field> more = {}) {
        QList<std::pair<QString, dbf::Value>> values{{QStringLiteral("no"), t(no)},
                                                     {QStringLiteral("姓名"), t(name)},
                                                     {QStringLiteral("單位"), t(unitName)}};
        for (const Field& f : more) values.append({QString::fromUtf8(f.first), f.second});
        table("b1").append(values);
    }
    // Lets go of every table the fixture opened (a screen holds them exclusively).
    void closeTables() { m_tables.clear(); }
    void TearDown() override {
        // Releases the tables before the base fixture begins its own teardown.
        m_tables.clear();
        RootFixture::TearDown();
    }

private:
    std::map<QString, dbf::Table> m_tables;
};

} // namespace lorq::test
