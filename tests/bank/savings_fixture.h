/*
 * Fills a test root with staff and savings contributions, the common ground of the hand-over tests
 * and the screen tests. SetUp creates the staff table b1 and the pay table b4, names the school in
 * a1, and then adds one pay row per person and month. The pay rows go in through addPay, which
 * tests can also call later to bring in a further month. For checking, details flattens a detail
 * table into strings, so one comparison covers both the values and the row order.
 */
#pragma once
// An installation with a few savings contributors over three months, for the hand-over.
#include "bank/savings_handover.h"
#include "data/schema.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"

namespace lorq::bank::test {

using dbf::Table;
using dbf::Value;

inline Value t(const char* s) { return Value(QString::fromUtf8(s)); }
inline Value n(long long v) { return Value(Decimal(v)); }

class SavingsFixture : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // The columns come from the registry's schema, so the rows below can name fields just as
        // the program knows them.
        for (const char* name : {"b1", "b4"})
            Table::create(table(name), data::schema(QString::fromUtf8(name)).fields).close();
        {
            // The row is changed, not added: a1 must already exist with a visible row, or first()
            // has nothing to return.
            Table a1 = Table::open(table("a1"));
            a1.setText(a1.visibleRows().first(), QStringLiteral("校名"), QStringLiteral("測試國民小學"));
        }
        Table b1 = Table::open(table("b1"), dbf::OpenMode::Exclusive);
        for (auto [no, name, id] : {std::tuple{"00001", "王大明", "B123456789"}, std::tuple{"00002", "李小華", "A223456789"},
                                    std::tuple{"00003", "陳僅公提", "C123456789"}, std::tuple{"00004", "林新進", "A123456780"}})
            b1.append({{QStringLiteral("no"), t(no)}, {QStringLiteral("姓名"), t(name)}, {QStringLiteral("身分證"), t(id)}});
        // 00001 contributes in 11404, drops out in 11405 and returns in 11406; 00003 has only
        // the employer part; 00004 starts in 11405; 00009 has no staff record.
        addPay("11404", "00001", 1200, 2400);
        addPay("11404", "00002", 1000, 2000);
        addPay("11404", "00003", 0, 1500);
        // A row with two zeros, not a missing row: the hand-over has to treat it as no
        // contribution.
        addPay("11405", "00001", 0, 0);
        addPay("11405", "00002", 1000, 2000);
        addPay("11405", "00003", 0, 1500);
        addPay("11405", "00004", 800, 1600);
        addPay("11405", "00009", 500, 500);
        addPay("11406", "00001", 1200, 2400);
        addPay("11406", "00002", 1100, 2200);
        addPay("11406", "00003", 0, 1500);
        addPay("11406", "00004", 800, 1600);
    }
    static QString table(const char* name) { return root::table(QStringLiteral("dbf/") + QString::fromUtf8(name)); }
    // Opens the table anew for each row and lets the handle go on return, so no handle is left
    // over between calls.
    static void addPay(const char* key, const char* no, long long own, long long employer) {
        Table b4 = Table::open(table("b4"), dbf::OpenMode::Exclusive);
        b4.append({{QStringLiteral("年月"), t(key)}, {QStringLiteral("no"), t(no)}, {QStringLiteral("自提儲金"), n(own)},
                   {QStringLiteral("公提儲金"), n(employer)}});
    }
    // The detail rows as "number|id|name|s_amount|t_amount|send", in stored order.
    static QStringList details(const Table& rpsrdb) {
        QStringList out;
        for (int row : rpsrdb.visibleRows())
            out << QStringList{rpsrdb.trimmed(row, u"number"), rpsrdb.trimmed(row, u"id"), rpsrdb.trimmed(row, u"name"),
                               QString::number(rpsrdb.integer(row, u"s_amount")),
                               QString::number(rpsrdb.integer(row, u"t_amount")), rpsrdb.trimmed(row, u"send")}
                       .join(u'|');
        return out;
    }
};

} // namespace lorq::bank::test
