#include "data/schema.h"
#include "master/staff.h"
#include "master/staff_import.h"
#include "platform/archive/archive.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "support/fixture.h"
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::master;
using namespace lorq::master::staff_import;
using namespace Qt::StringLiterals;

namespace {

enum Col { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, AA, AB };

// One file line: the columns given, the others empty.
QStringList line(const QMap<int, QString>& cells) {
    QStringList out;
    for (int c = 0; c < kColumns; ++c) out.append(cells.value(c));
    return out;
}

class StaffImport : public test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        z = dbf::Table::create(stagingPath(), stagingFields());
        // The login creates the item table; a fresh root from the release has none yet.
        if (!dbf::Table::exists(root::table(u"dbf/b3"_s)))
            dbf::Table::create(root::table(u"dbf/b3"_s), data::schema(u"b3").fields);
        // Test inputs: a small pay standard table whose amounts pick the keys back.
        auto row = [](QString cat, QString grade, QString post, int base, int prof, int head) {
            return QList<dbf::Value>{cat, grade, post, Decimal(base), Decimal(prof), Decimal(0), Decimal(head)};
        };
        dbf::writeTable(root::table(u"dbf/a2"_s), data::schema(u"a2").fields,
                        pad({row(u"公"_s, u"800"_s, {}, 61660, 0, 0), row(u"公"_s, u"790"_s, {}, 58480, 0, 0),
                             row(u"公"_s, {}, u"薦6"_s, 0, 24390, 0), row(u"公"_s, {}, u"科長"_s, 0, 0, 6040),
                             row(u"職"_s, {}, u"職9"_s, 0, 31420, 0)}));
        dbf::writeTable(root::table(u"dbf/a5"_s), data::schema(u"dbf/a5").fields,
                        {{u"臺北市中正區"_s, u"100"_s, {}, {}}, {u"新北市板橋區"_s, u"220"_s, {}, {}}});
    }
    void TearDown() override {
        z.close();
        RootFixture::TearDown();
    }
    static QList<QList<dbf::Value>> pad(QList<QList<dbf::Value>> rows) {
        for (auto& r : rows) r.resize(data::schema(u"a2").fields.size());
        return rows;
    }

    // A conversion file in Big5 with its header line; `tail` is appended as raw bytes.
    QString file(const QList<QStringList>& lines, const QByteArray& tail = {}) {
        QByteArray bytes = "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z,AA,AB\r\n";
        for (const QStringList& l : lines) bytes += big5::encode(l.join(u',')).value() + "\r\n";
        bytes += tail;
        QString path = root::file(u"conv%1.csv"_s.arg(++m_files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void stage(const QList<QStringList>& lines) {
        z.zap();
        readFile(z, file(lines));
    }

    static dbf::Table open(QStringView name) { return dbf::Table::open(root::table(data::schema(name).path)); }
    static QStringList column(QStringView table, QStringView field) {
        dbf::Table t = open(table);
        QStringList out;
        for (int r : t.visibleRows()) out.append(t.trimmed(r, field));
        return out;
    }
    // The staff record of a name, field by field.
    static QString staffText(QStringView name, QStringView field) {
        dbf::Table b1 = open(u"b1");
        for (int r : b1.visibleRows())
            if (b1.trimmed(r, u"姓名") == name) return b1.trimmed(r, field);
        return u"(none)"_s;
    }
    static Decimal staffNumber(QStringView name, QStringView field) {
        dbf::Table b1 = open(u"b1");
        for (int r : b1.visibleRows())
            if (b1.trimmed(r, u"姓名") == name) return b1.number(r, field);
        return Decimal(-1);
    }

    dbf::Table z;
    int m_files = 0;
};

} // namespace

// The login unpacks the staging table from the template archive with the fields the
// import reads.
TEST_F(StaffImport, TemplateArchiveHoldsTheStagingTable) {
    QTemporaryDir out;
    archive::extract(root::file(u"sql.zip"_s), out.path());
    dbf::Table t = dbf::Table::open(out.path() + u"/z"_s);
    EXPECT_EQ(t.fields(), stagingFields());
    EXPECT_EQ(gridHeaders().size(), kColumns);
    EXPECT_EQ(gridHeaders()[C], u"C單位"_s);
    EXPECT_EQ(gridHeaders()[N], u"N優"_s);
}

TEST_F(StaffImport, ReadingAppendsByPositionAndAgainDoubles) {
    QString path = file({line({{A, u"\"王, 小明\""_s}, {F, u"1"_s}, {I, u"\"61,660\""_s}, {S, u"臺北市中正區重慶南路"_s}}),
                         line({{A, u"李四"_s}}).mid(0, 5)}); // a short line: the rest empty
    EXPECT_EQ(readFile(z, path), 2);
    EXPECT_EQ(z.trimmed(0, u"姓名"), u"王, 小明"_s);
    EXPECT_EQ(z.integer(0, u"月支"), 61660);
    EXPECT_EQ(z.trimmed(0, u"地址"), u"臺北市中正區重慶南路"_s);
    EXPECT_EQ(z.trimmed(1, u"姓名"), u"李四"_s);
    EXPECT_EQ(z.integer(1, u"健保口"), 0);
    EXPECT_EQ(readFile(z, path), 4);
    EXPECT_EQ(readFile(z, QString()), 4); // no file picked
}

// A bad line anywhere stops the read with a message naming it, and nothing of the file is
// staged: the rows read before stay as they were.
TEST_F(StaffImport, BadLineReadsNothingAndNamesTheLine) {
    readFile(z, file({line({{A, u"甲"_s}})}));
    struct Case {
        const char* why;
        QString path;
        QString mentions;
    } cases[] = {
        {"not Big5", file({line({{A, u"乙"_s}})}, QByteArray("\xA4\xA4,\xA4\r\n")), u"第 3 行"_s},
        {"letters in an amount column", file({line({{A, u"乙"_s}}), line({{A, u"丙"_s}, {J, u"abc"_s}})}),
         u"第 3 行 J 欄"_s},
        {"amount too large for its field", file({line({{A, u"乙"_s}, {N, u"123456789"_s}})}), u"第 2 行"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        try {
            readFile(z, c.path);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(c.mentions)) << e.message().toStdString();
        }
        EXPECT_EQ(z.visibleCount(), 1);
    }
}

TEST_F(StaffImport, FirstPassBuildsTheStaffAnew) {
    // Earlier data that the pass empties.
    {
        dbf::Table b1 = open(u"b1");
        b1.append({{u"no"_s, u"00007"_s}, {u"姓名"_s, u"舊人"_s}});
        dbf::Table b2 = open(u"b2");
        b2.append({{u"no"_s, u"00007"_s}});
        dbf::Table b3 = open(u"b3");
        b3.append({{u"年月"_s, u"11301"_s}, {u"no"_s, u"00007"_s}, {u"項"_s, u"加班費"_s}});
        dbf::Table a6 = open(u"a6");
        a6.append({{u"職稱"_s, u"舊職"_s}});
    }
    stage({
        line({{A, u"王小明"_s}, {B, u"科員"_s}, {C, u"總務處"_s}, {D, u"1"_s}, {E, u"公教人員保險"_s}, {F, u"2"_s},
              {G, u"123-456"_s}, {I, u"58480"_s}, {J, u"24390"_s}, {K, u"6040"_s}, {L, u"公"_s}, {M, u"1"_s},
              {N, u"3000"_s}, {O, u"A123456789"_s}, {P, u"薦任"_s}, {Q, u"8808"_s}, {R, u"1130715"_s},
              {S, u"臺北市中正區重慶南路一段"_s}, {T, u"w@x.tw"_s}, {U, u"王妻"_s}, {V, u"B223456789"_s}}),
        line({{B, u"工友"_s}, {N, u"500"_s}}), // no name: no record, no deduction, its number unused
        line({{A, u"李四"_s}, {B, u"組長"_s}, {C, u"人事室"_s}, {E, u"其他"_s}, {I, u"1"_s}, {J, u"31420"_s},
              {L, u"公"_s}, {Q, u"99"_s}, {S, u"高雄市某路"_s}}),
        line({{A, u"張三"_s}, {B, u"科員"_s}, {C, u"總務處"_s}, {Q, u"050301"_s}}), // two-digit 05: year 105
        line({}), // a nameless last line still uses up its number
    });
    Settings s;
    s.healthPersons = Decimal(1);
    s.dependants = 2;
    s.accountPrefix = u" 0081 "_s;
    QList<int> seen;
    prompt::Script script;
    firstPass(z, s, [&](int row) { seen.append(row); });
    EXPECT_TRUE(script.asked.isEmpty()) << "the screen asks and tells, not the pass";
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5}));

    EXPECT_EQ(column(u"b1", u"no"), (QStringList{u"00001"_s, u"00003"_s, u"00004"_s}));
    EXPECT_EQ(open(u"b1").rowCount(), 3); // packed: no deleted rows remain
    EXPECT_EQ(column(u"b2", u"no"), QStringList{});
    EXPECT_EQ(column(u"b3", u"no"), QStringList{u"00001"_s});
    {
        dbf::Table b3 = open(u"b3");
        EXPECT_EQ(b3.trimmed(0, u"項"), u"優惠存款"_s);
        EXPECT_EQ(b3.integer(0, u"發扣"), 2);
        EXPECT_EQ(b3.integer(0, u"金額"), 3000);
        EXPECT_EQ(b3.trimmed(0, u"年月"), QString());
    }
    EXPECT_EQ(staff::nextNumber(staff::highestIssued()), u"00006"_s);

    struct Field {
        const char* name;
        const char* field;
        QString value;
    } fields[] = {
        {"王小明", "支薪", u"1"_s},        {"王小明", "保險", u"公保"_s},     {"王小明", "帳號", u"0081123456"_s},
        {"王小明", "區月", u"公"_s},       {"王小明", "月支", u"790"_s},      {"王小明", "區專", u"公"_s},
        {"王小明", "專業", u"薦6"_s},      {"王小明", "區主", u"公"_s},       {"王小明", "主管", u"科長"_s},
        {"王小明", "身分證", u"A123456789"_s}, {"王小明", "證號別", u"0"_s}, {"王小明", "錯誤", QString()},
        {"王小明", "縣市", u"臺北市"_s},   {"王小明", "鄉鎮", u"中正區"_s},   {"王小明", "郵號", u"100"_s},
        {"王小明", "地址", u"重慶南路一段"_s}, {"王小明", "日", u"19990801"_s}, {"王小明", "退_年", u"20240715"_s},
        {"王小明", "眷1", u"王妻"_s},      {"王小明", "身1", u"B223456789"_s}, {"王小明", "mail", u"w@x.tw"_s},
        {"王小明", "職等", u"薦任"_s},
        // E of another kind gives no code; I found in no grade gives no grade; J only under 職.
        {"李四", "保險", QString()},       {"李四", "月支", QString()},       {"李四", "專業", u"職9"_s},
        {"李四", "區主", QString()},       {"李四", "錯誤", u"B"_s},          {"李四", "日", QString()},
        {"張三", "日", u"20160301"_s},
        {"李四", "地址", u"高雄市某路"_s}, {"李四", "縣市", QString()},       {"李四", "帳號", QString()},
    };
    for (const Field& f : fields)
        EXPECT_EQ(staffText(QString::fromUtf8(f.name), QString::fromUtf8(f.field)), f.value) << f.name << " " << f.field;
    EXPECT_EQ(staffNumber(u"王小明", u"健保口"), Decimal(3));
    EXPECT_EQ(staffNumber(u"王小明", u"扶養"), Decimal(3));
    EXPECT_EQ(staffNumber(u"張三", u"扶養"), Decimal(2));
    for (const char* f : {"月支比", "專業比", "主管比", "保比", "扣方"})
        EXPECT_EQ(staffNumber(u"張三", QString::fromUtf8(f)), Decimal(1)) << f;

    // The staging cells keep the account without dashes and the completed hire date.
    EXPECT_EQ(z.trimmed(0, u"帳號"), u"123456"_s);
    EXPECT_EQ(z.trimmed(0, u"到"), u"880801"_s);

    // Title and unit lists from the new staff, ascending, numbered from 01.
    EXPECT_EQ(column(u"a6", u"職稱"), (QStringList{u"科員"_s, u"組長"_s}));
    EXPECT_EQ(column(u"a6", u"inx"), (QStringList{u"01"_s, u"02"_s}));
    EXPECT_EQ(column(u"a7", u"單位"), (QStringList{u"人事室"_s, u"總務處"_s}));
}

// What the screen asks before each pass and tells after it.
TEST(StaffImportPasses, QuestionsAndClosingMessages) {
    const std::pair<Pass, std::pair<const char*, const char*>> cases[] = {
        {Pass::First, {"確認執行「系統轉換」??", "轉換完畢!!"}},
        {Pass::Second, {"確認執行「二次系統轉換」??", "二次轉換完畢!!"}},
        {Pass::Third, {"確認執行「三次系統轉換」??", "三次轉換完畢!!"}},
    };
    for (const auto& [pass, texts] : cases) {
        EXPECT_EQ(passQuestion(pass), QString::fromUtf8(texts.first));
        EXPECT_EQ(passDoneMessage(pass), QString::fromUtf8(texts.second));
    }
}

// Insurance kinds and account settings, one first pass per case.
TEST_F(StaffImport, InsuranceKindsAndAccounts) {
    struct Case {
        QString kind, account;
        int length;
        QString code, stored, staged;
    } cases[] = {
        {u"公保"_s, u"12-34"_s, 0, u"公保"_s, u"P1234"_s, u"1234"_s},
        {u"滿30年"_s, u"12-34"_s, 8, u"公30年"_s, u"P00001234"_s, u"00001234"_s},
        {u"勞工保險"_s, u"0012-34"_s, 6, u"勞保"_s, u"P001234"_s, u"001234"_s},
        // more digits than the length, or not digits: left whole rather than cut
        {u"健保"_s, u"1234-5678"_s, 4, QString(), u"P12345678"_s, u"12345678"_s},
        {u""_s, u"12A-4"_s, 6, QString(), u"P12A4"_s, u"12A4"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString() + " " + c.account.toStdString());
        stage({line({{A, u"王"_s}, {E, c.kind}, {G, c.account}, {H, u"9-9"_s}})});
        Settings s;
        s.accountPrefix = u"P"_s;
        s.accountLength = c.length;
        s.savingsLength = 3;
        prompt::Script script;
        script.then(prompt::Answer::Ok);
        firstPass(z, s);
        EXPECT_EQ(staffText(u"王", u"保險"), c.code);
        EXPECT_EQ(staffText(u"王", u"帳號"), c.stored);
        EXPECT_EQ(z.trimmed(0, u"帳號"), c.staged);
        EXPECT_EQ(staffText(u"王", u"優惠"), u"099"_s);
        EXPECT_EQ(z.trimmed(0, u"優惠"), u"99"_s); // the savings cell loses its dashes only
    }
}

// A value that a staff field cannot hold, or would hold only cut (an account cut short is
// another person's), stops the pass before anything is emptied or written.
TEST_F(StaffImport, RefusalWritesNothing) {
    open(u"b1").append({{u"no"_s, u"00001"_s}, {u"姓名"_s, u"留下"_s}, {u"帳號"_s, u"1"_s}});
    struct Case {
        const char* why;
        QMap<int, QString> second; // the second line; the first is a plain 王
        int dependants;
        QString accountPrefix, savingsPrefix;
        int savingsLength;
        bool firstPass;
    } cases[] = {
        {"99 + 5 does not fit 扶養", {{A, u"李"_s}, {M, u"99"_s}}, 5, {}, {}, 0, true},
        // 4 + 20 = 24 bytes: one more than 帳號 holds
        {"salary account", {{A, u"李"_s}, {G, u"1234-5678-9012-3456-7890"_s}}, 0, u"0081"_s, {}, 0, true},
        {"savings account, second pass", {{A, u"留下"_s}, {H, u"9"_s}}, 0, {}, u"P"_s, 23, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Settings settings;
        settings.dependants = c.dependants;
        settings.accountPrefix = c.accountPrefix;
        settings.savingsPrefix = c.savingsPrefix;
        settings.savingsLength = c.savingsLength;
        stage({line({{A, u"王"_s}}), line(c.second)});
        try {
            c.firstPass ? firstPass(z, settings) : secondPass(z, settings);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(u"第 2 筆"_s)) << e.message().toStdString();
        }
        EXPECT_EQ(column(u"b1", u"姓名"), QStringList{u"留下"_s});
        EXPECT_EQ(staffText(u"留下", u"帳號"), u"1"_s);
        EXPECT_EQ(staffText(u"留下", u"優惠"), QString());
        EXPECT_EQ(z.trimmed(1, u"帳號"), c.second.value(G)); // nor is a staging cell corrected
    }
}

TEST_F(StaffImport, SecondPassUpdatesMatchedRecordsWhereTheLineHasAValue) {
    stage({line({{A, u"王小明"_s}, {D, u"1"_s}, {E, u"勞保"_s}, {F, u"2"_s}, {M, u"1"_s}, {L, u"公"_s}, {N, u"3000"_s},
                  {T, u"old@x.tw"_s}, {S, u"臺北市中正區一路"_s}})});
    Settings first;
    prompt::Script script;
    script.then(prompt::Answer::Ok).then(prompt::Answer::Ok).then(prompt::Answer::Ok).then(prompt::Answer::Ok);
    firstPass(z, first);
    open(u"b1").setNumber(0, u"扣方", 2);

    stage({
        // L empty: the class stays; E of no kind: the code stays; F and M ignored at setting 0
        line({{A, u" 王小明 "_s}, {D, u"9"_s}, {E, u"自行投保"_s}, {F, u"5"_s}, {M, u"4"_s}, {N, u"2500"_s},
              {O, u"A12345"_s}, {G, u"77-1"_s}, {S, u"新北市板橋區文化路"_s}}),
        line({{A, u"無此人"_s}, {N, u"100"_s}}),
    });
    secondPass(z, {});
    EXPECT_EQ(staffText(u"王小明", u"支薪"), u"1"_s);
    EXPECT_EQ(staffText(u"王小明", u"保險"), u"勞保"_s);
    EXPECT_EQ(staffNumber(u"王小明", u"健保口"), Decimal(2));
    EXPECT_EQ(staffNumber(u"王小明", u"扶養"), Decimal(1));
    EXPECT_EQ(staffText(u"王小明", u"mail"), u"old@x.tw"_s);
    EXPECT_EQ(staffText(u"王小明", u"身分證"), u"A12345"_s);
    EXPECT_EQ(staffText(u"王小明", u"帳號"), u"771"_s);
    EXPECT_EQ(staffText(u"王小明", u"縣市"), u"新北市"_s);
    EXPECT_EQ(staffText(u"王小明", u"郵號"), u"220"_s);
    EXPECT_EQ(staffText(u"王小明", u"地址"), u"文化路"_s);
    EXPECT_EQ(staffNumber(u"王小明", u"扣方"), Decimal(2));
    // One standing savings deduction, at the new amount; the unmatched line adds nothing.
    EXPECT_EQ(column(u"b3", u"金額"), QStringList{u"2500"_s});
    EXPECT_EQ(column(u"b1", u"姓名"), QStringList{u"王小明"_s});

    // With the settings above 0 the columns count, and a class is taken when L is there.
    stage({line({{A, u"王小明"_s}, {D, u"9"_s}, {L, u"公"_s}, {E, u"公保"_s}, {F, u"1"_s}, {M, u"0"_s}})});
    Settings s;
    s.healthPersons = Decimal(1);
    s.dependants = 1;
    secondPass(z, s);
    EXPECT_EQ(staffText(u"王小明", u"支薪"), u"9"_s);
    EXPECT_EQ(staffText(u"王小明", u"保險"), u"公保"_s);
    EXPECT_EQ(staffNumber(u"王小明", u"健保口"), Decimal(2));
    EXPECT_EQ(staffNumber(u"王小明", u"扶養"), Decimal(1));
}

TEST_F(StaffImport, ThirdPassWritesTheTaxColumnsZerosIncluded) {
    {
        dbf::Table b1 = open(u"b1");
        b1.append({{u"no"_s, u"00001"_s}, {u"姓名"_s, u"王"_s}, {u"扣方"_s, Decimal(2)}, {u"抵扣"_s, Decimal(500)},
                   {u"稅"_s, Decimal(100)}});
        b1.append({{u"no"_s, u"00002"_s}, {u"姓名"_s, u"李"_s}, {u"扣方"_s, Decimal(2)}});
    }
    stage({line({{A, u"王"_s}, {I, u"3"_s}}), line({{A, u"趙"_s}, {I, u"1"_s}})});
    prompt::Script script;
    script.then(prompt::Answer::Ok);
    thirdPass(z);
    EXPECT_EQ(column(u"b1", u"扣方"), (QStringList{u"3"_s, u"2"_s}));
    EXPECT_EQ(column(u"b1", u"抵扣"), (QStringList{u"0"_s, u"0"_s}));
    EXPECT_EQ(column(u"b1", u"稅"), (QStringList{u"0"_s, u"0"_s}));
}

TEST_F(StaffImport, BankNamesFollowTheAccounts) {
    {
        dbf::Table b1 = open(u"b1");
        b1.append({{u"no"_s, u"00001"_s}, {u"帳號"_s, u"1"_s}, {u"優行"_s, u"舊優"_s}, {u"行庫"_s, u"舊"_s}});
        b1.append({{u"no"_s, u"00002"_s}, {u"行庫"_s, u"舊"_s}, {u"優惠"_s, u"2"_s}});
    }
    fillBankNames(u"臺灣銀行", u"");
    EXPECT_EQ(column(u"b1", u"行庫"), (QStringList{u"臺灣銀行"_s, QString()}));
    EXPECT_EQ(column(u"b1", u"優行"), (QStringList{u"舊優"_s, QString()}));
    fillBankNames(u"", u"郵局");
    EXPECT_EQ(column(u"b1", u"行庫"), (QStringList{u"臺灣銀行"_s, QString()}));
    EXPECT_EQ(column(u"b1", u"優行"), (QStringList{QString(), u"郵局"_s}));
}
