// Per-person notices: the template filled for each person and sent to a real SMTP server on
// 127.0.0.1, the mail merge, what the clerk is told, and the paper-notice suppression.
#include "payroll/mailer.h"
#include "payroll/mailer_support.h"
#include "payroll/nonfixed_outputs.h"
#include "platform/core/big5.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace lorq::test {
namespace {

using dbf::FieldDef;
using dbf::Value;
namespace mailer = payroll::mailer;

// The test server gets this pair in plain form while a1 stores the password protected, so the two
// agree only if the mailer recovers the plain text.
const QString kUser = QStringLiteral("pay@school.example");
const QString kPassword = QStringLiteral("Mail-Pw 2024");

// The non-fixed payable screen's data set and keys.
dbf::RowSet payableSet(const QList<QStringList>& people) {
    dbf::RowSet s({FieldDef::text("no", 5), FieldDef::text("姓名", 10), FieldDef::text("單位", 20),
                   FieldDef::text("職稱", 20), FieldDef::text("mail", 60), FieldDef::number("金額", 10),
                   FieldDef::number("應稅", 10), FieldDef::number("稅", 10), FieldDef::text("項", 20),
                   FieldDef::text("校名", 40), FieldDef::text("年月", 20), FieldDef::number("實", 10),
                   FieldDef::text("備", 60)});
    for (const QStringList& p : people) {
        // no, name, mail, amount, tax
        const Decimal amount = Decimal::fromString(p[3]), tax = Decimal::fromString(p[4]);
        // The values follow the column order above. The amount goes in twice, as 金額 and 應稅, and 實
        // is the amount less the tax: 2000 and 100 give 1900.
        s.append({Value(p[0]), Value(p[1] + QStringLiteral("  ")), Value(QStringLiteral(" 總務處")), Value(QStringLiteral("幹事")),
                  Value(p[2]), Value(amount), Value(amount), Value(tax), Value(QStringLiteral("值班費")),
                  Value(QStringLiteral("晏衡國小 ")), Value(QStringLiteral("113 年 05 月")), Value(amount - tax),
                  Value(QStringLiteral("請於 5 日前確認 <回覆>"))});
    }
    return s;
}

// The stem picks the files html/非.html, mail/非.doc and mail/非.xls. The column 應稅 is left out of
// the keys, so its placeholder must survive filling although the data set has a value for it. The
// subject parts are joined with nothing between them.
mailer::Notice payableNotice() {
    mailer::Notice n;
    n.stem = QStringLiteral("非");
    n.keys = mailer::keys({"校名", "年月", "項", "姓名", "單位", "職稱", "金額", "稅", "實", "備", "mail"});
    n.subject = {mailer::SubjectPart::field("校名"), mailer::SubjectPart::field("年月"), mailer::SubjectPart::field("項"),
                 mailer::SubjectPart::literal("通知")};
    return n;
}

// 金額 stands here twice and 應稅 is no key of the notice, so one body shows both repeated replacement
// and a placeholder left alone.
const QString kTemplate = QStringLiteral(
    "<html><body><p>|+[校名]+||+[年月]+||+[項]+|</p><p>|+[姓名]+|（|+[單位]+| |+[職稱]+|）</p>"
    "<p>金額 |+[金額]+| 稅 |+[稅]+| 實發 |+[實]+|</p><p>|+[備]+|</p><p>再列 |+[金額]+|，應稅 |+[應稅]+|</p></body></html>");

// The body expected from kTemplate for one person of payableSet. %2 occurs twice and a single arg
// call fills both. The angle brackets of 備 come out escaped, and the 應稅 placeholder is still
// there.
QString filled(const QString& name, const QString& amount, const QString& tax, const QString& net) {
    return QStringLiteral("<html><body><p>晏衡國小113 年 05 月值班費</p><p>%1（總務處 幹事）</p>"
                          "<p>金額 %2 稅 %3 實發 %4</p><p>請於 5 日前確認 &lt;回覆&gt;</p><p>再列 %2，應稅 |+[應稅]+|</p></body></html>")
        .arg(name, amount, tax, net);
}

// Adds a mail key file and a notice template to the installation. The unit record is left to each
// test, because the port is known only once its server runs.
class MailerNotices : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // Set before any setUnit call, so the password is protected and later opened with the same
        // key file.
        password::mail::setKeyFile(m_keys.filePath(QStringLiteral("mail.key")));
        writeTemplate(kTemplate.toUtf8());
    }
    void TearDown() override {
        // The key file path is process-wide state and would otherwise outlast the fixture and its
        // directory.
        password::mail::setKeyFile(QString());
        RootFixture::TearDown();
    }
    // Replaces whatever template is there. A failed ASSERT returns from this helper only, not from
    // the test that called it.
    void writeTemplate(const QByteArray& bytes) {
        QFile f(root::file(QStringLiteral("html/非.html")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Writes the mail settings into the first row of a1. Mode 1 sends by SMTP, 0 makes the mail
    // merge, and 2 is used below as a mode that does neither. The two programs are real paths, so
    // a launch fails only where a test replaces one.
    void setUnit(int mode, int port) {
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        a1.setValues(0, {{"新版email", Value(Decimal(mode))},
                         {"伺服器位置", Value(QStringLiteral("127.0.0.1"))},
                         {"連接埠", Value(Decimal(port))},
                         {"email帳號", Value(kUser)},
                         {"email密碼", Value(password::mail::protect(kPassword))},
                         {"寄件者名稱", Value(QStringLiteral("晏衡國小人事室"))},
                         {"outlook", Value(QStringLiteral("/bin/true"))},
                         {"word", Value(QStringLiteral("/bin/echo"))}});
    }
    // Holds the key files apart from the installation. As a member it outlives TearDown, so the
    // key path is reset before the directory goes.
    QTemporaryDir m_keys;
};

TEST_F(MailerNotices, EachPersonGetsTheFilledTemplateAndTheClerkHearsWhoDidNot) {
    TrustTestCertificate trust;
    // The last argument lists the recipients the server refuses.
    SmtpServer server(SmtpServer::Mode::StartTls, kUser, kPassword, {QStringLiteral("gone@school.example")});
    ASSERT_GT(server.port(), 0);
    // The server must be up first, as its port goes into the unit record.
    setUnit(1, server.port());
    prompt::Script script;
    // Four outcomes in one run: accepted, refused by the server, accepted after the blanks around
    // the address are trimmed, and no address at all. The third person shows that a refusal does
    // not end the run.
    const dbf::RowSet data = payableSet({{"00001", "王小明", "wang@school.example", "12345", "0"},
                                         {"00002", "李大華", "gone@school.example", "800", "0"},
                                         {"00003", "陳美玲", " chen@school.example ", "2000", "100"},
                                         {"00004", "林志明", "", "500", "0"}});
    const mailer::Outcome out = mailer::run(data, payableNotice());

    const QList<QJsonObject> got = server.messages();
    // Must stop the test on failure, because the loop below indexes both messages.
    ASSERT_EQ(got.size(), 2);
    struct Expect {
        QString to, body;
    };
    const QList<Expect> expect = {{QStringLiteral("wang@school.example"), filled("王小明", "12345", "0", "12345")},
                                  {QStringLiteral("chen@school.example"), filled("陳美玲", "2000", "100", "1900")}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(got[i][u"rcpt"].toArray()[0].toString(), expect[i].to);
        EXPECT_EQ(got[i][u"login"].toString(), kUser);
        EXPECT_EQ(got[i][u"from_name"].toString(), QStringLiteral("晏衡國小人事室"));
        EXPECT_EQ(got[i][u"from_addr"].toString(), kUser);
        EXPECT_EQ(got[i][u"subject"].toString(), QStringLiteral("晏衡國小113 年 05 月值班費通知"));
        EXPECT_EQ(got[i][u"charset"].toString().toLower(), QStringLiteral("utf-8"));
        EXPECT_EQ(got[i][u"body"].toString(), expect[i].body);
    }
    // The progress count is padded to three characters and moves on for every person, the two who
    // get no mail included.
    EXPECT_EQ(script.notices, (QStringList{"  1", "  2", "  3", "  4"}));
    EXPECT_EQ(out.sent, 2);
    // A failure names the person with the address as trimmed, so someone without one shows as an
    // empty pair of brackets.
    ASSERT_EQ(out.failures.size(), 2);
    EXPECT_EQ(out.failures[0].who, QStringLiteral("李大華 <gone@school.example>"));
    EXPECT_EQ(out.failures[1].who, QStringLiteral("林志明 <>"));
    // Both failures are gathered into one closing message: a warning that opens with the counts
    // and then gives a reason for each person.
    ASSERT_EQ(script.asked.size(), 1);
    const prompt::Request& closing = script.asked[0];
    EXPECT_EQ(closing.title, QStringLiteral("薪資管理作業"));
    EXPECT_EQ(closing.icon, prompt::Icon::Warning);
    EXPECT_TRUE(closing.text.startsWith(QStringLiteral("E-mail 發信未全部完成：寄出 2 封，2 位同仁未寄出。"))) << closing.text.toStdString();
    EXPECT_TRUE(closing.text.contains(QStringLiteral("李大華 <gone@school.example>：郵件伺服器拒收這個收件地址（回應碼 550）")));
    EXPECT_TRUE(closing.text.contains(QStringLiteral("林志明 <>：沒有 E-mail 地址")));
    // The phrase of a complete run must not turn up when someone was left out.
    EXPECT_FALSE(closing.text.contains(QStringLiteral("完成!!")));
}

TEST_F(MailerNotices, ABig5TemplateGoesOutInBig5AndAFullRunSaysItIsDone) {
    TrustTestCertificate trust;
    SmtpServer server(SmtpServer::Mode::StartTls, kUser, kPassword);
    setUnit(1, server.port());
    // Replaces the UTF-8 template from SetUp. The charset of the outgoing mail follows from these
    // bytes and not from any setting.
    writeTemplate(*big5::encode(kTemplate));
    prompt::Script script;
    const mailer::Outcome out = mailer::run(payableSet({{"00001", "王小明", "wang@school.example", "-12345", "0"}}), payableNotice());
    EXPECT_TRUE(out.ok());
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0][u"charset"].toString().toLower(), QStringLiteral("big5"));
    // With no tax the net equals the amount, so -12345 appears in all three places, with its minus
    // and without digit grouping.
    EXPECT_EQ(got[0][u"body"].toString(), filled("王小明", "-12345", "0", "-12345"));
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("E-mail發信完成!!"));
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Information);
    EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理作業"));
}

TEST_F(MailerNotices, AnUnreachableServerStopsTheRunAndNamesEveryoneLeftOut) {
    // A port with no listener, so the connection itself fails before any login or recipient is
    // tried.
    const int port = closedPort();
    setUnit(1, port);
    prompt::Script script;
    const mailer::Outcome out = mailer::run(payableSet({{"00001", "王小明", "wang@school.example", "1", "0"},
                                                        {"00002", "李大華", "lee@school.example", "1", "0"},
                                                        {"00003", "陳美玲", "chen@school.example", "1", "0"}}),
                                            payableNotice());
    EXPECT_EQ(out.sent, 0);
    // Only the person being handled counts as a failure; the others go to notSent, untried. That
    // is why the progress count stops at 1, unlike a refused recipient, after which the run goes
    // on.
    ASSERT_EQ(out.failures.size(), 1);
    EXPECT_EQ(out.notSent, (QStringList{"李大華", "陳美玲"}));
    EXPECT_EQ(script.notices, QStringList{"  1"});
    ASSERT_EQ(script.asked.size(), 1);
    const QString text = script.asked[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("王小明 <wang@school.example>：無法連線到郵件伺服器 127.0.0.1:%1").arg(port))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("以下同仁的通知都未寄出：李大華、陳美玲")));
    // The message quotes the server and port to help the clerk, but must not show the password.
    EXPECT_FALSE(text.contains(kPassword));
    EXPECT_FALSE(text.contains(QStringLiteral("完成!!")));
}

// Set-up faults are told once and nothing goes out; the quiet cases say nothing at all.
TEST_F(MailerNotices, NothingIsSentWhenTheRunCannotOrNeedNotStart) {
    // One way for a run to end without sending. The spoil function breaks the installation after
    // it has been set up in full; says is a part of the message expected.
    struct Case {
        const char* why;
        int mode;
        bool empty;
        std::function<void()> spoil;
        QString says; // empty: no message at all
    };
    const QList<Case> cases = {
        {"an empty data set", 1, true, [] {}, QString()},
        {"an empty data set in mail-merge mode", 0, true, [] {}, QString()},
        {"a mode that is neither 0 nor 1", 2, false, [] {}, QString()},
        {"no notice template", 1, false, [] { QFile::remove(root::file(QStringLiteral("html/非.html"))); },
         QStringLiteral("找不到通知範本")},
        {"the password cannot be opened", 1, false,
         [this] { password::mail::setKeyFile(m_keys.filePath(QStringLiteral("other.key"))); },
         QStringLiteral("無法讀出 E-mail 設定")},
        {"a template that is neither UTF-8 nor Big5", 1, false, [this] { writeTemplate(QByteArray("<p>\x81\x20</p>", 9)); },
         QStringLiteral("不是 UTF-8 或 Big5 文字")},
    };
    TrustTestCertificate trust;
    // Every round rebuilds the template, key path and unit record, since the damage done by the
    // previous spoil would otherwise carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SmtpServer server(SmtpServer::Mode::StartTls, kUser, kPassword);
        writeTemplate(kTemplate.toUtf8());
        password::mail::setKeyFile(m_keys.filePath(QStringLiteral("mail.key")));
        setUnit(c.mode, server.port());
        // Has to come last. The other.key case needs a password already protected under mail.key,
        // and a template removed any earlier would be written back above.
        c.spoil();
        prompt::Script script;
        launcher::Recorder launches;
        const dbf::RowSet data = c.empty ? payableSet({}) : payableSet({{"00001", "王小明", "wang@school.example", "1", "0"}});
        // Sending alone tells the clerk nothing: what it found is the screen's to tell.
        {
            // The block closes this a1 before run opens the table for itself.
            dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
            const mailer::Outcome quiet = mailer::send(a1, data, payableNotice());
            EXPECT_TRUE(script.asked.isEmpty());
            // The quiet cases count as success: with nobody to notify, or a mode that asks for
            // nothing, there is no failure to report.
            EXPECT_EQ(quiet.ok(), c.says.isEmpty());
        }
        const mailer::Outcome out = mailer::run(data, payableNotice());
        // Covers both calls, send and run.
        EXPECT_TRUE(server.messages().isEmpty());
        EXPECT_TRUE(launches.launches.isEmpty());
        // In mail-merge mode an empty set must not even leave a data file behind.
        EXPECT_FALSE(QFile::exists(root::file(QStringLiteral("mail/非.xls"))));
        if (c.says.isEmpty()) {
            EXPECT_TRUE(script.asked.isEmpty());
            EXPECT_TRUE(script.notices.isEmpty());
        } else {
            ASSERT_EQ(script.asked.size(), 1);
            EXPECT_TRUE(script.asked[0].text.contains(c.says)) << script.asked[0].text.toStdString();
            EXPECT_FALSE(out.ok());
        }
    }
}

TEST_F(MailerNotices, MailMergeWritesTheDataFileAndStartsBothPrograms) {
    // Two ways lead to the merge: mode 0 in the unit record, or a notice marked mergeOnly although
    // the mode is 1. No server runs here, so the port is never used.
    for (auto [mode, mergeOnly] : {std::pair{0, false}, std::pair{1, true}}) {
        SCOPED_TRACE(mode);
        setUnit(mode, 465);
        const QString doc = root::file(QStringLiteral("mail/非.doc"));
        QFile d(doc);
        // The merge document only has to exist; an empty file will do.
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.close();
        const QString xls = root::file(QStringLiteral("mail/非.xls"));
        // Clears the file of the first round, so what is read below was written in this one.
        QFile::remove(xls);
        prompt::Script script;
        launcher::Recorder launches;
        mailer::Notice notice = payableNotice();
        notice.mergeOnly = mergeOnly;
        mailer::run(payableSet({{"00001", "王小明", "wang@school.example", "12345", "0"},
                                {"00003", "陳美玲", "chen@school.example", "2000", "100"}}),
                    notice);
        EXPECT_TRUE(script.asked.isEmpty());
        EXPECT_TRUE(script.notices.isEmpty());
        // The mail program comes first and takes no arguments; the word processor follows with the
        // path of the document.
        ASSERT_EQ(launches.launches.size(), 2);
        EXPECT_EQ(launches.launches[0].program, QStringLiteral("/bin/true"));
        EXPECT_TRUE(launches.launches[0].arguments.isEmpty());
        EXPECT_EQ(launches.launches[1].program, QStringLiteral("/bin/echo"));
        EXPECT_EQ(launches.launches[1].arguments, QStringList{QDir::toNativeSeparators(doc)});

        // The data file as a spreadsheet reader sees it: the column names, then each row.
        QByteArray csv;
        // This run is the test helper that starts a process, not mailer::run. It needs Python with
        // xlrd, and a failed import or an unreadable workbook shows as a non-zero result.
        ASSERT_EQ(run(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys, xlrd\nb = xlrd.open_workbook(sys.argv[1])\ns = b.sheet_by_index(0)\n"
                                      "for r in range(s.nrows): print('|'.join(str(v) for v in s.row_values(r)))"),
                       xls},
                      &csv),
                  0);
        const QStringList lines = QString::fromUtf8(csv).trimmed().split(u'\n');
        // The header and one line for each of the two people.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("no|姓名|單位|職稱|mail|金額|應稅|稅|項|校名|年月|實|備"));
        // xlrd returns numbers as floats, so 2000 prints as 2000.0 and the net 2000 - 100 as
        // 1900.0. The blank before 總務處 stays in the file while trailing blanks are gone; in the
        // mail both are trimmed. The last column, 備, is left out of the comparison.
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("00003|陳美玲| 總務處|幹事|chen@school.example|2000.0|2000.0|100.0|值班費|晏衡國小|113 年 05 月|1900.0")))
            << lines[2].toStdString();
    }
}

TEST_F(MailerNotices, MailMergeWithoutItsDocumentOrProgramsSaysSo) {
    setUnit(0, 465);
    {
        // The first fault is the missing document. It is found before anything is written or
        // started, so there is no data file and no launch. The block ends this script and recorder
        // before the second pair is made.
        prompt::Script script;
        launcher::Recorder launches;
        mailer::run(payableSet({{"00001", "王小明", "wang@school.example", "1", "0"}}), payableNotice());
        ASSERT_EQ(script.asked.size(), 1);
        EXPECT_TRUE(script.asked[0].text.startsWith(QStringLiteral("找不到合併列印文件"))) << script.asked[0].text.toStdString();
        EXPECT_TRUE(launches.launches.isEmpty());
        EXPECT_FALSE(QFile::exists(root::file(QStringLiteral("mail/非.xls"))));
    }
    // With the document in place the next run gets past that check and reaches the mail program.
    QFile d(root::file(QStringLiteral("mail/非.doc")));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.close();
    {
        // Closed again at the end of the block, so the run reads the changed path from the file.
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        a1.setText(0, u"outlook", QStringLiteral("/no/such/outlook.exe"));
    }
    prompt::Script script;
    launcher::Recorder launches;
    mailer::run(payableSet({{"00001", "王小明", "wang@school.example", "1", "0"}}), payableNotice());
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("無法啟動郵件程式「/no/such/outlook.exe」。"));
    EXPECT_EQ(launches.launches.size(), 1); // the word processor still opens the document
    // The data file is kept although the mail program failed, as the document still opens with it.
    EXPECT_TRUE(QFile::exists(root::file(QStringLiteral("mail/非.xls"))));
}

// A key carries a field and a number of decimals. The decimals shape numbers only: "a" stays "a"
// whether the case gives 0, 2 or 3. Rounding works on the size of the number, so -12.5 becomes
// -13, and -0.0004 at three decimals becomes 0.000 and loses its minus.
TEST(MailerValues, KeysAreWrittenInTheirFormat) {
    dbf::RowSet s({FieldDef::text("名", 10), FieldDef::number("額", 12, 3)});
    struct Case {
        const char* text;
        const char* number;
        int decimals;
        const char* wantText;
        const char* wantNumber;
    };
    const QList<Case> cases = {
        {"  王小明  ", "12345", 0, "王小明", "12345"},    // no grouping, blanks trimmed
        {"　全形　", "0", 0, "　全形　", "0"},           // ideographic spaces are content; 0 is written 0
        {"a", "-12.5", 0, "a", "-13"},                    // half away from zero, leading minus
        {"a", "1234567.5", 0, "a", "1234568"},
        {"a", "1.005", 2, "a", "1.01"},                   // exact decimals: no binary drift
        {"a", "0.5", 3, "a", "0.500"},                    // exactly d decimals
        {"a", "-0.0004", 3, "a", "0.000"},
    };
    for (const Case& c : cases) {
        s.append({Value(QString::fromUtf8(c.text)), Value(Decimal::fromString(QString::fromUtf8(c.number)))});
        // The set grows by one row per case, so the case under test is always the last row.
        const int row = s.size() - 1;
        EXPECT_EQ(mailer::keyValue(s, row, {"名", c.decimals}), QString::fromUtf8(c.wantText)) << c.text;
        EXPECT_EQ(mailer::keyValue(s, row, {"額", c.decimals}), QString::fromUtf8(c.wantNumber)) << c.number;
    }
}

TEST(MailerValues, PlaceholdersAreReplacedOnceAndEscaped) {
    dbf::RowSet s({FieldDef::text("姓名", 20), FieldDef::number("金額", 10), FieldDef::text("備", 60)});
    // The name holds a placeholder of a real key, to show that filling does not go over its own
    // output, and 備 holds the characters that HTML escaping must change.
    s.append({Value(QStringLiteral("王|+[金額]+|")), Value(Decimal(500)), Value(QStringLiteral("A&B <i>\"x\"</i>"))});
    // 不在 is a key without a column in the set.
    const QList<mailer::Key> keys = mailer::keys({"姓名", "金額", "備", "不在"});
    struct Case {
        const char* why;
        const char* html;
        const char* want;
    };
    // In the last case the first opening has no close of its own. The search must take up the
    // later opening, so 金額 becomes 500 while "|+[x " and the final "|+[" stay as ordinary text.
    const QList<Case> cases = {
        {"twice gets both", "|+[金額]+|,|+[金額]+|", "500,500"},
        {"a key not in the set stays", "|+[應稅]+| |+[金額]+|", "|+[應稅]+| 500"},
        {"a key of the set without a column stays", "|+[不在]+|", "|+[不在]+|"},
        {"a value is never read again for placeholders", "|+[姓名]+|", "王|+[金額]+|"},
        {"values are text in the HTML", "<p>|+[備]+|</p>", "<p>A&amp;B &lt;i&gt;&quot;x&quot;&lt;/i&gt;</p>"},
        {"an unclosed opening before a placeholder", "|+[x |+[金額]+| |+[", "|+[x 500 |+["},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mailer::fill(QString::fromUtf8(c.html), s, 0, keys), QString::fromUtf8(c.want)) << c.why;
}

TEST(MailerValues, TemplatesAreReadAsUtf8OrBig5) {
    const QString text = QStringLiteral("<p>|+[姓名]+| 薪資通知</p>");
    const auto utf8 = mailer::decodeTemplate(text.toUtf8());
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->charset, "UTF-8");
    EXPECT_EQ(utf8->html, text);
    // A leading byte order mark is accepted and dropped; left in, it would end up at the start of
    // the mail body.
    const auto bom = mailer::decodeTemplate("\xEF\xBB\xBF" + text.toUtf8());
    ASSERT_TRUE(bom);
    EXPECT_EQ(bom->html, text);
    const auto big = mailer::decodeTemplate(*big5::encode(text));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->charset, "Big5");
    EXPECT_EQ(big->html, text);
    // 0x81 cannot start a UTF-8 character and 0x20 cannot be the second byte of a Big5 one, so
    // both readings fail and no template comes back.
    EXPECT_FALSE(mailer::decodeTemplate(QByteArray("\x81\x20", 2)));
}

// Needs the installation only, without the mail key and template of MailerNotices.
class MailerPaper : public RootFixture {};

TEST_F(MailerPaper, StaffWithAnAddressAreLeftOffPrintedNoticesOnlyWhenTheSettingHolds) {
    // 00002 has nothing but blanks as an address, and 00009 in the data below has no staff row.
    // Both must still get paper; only 00001 can be left off.
    dbf::RowSet staff({FieldDef::text("no", 5), FieldDef::text("mail", 60)});
    staff.append({Value(QStringLiteral("00001")), Value(QStringLiteral("wang@school.example"))});
    staff.append({Value(QStringLiteral("00002")), Value(QStringLiteral("   "))});
    dbf::RowSet data({FieldDef::text("no", 5), FieldDef::text("姓名", 10)});
    for (const char* no : {"00001", "00002", "00009"}) data.append({Value(QString::fromUtf8(no)), Value(QString())});

    // kept is how many of the three data rows remain for printing: 2 where 00001 is dropped, 3
    // where the setting does not hold. htmlCounts is passed on and lets the html folder stand in
    // for a missing mail folder.
    struct Case {
        const char* why;
        int mm;
        bool mailFolder, htmlFolder, htmlCounts;
        int kept;
    };
    const QList<Case> cases = {
        {"mm 1 and the folder mail", 1, true, true, false, 2},
        {"mm 0", 0, true, true, false, 3},
        {"mm 1, html but no mail folder: everyone on paper", 1, false, true, false, 3},
        {"the same where the html folder counts too", 1, false, true, true, 2},
        {"neither folder", 1, false, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Folders persist from case to case, so each one is made or removed outright. An html
        // folder the installation already has is deleted too when the case wants none.
        for (auto [name, want] : {std::pair{"mail", c.mailFolder}, std::pair{"html", c.htmlFolder}}) {
            const QString dir = root::file(QString::fromUtf8(name));
            if (want) QDir().mkpath(dir);
            else QDir(dir).removeRecursively();
        }
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        // paperNotices gets this same open table, so it sees the new mm.
        a1.setNumber(0, u"mm", c.mm);
        const dbf::RowSet kept = mailer::paperNotices(data, a1, staff, QStringLiteral("no"), c.htmlCounts);
        ASSERT_EQ(kept.size(), c.kept);
        // The rows left keep their order from the data.
        if (c.kept == 2) {
            EXPECT_EQ(kept.trimmed(0, u"no"), QStringLiteral("00002"));
            EXPECT_EQ(kept.trimmed(1, u"no"), QStringLiteral("00009"));
        }
    }
}

// A new installation ships the notice template of the non-fixed items: it is read as the
// mailer reads it and every placeholder it holds is one the screen fills.
TEST(ShippedNoticeTemplates, TheNonFixedItemsTemplateUsesEveryKeyAndNoOther) {
    // Read from the release directory and not from a test installation, so an edit to the shipped
    // file is what this checks.
    QFile f(QStringLiteral(LORQ_TEST_RELEASE_DIR "/html/非.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no shipped notice template";
    const std::optional<mailer::Template> t = mailer::decodeTemplate(f.readAll());
    ASSERT_TRUE(t);
    const mailer::Notice notice = payroll::itemNotice();
    // One direction: every key of the notice has its placeholder in the template.
    for (const mailer::Key& k : notice.keys)
        EXPECT_TRUE(t->html.contains(QStringLiteral("|+[") + k.field + QStringLiteral("]+|"))) << k.field.toStdString();
    const QString filled = mailer::fill(t->html, payableSet({{"00001", "王小明", "a@example.com", "1200", "60"}}), 0, notice.keys);
    // The other direction: fill leaves unknown placeholders as they are, so an opening still
    // present means the template asks for something outside the keys. A key without a column in
    // payableSet would show here too.
    EXPECT_FALSE(filled.contains(QStringLiteral("|+["))) << "a placeholder the screen does not fill";
    // 1200 - 60 = 1140. The figure is not among the values passed in, so it can only come from 實.
    EXPECT_TRUE(filled.contains(QStringLiteral("1140"))) << "the amount paid out";
}

} // namespace
} // namespace lorq::test
