/*
 * Builds a small payroll installation on disk and hands its tables to the pension code under test.
 * SetUp works in a fixed order: unpack the scratch folder, create empty tables, fill them through
 * append, then call open, which fills held and builds tables from it. A test passes *tables and a
 * run() to a report routine. One that changes a table file afterwards calls open again before
 * computing. The amounts depend on each other and on the totals expected in the tests, so they
 * have to be changed together.
 */
#pragma once
// A small installation for the bracket statistics and the pension-fund statements: a few
// civil-service and military grades, staff of each group, one month of fixed pay and a few
// change records, with the scratch folder unpacked from the template archive.
#include "data/schema.h"
#include "platform/archive/archive.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "reports/pension_statistics.h"
#include "shell/refresh.h"
#include "support/fixture.h"
#include <memory>

namespace lorq::reports::test {

using dbf::Table;
using dbf::Value;

inline Value t(const char* s) { return Value(QString::fromUtf8(s)); }
// Wraps a whole number as a Decimal value; fractions such as the rates are built from text
// instead.
inline Value n(long long v) { return Value(Decimal(v)); }

class PensionFixture : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        archive::extract(shell::templateArchivePath(), root::file(QStringLiteral("sql")));
        // Each table is created empty and closed again, because append opens it anew in exclusive
        // mode.
        for (const char* name : {"a2", "a6", "b1", "b4", "d3"})
            Table::create(table(name), data::schema(QString::fromUtf8(name)).fields).close();
        {
            // a1 is not created here: it must already exist with at least one row, since first()
            // is taken without a check. The inner block closes it again before open() runs.
            Table a1 = Table::open(table("a1"));
            // The premiums in b4 follow from these rates. For 40,000 the whole premium is 40,000 x
            // 0.0722 = 2,888, of which 0.35 is 1,010.8, rounded to 1,011, and 0.65 is 1,877.2,
            // rounded to 1,877. 撫_倍 doubles a base before it is matched with a pension bracket.
            a1.setValues(a1.visibleRows().first(), {{QStringLiteral("公_比"), Value(Decimal::fromString(u"0.0722"))},
                                                    {QStringLiteral("公_自"), Value(Decimal::fromString(u"0.35"))},
                                                    {QStringLiteral("公_單"), Value(Decimal::fromString(u"0.65"))},
                                                    {QStringLiteral("撫_倍"), Value(Decimal(2))},
                                                    {QStringLiteral("校名"), t("測試國民小學")},
                                                    {QStringLiteral("年月"), t("114 年 05 月")}});
        }
        // Civil-service grades stored highest first; 0590 and 0600 share one insured amount and
        // one base pay. A post row without a grade key is no bracket. Military grades repeat a pay.
        append("a2", {{{"區分", t("公")}, {"薪額", t("0800")}, {"月支", n(50000)}, {"公保", n(50000)}},
                      {{"區分", t("公")}, {"薪額", t("0700")}, {"月支", n(45000)}, {"公保", n(45000)}},
                      {{"區分", t("公")}, {"薪額", t("0600")}, {"月支", n(40000)}, {"公保", n(40000)}},
                      {{"區分", t("公")}, {"薪額", t("0590")}, {"月支", n(40000)}, {"公保", n(40000)}},
                      {{"區分", t("公")}, {"職務", t("組長")}, {"月支", n(33000)}, {"公保", n(33000)}},
                      {{"區分", t("軍")}, {"薪額", t("A1")}, {"月支", n(30000)}},
                      {{"區分", t("軍")}, {"薪額", t("A2")}, {"月支", n(35000)}},
                      {{"區分", t("軍")}, {"薪額", t("A3")}, {"月支", n(30000)}}});
        // The staff built below have a blank title, and this row is the one it matches.
        append("a6", {{{"職稱", t("")}, {"inx", t("001")}}});
        append("b1", {staff("00001", "甲公務", "公", "0600", "A123456789"), staff("00002", "乙警察", "警", "0700", "B123456789"),
                      staff("00003", "丙教師", "教", "0800", "C123456789"), staff("00004", "丁教師", "教", "0999", "D123456789"),
                      staff("00005", "戊軍人", "軍", "A2", "E123456789"), staff("00006", "己公務", "公", "0600", "F123456789")});
        // 00004's base (86,000) and insured amount are no bracket; 00006 has an insured-amount
        // override of 41,000; 00005 is not civil-service insured.
        append("b4", {pay("11405", "00001", 40000, 40000, 1011, 1877, 2000, 3000),
                      pay("11405", "00002", 45000, 45000, 1137, 2112, 2500, 3700),
                      pay("11405", "00003", 50000, 50000, 1264, 2347, 2800, 4100),
                      pay("11405", "00004", 43000, 43000, 1000, 1900, 2400, 3500),
                      pay("11405", "00005", 35000, 0, 0, 0, 1000, 2000),
                      pay("11405", "00006", 40000, 41000, 1000, 1800, 2000, 3000),
                      pay("11404", "00001", 40000, 40000, 1011, 1877, 2000, 3000)});
        // The civil and the police record both carry 身分 1, yet they belong on different
        // statements, so that number alone cannot tell the two groups apart.
        append("d3", {change("00001", "甲公務", 1, 1500), change("00002", "乙警察", 1, -500), change("00003", "丙教師", 2, 700)});
        open();
    }
    void TearDown() override {
        // tables goes before the handles it was built from, and the handles before the base class
        // tears down the installation.
        tables.reset();
        held.clear();
        RootFixture::TearDown();
    }

    using Fields = std::initializer_list<std::pair<const char*, Value>>;
    static QString table(const char* name) { return root::table(QStringLiteral("dbf/") + QString::fromUtf8(name)); }
    // Copies the pairs into a list that can be kept, since the array behind an initializer_list
    // does not outlive the call that made it.
    static QList<std::pair<QString, Value>> values(Fields f) {
        QList<std::pair<QString, Value>> out;
        for (const auto& [k, v] : f) out.append({QString::fromUtf8(k), v});
        return out;
    }
    // The rows keep the order given, and some tests address them by position. The handle closes on
    // return, which lets the next call open the table again.
    static void append(const char* name, std::initializer_list<QList<std::pair<QString, Value>>> rows) {
        Table tb = Table::open(table(name), dbf::OpenMode::Exclusive);
        for (const auto& r : rows) tb.append(r);
    }
    // 月支 takes the grade key here, such as 0600, not an amount; the amount for that grade stands
    // in a2.
    static QList<std::pair<QString, Value>> staff(const char* no, const char* name, const char* cat, const char* grade,
                                                  const char* id) {
        return values({{"no", t(no)}, {"姓名", t(name)}, {"區月", t(cat)}, {"月支", t(grade)}, {"身分證", t(id)}, {"職稱", t("")}});
    }
    static QList<std::pair<QString, Value>> pay(const char* key, const char* no, long long base, long long insured,
                                                long long own, long long unit, long long pensionOwn, long long pensionUnit) {
        return values({{"年月", t(key)}, {"no", t(no)}, {"月支薪額", n(base)}, {"保額", n(insured)}, {"公自", n(own)},
                       {"補助公保", n(unit)}, {"退自", n(pensionOwn)}, {"補助退撫", n(pensionUnit)}});
    }
    static QList<std::pair<QString, Value>> change(const char* no, const char* name, int group, long long amount) {
        return values({{"no", t(no)}, {"姓名", t(name)}, {"身分", n(group)}, {"金額", n(amount)}, {"類別", t("加入")},
                       {"原因", t("新加入")}});
    }

    // The tables as the report screen holds them.
    void open() {
        // Starts from fresh handles, so calling it again shows what was written since.
        held.clear();
        for (const char* name : {"a1", "a2", "a6", "b1", "b4", "d3"}) held.push_back(Table::open(table(name)));
        // The positions follow the list of names above: a1, a2, a6, b1, b4, d3. Both lists have to
        // change together, and Tables is built only once held has stopped growing.
        tables = std::make_unique<pension::Tables>(pension::Tables{held[0], held[1], held[2], held[3], held[4], held[5]});
    }
    // Sets the month and leaves the rest of the run at its defaults; a test that narrows the staff
    // does so on the copy it gets back.
    pension::Run run(const char* key = "11405") const {
        pension::Run r;
        r.monthKey = QString::fromUtf8(key);
        return r;
    }

    std::vector<Table> held;
    std::unique_ptr<pension::Tables> tables;
};

} // namespace lorq::reports::test
