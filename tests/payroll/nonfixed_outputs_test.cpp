/*
 * Joins a small set of pay rows (b3) to staff (b1), units (a7) and titles (a6), and checks which
 * persons come out, in what order and with which fields. SetUp runs before each test and plants
 * persons and rows that miss a particular condition, so a missing or surplus number in a result
 * points to the join or filter behind it. The first four tests read the row sets directly. The
 * last two hand them to the report layouts and look for the drawn texts. Row numbers used with b1
 * and b3 rely on the append order in SetUp.
 */
#include "data/schema.h"
#include "payroll/nonfixed_outputs.h"
#include "payroll/print_conventions.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/report/render.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::payroll;
using dbf::RowSet;
using dbf::Table;
using dbf::Value;

namespace {

const QString kItem = QStringLiteral("講座鐘點");

class NonFixedOutputs : public test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // Takes the columns from the current schema, so the tables follow a schema change without
        // edits here.
        auto make = [](const char* name, QStringView schema) {
            return Table::create(root::table(QStringLiteral("sql/") + QString::fromUtf8(name)), data::schema(schema).fields);
        };
        b1 = make("t_b1", u"b1");
        b3 = make("t_b3", u"b3");
        a6 = make("t_a6", u"a6");
        a7 = make("t_a7", u"a7");
        // The inx values run against the append order: 總務處 comes first with 2, 教務處 second with 1.
        // A result in unit order therefore cannot come from the append order by accident.
        a7.append({{QStringLiteral("單位"), Value(QStringLiteral("總務處"))}, {QStringLiteral("inx"), Value(QStringLiteral("2"))}});
        a7.append({{QStringLiteral("單位"), Value(QStringLiteral("教務處"))}, {QStringLiteral("inx"), Value(QStringLiteral("1"))}});
        a6.append({{QStringLiteral("職稱"), Value(QStringLiteral("組長"))}, {QStringLiteral("inx"), Value(QStringLiteral("1"))}});
        // 王一 sorts before 林二 by name; 林二 has the higher grade.
        staff("00001", "王一", "總務處", "組長", "0650", "A123456789");
        staff("00002", "陳三", "教務處", "幹事", "0500", "B223456789"); // title missing from a6
        staff("00003", "李四", "人事室", "組長", "0500", "C123456789"); // unit missing from a7
        staff("00004", "林二", "總務處", "組長", "0800", "");
        // These are b3 rows 0 to 3, in staff number order, and the rows below are 4 to 7. The
        // amounts are equal, so no ordering can come from them.
        for (const char* no : {"00001", "00002", "00003", "00004"}) row("11303", no, kItem, 1, 1000);
        row("11303", "00001", kItem, 3, 50);   // another class
        row("11304", "00001", kItem, 1, 60);   // another month
        row("11303", "00002", QStringLiteral("加班費"), 1, 0); // another item, amount 0
        row("11303", "00009", kItem, 1, 70);   // no staff record
    }
    void staff(const char* no, const char* name, const char* unit, const char* title, const char* grade, const char* id) {
        b1.append({{QStringLiteral("no"), Value(QString::fromUtf8(no))}, {QStringLiteral("姓名"), Value(QString::fromUtf8(name))},
                   {QStringLiteral("單位"), Value(QString::fromUtf8(unit))}, {QStringLiteral("職稱"), Value(QString::fromUtf8(title))},
                   {QStringLiteral("月支"), Value(QString::fromUtf8(grade))}, {QStringLiteral("身分證"), Value(QString::fromUtf8(id))},
                   {QStringLiteral("保險"), Value(QStringLiteral("公保"))}});
    }
    // cls is stored as a plain number; 1 is the value that ItemClass::Payable selects. The tax
    // columns are not set here, and the tests that need them fill them in.
    void row(const char* month, const char* no, const QString& item, int cls, int amount) {
        b3.append({{QStringLiteral("年月"), Value(QString::fromUtf8(month))}, {QStringLiteral("no"), Value(QString::fromUtf8(no))},
                   {QStringLiteral("項"), Value(item)}, {QStringLiteral("發扣"), Value(Decimal(cls))},
                   {QStringLiteral("金額"), Value(Decimal(amount))}, {QStringLiteral("格式"), Value(QStringLiteral("50"))}});
    }
    // Keeps the row order, so one comparison checks both who is in the result and in what order.
    static QStringList column(const RowSet& rows, const char* field) {
        QStringList out;
        for (int i = 0; i < rows.size(); ++i) out.append(rows.trimmed(i, QString::fromUtf8(field)));
        return out;
    }
    // Rows 4, 5 and 6 fail this query by class, month and item in turn. Row 7 passes all three, so
    // the staff join has to drop it.
    const ItemRowsQuery query{QStringLiteral("11303"), kItem, ItemClass::Payable};
    Table b1, b3, a6, a7;
};

TEST_F(NonFixedOutputs, RegisterJoinsUnitAndTitleAndFollowsTheRegisterOrder) {
    // The last two arguments both change between the calls of this test: false with 1 gives name
    // order and masked IDs, true with 2 gives grade order and full IDs.
    RowSet r = registerRows(b3, b1, a7, a6, query, false, 1);
    EXPECT_EQ(column(r, "no"), (QStringList{QStringLiteral("00001"), QStringLiteral("00004")}))
        << "a missing title or unit leaves the person out; by name";
    EXPECT_EQ(column(r, "身分證"), (QStringList{QStringLiteral("A1234*****"), QString()})) << "an empty ID stays empty";
    // The register renames what it joins: 薪額 holds the grade from 月支 in b1, 職 the inx of the title
    // in a6, and inx that of the unit in a7.
    EXPECT_EQ(column(r, "薪額").value(0), QStringLiteral("0650"));
    EXPECT_EQ(column(r, "職").value(0), QStringLiteral("1"));
    EXPECT_EQ(column(r, "inx").value(0), QStringLiteral("2"));

    r = registerRows(b3, b1, a7, a6, query, true, 2);
    EXPECT_EQ(column(r, "no"), (QStringList{QStringLiteral("00004"), QStringLiteral("00001")})) << "grade, highest first";
    EXPECT_EQ(column(r, "身分證").value(1), QStringLiteral("A123456789"));
}

TEST_F(NonFixedOutputs, NoticesAndItemExportJoinTheUnitOnly) {
    // Without a6 the unknown title of 00002 no longer matters, while 00003 still drops out for its
    // unit. 00002 leads because 教務處 has inx 1; the other two share inx 2 and fall back to the
    // name.
    const RowSet n = noticeRows(b3, b1, a7, query);
    EXPECT_EQ(column(n, "no"), (QStringList{QStringLiteral("00002"), QStringLiteral("00001"), QStringLiteral("00004")}))
        << "unit order, then name";
    // The names are compared as an ordered list, so moving a column fails the test just as adding
    // or dropping one does.
    QStringList names;
    for (const auto& f : n.fields()) names.append(f.name);
    EXPECT_EQ(names, (QStringList{"no", "姓名", "單位", "職稱", "金額", "應稅", "稅", "補保", "項", "發扣"}));

    const RowSet x = itemExportRows(b3, b1, a7, query);
    names.clear();
    for (const auto& f : x.fields()) names.append(f.name);
    EXPECT_EQ(names, (QStringList{"姓名", "單位", "金額", "應稅", "稅", "項", "發扣", "身分證"}));
    EXPECT_EQ(column(x, "身分證").value(0), QStringLiteral("B223456789")) << "IDs in full";
}

TEST_F(NonFixedOutputs, MonthExportTakesEveryItemAndClassOfTheMonthWithAStaffRecord) {
    // Rows 0 to 4 and row 6 make the 6: 00002 and 00003 count here because neither the unit nor
    // the title table takes part, and the amount of 0 in row 6 does not exclude it.
    const RowSet m = monthExportRows(b3, b1, QStringLiteral("11303"));
    EXPECT_EQ(m.size(), 6) << "four of the item, one of class 3, one of another item; not the row without staff";
    EXPECT_EQ(column(m, "保險").value(0), QStringLiteral("公保"));
    // Measured against the schema instead of a fixed number, so a new b3 column does not break the
    // test.
    EXPECT_EQ(m.fields().size(), data::schema(u"b3").fields.size() + 2);
    EXPECT_EQ(monthExportRows(b3, b1, QString()).size(), 0) << "no month: the rows with an empty key, here none";
}

TEST_F(NonFixedOutputs, MailGoesToThePersonsWithAnAddress) {
    // Row 0 is 王一 in b1 and the 1000 of the same person in b3, so the address and the tax of 30
    // meet in one mail row: 1000 - 30 = 970.
    b1.setText(0, u"mail", QStringLiteral("wang@example.org"));
    b3.setNumber(0, u"稅", Decimal(30));
    Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
    // The mail shows this display text as 年月, not the key 11303 of the query, so it must be in a1
    // before mailRows reads the table.
    writeDisplayPeriod(a1, QStringLiteral("113 年 03 月"));
    const RowSet m = mailRows(b3, b1, a7, a1, query, QStringLiteral("  請查收  "));
    ASSERT_EQ(m.size(), 1) << "only 王一 has an address";
    QStringList names;
    for (const auto& f : m.fields()) names.append(f.name);
    EXPECT_EQ(names, (QStringList{"no", "姓名", "單位", "職稱", "mail", "金額", "應稅", "稅", "項", "校名", "年月", "實", "備"}));
    EXPECT_EQ(m.number(0, u"實"), Decimal(970)) << "amount less tax";
    EXPECT_EQ(m.trimmed(0, u"年月"), QStringLiteral("113 年 03 月"));
    EXPECT_EQ(m.trimmed(0, u"校名"), a1.trimmed(a1.visibleRows().first(), u"校名"));
    // The comparison trims the text, so it settles the words of the note but not the spaces around
    // them.
    EXPECT_EQ(m.text(0, u"備").trimmed(), QStringLiteral("請查收"));
}

TEST_F(NonFixedOutputs, TheLayoutsPrintTheirDataSets) {
    // Every field and run value that the layouts name is in the data set they are given.
    Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
    // These two values are handed to the job, since the notice rows have no such fields; the unit
    // record a1 is attached separately below.
    const QHash<QString, QString> values{{QStringLiteral("印"), QStringLiteral("承辦")}, {QStringLiteral("備"), QString()}};
    report::Job notices(report::loadLayout(QStringLiteral("通知_非固")), noticeRows(b3, b1, a7, query));
    notices.setValues(values).setRecord(QStringLiteral("a1"), a1);
    const QList<report::Page> pages = report::paginate({notices});
    ASSERT_FALSE(pages.isEmpty());
    QStringList texts;
    for (const report::Page& p : pages)
        for (const report::Drawing& d : p.drawings) texts.append(d.text);
    // 陳三 has a title that a6 lacks, so the name can be expected in the notices but not in the
    // register. The second text shows that the layout groups thousands.
    EXPECT_TRUE(texts.contains(QStringLiteral("姓名：陳三")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1,000")));
}

// The register's grand total carries every column its unit totals carry: the amount, the
// taxable part, the tax and the premium.
TEST_F(NonFixedOutputs, TheRegistersGrandTotalCarriesEveryColumnOfTheUnitTotals) {
    // Two units with one person each make the unit totals 1,000 and the grand total 2,000, so one
    // cannot pass for the other. 陳三 also belongs to 教務處 but stays out of the register for the
    // missing title.
    b1.setValues(3, {{QStringLiteral("單位"), Value(QStringLiteral("教務處"))}}); // 林二: a unit of his own
    for (int r : b3.visibleRows()) {
        const QString no = b3.trimmed(r, u"no");
        // Passes over the rows the register leaves out, among them the class 3 row of 00001, which
        // must not receive tax figures.
        if (b3.trimmed(r, u"年月") != u"11303" || b3.integer(r, u"發扣") != 1 || b3.trimmed(r, u"項") != kItem) continue;
        if (no == u"00001")
            b3.setValues(r, {{QStringLiteral("應稅"), Value(Decimal(900))}, {QStringLiteral("稅"), Value(Decimal(45))},
                             {QStringLiteral("補保"), Value(Decimal(19))}});
        if (no == u"00004")
            b3.setValues(r, {{QStringLiteral("應稅"), Value(Decimal(800))}, {QStringLiteral("稅"), Value(Decimal(40))},
                             {QStringLiteral("補保"), Value(Decimal(17))}});
    }
    Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
    report::Job job(report::loadLayout(QStringLiteral("存底_非固")), registerRows(b3, b1, a7, a6, query, true, 1));
    job.setValues({{QStringLiteral("印"), QStringLiteral("承辦")}, {QStringLiteral("備"), QString()}}).setRecord(QStringLiteral("a1"), a1);
    QStringList texts;
    for (const report::Page& p : report::paginate({job}))
        for (const report::Drawing& d : p.drawings) texts.append(d.text);
    // The four figures are found by position, as the texts drawn right after the caption, so the
    // test depends on the drawing order of the layout. A missing caption gives -1, and the
    // assertion stops the test before mid would start at the first text.
    const int total = int(texts.indexOf(QStringLiteral("合計")));
    ASSERT_GE(total, 0);
    const QStringList after = texts.mid(total + 1, 4);
    // The sums are 1000 + 1000, 900 + 800, 45 + 40 and 19 + 17. Four different results show a
    // swapped column as well as a missing one.
    EXPECT_EQ(after, (QStringList{QStringLiteral("2,000"), QStringLiteral("1,700"), QStringLiteral("85"), QStringLiteral("36")}));
}

} // namespace
