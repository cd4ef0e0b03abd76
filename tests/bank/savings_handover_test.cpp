// The employment-savings hand-over into the savings program's tables, over several months.
#include "savings_fixture.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include <QDir>

using namespace lorq;
using namespace lorq::bank;
using namespace lorq::bank::test;

namespace {

// Holds the savings program's three tables and the three source tables open for a whole test, so
// that successive reads work on the same rows and their order can be followed from month to month.
class SavingsTables : public SavingsFixture {
protected:
    // The order counts: the base class first creates b1 and b4, ensureTables then provides the
    // savings tables, and only after that can the handles be opened. prepareMaster comes before
    // any read, as the tests go on to look at the master's first row.
    void SetUp() override {
        SavingsFixture::SetUp();
        savings::ensureTables();
        master = Table::open(savings::tablePath(QStringLiteral("rpmrdb")), dbf::OpenMode::Exclusive);
        detail = Table::open(savings::tablePath(QStringLiteral("rpsrdb")), dbf::OpenMode::Exclusive);
        users = Table::open(savings::tablePath(QStringLiteral("rpurdb")), dbf::OpenMode::Exclusive);
        savings::prepareMaster(master);
        b1 = Table::open(table("b1"));
        b4 = Table::open(table("b4"));
        a1 = Table::open(table("a1"));
    }
    // The handles are closed before the base class takes its own setup down.
    void TearDown() override {
        for (Table* tb : {&master, &detail, &users, &b1, &b4, &a1}) tb->close();
        SavingsFixture::TearDown();
    }
    // Splits a key such as "11404" into year "114" and month "04". Without a day given, the run
    // counts as made on 2025-06-03, which the master shows as 1140603.
    savings::ReadResult read(const char* month, QDate day = QDate(2025, 6, 3)) {
        const QString key = QString::fromUtf8(month);
        return savings::readMonth(master, detail, b4, b1, a1, {key.left(3), key.mid(3)}, day);
    }
    Table master, detail, users, b1, b4, a1;
};

// The steps share one set of tables, so each starts from the rows the one before it left. Changing
// their order changes the expected row order too.
TEST_F(SavingsTables, APersonWhoDropsOutLeavesAndComesBackAtTheEnd) {
    // One month's read and what must be found after it: the detail rows in the form details gives,
    // then the head count and the two sums kept in the master row.
    struct Step {
        const char* month;
        QStringList rows;
        int persons;
        int64_t employee, employer;
        const char* why;
    };
    // The sums can be followed from the fixture. For 11405 the employee side is 1000 + 0 + 800 =
    // 1800 and the employer side 2000 + 1500 + 1600 = 5100; the 500 and 500 of 00009 are in
    // neither. For 11406 they are 1200 + 1100 + 0 + 800 = 3100 and 2400 + 2200 + 1500 + 1600 =
    // 7700.
    const Step steps[] = {
        {"11404",
         {"00002|A223456789|李小華|1000|2000|", "00001|B123456789|王大明|1200|2400|", "00003|C123456789|陳僅公提|0|1500|"},
         3, 2200, 5900, "new rows by ID; an employer-only contribution is listed with s_amount 0"},
        {"11405",
         {"00002|A223456789|李小華|1000|2000|", "00003|C123456789|陳僅公提|0|1500|", "00004|A123456780|林新進|800|1600|"},
         3, 1800, 5100, "00001 without contributions is removed; a newcomer goes at the end; no staff record, no row"},
        {"11406",
         {"00002|A223456789|李小華|1100|2200|", "00003|C123456789|陳僅公提|0|1500|", "00004|A123456780|林新進|800|1600|",
          "00001|B123456789|王大明|1200|2400|"},
         4, 3100, 7700, "the returning person gets a new row at the end"},
        {"11406",
         {"00002|A223456789|李小華|1100|2200|", "00003|C123456789|陳僅公提|0|1500|", "00004|A123456780|林新進|800|1600|",
          "00001|B123456789|王大明|1200|2400|"},
         4, 3100, 7700, "reading the same month again changes nothing"},
        {"11407", {}, 0, 0, 0, "a month without contributions empties the detail table"},
    };
    // Each step runs on a later day of July 2025, so a date left over from the step before would
    // be noticed.
    int day = 1;
    for (const Step& s : steps) {
        const auto r = read(s.month, QDate(2025, 7, day++));
        EXPECT_EQ(details(detail), s.rows) << s.month << ": " << s.why;
        // details sees just the visible rows. The full row count is compared as well, to catch
        // rows that were marked as deleted but still take up space.
        EXPECT_EQ(detail.rowCount(), s.rows.size()) << s.month << ": removed rows are packed away";
        EXPECT_EQ(r.persons, s.persons) << s.month;
        const int m = master.visibleRows().first();
        EXPECT_EQ(master.integer(m, u"total"), s.persons) << s.month;
        EXPECT_EQ(master.integer(m, u"mnemp"), s.employee) << s.month;
        EXPECT_EQ(master.integer(m, u"mnorg"), s.employer) << s.month;
        EXPECT_EQ(master.trimmed(m, u"acrdt1"), QString::fromUtf8(s.month));
        // day has already moved on by one in the call above, hence day - 1: the first step ran on
        // 1 July and expects 1140701.
        EXPECT_EQ(master.trimmed(m, u"acrdt"), QStringLiteral("11407%1").arg(day - 1, 2, 10, QChar(u'0')))
            << "the date follows the run";
        EXPECT_EQ(master.trimmed(m, u"name"), QStringLiteral("測試國民小學"));
    }
    // Checked after the last step, when rows have been removed and the table rewritten.
    EXPECT_EQ(master.versionByte(), 0x03);
    EXPECT_EQ(detail.versionByte(), 0x03) << "pack keeps the savings program's table kind";
}

TEST(SavingsDate, TheReadDateIsOneAndTheRocYearModuloAHundred) {
    // 2025 - 1911 = 114, and 114 modulo 100 is 14: "1", "14" and "0603" make 1140603.
    EXPECT_EQ(savings::readDate(QDate(2025, 6, 3)), QStringLiteral("1140603"));
    // The edge of the rule: 2011 is year 100, the remainder is 0, and it must still be written
    // with two digits, "1", "00", "1231".
    EXPECT_EQ(savings::readDate(QDate(2011, 12, 31)), QStringLiteral("1001231"));
}

TEST_F(SavingsTables, TheMasterLayoutIsSetAtOpeningAndUnknownFieldsKeepTheirBytes) {
    // The fixture holds both tables exclusively, so its handles have to go before the same files
    // are opened exclusively again below.
    master.close();
    detail.close();
    {
        // A master table as the savings program might leave it: a date text of 8 and a field of
        // its own that the hand-over knows nothing of.
        Table m = Table::open(savings::tablePath(QStringLiteral("rpmrdb")), dbf::OpenMode::Exclusive);
        // One byte wider than the layout the hand-over works with; prepareMaster has to bring it
        // back to 7.
        m.alterField(u"acrdt", dbf::FieldDef::text(QStringLiteral("acrdt"), 8));
        m.addFields({{dbf::FieldDef::text(QStringLiteral("memo1"), 6), t("KEEP")}});
        m.setText(0, QStringLiteral("unit"), QStringLiteral("ABC123"));
        Table d = Table::open(savings::tablePath(QStringLiteral("rpsrdb")), dbf::OpenMode::Exclusive);
        d.addFields({{dbf::FieldDef::text(QStringLiteral("branch"), 4), Value()}});
        // A person known by number alone. The read has to find this row by its number and fill in
        // ID, name and amounts, without touching branch.
        d.append({{QStringLiteral("number"), t("00002")}, {QStringLiteral("branch"), t("0123")}});
    }
    // Opened into the fixture's own members again, because read() and TearDown work on those.
    master = Table::open(savings::tablePath(QStringLiteral("rpmrdb")), dbf::OpenMode::Exclusive);
    detail = Table::open(savings::tablePath(QStringLiteral("rpsrdb")), dbf::OpenMode::Exclusive);
    savings::prepareMaster(master);
    EXPECT_EQ(master.field(master.fieldIndex(u"acrdt")).width, 7);
    EXPECT_EQ(master.visibleCount(), 1) << "an existing row, none added";
    read("11405");
    EXPECT_EQ(master.trimmed(0, u"memo1"), QStringLiteral("KEEP"));
    EXPECT_EQ(master.trimmed(0, u"unit"), QStringLiteral("ABC123"));
    EXPECT_EQ(detail.trimmed(0, u"number"), QStringLiteral("00002"));
    EXPECT_EQ(detail.trimmed(0, u"branch"), QStringLiteral("0123")) << "the person's row keeps its own fields";
    EXPECT_EQ(master.versionByte(), 0x03);

    // The tables as outside readers see them, every field.
    if (!lorq::test::have(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP();
    // Each table is read by two independent libraries. For each file the script prints a line of
    // field names, types and widths, one line per row, and a last line with the row count and the
    // code page.
    const QString script = QStringLiteral(
        "import sys, dbfread, dbf\n"
        "for p in sys.argv[1:]:\n"
        "    t = dbfread.DBF(p, encoding='cp950')\n"
        "    print('|'.join('%s:%s%d' % (f.name.lower(), f.type, f.length) for f in t.fields))\n"
        "    for r in t:\n"
        "        print('|'.join(str(v).strip() for v in r.values()))\n"
        "    d = dbf.Table(p, codepage='cp950'); d.open()\n"
        "    print(len(d), d.codepage.name)\n"
        "    d.close()\n");
    QByteArray out;
    ASSERT_EQ(lorq::test::run(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), script, savings::tablePath(QStringLiteral("rpmrdb")),
                               savings::tablePath(QStringLiteral("rpsrdb"))},
                              &out),
              0);
    const QStringList lines = QString::fromUtf8(out).split(u'\n');
    // Three lines for the master (fields, one row, count), five for the detail table (fields,
    // three rows, count), and the empty piece after the last line break make 9.
    ASSERT_GE(lines.size(), 9) << out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("unit:C10|actno1:C12|actno2:C12|name:C40|mnorg:N10|mnemp:N10|acrdt:C7|acrdt1:C5|"
                                       "total:N6|memo1:C6"));
    // The employer sum 5100 stands before the employee sum 1800, as mnorg comes before mnemp in
    // the layout.
    EXPECT_EQ(lines[1], QStringLiteral("ABC123|||測試國民小學|5100|1800|1140603|11405|3|KEEP"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1 "))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("number:C10|id:C10|name:C40|s_amount:N8|t_amount:N8|send:C1|branch:C4"));
    EXPECT_EQ(lines[4], QStringLiteral("00002|A223456789|李小華|1000|2000||0123"));
    // The row that was there stays first, and the two new persons follow by ID, A123456780 before
    // C123456789. Their branch is blank, since the hand-over has no value for it.
    EXPECT_EQ(lines[5], QStringLiteral("00004|A123456780|林新進|800|1600||"));
    EXPECT_EQ(lines[6], QStringLiteral("00003|C123456789|陳僅公提|0|1500||"));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("3 "))) << lines[7].toStdString();
}

// Reading 11404 and then 11406 leaves 00002, 00001, 00003, 00004 in the savings table, an order
// that differs from the one by ID. Only so can the copy show that it was sorted.
TEST_F(SavingsTables, CopiesGoToTheFolderOrderedByIdAndValuesThatDoNotFitChangeNothing) {
    read("11404");
    read("11406");
    // Added in the wrong order on purpose, Z1 before A1, so that A1 in the first row of the copy
    // proves the sorting.
    users.append({{QStringLiteral("id"), t("Z1")}, {QStringLiteral("name"), t("末")}});
    users.append({{QStringLiteral("id"), t("A1")}, {QStringLiteral("name"), t("首")}});
    const QString folder = root::file(QStringLiteral("out"));
    savings::writeCopies(master, detail, users, folder);
    Table copy = Table::open(QDir(folder).filePath(QStringLiteral("rpsrdb.dbf")));
    EXPECT_EQ(details(copy), QStringList({"00004|A123456780|林新進|800|1600|", "00002|A223456789|李小華|1100|2200|",
                                          "00001|B123456789|王大明|1200|2400|", "00003|C123456789|陳僅公提|0|1500|"}));
    EXPECT_EQ(copy.versionByte(), 0x03);
    Table u = Table::open(QDir(folder).filePath(QStringLiteral("rpurdb.dbf")));
    EXPECT_EQ(u.trimmed(0, u"id"), QStringLiteral("A1"));
    EXPECT_EQ(Table::open(QDir(folder).filePath(QStringLiteral("rpmrdb.dbf"))).integer(0, u"total"), 4);
    EXPECT_EQ(details(detail).first().left(5), QStringLiteral("00002")) << "the savings tables keep their own order";

    EXPECT_THROW(savings::writeCopies(master, detail, users, root::file(QStringLiteral("台銀"))), Error)
        << "the savings program's own folder is no place for the copies";

    // An amount wider than s_amount: refused before anything changes.
    addPay("11408", "00002", 123456789, 0);
    // 123456789 has nine digits and s_amount holds eight. The rows are noted beforehand, and the
    // month in the master must still be 11406 afterwards: the read has to check the amounts before
    // it writes to either table.
    const QStringList before = details(detail);
    EXPECT_THROW(read("11408"), Error);
    EXPECT_EQ(details(detail), before);
    EXPECT_EQ(master.trimmed(0, u"acrdt1"), QStringLiteral("11406"));
}

} // namespace
