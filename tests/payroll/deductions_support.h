/*
 * Gives each test freshly created tables b1, b3, a3, a6 and a7, with staff in b1 and ranked names
 * in a7 (units) and a6 (titles). b3 and a3 start empty. A test puts its own rows into b3 with
 * addRows, runs the code it checks, and compares the stored result as plain strings through
 * rows(). Every helper opens its table by path and holds it only as a local, so nothing stays open
 * between calls.
 */
#pragma once
// An installation with a few staff, units and titles, and empty non-fixed rows and
// catalogue, for the deduction rows, their import and their screen.
#include "data/schema.h"
#include "payroll/deductions.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QFile>

namespace lorq::payroll::test {

// One b1 row as UTF-8 literals; addStaff converts them and maps id to 身分證, title to 職稱 and
// payClass to 支薪.
struct Staff {
    const char* no;
    const char* name;
    const char* id;
    const char* unit;
    const char* title;
    const char* payClass;
};

class DeductionsTest : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // The files must exist before addCode and addStaff, which only open them.
        for (const char* t : {"b1", "b3", "a3", "a6", "a7"})
            dbf::Table::create(table(t), data::schema(QString::fromUtf8(t)).fields).close();
        // Units and titles in a report order that differs from name order.
        addCode("a7", "單位", {{"", "001"}, {"總務處", "003"}, {"教務處", "002"}});
        // 組長 (002) ranks ahead of 主任 (003), and the blank name holds 001 as it does for units.
        addCode("a6", "職稱", {{"", "001"}, {"組長", "002"}, {"主任", "003"}});
        // 00005 names a unit that a7 lacks and 00006 a title that a6 lacks, so neither has an inx
        // to sort by. 00001 and 00004 share a name and differ in 身分證, so a match by name alone is
        // ambiguous.
        addStaff({
            {"00001", "王大明", "A123456789", "總務處", "組長", "1"},
            {"00002", "李小華", "B234567890", "教務處", "主任", "1"},
            {"00003", "陳一", "C123456789", "教務處", "組長", "2"},
            {"00004", "王大明", "D123456789", "總務處", "主任", "A"}, // namesake of 00001
            {"00005", "林無單位", "E123456789", "無此單位", "組長", "1"},
            {"00006", "張無職稱", "F123456789", "總務處", "無此職稱", "1"},
        });
    }

    static QString table(const char* name) { return root::table(QStringLiteral("dbf/") + QString::fromUtf8(name)); }

    // Each pair is a name and its inx. The name column differs by table, so the caller passes it
    // in field.
    static void addCode(const char* t, const char* field, std::initializer_list<std::pair<const char*, const char*>> rows) {
        dbf::Table a = dbf::Table::open(table(t), dbf::OpenMode::Exclusive);
        for (auto [name, inx] : rows)
            a.append({{QString::fromUtf8(field), dbf::Value(QString::fromUtf8(name))},
                      {QStringLiteral("inx"), dbf::Value(QString::fromUtf8(inx))}});
    }

    static void addStaff(std::initializer_list<Staff> staff) {
        dbf::Table b1 = dbf::Table::open(table("b1"), dbf::OpenMode::Exclusive);
        for (const Staff& s : staff)
            b1.append({{QStringLiteral("no"), dbf::Value(QString::fromUtf8(s.no))},
                       {QStringLiteral("姓名"), dbf::Value(QString::fromUtf8(s.name))},
                       {QStringLiteral("身分證"), dbf::Value(QString::fromUtf8(s.id))},
                       {QStringLiteral("單位"), dbf::Value(QString::fromUtf8(s.unit))},
                       {QStringLiteral("職稱"), dbf::Value(QString::fromUtf8(s.title))},
                       {QStringLiteral("支薪"), dbf::Value(QString::fromUtf8(s.payClass))}});
    }

    struct Row {
        QString key;
        QString no;
        QString item;
        int itemClass;
        qint64 amount;
    };
    // Appends to what b3 already holds, so repeated calls in one test add up.
    static void addRows(std::initializer_list<Row> rows) {
        dbf::Table b3 = dbf::Table::open(table("b3"), dbf::OpenMode::Exclusive);
        for (const Row& r : rows)
            b3.append({{QStringLiteral("年月"), dbf::Value(r.key)},
                       {QStringLiteral("no"), dbf::Value(r.no)},
                       {QStringLiteral("項"), dbf::Value(r.item)},
                       {QStringLiteral("發扣"), dbf::Value(Decimal(r.itemClass))},
                       {QStringLiteral("金額"), dbf::Value(Decimal(static_cast<long long>(r.amount)))}});
    }
    // Every visible row of b3 as "key|no|item|class|amount", in stored order.
    static QStringList rows() {
        dbf::Table b3 = dbf::Table::open(table("b3"));
        QStringList out;
        // Text is trimmed, so expected strings carry no field padding. A Row of {"k", "00001",
        // "x", 2, 500} reads back as "k|00001|x|2|500".
        for (int r : b3.visibleRows())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(b3.trimmed(r, u"年月"), b3.trimmed(r, u"no"), b3.trimmed(r, u"項"))
                       .arg(b3.integer(r, u"發扣"))
                       .arg(b3.integer(r, u"金額"));
        return out;
    }
};

} // namespace lorq::payroll::test
