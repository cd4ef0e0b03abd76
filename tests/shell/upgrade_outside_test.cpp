// Old tables written by another DBF writer (python3-dbf) upgrade as our own do, and the
// upgraded tables still read in an outside reader (python3-dbfread).
#include "platform/services/prompt.h"
#include "shell/refresh.h"
#include "upgrade_test_support.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace lorq;
using namespace lorq::test;

namespace {

class OutsideUpgradeTest : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        QByteArray out;
        if (run(u"/usr/bin/python3"_s, {u"-c"_s, u"import dbf, dbfread"_s}, &out) != 0)
            GTEST_SKIP() << "python3-dbf or python3-dbfread missing";
    }
    QStringList login() {
        prompt::Script script;
        return shell::refreshAfterLogin();
    }
};

// python3-dbf upper-cases field names byte by byte, which corrupts Big5 names, so the old
// staff table is written with ASCII names: 50 fields, one of them a memo.
const char* kWriteOldStaff = R"(
import dbf, sys
path, kind = sys.argv[1], sys.argv[2]
specs = ['no C(5)', 'name C(20)', 'note M', 'rate N(6,4)', 'hired D']
specs += ['f%02d C(4)' % i for i in range(5, 50)]
t = dbf.Table(path, '; '.join(specs), dbf_type=kind, codepage='cp950')
t.open(dbf.READ_WRITE)
t.append(dict(no='00001', name='許功蓋', note='留職停薪\r\n復職後恢復扣款', rate=0.35, hired=dbf.Date(2019, 8, 1)))
t.append(dict(no='00002', name='歐陽靖雯', note='', rate=1, hired=None))
t.close()
)";

const char* kReadBack = R"(
import dbfread, json, sys
rows = []
for r in dbfread.DBF(sys.argv[1], encoding='cp950', char_decode_errors='strict'):
    rows.append({k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()})
print(json.dumps(rows, ensure_ascii=False))
)";

} // namespace

// A staff table of 50 fields from another writer, in each of its header kinds (Visual FoxPro,
// FoxPro, dBase III with its own memo file), reaches 70 fields with 扣方 and 地加級別 1 in
// every row and its values, memo included, as they were.
TEST_F(OutsideUpgradeTest, StaffTableOfAnotherWriterUpgradesTheSameWay) {
    for (const char* kind : {"vfp", "fp", "db3"}) {
        SCOPED_TRACE(kind);
        const QString path = root::table(u"dbf/b1"_s);
        QFile::remove(path);
        for (const char* ext : {".fpt", ".dbt"}) QFile::remove(root::file(u"dbf/b1"_s + QString::fromLatin1(ext)));
        ASSERT_EQ(run(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(kWriteOldStaff), path, QString::fromLatin1(kind)}), 0);

        EXPECT_EQ(login(), QStringList());
        const auto before = snapshot();
        EXPECT_EQ(login(), QStringList());
        EXPECT_EQ(changedFiles(before, snapshot()), QStringList());

        {
            dbf::Table t = dbf::Table::open(path);
            ASSERT_EQ(t.fieldCount(), 70);
            for (int i = 50; i < 70; ++i) {
                dbf::FieldDef have = t.field(i), want = data::schema(u"b1").fields[i];
                if (want.type == dbf::FieldType::Memo) have.width = want.width; // the header kind's pointer width
                EXPECT_TRUE(have == want) << want.name.toStdString();
            }
        }
        QByteArray out;
        ASSERT_EQ(run(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(kReadBack), path}, &out), 0);
        const QJsonArray rows = QJsonDocument::fromJson(out).array();
        ASSERT_EQ(rows.size(), 2) << out.constData();
        const QJsonObject a = rows[0].toObject(), b = rows[1].toObject();
        EXPECT_EQ(a[u"NO"].toString(), u"00001"_s);
        EXPECT_EQ(a[u"NAME"].toString(), u"許功蓋"_s);
        EXPECT_EQ(a[u"NOTE"].toString(), u"留職停薪\r\n復職後恢復扣款"_s);
        EXPECT_DOUBLE_EQ(a[u"RATE"].toDouble(), 0.35);
        EXPECT_EQ(a[u"HIRED"].toString(), u"2019-08-01"_s);
        EXPECT_EQ(b[u"NAME"].toString(), u"歐陽靖雯"_s);
        for (const QJsonObject& r : {a, b}) {
            EXPECT_EQ(r[u"扣方"].toInt(), 1);
            EXPECT_EQ(r[u"地加級別"].toInt(), 1);
            EXPECT_EQ(r[u"mail"].toString(), QString());
        }
    }
}
