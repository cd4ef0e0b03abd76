// The template archive that every login unpacks into the scratch folder, as the release
// builds it.
#include "data/release.h"
#include "platform/archive/archive.h"
#include "platform/core/error.h"
#include "upgrade_test_support.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace lorq;
using namespace lorq::test;

namespace {

void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

QStringList entryNames(const QString& archivePath) {
    QStringList names;
    for (const auto& e : archive::list(archivePath)) names.append(e.name);
    names.sort();
    return names;
}

} // namespace

// The shipped archive holds the templates that the login copies when a table is missing, at
// the layouts of the registry (the recovery rows at their first 39 fields).
TEST(TemplateArchive, ShippedArchiveHoldsThePermanentTablesTemplates) {
    const QString shipped = QStringLiteral(LORQ_TEST_RELEASE_DIR) + u"/sql.zip"_s;
    const QStringList names = entryNames(shipped);
    for (const char* t : {"b5.dbf", "d1.dbf", "d3.dbf"}) EXPECT_TRUE(names.contains(QString::fromLatin1(t))) << t;
    QTemporaryDir dir;
    archive::extract(shipped, dir.path());
    EXPECT_EQ(dbf::Table::open(dir.filePath(u"b5.dbf"_s)).fields(), firstFields(u"b5", 39));
    EXPECT_EQ(dbf::Table::open(dir.filePath(u"d1.dbf"_s)).fields(), data::schema(u"d1").fields);
    EXPECT_EQ(dbf::Table::open(dir.filePath(u"d3.dbf"_s)).fields(), data::schema(u"d3").fields);
}

// A scratch template given as a field list and rows becomes that table, as an outside reader
// sees it.
TEST(TemplateArchive, TemplateFromItsFieldListAndRows) {
    QTemporaryDir src, out;
    writeFile(src.filePath(u"加.csv"_s),
              u"no:C(5),姓名:C(40),單價:N(7,2),時數:n,註:M,日:D,印:L\n"
              u"00001,許功蓋,123.45,3,\"第一行,含逗號\",2024-01-02,T\n"
              u"00002,,,,,,\n"_s);
    writeFile(src.filePath(u"README.md"_s), u"not a template"_s);
    const QString zip = out.filePath(u"sql.zip"_s);
    release::buildTemplateArchive(src.path(), zip);
    EXPECT_EQ(entryNames(zip), (QStringList{u"b5.dbf"_s, u"d1.dbf"_s, u"d3.dbf"_s, u"加.dbf"_s, u"加.fpt"_s}));

    archive::extract(zip, out.filePath(u"x"_s));
    const QString table = out.filePath(u"x/加.dbf"_s);
    {
        dbf::Table t = dbf::Table::open(table);
        EXPECT_EQ(t.field(3), dbf::FieldDef::number(u"時數"_s));
        EXPECT_EQ(t.field(2), dbf::FieldDef::number(u"單價"_s, 7, 2));
    }
    QByteArray json;
    const QString read = u"import dbfread, json, sys\n"
                         u"rows = [{k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()}\n"
                         u"        for r in dbfread.DBF(sys.argv[1], encoding='cp950')]\n"
                         u"print(json.dumps(rows, ensure_ascii=False))\n"_s;
    if (run(u"/usr/bin/python3"_s, {u"-c"_s, u"import dbfread"_s}) != 0) GTEST_SKIP() << "python3-dbfread missing";
    ASSERT_EQ(run(u"/usr/bin/python3"_s, {u"-c"_s, read, table}, &json), 0);
    const QJsonArray rows = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(rows.size(), 2) << json.constData();
    const QJsonObject a = rows[0].toObject();
    EXPECT_EQ(a[u"姓名"].toString(), u"許功蓋"_s);
    EXPECT_DOUBLE_EQ(a[u"單價"].toDouble(), 123.45);
    EXPECT_EQ(a[u"時數"].toInt(), 3);
    EXPECT_EQ(a[u"註"].toString(), u"第一行,含逗號"_s);
    EXPECT_EQ(a[u"日"].toString(), u"2024-01-02"_s);
    EXPECT_TRUE(a[u"印"].toBool());
}

// A field list that cannot be read, a value that does not fit and a template of a name that
// the registry's templates take are refused, naming the file.
TEST(TemplateArchive, BadTemplatesAreRefusedNamingTheFile) {
    const char16_t* cases[][2] = {
        {u"x.csv", u"no:Q(5)\n"},          // no such type
        {u"x.csv", u"no:C\n"},             // text without a width
        {u"x.csv", u"no:N(5,a)\n"},        // width that is not a number
        {u"x.csv", u"no\n"},               // no type at all
        {u"x.csv", u"n:N(3)\n1234\n"},     // a value too wide for its field
        {u"x.csv", u"n:N(3),m:C(2)\n1\n"}, // a row with too few columns
        {u"d3.csv", u"no:C(5)\n"},         // the registry's own template
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c[1]).toStdString());
        QTemporaryDir src, out;
        writeFile(src.filePath(QString::fromUtf16(c[0])), QString::fromUtf16(c[1]));
        try {
            release::buildTemplateArchive(src.path(), out.filePath(u"sql.zip"_s));
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf16(c[0]))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(out.filePath(u"sql.zip"_s)));
    }
}
