// Permanent tables of older releases brought to their current layout at login.
#include "platform/core/root.h"
#include "platform/services/prompt.h"
#include "shell/refresh.h"
#include "shell/upgrade.h"
#include "upgrade_test_support.h"
#include <QFile>
#include <QProcess>

using namespace lorq;
using namespace lorq::test;
using dbf::FieldDef;
using dbf::Table;

namespace {

class UpgradeTest : public RootFixture {
protected:
    // A login's refresh with every statutory question answered No.
    QStringList login() {
        prompt::Script script;
        for (int i = 0; i < 7; ++i) script.then(prompt::Answer::No);
        QStringList problems = shell::refreshAfterLogin();
        asked = script.asked;
        return problems;
    }
    // Two logins: the second finds nothing more to do.
    void loginTwice() {
        EXPECT_EQ(login(), QStringList());
        const auto before = snapshot();
        EXPECT_EQ(login(), QStringList());
        EXPECT_EQ(changedFiles(before, snapshot()), QStringList());
    }
    Table open(const char16_t* table) { return Table::open(root::table(data::schema(table).path)); }

    QList<prompt::Request> asked;
};

FieldDef text(const char16_t* name, int width) { return FieldDef::text(QString::fromUtf16(name), width); }
FieldDef number(const char16_t* name, int width, int decimals = 0) {
    return FieldDef::number(QString::fromUtf16(name), width, decimals);
}

// The old unit record: the first `n` fields, with the narrower password, title and caption
// fields of the first releases.
QList<FieldDef> oldUnitRecord(int n) {
    QList<FieldDef> f = firstFields(u"a1", n);
    for (FieldDef& d : f) {
        if (d.name == u"pass"_s) d.width = 10;
        if (d.name == u"負責人"_s) d.width = 10;
        if (d.name == u"考_差"_s) d.width = 1;
        if (d.name == u"印印"_s) d.width = 60;
    }
    return f;
}

} // namespace

// A unit record of 128 fields reaches 170 in one login with every starting value; one of 149
// gains 公年_比 and every later step. Fields it already had keep their values, and the
// statutory questions of the same login then offer the release's rates.
TEST_F(UpgradeTest, UnitRecordReachesTheCurrentLayoutWithEveryStartingValue) {
    struct Start {
        const char16_t* field;
        dbf::Value value;
        int step = -1; // the field count at which it is written: its own place unless given
    };
    const QList<Start> starts = {
        {u"勞_就", num("0.01")},     {u"非扣", num("0")},          {u"姓名", u"晏衡"_s},
        {u"電", u""_s},              {u"mail", u"support@example.com"_s},
        {u"印8", u""_s},             {u"勞退", num("0.06")},       {u"離儲", num("0.07")},
        {u"勞退舊", num("0.08")},    {u"word", u""_s},             {u"mm", num("0")},
        {u"back", u"A:\\"_s},        {u"補單", num("600")},        {u"行庫", u"A:\\"_s},
        {u"excel", u"C:\\Program Files\\Microsoft Office\\OFFICE11\\EXCEL.EXE"_s},
        {u"保下", num("5000")},      {u"保下9", num("5000")},      {u"公年_比", num("0")},
        {u"補保_比", num("0.0191")}, {u"健_比", num("0.0469"), 150},    {u"尾", num("0")},
        {u"email帳號", u""_s},       {u"email密碼", u""_s},        {u"新版email", num("0")},
        {u"寄件者名稱", u""_s},      {u"地2", num("0")},           {u"地上3", num("0")},
        {u"公年_比A", num("0.1564")}, {u"公年_比F", num("0.1633")}, {u"公年_比L", num("0.1032")},
        {u"再自", num("0.675")},     {u"再補", num("0.325")},      {u"助理上限", num("0")},
        {u"日助理上限", num("0")},   {u"負擔比例", num("0")},
    };
    const data::TableSchema& a1 = data::schema(u"a1");
    for (int base : {128, 149}) {
        SCOPED_TRACE(base);
        QList<std::pair<QString, dbf::Value>> row{{u"校名"_s, u"桃園市立測試國民中學"_s},
                                                  {u"pass"_s, u"1234"_s},
                                                  {u"負責人"_s, u"林校長"_s},
                                                  {u"撫_比"_s, num("0.12")},
                                                  {u"勞_比"_s, num("0.11")},
                                                  {u"公_比"_s, num("0.0715")},
                                                  {u"健_口"_s, num("0.61")},
                                                  {u"健_比"_s, num("0.0455")}};
        if (base > 147) row.append({u"保下"_s, num("27470")});
        if (base > 148) row.append({u"保下9"_s, num("20000")});
        putTable(u"dbf/a1"_s, oldUnitRecord(base), {row});

        loginTwice();
        expectCurrentLayout(u"a1"_s);
        Table t = open(u"a1");
        for (const Start& s : starts) {
            const QString field = QString::fromUtf16(s.field);
            SCOPED_TRACE(field.toStdString());
            if ((s.step < 0 ? a1.fieldIndex(field) : s.step) < base) continue; // the old table had it
            if (auto d = std::get_if<Decimal>(&s.value))
                EXPECT_EQ(t.number(0, field), *d);
            else
                EXPECT_EQ(t.trimmed(0, field), std::get<QString>(s.value));
        }
        EXPECT_EQ(t.trimmed(0, u"校名"), u"桃園市立測試國民中學"_s);
        EXPECT_EQ(t.trimmed(0, u"pass"), u"1234"_s);
        EXPECT_EQ(t.trimmed(0, u"負責人"), u"林校長"_s);
        EXPECT_EQ(t.number(0, u"撫_比"), dec("0.12"));
        if (base == 149) {
            EXPECT_EQ(t.number(0, u"保下"), dec("27470"));
            EXPECT_EQ(t.number(0, u"保下9"), dec("20000"));
        }
        // The SMTP defaults follow the layout steps.
        EXPECT_EQ(t.trimmed(0, u"伺服器位置"), u"smtp.gmail.com"_s);
        EXPECT_EQ(t.number(0, u"連接埠"), Decimal(465));

        QStringList texts;
        for (const auto& r : asked) {
            EXPECT_EQ(r.title, u"朔禾蒼籬"_s);
            EXPECT_EQ(r.buttons, prompt::Buttons::YesNo);
            EXPECT_EQ(r.icon, prompt::Icon::Question);
            texts.append(r.text);
        }
        EXPECT_EQ(texts, (QStringList{
                             u"是否修改「基本工資」為 114/01/01 新頒標準28590元"_s,
                             u"是否修改「退撫基金費率」為15% (112/01/01 起實施)"_s,
                             u"是否修改「勞保普通事故費率」為11.5% (114/01/01 起實施)"_s,
                             u"是否修改「公保費率」為114年度新標準"_s,
                             u"是否修改「健保政府負擔眷屬人數」為 0.56 (112/01/01 起實施)"_s,
                             u"是否修改「健保費率」為 0.0517 (110/01/01 起實施)"_s,
                             u"是否修改「補充健保費率」為 0.0211 (110/01/01 起實施)"_s,
                         }));
    }
}

// The step at 130 fields writes the support contact that a new installation's unit record
// carries, so that an upgraded installation and a new one show the same.
TEST_F(UpgradeTest, SupportContactIsTheNewInstallationsOne) {
    Table a1 = open(u"a1");
    const auto& c = shell::upgrade::supportContact();
    EXPECT_EQ(a1.trimmed(0, u"姓名"), c.name);
    EXPECT_EQ(a1.trimmed(0, u"電"), c.phone);
    EXPECT_EQ(a1.trimmed(0, u"傳真"), c.fax);
    EXPECT_EQ(a1.trimmed(0, u"行動"), c.mobile);
    EXPECT_EQ(a1.trimmed(0, u"mail"), c.mail);
}

// A b4 of 35 fields ends at 39 with the amounts of 勞退準備 under 公提勞退; one of 30 fields
// reaches the same layout in one login. Nothing else of the rows changes.
TEST_F(UpgradeTest, FixedPayRowsKeepTheLabourPensionAmountsUnderTheNewName) {
    for (int base : {30, 35}) {
        SCOPED_TRACE(base);
        QList<FieldDef> f = firstFields(u"b4", 30);
        if (base == 35)
            f << number(u"天", 4, 1) << number(u"公提儲金", 10) << number(u"自提儲金", 10) << number(u"勞退準備", 10)
              << text(u"註", 50);
        QList<QList<std::pair<QString, dbf::Value>>> rows;
        for (int i = 0; i < 3; ++i) {
            QList<std::pair<QString, dbf::Value>> r{{u"年月"_s, u"11305"_s},
                                                    {u"no"_s, QStringLiteral("0000%1").arg(i + 1)},
                                                    {u"月支薪額"_s, Decimal(40000 + i)}};
            if (base == 35) r << std::pair{u"勞退準備"_s, dbf::Value(Decimal(2400 + i))} << std::pair{u"天"_s, num("15.5")}
                              << std::pair{u"註"_s, dbf::Value(u"月中到職"_s)};
            rows.append(r);
        }
        putTable(u"dbf/b4"_s, f, rows);

        loginTwice();
        expectCurrentLayout(u"b4"_s);
        Table t = open(u"b4");
        EXPECT_FALSE(t.hasField(u"勞退準備"));
        ASSERT_EQ(t.rowCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t.integer(i, u"月支薪額"), 40000 + i);
            EXPECT_EQ(t.trimmed(i, u"no"), QStringLiteral("0000%1").arg(i + 1));
            EXPECT_EQ(t.integer(i, u"公提勞退"), base == 35 ? 2400 + i : 0);
            EXPECT_EQ(t.number(i, u"天"), base == 35 ? dec("15.5") : Decimal());
            EXPECT_EQ(t.trimmed(i, u"註"), base == 35 ? u"月中到職"_s : QString());
            EXPECT_EQ(t.integer(i, u"自提勞退"), 0);
        }
    }
}

// A c6 of 52 fields gains 月_公 and 月_退, each holding its own row's months.
TEST_F(UpgradeTest, AssessmentLedgerMonthsStartAsEachRowsMonths) {
    QList<FieldDef> f = firstFields(u"c6", 52);
    for (FieldDef& d : f) {
        if (d.name == u"月"_s) d = number(u"月", 5, 2); // widened to N(6,3) by the login
        if (d.name == u"考前"_s || d.name == u"考後"_s) d.width = 6;
    }
    const char* months[] = {"1.5", "0", "12", "4.25"};
    QList<QList<std::pair<QString, dbf::Value>>> rows;
    for (int i = 0; i < 4; ++i)
        rows.append({{u"年月"_s, u"11309"_s}, {u"no"_s, QStringLiteral("0001%1").arg(i)}, {u"月"_s, num(months[i])},
                     {u"考前"_s, u"475"_s}, {u"借"_s, Decimal(100 * i)}});
    putTable(u"dbf/c6"_s, f, rows);

    loginTwice();
    expectCurrentLayout(u"c6"_s);
    Table t = open(u"c6");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.number(i, u"月"), dec(months[i]));
        EXPECT_EQ(t.number(i, u"月_公"), dec(months[i]));
        EXPECT_EQ(t.number(i, u"月_退"), dec(months[i]));
        EXPECT_EQ(t.integer(i, u"借"), 100 * i);
        EXPECT_EQ(t.trimmed(i, u"考前"), u"475"_s);
    }
}

// Tables that an installation lacks: b5 comes from its template in the scratch folder and
// is then upgraded (or, without a template, is made at its current layout); c9 is created
// with its first eleven fields and gains the twelfth in the same login.
TEST_F(UpgradeTest, MissingTablesAreCopiedOrCreatedAndThenUpgraded) {
    struct Case {
        const char16_t* table;
        bool withoutTemplateArchive;
    } cases[] = {{u"b5", false}, {u"b5", true}, {u"c9", false}};
    for (const Case& c : cases) {
        const QString table = QString::fromUtf16(c.table);
        SCOPED_TRACE(table.toStdString() + (c.withoutTemplateArchive ? " without template" : ""));
        QFile::remove(root::table(data::schema(table).path));
        if (c.withoutTemplateArchive) {
            QFile::remove(shell::templateArchivePath());
            QFile::remove(root::table(u"sql/b5"_s));
        }
        loginTwice();
        expectCurrentLayout(table);
        EXPECT_EQ(open(c.table).rowCount(), 0);
    }
}

// The template the login copies holds the 39 fields where the recovery table's steps begin.
TEST_F(UpgradeTest, RecoveryTemplateIsTheFirstLayoutOfTheSteps) {
    login();
    Table tpl = Table::open(root::table(u"sql/b5"_s));
    EXPECT_EQ(tpl.fieldCount(), shell::upgrade::chain(u"b5").steps.first().fields);
    EXPECT_EQ(tpl.fields(), firstFields(u"b5", tpl.fieldCount()));
}

// A c9 of the first layout (amounts N(5)) keeps its amounts when they are widened and gains
// 地域加給; a c7 of 20 fields ends with 應稅 N(6) and 借支 N(5).
TEST_F(UpgradeTest, LedgersOfEarlierLayoutsKeepTheirRows) {
    QList<FieldDef> c9{text(u"no", 5), text(u"年月", 5)};
    for (const char16_t* n : {u"月支薪額", u"專業加給", u"主管加給", u"保額", u"公自", u"補助公保", u"退自", u"補助退撫", u"所得"})
        c9 << number(n, 5);
    putTable(u"dbf/c9"_s, c9, {{{u"no"_s, u"00007"_s}, {u"年月"_s, u"11302"_s}, {u"月支薪額"_s, Decimal(-1234)}, {u"所得"_s, Decimal(99999)}}});
    putTable(u"dbf/c7"_s, firstFields(u"c7", 20),
             {{{u"年月"_s, u"11309"_s}, {u"no"_s, u"00003"_s}, {u"a1"_s, num("1.5")}, {u"金額"_s, Decimal(35800)}}});

    loginTwice();
    expectCurrentLayout(u"c9"_s);
    expectCurrentLayout(u"c7"_s);
    Table t9 = open(u"c9");
    EXPECT_EQ(t9.integer(0, u"月支薪額"), -1234);
    EXPECT_EQ(t9.integer(0, u"所得"), 99999);
    EXPECT_EQ(t9.integer(0, u"地域加給"), 0);
    Table t7 = open(u"c7");
    EXPECT_EQ(t7.number(0, u"a1"), dec("1.5"));
    EXPECT_EQ(t7.integer(0, u"金額"), 35800);
}

// A b1 of 50 fields ends at 70 with 扣方 and 地加級別 1 in every row; its Big5 text survives
// the changes, and so does the memo of a later layout.
TEST_F(UpgradeTest, StaffTableReachesSeventyFieldsAndKeepsTextAndMemo) {
    QList<FieldDef> f = firstFields(u"b1", 50);
    for (FieldDef& d : f) {
        if (d.name == u"姓名"_s) d.width = 20;
        if (d.name == u"保險"_s) d.width = 6;
    }
    putTable(u"dbf/b1"_s, f,
             {{{u"no"_s, u"00001"_s}, {u"姓名"_s, u"歐陽靖雯"_s}, {u"保險"_s, u"公保"_s}, {u"地址"_s, u"中正路一段１號"_s}},
              {{u"no"_s, u"00002"_s}, {u"姓名"_s, u"許功蓋"_s}, {u"保險"_s, u"勞保"_s}},
              {{u"no"_s, u"00003"_s}}});
    loginTwice();
    expectCurrentLayout(u"b1"_s);
    {
        Table t = open(u"b1");
        ASSERT_EQ(t.rowCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t.integer(i, u"扣方"), 1);
            EXPECT_EQ(t.integer(i, u"地加級別"), 1);
            EXPECT_EQ(t.integer(i, u"免二"), 0);
        }
        EXPECT_EQ(t.trimmed(0, u"姓名"), u"歐陽靖雯"_s);
        EXPECT_EQ(t.trimmed(0, u"地址"), u"中正路一段１號"_s);
        EXPECT_EQ(t.trimmed(1, u"姓名"), u"許功蓋"_s); // second bytes 0x5C
        EXPECT_EQ(t.trimmed(1, u"保險"), u"勞保"_s);
    }

    // A table of 64 fields with remarks in its memo: two more steps and the widths.
    QList<FieldDef> g = firstFields(u"b1", 64);
    g[data::schema(u"b1").fieldIndex(u"姓名")].width = 20;
    putTable(u"dbf/b1"_s, g,
             {{{u"no"_s, u"00001"_s}, {u"註"_s, u"留職停薪至一一四年七月\n復職後恢復扣款"_s}},
              {{u"no"_s, u"00002"_s}, {u"註"_s, QString(600, QChar(u'備'))}}});
    loginTwice();
    expectCurrentLayout(u"b1"_s);
    Table m = open(u"b1");
    EXPECT_EQ(m.text(0, u"註"), u"留職停薪至一一四年七月\n復職後恢復扣款"_s);
    EXPECT_EQ(m.text(1, u"註"), QString(600, QChar(u'備')));
    EXPECT_EQ(m.integer(0, u"地加級別"), 1);
}

// A table whose field count matches no step keeps its fields; its width changes still apply.
// A width change that would cut a stored value is not made and is reported; the others are.
TEST_F(UpgradeTest, UnknownLayoutsKeepTheirFieldsAndNoWidthChangeLosesAValue) {
    QList<FieldDef> c3 = firstFields(u"c3", 6);
    c3[3] = number(u"時數", 4, 1);
    c3[5] = number(u"時1", 3);
    putTable(u"dbf/c3"_s, c3, {{{u"no"_s, u"00001"_s}, {u"時數"_s, num("12.5")}, {u"時1"_s, Decimal(4)}}});
    QList<FieldDef> c4 = firstFields(u"c4", 15);
    putTable(u"dbf/c4"_s, c4, {{{u"年"_s, u"113"_s}, {u"no"_s, u"00001"_s}}});

    QList<FieldDef> b1 = data::schema(u"b1").fields;
    const QString longName = u"阿不都熱合曼買買提依明吐爾遜阿依古麗娜扎爾"_s; // 21 characters, 42 bytes
    b1[data::schema(u"b1").fieldIndex(u"姓名")].width = 60;
    b1[data::schema(u"b1").fieldIndex(u"扶養")].width = 4;
    putTable(u"dbf/b1"_s, b1, {{{u"no"_s, u"00001"_s}, {u"姓名"_s, longName}, {u"扶養"_s, Decimal(2)}}});

    QStringList problems = login();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(u"b1"_s) && problems[0].contains(u"姓名"_s)) << problems[0].toStdString();
    ASSERT_EQ(asked.size(), 1); // shown to the clerk as one warning
    EXPECT_EQ(asked[0].text, problems[0]);

    Table t3 = open(u"c3");
    EXPECT_EQ(t3.fieldCount(), 6);
    EXPECT_EQ(t3.field(3), number(u"時數", 5, 1));
    EXPECT_EQ(t3.field(5), number(u"時1", 5, 1));
    EXPECT_EQ(t3.number(0, u"時數"), dec("12.5"));
    EXPECT_EQ(open(u"c4").fieldCount(), 15);
    Table t1 = open(u"b1");
    EXPECT_EQ(t1.field(t1.fieldIndex(u"姓名")).width, 60);
    EXPECT_EQ(t1.trimmed(0, u"姓名"), longName);
    EXPECT_EQ(t1.field(t1.fieldIndex(u"扶養")), number(u"扶養", 2));
    EXPECT_EQ(t1.integer(0, u"扶養"), 2);
}

// A table that another program holds is left as it is and named; the rest of the login goes
// on, and the next login upgrades it.
TEST_F(UpgradeTest, TableHeldByAnotherProgramIsReportedAndUpgradedNextTime) {
    putTable(u"dbf/c4"_s, firstFields(u"c4", 16), {{{u"年"_s, u"113"_s}, {u"no"_s, u"00001"_s}}});
    putTable(u"dbf/c5"_s, firstFields(u"c5", 11), {});
    QProcess holder;
    holder.start(binaryDir() + u"/tests/dbf_tool"_s, {u"hold"_s, root::table(u"dbf/c4"_s)});
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));

    QStringList problems = login();
    holder.kill();
    holder.waitForFinished();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(u"c4"_s)) << problems[0].toStdString();
    EXPECT_EQ(open(u"c4").fieldCount(), 16);
    expectCurrentLayout(u"c5"_s);

    loginTwice();
    expectCurrentLayout(u"c4"_s);
    EXPECT_EQ(open(u"c4").trimmed(0, u"年"), u"113"_s);
}
