/*
 * Drives the education allowance screen as a clerk would and checks what arrives in the ledger c7,
 * in the printed tables and in the mails. The fixture writes small person, scale and ledger
 * tables, sets the clock and activates a real screen, and Driver then works its controls. Typed
 * counts reach c7 once the box loses the focus; the tests open the ledger afresh to compare it
 * with the list. Message boxes are answered by a prompt::Script, whose replies are queued before
 * the click that needs them.
 */
#include "allowance_support.h"
#include "allowances/screens/xc6_screen.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "support/printing.h"
#include "payroll/mailer_support.h"
#include "platform/core/password.h"
#include <QJsonObject>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

using namespace lorq;
using namespace lorq::test;
using dbf::Table;

namespace {

class EducationScreen : public RootFixture {
protected:
    // Tables and unit settings are written before the screen is built, so that activation finds
    // them; a test that needs other persons has to build the screen again.
    void SetUp() override {
        RootFixture::SetUp();
        // 15 September 2025 is month 09 of ROC year 114 (2025 - 1911), the month the tests pick
        // and the seeded ledger row carries as 11409.
        roc::Clock::set(QDateTime(QDate(2025, 9, 15), QTime(9, 0)));
        writeCodeTables();
        // 王一 has no mail address and no ledger row, 李二 has an address only, 王三 has both. The
        // register and mail tests rest on these differences.
        writeTable("b1", {{{u8("no"), v("00001")}, {u8("姓名"), v("王一")}, {u8("支薪"), v("1")}, {u8("單位"), v("總務處")},
                           {u8("職稱"), v("幹事")}},
                          {{u8("no"), v("00002")}, {u8("姓名"), v("李二")}, {u8("支薪"), v("1")}, {u8("單位"), v("教務處")},
                           {u8("職稱"), v("教師")}, {u8("mail"), v("li@example.com")}},
                          {{u8("no"), v("00003")}, {u8("姓名"), v("王三")}, {u8("支薪"), v("1")}, {u8("單位"), v("總務處")},
                           {u8("職稱"), v("校長")}, {u8("mail"), v("wang@example.com")}}});
        writeTable("aa", {{{u8("a1"), n("1000")}, {u8("g1"), n("500")}, {u8("稅"), n("1")}}});
        // The amount is given without a tax, so this row reads 500/0 in the ledger and is the
        // untaxed case in the statistics.
        writeTable("c7", {{{u8("年月"), v("11409")}, {u8("no"), v("00003")}, {u8("g1"), n("1")}, {u8("金額"), n("500")}, {u8("應稅"), n("500")}}});
        // 5 % with a floor of 40: an amount of 1,000 gives 50, which is kept, while 500 would give
        // 25, which is under the floor and becomes 0.
        setUnit({{u8("稅_比"), n("0.05")}, {u8("稅_下"), n("40")}, {u8("校名"), v("晏衡國小")}});
        screen = std::make_unique<allowances::Xc6Screen>();
        d.screen = screen.get();
        ASSERT_TRUE(activate(screen.get()));
    }
    void TearDown() override {
        // The screen goes first, while the clock and the root folder it worked with are still in
        // place. Printer factory and clock are shared by the whole process, so they are put back
        // for the next test.
        screen.reset();
        report::setPrinterFactory({});
        roc::Clock::reset();
        RootFixture::TearDown();
    }
    // Types over whatever the box holds. Moving the focus to the year box ends the edit, which
    // makes the screen take the number over; processEvents then lets queued work finish, so that
    // the caller can read list and ledger at once. The level is a column name of the scale, such
    // as a1.
    void typeCount(const char* level, const char* count) {
        ui::Edit* box = d.find<ui::Edit>(u8("人數_") + u8(level));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(count));
        d.find<QComboBox>(u8("年"))->setFocus();
        QCoreApplication::processEvents();
    }
    // Gives the visible rows in table order as month/person:amount/tax. The placeholder has
    // neither month nor person and therefore reads "/:0/0".
    QStringList ledger() const {
        Table c7 = Table::open(root::table(QStringLiteral("dbf/c7")));
        QStringList out;
        for (int r : c7.visibleRows())
            out << c7.trimmed(r, u"年月") + u'/' + c7.trimmed(r, u"no") + u':' + QString::number(c7.integer(r, u"金額")) +
                       u'/' + QString::number(c7.integer(r, u"稅"));
        return out;
    }
    // Owned here; d keeps only a raw pointer to it, so a test that replaces the screen must set
    // d.screen again.
    std::unique_ptr<allowances::Xc6Screen> screen;
    Driver d;
};

} // namespace

TEST_F(EducationScreen, CountsLandOnTheChosenPersonsRowAlsoAfterAMonthCopy) {
    prompt::Script answers;
    d.pick("年", "114");
    d.pick("月", "09");
    d.option("姓氏");
    d.entry("王");
    ASSERT_EQ(d.rows(0), 2);
    EXPECT_EQ(d.cell(0, 1, 2), QStringLiteral("500")) << "the ledger's amount in the list";
    d.clickCell(0, 0, 1);
    EXPECT_EQ(d.find<QLabel>(u8("姓名"))->text(), u8("王一"));
    typeCount("a1", "1");
    EXPECT_EQ(d.cell(0, 0, 2), QStringLiteral("1,000"));
    // Copy the month into October, then go on typing for the same person.
    d.pick("讀至年", "114");
    d.pick("讀至月", "10");
    // Queued before the click, because the closing message comes up while the click is still being
    // handled.
    answers.then(prompt::Answer::Ok);
    d.click("確認執行讀取");
    EXPECT_EQ(answers.lastText(), u8("讀取完畢!!"));
    // The copy has added rows to c7 while 王一 is still the chosen person. The count must land on
    // his September row, 1 × 1,000 + 2 × 500 = 2,000 with tax 100, and the October row keeps the
    // 1,000/50 it was copied with.
    typeCount("g1", "2");
    EXPECT_EQ(ledger(), (QStringList{u8("11409/00003:500/0"), u8("/:0/0"), u8("11409/00001:2000/100"),
                                     u8("11410/00003:500/0"), u8("11410/00001:1000/50")}));
    // A click on a person without a row makes the row at once; leaving removes it and the
    // placeholder.
    d.clickCell(0, 1, 1);
    d.pick("年", "114");
    // Leaving happens here; the ledger expected next differs from the one above only by the
    // missing placeholder.
    screen->release();
    EXPECT_EQ(ledger(), (QStringList{u8("11409/00003:500/0"), u8("11409/00001:2000/100"), u8("11410/00003:500/0"),
                                     u8("11410/00001:1000/50")}));
}

TEST_F(EducationScreen, ACopyIntoTheMonthItselfIsRefused) {
    prompt::Script answers;
    d.pick("年", "114");
    d.pick("月", "09");
    d.pick("讀至年", "114");
    d.pick("讀至月", "09");
    answers.then(prompt::Answer::Ok);
    d.click("確認執行讀取");
    EXPECT_TRUE(answers.lastText().contains(u8("相同"))) << answers.lastText().toStdString();
    // The seeded row and the placeholder are all c7 held before, so the refusal has to come before
    // any row is deleted or doubled.
    EXPECT_EQ(ledger(), (QStringList{u8("11409/00003:500/0"), u8("/:0/0")}));
}

TEST_F(EducationScreen, RegisterNoticesAndStatisticsOfTheMonth) {
    prompt::Script answers;
    d.pick("年", "114");
    d.pick("月", "09");
    d.option("姓氏");
    d.entry("李");
    d.clickCell(0, 0, 1);
    typeCount("a1", "1.5"); // 1,500, tax 75
    QTemporaryDir out;
    int prints = 0;
    printIntoFolder(out, prints);
    // Arranged before the click, since the print dialog opens inside it and has to find its answer
    // waiting.
    acceptPrintDialogWhenShown();
    d.click("列印存底");
    ASSERT_EQ(prints, 1) << answers.lastText().toStdString();
    // The work table behind the register can be checked without reading the PDF; the half count
    // has to arrive in it undamaged.
    const dbf::RowSet reg = dbf::RowSet::load(root::table(QStringLiteral("sql/教")));
    ASSERT_EQ(reg.size(), 1) << "王三's title is not in a6";
    EXPECT_EQ(reg.trimmed(0, u"姓名"), u8("李二"));
    EXPECT_EQ(reg.number(0, u"a1").toString(2), QStringLiteral("1.50"));
    const bool layout = QFile::exists(root::file(QStringLiteral("paper/統計_稅.layout")));
    if (layout) acceptPrintDialogWhenShown();
    d.click("稅額統計");
    // The shared layout prints the table; where it is not installed its absence is named.
    if (layout) EXPECT_EQ(prints, 2) << answers.lastText().toStdString();
    else EXPECT_TRUE(answers.lastText().contains(u8("統計_稅"))) << answers.lastText().toStdString();
    // The statistics table is expected with or without the layout. Group 1 holds the taxed
    // amounts, here 1,500 × 5 % = 75, and group 2 those whose tax is 0.
    const dbf::RowSet stats = dbf::RowSet::load(root::table(QStringLiteral("sql/統計_稅")));
    ASSERT_EQ(stats.size(), 1);
    EXPECT_EQ(stats.number(0, u"人1").toInt64(), 1);
    EXPECT_EQ(stats.number(0, u"額1").toInt64(), 1500);
    EXPECT_EQ(stats.number(0, u"稅1").toInt64(), 75);
    EXPECT_EQ(stats.number(0, u"人2").toInt64(), 1) << "王三's 500 with no tax";
    Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
    EXPECT_EQ(a1.trimmed(a1.visibleRows().first(), u"年月"), u8("114年09月「子女教育補助費」"));
    if (have(QStringLiteral("pdftotext"))) {
        const QString text = pdfText(out.filePath(QStringLiteral("print1.pdf")));
        EXPECT_TRUE(text.contains(u8("李二")));
        EXPECT_TRUE(text.contains(QStringLiteral("1,500")));
    }
}

TEST_F(EducationScreen, NoticesByMailCarryTheCountsWithTheirDecimals) {
    prompt::Script answers;
    d.pick("年", "114");
    d.pick("月", "09");
    d.option("姓氏");
    d.entry("李");
    d.clickCell(0, 0, 1);
    typeCount("a1", "1.5");
    QTemporaryDir keys;
    // Set before protect() is called below, because the password must be stored under the same key
    // that is used to read it when mailing. The folder lasts until the test ends, so the key is
    // still there for the click.
    password::mail::setKeyFile(keys.filePath(QStringLiteral("mail.key")));
    TrustTestCertificate trust;
    SmtpServer server(SmtpServer::Mode::StartTls, QStringLiteral("clerk@example.com"), QStringLiteral("secret"));
    ASSERT_GT(server.port(), 0);
    // The port is known only once the test server runs, so the mail settings are written after the
    // screen was activated.
    setUnit({{u8("新版email"), n("1")}, {u8("伺服器位置"), v("127.0.0.1")}, {u8("連接埠"), dbf::Value(Decimal(server.port()))},
             {u8("email帳號"), v("clerk@example.com")},
             {u8("email密碼"), dbf::Value(password::mail::protect(QStringLiteral("secret")))}});
    d.click("E-mail 分送通知");
    // Put back ahead of the ASSERT below, which leaves the test on failure while the folder
    // holding the key disappears.
    password::mail::setKeyFile(QString());
    const QList<QJsonObject> sent = server.messages();
    ASSERT_EQ(sent.size(), 2) << answers.lastText().toStdString();
    // Unit order: 教務處 before 總務處; 王三 is mailed although his title is not in a6.
    EXPECT_EQ(sent[0][QStringLiteral("to")].toString(), QStringLiteral("li@example.com"));
    EXPECT_EQ(sent[1][QStringLiteral("to")].toString(), QStringLiteral("wang@example.com"));
    EXPECT_EQ(sent[0][QStringLiteral("subject")].toString(), u8("晏衡國小114 年 09 月「子女教育補助費」通知單"));
    const QString body = sent[0][QStringLiteral("body")].toString();
    // The count keeps two decimals beside the scale amount of 1,000; the payout checked next is
    // 1,500 - 75 = 1,425.
    EXPECT_TRUE(body.contains(u8("<td>大學 公立</td><td>1.50</td><td>1000</td>"))) << body.toStdString();
    EXPECT_TRUE(body.contains(u8("實發：1425 元")));
}

TEST_F(EducationScreen, SixtyPersonsFillThePagesBy26AlsoAfterACountEdit) {
    prompt::Script answers;
    QList<Row> staff;
    // Numbers and names are padded with zeros, so sorting them as text gives the same order as
    // counting.
    for (int i = 1; i <= 60; ++i)
        staff << Row{{u8("no"), dbf::Value(QStringLiteral("%1").arg(i, 5, 10, QChar(u'0')))},
                     {u8("姓名"), dbf::Value(u8("張") + QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')))},
                     {u8("支薪"), v("1")}, {u8("單位"), v("總務處")}, {u8("職稱"), v("幹事")}};
    // The first screen goes before b1 is written anew; the second one then starts with the sixty
    // persons.
    screen.reset();
    writeTable("b1", staff);
    screen = std::make_unique<allowances::Xc6Screen>();
    d.screen = screen.get();
    ASSERT_TRUE(activate(screen.get()));
    d.pick("年", "114");
    d.pick("月", "09");
    d.option("姓氏");
    d.entry("張");
    EXPECT_EQ((QList<int>{d.rows(0), d.rows(1), d.rows(2)}), (QList<int>{26, 26, 8}));
    // Pages and rows count from 0: 2 × 26 + 7 = 59 is the index of the sixtieth person, the last
    // one on the last page.
    d.clickCell(2, 7, 1);
    EXPECT_EQ(d.find<QLabel>(u8("姓名"))->text(), u8("張60"));
    typeCount("a1", "1");
    EXPECT_EQ((QList<int>{d.rows(0), d.rows(1), d.rows(2)}), (QList<int>{26, 26, 8}));
    EXPECT_EQ(d.cell(2, 7, 2), QStringLiteral("1,000"));
}
