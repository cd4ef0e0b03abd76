/*
 * The table format is checked here against independent programs, in both directions. One test has
 * a Python script write a table that Table then reads; the other writes with Table and reads the
 * file through Python and, where installed, dbfdump. The programs run as child processes and take
 * the table's path as an argument, so each side must have finished with the file before the other
 * opens it.
 */
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::dbf;
using lorq::test::run;

namespace {
// This interpreter must be able to import the dbf and dbfread modules.
const QString kPython = QStringLiteral("/usr/bin/python3");
class OutsideReaders : public lorq::test::TempDirFixture {};
} // namespace

// A Visual FoxPro table with a memo and Big5 text, written by another writer, reads correctly.
TEST_F(OutsideReaders, ReadsATableWrittenByPythonDbf) {
    QString path = file(QStringLiteral("other.dbf"));
    // ASCII field names: python3-dbf upper-cases names byte by byte, which corrupts Big5 names.
    QString script = QStringLiteral(
        "import dbf, datetime, sys\n"
        "t = dbf.Table(sys.argv[1], 'name C(10); amount N(8,2); rate N(6,4); born D; ok L; note M',"
        " dbf_type='vfp', codepage='cp950')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('王小明', 1234.5, 0.0517, datetime.date(1980, 2, 29), True, '備註一段很長的文字' * 20))\n"
        "t.append(('李', -12, 0, None, False, ''))\n"
        "t.close()\n");
    QByteArray out;
    // A Python exception ends the script with a nonzero status, so a failed write stops the test
    // here instead of showing up as a bad table.
    ASSERT_EQ(run(kPython, {QStringLiteral("-c"), script, path}, &out), 0);
    Table t = Table::open(path);
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.trimmed(0, u"name"), QStringLiteral("王小明"));
    // Comparing text rather than value also checks the scale: 1234.5 stored in N(8,2) must come
    // back with both decimals.
    EXPECT_EQ(t.number(0, u"amount").toString(), QStringLiteral("1234.50"));
    EXPECT_EQ(t.number(0, u"rate").toString(), QStringLiteral("0.0517"));
    EXPECT_EQ(t.date(0, u"born"), QDate(1980, 2, 29));
    EXPECT_TRUE(t.logical(0, u"ok"));
    // Nine characters repeated 20 times make 360 bytes in Big5, so the memo is far longer than any
    // field in the row.
    EXPECT_EQ(t.text(0, u"note"), QStringLiteral("備註一段很長的文字").repeated(20));
    EXPECT_EQ(t.number(1, u"amount"), Decimal(-12));
    EXPECT_EQ(t.text(1, u"note"), QString());
}

// What we write reads back identically with dbfread and shapelib's dbfdump.
TEST_F(OutsideReaders, TablesWeWriteReadBackElsewhere) {
    QString path = file(QStringLiteral("b4.dbf"));
    {
        // The block destroys the table before another process opens its file.
        Table t = Table::create(path, {FieldDef::text(QStringLiteral("no"), 5), FieldDef::text(QStringLiteral("姓名"), 10),
                                       FieldDef::number(QStringLiteral("月支"), 8), FieldDef::number(QStringLiteral("保比"), 6, 4),
                                       FieldDef::date(QStringLiteral("到職")), FieldDef::memo(QStringLiteral("註"))});
        t.append({{QStringLiteral("no"), QStringLiteral("00001")}, {QStringLiteral("姓名"), QStringLiteral("王小明")},
                  {QStringLiteral("月支"), Decimal(53075)}, {QStringLiteral("保比"), Decimal::fromString(u"0.0517")},
                  {QStringLiteral("到職"), QDate(2024, 8, 1)}, {QStringLiteral("註"), QStringLiteral("調任")}});
        // 保比, 到職 and 註 stay unset here; dbfread must report each of them as None.
        t.append({{QStringLiteral("no"), QStringLiteral("00002")}, {QStringLiteral("姓名"), QStringLiteral("陳")},
                  {QStringLiteral("月支"), Decimal(-5)}});
    }
    // Strict decoding turns an invalid Big5 byte into an exception and so a nonzero exit. str()
    // gives dates and decimals a form that JSON can carry.
    QString script = QStringLiteral(
        "import dbfread, sys, json\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp950', char_decode_errors='strict')\n"
        "rows = [[str(v) for v in r.values()] for r in t]\n"
        "print(json.dumps({'fields': t.field_names, 'rows': rows}, ensure_ascii=False))\n");
    QByteArray out;
    ASSERT_EQ(run(kPython, {QStringLiteral("-c"), script, path}, &out), 0) << out.constData();
    QString s = QString::fromUtf8(out).trimmed();
    // The whole output is compared, so the order of fields and rows and the number of decimals
    // count as well as the values.
    EXPECT_EQ(s, QStringLiteral("{\"fields\": [\"no\", \"姓名\", \"月支\", \"保比\", \"到職\", \"註\"], \"rows\": "
                                "[[\"00001\", \"王小明\", \"53075\", \"0.0517\", \"2024-08-01\", \"調任\"], "
                                "[\"00002\", \"陳\", \"-5\", \"None\", \"None\", \"None\"]]}"));

    // The skip comes after the Python checks, so those have run even where dbfdump is absent.
    if (!lorq::test::have(QStringLiteral("dbfdump"))) GTEST_SKIP() << "dbfdump not installed";
    ASSERT_EQ(run(QStringLiteral("dbfdump"), {path}, &out), 0);
    QString dump = QString::fromLocal8Bit(out);
    EXPECT_TRUE(out.contains("00001")) << out.constData();
    EXPECT_TRUE(out.contains("53075"));
    EXPECT_TRUE(out.contains("0.0517"));
    // The undecoded output is searched, which keeps this check independent of the locale: six
    // bytes for three characters.
    EXPECT_TRUE(out.contains(QByteArray::fromHex("a4fda470a9fa"))) << "王小明 in Big5";
    (void)dump;
}
