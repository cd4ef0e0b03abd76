// What a successful login does to the installation: the scratch folder, the unit record's
// statutory values and the data fixes of the other tables.
#include "platform/archive/archive.h"
#include "platform/services/prompt.h"
#include "shell/refresh.h"
#include "data/release_values.h"
#include "upgrade_test_support.h"
#include <QFile>

using namespace lorq;
using namespace lorq::test;
using dbf::Table;

namespace {

class RefreshTest : public RootFixture {
protected:
    // A login answering the statutory questions in turn (a question without an answer takes
    // No); returns the texts asked.
    QStringList login(QList<prompt::Answer> answers = {}) {
        prompt::Script script;
        for (auto a : answers) script.then(a);
        for (int i = 0; i < 7; ++i) script.then(prompt::Answer::No);
        problems = shell::refreshAfterLogin();
        QStringList texts;
        for (const auto& r : script.asked) texts.append(r.text);
        return texts;
    }
    void setUnit(const QList<std::pair<QString, dbf::Value>>& values) {
        Table a1 = Table::open(root::table(u"dbf/a1"_s));
        a1.setValues(0, values);
    }
    Table open(const QString& relative) { return Table::open(root::table(relative)); }
    void putPayStandards(const QList<int>& brackets) {
        QList<QList<std::pair<QString, dbf::Value>>> rows;
        for (int b : brackets) rows.append({{u"區分"_s, u"公"_s}, {u"健保"_s, Decimal(b)}});
        putTable(u"dbf/a2"_s, data::schema(u"a2").fields, rows);
    }
    QList<int> brackets() {
        Table a2 = open(u"dbf/a2"_s);
        QList<int> r;
        for (int i = 0; i < a2.rowCount(); ++i) r.append(int(a2.integer(i, u"健保")));
        return r;
    }

    QStringList problems;
};

const QString kPensionQuestion = u"是否修改「退撫基金費率」為15% (112/01/01 起實施)"_s;
const QString kInsuranceQuestion = u"是否修改「公保費率」為114年度新標準"_s;

} // namespace

// A new installation already carries the release's values: its first login asks nothing,
// changes none of them, unpacks the scratch templates and makes every table that older
// installations had to be upgraded for, at its current layout; the second changes nothing.
TEST_F(RefreshTest, NewInstallationAsksNothing) {
    const auto& rv = data::releaseValues();
    QList<std::pair<QString, Decimal>> statutory = rv.incomeTax;
    for (const auto& r : rv.rates) {
        statutory.append({r.field, r.value});
        for (const auto& w : r.alsoWritten) statutory.append(w);
    }
    statutory.append({u"稅_下"_s, rv.withholdingFloor});

    EXPECT_EQ(login(), QStringList());
    EXPECT_EQ(problems, QStringList());
    {
        Table a1 = open(u"dbf/a1"_s);
        for (const auto& [field, value] : statutory) EXPECT_EQ(a1.number(0, field), value) << field.toStdString();
    }
    for (const char* t : {"b5", "d1", "d3"}) EXPECT_TRUE(Table::exists(root::table(u"sql/"_s + QString::fromLatin1(t)))) << t;
    for (const char* t : {"a1", "b1", "b3", "b4", "b5", "c3", "c4", "c5", "c6", "c7", "c9", "d1", "d3", "dbf/d1", "a6", "a7"})
        expectCurrentLayout(QString::fromLatin1(t));

    const auto before = snapshot();
    EXPECT_EQ(login(), QStringList());
    EXPECT_EQ(changedFiles(before, snapshot()), QStringList());
}

// A No leaves the value and brings the question back at the next login; after Yes it does
// not come again. Yes to the insurance rate writes its annuity rate as well.
TEST_F(RefreshTest, NoIsAskedAgainAndYesIsNot) {
    setUnit({{u"撫_比"_s, num("0.12")}, {u"公_比"_s, num("0.0715")}, {u"公年_比"_s, num("0.0815")}});
    EXPECT_EQ(login({prompt::Answer::No, prompt::Answer::Yes}), (QStringList{kPensionQuestion, kInsuranceQuestion}));
    {
        Table a1 = open(u"dbf/a1"_s);
        EXPECT_EQ(a1.number(0, u"撫_比"), dec("0.12"));
        EXPECT_EQ(a1.number(0, u"公_比"), dec("0.0722"));
        EXPECT_EQ(a1.number(0, u"公年_比"), dec("0.0889"));
    }
    EXPECT_EQ(login({prompt::Answer::Yes}), QStringList{kPensionQuestion});
    EXPECT_EQ(open(u"dbf/a1"_s).number(0, u"撫_比"), dec("0.15"));
    EXPECT_EQ(login(), QStringList());
}

// The income-tax values are written at every login, over an edit of the withholding
// standards screen; the withholding floor only replaces the previous release's 4300.
TEST_F(RefreshTest, IncomeTaxValuesAndTheWithholdingFloor) {
    struct Case {
        const char* floor;
        const char* after;
    } cases[] = {{"4300", "4425"}, {"4000", "4000"}, {"4425", "4425"}, {"0", "0"}, {"4301", "4301"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor);
        setUnit({{u"稅_下"_s, num(c.floor)}, {u"稅_免額"_s, num("92000")}, {u"稅_c2"_s, num("0.13")}, {u"稅_d5"_s, num("1")}});
        EXPECT_EQ(login(), QStringList());
        Table a1 = open(u"dbf/a1"_s);
        EXPECT_EQ(a1.number(0, u"稅_下"), dec(c.after));
        EXPECT_EQ(a1.number(0, u"稅_免額"), dec("97000"));
        EXPECT_EQ(a1.number(0, u"稅_c2"), dec("0.12"));
        EXPECT_EQ(a1.number(0, u"稅_d5"), dec("911700"));
    }
}

// Yes to the minimum wage moves 27600 to 28590 first and then 27470 to 27600; No moves none.
TEST_F(RefreshTest, MinimumWageMovesTheTwoLowestInsuredAmounts) {
    for (auto answer : {prompt::Answer::No, prompt::Answer::Yes}) {
        SCOPED_TRACE(answer == prompt::Answer::Yes ? "Yes" : "No");
        putPayStandards({27470, 27600, 28800, 27600, 150000, 156400, 189500});
        setUnit({{u"保下"_s, num("27470")}});
        EXPECT_EQ(login({answer}), QStringList{u"是否修改「基本工資」為 114/01/01 新頒標準28590元"_s});
        if (answer == prompt::Answer::Yes) {
            EXPECT_EQ(brackets(), (QList<int>{27600, 28590, 28800, 28590, 150000, 156400, 189500}));
            EXPECT_EQ(open(u"dbf/a1"_s).integer(0, u"保下"), 28590);
        } else {
            EXPECT_EQ(brackets(), (QList<int>{27470, 27600, 28800, 27600, 150000, 156400, 189500}));
        }
    }
}

// The insured amounts above 150000 are written into the rows after 150000 and after 182000
// when the list lacks them, into as many rows as follow; a list that holds them is untouched.
TEST_F(RefreshTest, BracketListIsExtendedOnlyWhenItLacksTheAmounts) {
    struct Case {
        const char* why;
        QList<int> before, after;
    } cases[] = {
        {"both extensions, the second after the first's last amount",
         {142500, 150000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {142500, 150000, 156400, 162800, 169200, 175600, 182000, 189500, 197000, 204500, 212000, 219500, 11}},
        {"fewer rows than amounts follow", {150000, 1, 2, 3}, {150000, 156400, 162800, 169200}},
        {"the first amount sought is missing, the second present", {100000, 182000, 1, 2}, {100000, 182000, 189500, 197000}},
        {"already extended", {150000, 156400, 1, 182000, 189500, 2}, {150000, 156400, 1, 182000, 189500, 2}},
        {"only the first row of 150000 counts", {150000, 1, 150000, 2}, {150000, 156400, 162800, 169200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        putPayStandards(c.before);
        EXPECT_EQ(login(), QStringList());
        EXPECT_EQ(brackets(), c.after);
        const auto before = snapshot();
        EXPECT_EQ(login(), QStringList());
        EXPECT_EQ(changedFiles(before, snapshot()), QStringList());
    }
}

// The renamed county and townships; a second login changes nothing more.
TEST_F(RefreshTest, AddressFixesOfTheStaffTable) {
    struct Case {
        const char16_t *county, *township, *countyAfter, *townshipAfter;
    } cases[] = {
        {u"桃園縣", u"中壢市", u"桃園市", u"中壢區"},
        {u"桃園縣", u"復興鄉", u"桃園市", u"復興區"},
        {u"桃園市", u"大溪鎮", u"桃園市", u"大溪區"},
        {u"桃園市", u"桃園區", u"桃園市", u"桃園區"},
        {u"彰化縣", u"員林鎮", u"彰化縣", u"員林市"},
        {u"臺北市", u"員林鎮", u"臺北市", u"員林市"}, // whatever the county
        {u"桃園縣", u"", u"桃園市", u""},             // too short to be renamed: stays
        {u"桃園縣", u"中", u"桃園市", u"中"},
        {u"臺北市", u"中正區", u"臺北市", u"中正區"},
        {u"新桃園", u"中壢市", u"新桃園", u"中壢市"}, // only a county that begins with 桃園
    };
    QList<QList<std::pair<QString, dbf::Value>>> rows;
    for (const Case& c : cases)
        rows.append({{u"縣市"_s, QString::fromUtf16(c.county)}, {u"鄉鎮"_s, QString::fromUtf16(c.township)}});
    putTable(u"dbf/b1"_s, data::schema(u"b1").fields, rows);
    for (int pass = 0; pass < 2; ++pass) {
        const auto before = snapshot();
        EXPECT_EQ(login(), QStringList());
        if (pass == 1) {
            EXPECT_EQ(changedFiles(before, snapshot()), QStringList());
        }
        Table b1 = open(u"dbf/b1"_s);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(QString::fromUtf16(cases[i].county).toStdString() + QString::fromUtf16(cases[i].township).toStdString());
            EXPECT_EQ(b1.trimmed(i, u"縣市"), QString::fromUtf16(cases[i].countyAfter));
            EXPECT_EQ(b1.trimmed(i, u"鄉鎮"), QString::fromUtf16(cases[i].townshipAfter));
        }
    }
}

// A list without a row of empty name gets one, whose order is its own row number; a list
// that has one gets none. Every order is rewritten as three digits.
TEST_F(RefreshTest, TitleAndUnitListsKeepAnEmptyNameAndThreeDigitOrders) {
    // An older title list whose order held two characters.
    putTable(u"dbf/a6"_s, {dbf::FieldDef::text(u"職稱"_s, 40), dbf::FieldDef::text(u"inx"_s, 2)},
             {{{u"職稱"_s, u"校長"_s}, {u"inx"_s, u"1"_s}},
              {{u"職稱"_s, u"主任"_s}, {u"inx"_s, u"7"_s}},
              {{u"職稱"_s, u"組長"_s}, {u"inx"_s, u""_s}}});
    putTable(u"dbf/a7"_s, data::schema(u"a7").fields,
             {{{u"單位"_s, u""_s}, {u"inx"_s, u"2"_s}}, {{u"單位"_s, u"教務處"_s}, {u"inx"_s, u"10"_s}}});
    for (int pass = 0; pass < 2; ++pass) {
        const auto before = snapshot();
        EXPECT_EQ(login(), QStringList());
        if (pass == 1) {
            EXPECT_EQ(changedFiles(before, snapshot()), QStringList());
        }
        expectCurrentLayout(u"a6"_s);
        Table a6 = open(u"dbf/a6"_s), a7 = open(u"dbf/a7"_s);
        ASSERT_EQ(a6.rowCount(), 4);
        QStringList orders;
        for (int i = 0; i < 4; ++i) orders.append(a6.text(i, u"inx"));
        EXPECT_EQ(orders, (QStringList{u"001"_s, u"007"_s, u"000"_s, u"004"_s}));
        EXPECT_EQ(a6.trimmed(3, u"職稱"), QString());
        ASSERT_EQ(a7.rowCount(), 2);
        EXPECT_EQ(a7.text(0, u"inx"), u"002"_s);
        EXPECT_EQ(a7.text(1, u"inx"), u"010"_s);
    }
}

// Only the first post-office profile of each table gets the file name; a table without one
// is not written.
TEST_F(RefreshTest, PostOfficeProfileGetsItsFileName) {
    login(); // the first login makes the tables that a new installation lacks
    putTable(u"bank/e1"_s, data::schema(u"e1").fields,
             {{{u"行庫"_s, u"台灣銀行"_s}, {u"檔名"_s, u"tb.txt"_s}},
              {{u"行庫"_s, u" 郵政儲金 "_s}, {u"檔名"_s, u"psbp.txt"_s}},
              {{u"行庫"_s, u"郵政儲金"_s}, {u"檔名"_s, u"other.txt"_s}}});
    putTable(u"bank/e2"_s, data::schema(u"e2").fields, {{{u"行庫"_s, u"郵政儲金局"_s}, {u"檔名"_s, u"p.txt"_s}}});
    const auto before = snapshot();
    EXPECT_EQ(login(), QStringList());
    EXPECT_EQ(changedFiles(before, snapshot()), QStringList{u"bank/e1.dbf"_s});
    Table e1 = open(u"bank/e1"_s);
    EXPECT_EQ(e1.trimmed(0, u"檔名"), u"tb.txt"_s);
    EXPECT_EQ(e1.trimmed(1, u"檔名"), u"a:psbp-pay-new"_s);
    EXPECT_EQ(e1.trimmed(2, u"檔名"), u"other.txt"_s);
}

// The SMTP defaults fill only an empty server and a port of 0.
TEST_F(RefreshTest, SmtpDefaultsFillOnlyWhatIsEmpty) {
    struct Case {
        const char *server, *port, *serverAfter, *portAfter;
    } cases[] = {{"", "0", "smtp.gmail.com", "465"}, {"mail.school.tw", "25", "mail.school.tw", "25"}, {"", "587", "smtp.gmail.com", "587"}};
    for (const Case& c : cases) {
        setUnit({{u"伺服器位置"_s, QString::fromLatin1(c.server)}, {u"連接埠"_s, num(c.port)}});
        EXPECT_EQ(login(), QStringList());
        Table a1 = open(u"dbf/a1"_s);
        EXPECT_EQ(a1.trimmed(0, u"伺服器位置"), QString::fromLatin1(c.server[0] ? c.server : c.serverAfter));
        EXPECT_EQ(a1.number(0, u"連接埠"), dec(c.portAfter));
    }
}

// Every login restores the scratch folder from the template archive; an archive that cannot
// be read leaves the folder as it was and the login goes on.
TEST_F(RefreshTest, ScratchFolderIsRestoredFromTheTemplateArchive) {
    login();
    const QString scratch = root::table(u"sql/d3"_s);
    QFile::remove(scratch);
    putTable(u"sql/d3"_s, {dbf::FieldDef::text(u"x"_s, 1)});
    login();
    EXPECT_EQ(Table::open(scratch).fields(), data::schema(u"d3").fields);

    QFile::remove(scratch);
    putTable(u"sql/d3"_s, {dbf::FieldDef::text(u"x"_s, 1)});
    QFile zip(shell::templateArchivePath());
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly | QIODevice::Truncate));
    zip.write("PK\x03\x04 not an archive");
    zip.close();
    EXPECT_EQ(login(), QStringList());
    EXPECT_EQ(problems, QStringList());
    EXPECT_EQ(Table::open(scratch).fieldCount(), 1);
}

// Missing report column layout and pension change records come from their templates, an
// existing one stays; the bracket-spread table of the root replaces the scratch copy; the
// back-pay notice templates that the clerk has take the root's copies.
TEST_F(RefreshTest, CopiesOfTablesAndTemplates) {
    putTable(u"d1"_s, data::schema(u"d1").fields, {{{u"發1"_s, u"月支薪額"_s}, {u"s1"_s, Decimal(1)}}});
    QFile::remove(root::table(u"dbf/d3"_s));
    putTable(u"退_2"_s, {dbf::FieldDef::text(u"級"_s, 2), dbf::FieldDef::number(u"人數"_s, 4)}, {{{u"級"_s, u"01"_s}}});
    auto write = [](const QString& relative, const QByteArray& bytes) {
        QFile f(root::file(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write(u"差額.html"_s, "<p>|+[姓名]+|</p>");
    write(u"差額.doc"_s, "release doc");
    write(u"html/差額.html"_s, "<p>old</p>");

    EXPECT_EQ(login(), QStringList());
    EXPECT_EQ(open(u"d1"_s).trimmed(0, u"發1"), u"月支薪額"_s);
    expectCurrentLayout(u"d3"_s);
    EXPECT_EQ(open(u"sql/退_2"_s).trimmed(0, u"級"), u"01"_s);
    QFile html(root::file(u"html/差額.html"_s));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_EQ(html.readAll(), QByteArray("<p>|+[姓名]+|</p>"));
    EXPECT_FALSE(QFile::exists(root::file(u"mail/差額.doc"_s)));

    QFile::remove(root::table(u"d1"_s));
    EXPECT_EQ(login(), QStringList());
    expectCurrentLayout(u"d1"_s);
    EXPECT_EQ(open(u"d1"_s).rowCount(), 0);
}

// The table of release values keeps each question in step with the date it gives.
TEST(ReleaseValues, EachQuestionStatesItsEffectiveDate) {
    for (const auto& r : data::releaseValues().rates) EXPECT_TRUE(r.question.contains(r.effective)) << r.question.toStdString();
}
