/*
 * Gives pay-sheet tests a small set of tables to fill in a line or two per person. SheetFixture
 * creates empty staff, item, month and code tables, sets the unit's switches in a1, and offers
 * helpers that append rows or write the layout. Field lists are written as Kv values and turned by
 * pairs into what the table calls take. Helpers open their table by name on every call, so tests
 * share state through the files and not through open handles.
 */
#pragma once
// A small installation for pay-sheet tests: the shipped release with its own staff, code
// tables, month rows and report column layout.
#include "data/schema.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "reports/columns.h"
#include "support/fixture.h"
#include <QList>
#include <utility>

namespace lorq::reports::test {

// A field and its value, written as the test reads: {"勞自", 300} or {"保險", "勞保"}.
struct Kv {
    QString field;
    dbf::Value value;
    Kv(const char* f, long long n) : field(QString::fromUtf8(f)), value(Decimal(int64_t(n))) {}
    // The exact match for int literals. Without it a plain 0 could turn into long long or into a
    // null const char* equally well, and the call would be ambiguous.
    Kv(const char* f, int n) : field(QString::fromUtf8(f)), value(Decimal(int64_t(n))) {}
    Kv(const char* f, const char* s) : field(QString::fromUtf8(f)), value(QString::fromUtf8(s)) {}
    Kv(const char* f, Decimal d) : field(QString::fromUtf8(f)), value(d) {}
};
using Fields = QList<Kv>;

// Keeps the order of the list and does not merge repeated fields.
inline QList<std::pair<QString, dbf::Value>> pairs(const Fields& f) {
    QList<std::pair<QString, dbf::Value>> out;
    for (const Kv& kv : f) out.append({kv.field, kv.value});
    return out;
}

class SheetFixture : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        for (const char* name : {"b1", "b3", "b4", "a6", "a7"}) {
            const data::TableSchema& s = data::schema(QString::fromUtf8(name));
            dbf::Table::create(root::table(s.path), s.fields).close();
        }
        dbf::Table::create(root::table(QStringLiteral("d1")), data::schema(u"d1").fields).close();
        // Row 0 of a1 gets a known value for every switch the tests touch, with the arrears rate
        // at 0.03%. Later calls of unit name just the fields they change.
        unit({{"政", 0}, {"含", 0}, {"非扣", 0}, {"序", 1}, {"償_比", Decimal::fromString(u"0.0003")}, {"撫", 0}, {"助", 0}, {"警", 0}, {"地", 0}, {"上", 0}});
        // The inx codes give the sort order. The blank name carries 999, which lies behind the
        // named units; titles below follow the same pattern.
        for (auto [name, inx] : {std::pair{"總務處", "001"}, std::pair{"教務處", "002"}, std::pair{"", "999"}})
            table("dbf/a7").append(pairs({{"單位", name}, {"inx", inx}}));
        for (auto [name, inx] : {std::pair{"組長", "010"}, std::pair{"幹事", "020"}, std::pair{"", "999"}})
            table("dbf/a6").append(pairs({{"職稱", name}, {"inx", inx}}));
    }

    dbf::Table table(const char* relative) { return dbf::Table::open(root::table(QString::fromUtf8(relative))); }

    void unit(const Fields& f) { table("dbf/a1").setValues(0, pairs(f)); }
    // A staff record: number, name, unit, title, pay class and further fields.
    void staff(const char* no, const char* name, const char* unitName, const char* title, const char* payClass = "1",
               const Fields& more = {}) {
        Fields f{{"no", no}, {"姓名", name}, {"單位", unitName}, {"職稱", title}, {"支薪", payClass}};
        f += more;
        table("dbf/b1").append(pairs(f));
    }
    // The month is year and month run together: 11305 is month 05 of year 113.
    void fixedRow(const char* month, const char* no, const Fields& more) {
        Fields f{{"年月", month}, {"no", no}};
        f += more;
        table("dbf/b4").append(pairs(f));
    }
    // cls is 1 for a payable and 2 for a deduction. An empty month makes a standing item, which is
    // not tied to one month.
    void item(const char* month, const char* no, const char* name, int cls, int amount, int taxable = 0, int tax = 0) {
        table("dbf/b3").append(pairs({{"年月", month}, {"no", no}, {"項", name}, {"發扣", cls}, {"金額", amount},
                                      {"應稅", taxable}, {"稅", tax}}));
    }
    // The layout: payable then deduction slots from 1, each "name" with its kind.
    void layout(const QList<std::pair<const char*, int>>& payable, const QList<std::pair<const char*, int>>& deductions) {
        ColumnLayout l;
        // Index 0 is slot 1. The lists are written without a length check, so they must fit the
        // layout's slots.
        for (int i = 0; i < payable.size(); ++i) l.pay[i] = {QString::fromUtf8(payable[i].first), payable[i].second};
        for (int i = 0; i < deductions.size(); ++i)
            l.deduct[i] = {QString::fromUtf8(deductions[i].first), deductions[i].second};
        dbf::Table d1 = table("d1");
        writeLayout(d1, l);
    }
};

} // namespace lorq::reports::test
