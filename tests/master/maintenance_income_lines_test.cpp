/*
 * Checks the export of taxable income lines: payments spread over several tables are gathered for
 * a range of years, totalled per person and year, joined with the staff record and written to the
 * table ff. SetUp fills the source tables with rows that belong in the export and rows that must
 * stay out of it. The tests then compare the rows of ff as joined text, along with the result
 * counts and the side effects on the staff table. The last test covers the stored export folder
 * and the list of years.
 */
#include "data/schema.h"
#include "master/income_lines.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QDir>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::master;
using namespace Qt::StringLiterals;

namespace {

using Values = QList<std::pair<QString, dbf::Value>>;

class IncomeLines : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the paths of the tables filled here are
        // resolved under the root.
        RootFixture::SetUp();
        // Staff 00003 has payments but no staff record: it reaches the lines, not the export.
        fill(u"b1", {{{u"no"_s, u"00001"_s}, {u"姓名"_s, u"王小明"_s}, {u"身分證"_s, u"A123456789"_s},
                      {u"職稱"_s, u"科員"_s}, {u"保險"_s, u"公保"_s}, {u"扶養"_s, Decimal(2)},
                      {u"健保口"_s, Decimal::fromString(u"1.5")}},
                     {{u"no"_s, u"00002"_s}, {u"姓名"_s, u"李大同"_s}, {u"業別"_s, u"95"_s},
                      {u"健保口"_s, Decimal::fromString(u"2.25")}}});
        fill(u"b4", {fixedPay(u"11212", u"00001", 30000, 30000, 0, 0),
                     fixedPay(u"11301", u"00001", 30000, 30000, 500, 1000),
                     fixedPay(u"11302", u"00002", 100, 100, 100, 0), // nothing paid out: no line
                     fixedPay(u"11401", u"00001", 30000, 30000, 0, 0), // after the range
                     fixedPay(u"9912", u"00001", 20000, 20000, 0, 0),
                     fixedPay(u"11301", u"00003", 10000, 10000, 0, 0)});
        // An item with an empty key belongs to no month and one with a taxable amount of 0 brings
        // nothing, so both stay out. An empty format is exported as 50, while 9A and 9B are kept.
        fill(u"b3", {item(u"11301", u"00001", u"考績獎金補發", 5000, 100, u""),
                     item(u"", u"00001", u"伙食費", 300, 0, u""), // standing deduction
                     item(u"11303", u"00002", u"講座鐘點費", 2000, 0, u"9A"),
                     item(u"11305", u"00001", u"稿費", 1000, 0, u"9B"),
                     item(u"11302", u"00001", u"交通費", 0, 0, u"")});
        fill(u"c3", {{{u"年月"_s, u"11302"_s}, {u"no"_s, u"00001"_s}, {u"應稅"_s, Decimal(800)}}});
        // The two taxable amounts of this row become one line: 10000 + 500 = 10500.
        fill(u"c6", {{{u"年月"_s, u"11301"_s}, {u"no"_s, u"00001"_s}, {u"應稅_金"_s, Decimal(10000)},
                      {u"應稅_晉"_s, Decimal(500)}, {u"稅"_s, Decimal(300)}}});
        fill(u"c4", {{{u"年"_s, u"113"_s}, {u"no"_s, u"00001"_s}, {u"應稅"_s, Decimal(40000)}, {u"稅"_s, Decimal(800)}}});
        // The first row has nothing taxable and gives no line; the second is the only payment of
        // 00002 in year 112.
        fill(u"c8", {{{u"年"_s, u"113"_s}, {u"no"_s, u"00002"_s}, {u"應稅"_s, Decimal(0)}},
                     {{u"年"_s, u"112"_s}, {u"no"_s, u"00002"_s}, {u"應稅"_s, Decimal(5000)}}});
        fill(u"c5", {{{u"年月"_s, u"11312"_s}, {u"no"_s, u"00001"_s}, {u"應稅"_s, Decimal(3000)}}});
        fill(u"c7", {{{u"年月"_s, u"11309"_s}, {u"no"_s, u"00002"_s}, {u"應稅"_s, Decimal(6000)}}});
    }
    // Creates the table from its schema and appends the rows in order. Fields a row leaves out
    // keep the table's blank value, such as the missing 業別 of staff 00001.
    static void fill(QStringView table, const QList<Values>& rows) {
        dbf::Table t = dbf::Table::create(root::table(data::schema(table).path), data::schema(table).fields);
        for (const Values& r : rows) t.append(r);
    }
    // A fixed-pay row counts only when something is left after the deductions: with base 100 and
    // health 100 nothing is, so that row yields no line.
    static Values fixedPay(QStringView key, QStringView no, int base, int income, int health, int tax) {
        return {{u"年月"_s, key.toString()}, {u"no"_s, no.toString()},   {u"月支薪額"_s, Decimal(base)},
                {u"所得"_s, Decimal(income)}, {u"自付健保"_s, Decimal(health)}, {u"稅"_s, Decimal(tax)}};
    }
    static Values item(QStringView key, QStringView no, QStringView name, int taxable, int tax, QStringView format) {
        return {{u"年月"_s, key.toString()}, {u"no"_s, no.toString()}, {u"項"_s, name.toString()}, {u"發扣"_s, Decimal(1)},
                {u"應稅"_s, Decimal(taxable)}, {u"稅"_s, Decimal(tax)}, {u"格式"_s, format.toString()}};
    }
    // One text per line: rr inx 項 no 得 稅 格式 姓名 健保口.
    static QStringList lines(const QString& path) {
        // Trimmed columns keep the decimals of the field, so 1.5 reads as 1.500. A total has no
        // format, which shows as two bars in a row.
        dbf::Table t = dbf::Table::open(path);
        QStringList out;
        for (int r = 0; r < t.rowCount(); ++r) {
            QStringList cols;
            for (const char* f : {"rr", "inx", "項", "no", "得", "稅", "格式", "姓名", "健保口"})
                cols << t.trimmed(r, QString::fromUtf8(f));
            out << cols.join(u'|');
        }
        return out;
    }
};

} // namespace

TEST_F(IncomeLines, EveryTaxablePaymentOfTheRangeWithTotalsJoinedWithTheStaffRecord) {
    const QString folder = root() + u"/查詢/"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    // As text "99" would come after "113" and the range would be empty; compared as numbers it
    // takes in the years 99, 112 and 113.
    const auto result = income_lines::exportLines(u"99"_s, u"113"_s, folder);
    EXPECT_EQ(result.lines, 19); // 13 payment lines and 6 totals, staff 00003 included
    // Two fewer than gathered: the one payment of staff 00003 and its total find no staff record
    // to join.
    EXPECT_EQ(result.written, 17);
    // Years from 99 to 113 compare as numbers, and the lines order by year and item as text.
    EXPECT_EQ(lines(folder + u"ff.dbf"_s), (QStringList{
        u"000001|112|12月固定所得|00001|30000|0|50|王小明|1.500"_s,
        u"*|112|年終慰問金|00002|5000|0|50|李大同|2.250"_s,
        u"*|112|總計|00001|30000|0||王小明|1.500"_s,
        u"*|112|總計|00002|5000|0||李大同|2.250"_s,
        u"*|113|01月考績獎金|00001|10500|300|50|王小明|1.500"_s,
        u"*|113|01月考績獎金補發|00001|5000|100|50|王小明|1.500"_s,
        u"000002|113|01月固定所得|00001|30000|1000|50|王小明|1.500"_s,
        u"*|113|02月加班費|00001|800|0|50|王小明|1.500"_s,
        u"*|113|03月講座鐘點費|00002|2000|0|9A|李大同|2.250"_s,
        u"*|113|05月稿費|00001|1000|0|9B|王小明|1.500"_s,
        u"*|113|09月教育補助費|00002|6000|0|50|李大同|2.250"_s,
        u"*|113|12月未休假加班費|00001|3000|0|50|王小明|1.500"_s, // fills the 16 bytes exactly
        u"*|113|年終工作獎金|00001|40000|800|50|王小明|1.500"_s,
        u"*|113|總計|00001|90300|2200||王小明|1.500"_s,
        u"*|113|總計|00002|8000|0||李大同|2.250"_s,
        u"000003|99|12月固定所得|00001|20000|0|50|王小明|1.500"_s,
        u"*|99|總計|00001|20000|0||王小明|1.500"_s,
    }));
    // In the rows above, rr numbers the fixed-pay lines and holds * for the rest. The total of
    // 00001 for 113 is 10500 + 5000 + 30000 + 800 + 1000 + 3000 + 40000 = 90300, with tax 300 +
    // 100 + 1000 + 800 = 2200.
    dbf::Table ff = dbf::Table::open(folder + u"ff.dbf"_s);
    EXPECT_EQ(ff.field(0).name, u"rr"_s);
    EXPECT_EQ(ff.field(ff.fieldCount() - 1).name, u"健保口"_s);
    // The fixed-pay line carries its whole row and the pay arithmetic.
    EXPECT_EQ(ff.trimmed(6, u"年月"), u"11301"_s);
    // Row 6 is the seventh expected text, the fixed pay of January 113. Health 500 and tax 1000
    // make 1500 deducted, and 30000 - 1500 leaves 28500.
    EXPECT_EQ(ff.integer(6, u"自付健保"), 500);
    EXPECT_EQ(ff.integer(6, u"應發"), 30000);
    EXPECT_EQ(ff.integer(6, u"應扣"), 1500);
    EXPECT_EQ(ff.integer(6, u"實發"), 28500);
    // Closed before the other program reads the file.
    ff.close();

    // As many rows as there are totals, counting the one of staff 00003.
    EXPECT_EQ(dbf::Table::open(root::table(u"sql/明"_s)).rowCount(), 6);
    // A 9A or 9B payment gives business code 98 to a person without one; a set code stays.
    dbf::Table b1 = dbf::Table::open(root::table(u"dbf/b1"_s));
    // Row 0 is staff 00001, who has the 9B payment and no code; row 1 is staff 00002, whose 95
    // outlasts the 9A payment.
    EXPECT_EQ(b1.trimmed(0, u"業別"), u"98"_s);
    EXPECT_EQ(b1.trimmed(1, u"業別"), u"95"_s);

    // Another reader sees the same table.
    {
        QByteArray out;
        // Needs Python with the dbfread module. It prints the record count and the first and last
        // field names, with the Chinese names decoded as cp950.
        ASSERT_EQ(lorq::test::run(u"/usr/bin/python3"_s,
                                  {u"-c"_s, u"import dbfread,sys; t=dbfread.DBF(sys.argv[1], encoding='cp950'); "
                                            u"print(len(list(t)), t.field_names[0], t.field_names[-1])"_s,
                                   folder + u"ff.dbf"_s},
                                  &out),
                  0);
        EXPECT_EQ(QString::fromUtf8(out).trimmed(), u"17 rr 健保口"_s);
    }
}

TEST_F(IncomeLines, OneYearAloneAnEmptyFolderAndAnEmptyStart) {
    // No start year: nothing is written.
    EXPECT_EQ(income_lines::exportLines(u""_s, u"113"_s, QString()).lines, 0);
    EXPECT_FALSE(dbf::Table::exists(root::table(u"tax/明細"_s)));
    // Only the start year: that one year; no folder: the installation root.
    const auto result = income_lines::exportLines(u"112"_s, u""_s, u"  "_s);
    // Both paths are cleaned first, so a doubled or differently written separator does not count
    // as a difference.
    EXPECT_EQ(QDir::cleanPath(result.ffPath), QDir::cleanPath(root::path() + u"/ff.dbf"_s));
    EXPECT_EQ(lines(result.ffPath), (QStringList{
        u"000001|112|12月固定所得|00001|30000|0|50|王小明|1.500"_s,
        u"*|112|年終慰問金|00002|5000|0|50|李大同|2.250"_s,
        u"*|112|總計|00001|30000|0||王小明|1.500"_s,
        u"*|112|總計|00002|5000|0||李大同|2.250"_s,
    }));
}

TEST_F(IncomeLines, FolderIsKeptWholeAndYearsListLatestFirst) {
    const QString longFolder = root() + u"/一個很長的資料夾名稱/再一層/再一層/查詢服務上傳/"_s;
    // Before anything is stored the folder reads as empty. The long path must then come back in
    // full, closing slash included.
    EXPECT_EQ(income_lines::storedFolder(), QString());
    income_lines::storeFolder(longFolder);
    EXPECT_EQ(income_lines::storedFolder(), longFolder);
    dbf::Table b4 = dbf::Table::open(root::table(u"dbf/b4"_s));
    // Each year appears once although 113 has three rows, and the order is numeric: as text 99
    // would lead the list.
    EXPECT_EQ(income_lines::fixedPayYears(b4), (QStringList{u"114"_s, u"113"_s, u"112"_s, u"99"_s}));
}
