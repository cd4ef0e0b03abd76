#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace lorq;

namespace {
// The fields of the unit record that a python reader sees, as JSON.
QJsonObject readWithDbfread(const QString& file) {
    const QString script = QStringLiteral(
        "import dbfread, json, sys\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp950', load=True)\n"
        "r = t.records[0]\n"
        "print(json.dumps({k: (str(v) if v is not None else '') for k, v in r.items()}))\n");
    QByteArray out;
    EXPECT_EQ(test::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file}, &out), 0);
    return QJsonDocument::fromJson(out).object();
}
} // namespace

// The layout version of the unit record is its field count: each field that the layout
// upgrade adds must stand exactly where the field count of its step puts it.
TEST(UnitRecordLayout, FieldsOfEachUpgradeStepStandAtTheStepsCount) {
    const auto& a1 = data::schema(u"a1");
    ASSERT_EQ(a1.fields.size(), 170);
    EXPECT_EQ(a1.path, QStringLiteral("dbf/a1"));
    const std::pair<int, const char*> firstOfStep[] = {
        {128, "勞_就"}, {129, "非扣"}, {130, "姓名"}, {135, "印8"}, {137, "勞退"}, {139, "勞退舊"},
        {140, "word"}, {143, "back"}, {144, "補單"}, {145, "行庫"}, {146, "excel"}, {147, "保下"},
        {148, "保下9"}, {149, "公年_比"}, {150, "補保_比"}, {151, "尾"}, {152, "伺服器位置"},
        {157, "寄件者名稱"}, {158, "地2"}, {162, "公年_比A"}, {165, "再自"}, {167, "助理上限"},
    };
    for (auto [count, name] : firstOfStep)
        EXPECT_EQ(a1.fieldIndex(QString::fromUtf8(name)), count) << name;
    // Field names fit the 10 bytes of a DBF header in Big5.
    for (const auto& f : a1.fields) EXPECT_LE(big5::width(f.name), 10) << f.name.toStdString();
}

TEST(UnitRecordLayout, ProtectedPasswordsFitTheirFields) {
    const auto& a1 = data::schema(u"a1");
    QTemporaryDir dir;
    password::mail::setKeyFile(dir.filePath(QStringLiteral("mail.key")));
    EXPECT_LE(password::digest(QStringLiteral("0123456789")).size(), a1.field(u"pass").width);
    // The longest SMTP password the screen takes: 40 characters of three UTF-8 bytes each.
    EXPECT_LE(password::mail::protect(QStringLiteral("碼").repeated(40)).size(), a1.field(u"email密碼").width);
    password::mail::setKeyFile(QString());
}

class UnitRecordRelease : public test::RootFixture {};

// A new installation carries the statutory values of the release, so that its first login
// finds nothing to offer; read here by an outside reader.
TEST_F(UnitRecordRelease, NewInstallationCarriesTheReleaseValues) {
    const QJsonObject r = readWithDbfread(root::table(QStringLiteral("dbf/a1")));
    ASSERT_FALSE(r.isEmpty());
    const std::pair<const char*, const char*> expected[] = {
        {"保下", "28590"}, {"撫_比", "0.15"}, {"勞_比", "0.115"}, {"公_比", "0.0722"}, {"公年_比", "0.0889"},
        {"健_口", "0.56"}, {"健_比", "0.0517"}, {"補保_比", "0.0211"},
        {"稅_免額", "97000"}, {"稅_標準", "262000"}, {"稅_特別", "218000"}, {"稅_b1", "590000"},
        {"稅_c1", "0.05"}, {"稅_d1", "0"}, {"稅_a2", "590001"}, {"稅_b2", "1330000"}, {"稅_c2", "0.12"},
        {"稅_d2", "41300"}, {"稅_a3", "1330001"}, {"稅_b3", "2660000"}, {"稅_c3", "0.2"}, {"稅_d3", "147700"},
        {"稅_a4", "2660001"}, {"稅_b4", "4980000"}, {"稅_c4", "0.3"}, {"稅_d4", "413700"},
        {"稅_a5", "4980001"}, {"稅_c5", "0.4"}, {"稅_d5", "911700"}, {"稅_比", "0.05"}, {"稅_下", "4425"},
        {"連接埠", "465"}, {"償_比", "0.00025"}, // the wage-arrears rate needs its fifth place
    };
    for (auto [field, value] : expected)
        EXPECT_EQ(r.value(QString::fromUtf8(field)).toString(), QString::fromUtf8(value)) << field;
    // The initial password is stored as a digest only.
    const QString pass = r.value(QStringLiteral("pass")).toString();
    EXPECT_TRUE(password::isDigest(pass));
    EXPECT_TRUE(password::matches(QStringLiteral("1234"), pass));
    EXPECT_TRUE(r.value(QStringLiteral("網址")).toString().startsWith(QStringLiteral("https://")));
}

TEST_F(UnitRecordRelease, FourDecimalRateReadsBackEqual) {
    const QString file = root::table(QStringLiteral("dbf/a1"));
    {
        dbf::Table a1 = dbf::Table::open(file, dbf::OpenMode::Exclusive);
        a1.setNumber(0, u"公_比", Decimal::fromString(u"0.0722"));
        a1.setNumber(0, u"補保_比", Decimal::fromString(u"0.0211"));
    }
    dbf::Table a1 = dbf::Table::open(file);
    EXPECT_EQ(a1.number(0, u"公_比"), Decimal::fromString(u"0.0722"));
    EXPECT_EQ(a1.number(0, u"補保_比"), Decimal::fromString(u"0.0211"));
    EXPECT_EQ(readWithDbfread(file).value(QStringLiteral("公_比")).toString(), QStringLiteral("0.0722"));
}
