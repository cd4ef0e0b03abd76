/*
 * Checks the master table layouts in the schema registry, then the shipped tables against them.
 * The first three tests look only at what schema() returns: field order, types, widths and paths.
 * The last one finds each .dbf file through the registry's path, has a Python script print it as
 * JSON, and compares that with the registry's fields and with the CSV source. It needs
 * /usr/bin/python3 with the dbfread module.
 */
#include "data/schema.h"
#include "support/fixture.h"
#include <QFile>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::data;
using namespace Qt::StringLiterals;
using dbf::FieldType;

// The staff table is the base layout of 50 fields and then the 20 the layout upgrade adds,
// in the order it adds them, so that an upgraded table and a new one have the same layout.
TEST(MasterSchemas, StaffTableIsTheBaseLayoutThenTheUpgradeFields) {
    const TableSchema& b1 = schema(u"b1");
    // A wrong count stops the test here, since the lines below index the fields up to 69.
    ASSERT_EQ(b1.fields.size(), 70);
    EXPECT_EQ(b1.fields[0].name, u"no"_s);
    QStringList added;
    for (int i = 50; i < 70; ++i) added.append(b1.fields[i].name);
    EXPECT_EQ(added, (QStringList{u"mail"_s, u"稅"_s, u"健減"_s, u"健免"_s, u"身1"_s, u"身2"_s, u"身3"_s, u"身4"_s,
                                  u"勞退"_s, u"離儲"_s, u"勞退比"_s, u"勞退額"_s, u"扣方"_s, u"註"_s, u"免二"_s,
                                  u"地加級別"_s, u"行庫a"_s, u"帳號a"_s, u"私退撫自付"_s, u"新制退撫"_s}));
    // Lowered first, so two names that differ only in case count as one and bring the set below
    // 70.
    QSet<QString> names;
    for (const auto& f : b1.fields) names.insert(f.name.toLower());
    EXPECT_EQ(names.size(), 70); // no name twice
}

// Fields whose type and width the rules fix (the upgrade widens some of them at every login).
TEST(MasterSchemas, FixedWidths) {
    struct Case {
        const char16_t* table;
        const char16_t* field;
        FieldType type;
        // A Numeric width counts the point and the decimals too: 保比 with 6 and 4 leaves one digit
        // before the point, as in 1.2345.
        int width, decimals;
    } cases[] = {
        {u"b1", u"no", FieldType::Character, 5, 0},      {u"b1", u"姓名", FieldType::Character, 40, 0},
        {u"b1", u"身分證", FieldType::Character, 10, 0}, {u"b1", u"證號別", FieldType::Character, 1, 0},
        {u"b1", u"錯誤", FieldType::Character, 1, 0},    {u"b1", u"業別", FieldType::Character, 2, 0},
        {u"b1", u"郵號", FieldType::Character, 3, 0},    {u"b1", u"保險", FieldType::Character, 10, 0},
        {u"b1", u"保比", FieldType::Numeric, 6, 4},      {u"b1", u"退_舊", FieldType::Numeric, 5, 2},
        {u"b1", u"退_新", FieldType::Numeric, 5, 2},     {u"b1", u"扶養", FieldType::Numeric, 2, 0},
        {u"b1", u"帳號", FieldType::Character, 23, 0},   {u"b1", u"mail", FieldType::Character, 50, 0},
        {u"b1", u"稅", FieldType::Numeric, 5, 0},        {u"b1", u"健減", FieldType::Numeric, 4, 0},
        {u"b1", u"健免", FieldType::Numeric, 4, 2},      {u"b1", u"身4", FieldType::Character, 10, 0},
        {u"b1", u"眷4", FieldType::Character, 10, 0},    {u"b1", u"勞退比", FieldType::Numeric, 5, 3},
        {u"b1", u"勞退額", FieldType::Numeric, 6, 0},    {u"b1", u"註", FieldType::Memo, 4, 0},
        {u"b1", u"行庫a", FieldType::Character, 12, 0},  {u"b1", u"帳號a", FieldType::Character, 20, 0},
        {u"b1", u"私退撫自付", FieldType::Numeric, 5, 0}, {u"b1", u"日", FieldType::Date, 8, 0},
        {u"b1", u"地加級別", FieldType::Numeric, 1, 0},  {u"b2", u"no", FieldType::Character, 5, 0},
        {u"a5", u"號", FieldType::Character, 3, 0},      {u"dbf/a5", u"號", FieldType::Character, 3, 0},
        {u"a6", u"inx", FieldType::Character, 3, 0},     {u"a7", u"inx", FieldType::Character, 3, 0},
        {u"a9", u"inx", FieldType::Character, 1, 0},     {u"分處", u"代號", FieldType::Character, 3, 0},
    };
    for (const auto& c : cases) {
        const dbf::FieldDef& f = schema(QStringView(c.table)).field(QStringView(c.field));
        SCOPED_TRACE(QString::fromUtf16(c.table).toStdString() + "." + QString::fromUtf16(c.field).toStdString());
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.decimals, c.decimals);
    }
    // Amounts of the pay standards take the six digits their screen allows.
    for (const auto& f : schema(u"a2").fields) {
        if (f.isNumber()) {
            EXPECT_GE(f.width, 6) << f.name.toStdString();
        }
    }
}

// The registry name is not always the path: a2 lies under dbf, while a5 and dbf/a5 are two tables
// with a name each.
TEST(MasterSchemas, EachTableAtItsPlace) {
    struct Case {
        const char16_t* name;
        const char16_t* path;
    } cases[] = {
        {u"a2", u"dbf/a2"}, {u"a4", u"dbf/a4"}, {u"a5", u"a5"},         {u"dbf/a5", u"dbf/a5"},
        {u"a6", u"dbf/a6"}, {u"a7", u"dbf/a7"}, {u"a8", u"a8"},         {u"a9", u"dbf/a9"},
        {u"b1", u"dbf/b1"}, {u"b2", u"dbf/b2"}, {u"分處", u"tax/分處"},
    };
    for (const auto& c : cases) EXPECT_EQ(schema(QStringView(c.name)).path, QString::fromUtf16(c.path));
    // Both a5 tables keep the same fields, so a change to one layout has to be made to the other.
    EXPECT_EQ(schema(u"a5").fields, schema(u"dbf/a5").fields);
}

namespace {

struct Shipped {
    QString csv;   // under release/root
    QString table; // registry name
};

// Empty cells are kept, so a,,b gives three cells and the index still matches the header. A quoted
// cell with a comma inside would be cut apart, so a quote fails the test. ASSERT can't be used in
// a function that returns a value, hence EXPECT.
QStringList csvCells(const QString& line) {
    EXPECT_FALSE(line.contains(u'"')) << line.toStdString(); // the sources need no quoting
    return line.split(u',');
}

} // namespace

// Every shipped master table, read by an outside reader, has the registry's fields and holds
// exactly the values of its source: a field too narrow would cut a name.
TEST(ShippedMasterTables, OutsideReaderSeesTheSourceValues) {
    const Shipped tables[] = {
        {u"dbf/a2.csv"_s, u"a2"_s}, {u"dbf/a4.csv"_s, u"a4"_s}, {u"a5.csv"_s, u"a5"_s},
        {u"dbf/a5.csv"_s, u"dbf/a5"_s}, {u"dbf/a6.csv"_s, u"a6"_s}, {u"dbf/a7.csv"_s, u"a7"_s},
        {u"a8.csv"_s, u"a8"_s}, {u"dbf/a9.csv"_s, u"a9"_s}, {u"dbf/b1.csv"_s, u"b1"_s},
        {u"dbf/b2.csv"_s, u"b2"_s}, {u"tax/分處.csv"_s, u"分處"_s},
    };
    // Strict decoding makes a byte sequence that is not cp950 end the script with an error instead
    // of giving a replacement character. Values go out as text, None as an empty string, so each
    // row is an array of strings in field order.
    const QString script = QStringLiteral(
        "import dbfread, sys, json\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp950', char_decode_errors='strict')\n"
        "fields = [[f.name, f.type, f.length, f.decimal_count] for f in t.fields]\n"
        "rows = [['' if v is None else str(v) for v in r.values()] for r in t]\n"
        "print(json.dumps({'fields': fields, 'rows': rows}, ensure_ascii=False))\n");
    for (const auto& s : tables) {
        SCOPED_TRACE(s.csv.toStdString());
        const TableSchema& sch = schema(s.table);
        QString dbfPath = QStringLiteral(LORQ_TEST_RELEASE_DIR "/") + sch.path + u".dbf"_s;
        QByteArray out;
        // A non-zero exit ends the whole test, the remaining tables included.
        ASSERT_EQ(test::run(u"/usr/bin/python3"_s, {u"-c"_s, script, dbfPath}, &out), 0) << out.constData();
        QJsonObject doc = QJsonDocument::fromJson(out).object();

        QJsonArray fields = doc[u"fields"].toArray();
        ASSERT_EQ(fields.size(), sch.fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            QJsonArray f = fields[i].toArray();
            EXPECT_EQ(f[0].toString(), sch.fields[i].name);
            // The enumerator's value has to be the type letter of the file format, so the cast
            // gives the text the reader reports, such as C for Character.
            EXPECT_EQ(f[1].toString(), QString(QChar(char(sch.fields[i].type))));
            EXPECT_EQ(f[2].toInt(), sch.fields[i].width) << sch.fields[i].name.toStdString();
            EXPECT_EQ(f[3].toInt(), sch.fields[i].decimals) << sch.fields[i].name.toStdString();
        }

        QFile csv(test::sourceDir() + u"/release/root/"_s + s.csv);
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        // Skipping empty parts drops the empty string after the last newline, which would
        // otherwise count as a record.
        QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QStringList header = csvCells(lines.takeFirst());
        QJsonArray rows = doc[u"rows"].toArray();
        ASSERT_EQ(rows.size(), lines.size());
        for (int r = 0; r < lines.size(); ++r) {
            QStringList cells = csvCells(lines[r]);
            QJsonArray got = rows[r].toArray();
            for (int c = 0; c < header.size(); ++c) {
                // Columns are found by name, so the CSV may order them differently from the table.
                // The index also fits the reader's row, because the loop above compared both field
                // lists position by position.
                int fi = sch.fieldIndex(header[c]);
                ASSERT_GE(fi, 0) << header[c].toStdString();
                QString value = got[fi].toString();
                // Counts as the CSV does: r = 0 is the first record, which stands in row 2 under
                // the header.
                std::string where = "row " + std::to_string(r + 2) + " " + header[c].toStdString();
                // The reader turns a stored 0.10 into a number that prints as 0.1, so numbers are
                // compared as decimals and not as text.
                if (sch.fields[fi].isNumber()) {
                    EXPECT_EQ(Decimal::parse(value), Decimal::parse(cells[c])) << where;
                } else {
                    // Only the reader's side is trimmed, so a source cell with outer spaces fails.
                    EXPECT_EQ(value.trimmed(), cells[c]) << where;
                }
            }
        }
    }
}
