/*
 * Runs the back-pay screen from its buttons to what comes out of it: the grid, the rows loaded
 * into b3, the printed pages, the workbook and the mail. SetUp writes the tables and then opens
 * the screen on them; each test scripts the answers to the prompts before the clicks that raise
 * them. All tests but the merge of the pay standard begin with computeJanuary(), whose differences
 * the later buttons work from. The expected sums follow from the same few amounts, so a change to
 * the fixture's rates, grades or paid rows changes them throughout.
 */
#include "allowance_support.h"
#include "allowances/screens/xc8_screen.h"
#include "allowances/standard_change.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "support/printing.h"
#include "payroll/mailer_support.h"
#include "platform/core/password.h"
#include <QJsonObject>
#include <QDir>
#include <QTemporaryDir>

using namespace lorq;
using namespace lorq::test;
using dbf::Table;

namespace {

// The month 11401 of three persons paid at grade 500 before it rose from 40,000 to 42,000
// (the differences are worked out in backpay_test.cpp): 甲 net 1,734, 乙 (公30年) 2,910,
// 丙 (labour-insured) 2,000; 00009 has no staff record.
class BackPayScreen : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // 2025 is the year 114, so the month 11401 computed here lies two months back.
        roc::Clock::set(QDateTime(QDate(2025, 3, 15), QTime(9, 0)));
        writeCodeTables();
        setUnit({{u8("撫"), n("1")}, {u8("撫_倍"), n("2")}, {u8("撫_比"), n("0.15")}, {u8("撫_自"), n("0.35")},
                 {u8("公_比"), n("0.08")}, {u8("公_自"), n("0.35")}, {u8("公_單"), n("0.65")}, {u8("稅"), n("1")},
                 {u8("地"), n("0")}, {u8("校名"), v("晏衡國小")}, {u8("序"), n("1")}, {u8("excel"), v("")}});
        // The only grade in the standard, which is why the statistics below have a single group.
        writeTable("a2", {{{u8("區分"), v("公")}, {u8("薪額"), v("500")}, {u8("月支"), n("42000")}, {u8("公保"), n("42000")}}});
        QList<Row> staff;
        for (const auto& [no, name, insurance] : {std::tuple{"00001", "甲", "公保"}, std::tuple{"00002", "乙", "公30年"},
                                                 std::tuple{"00003", "丙", "勞保"}})
            staff << Row{{u8("no"), v(no)},        {u8("姓名"), v(name)}, {u8("支薪"), v("1")},  {u8("區月"), v("公")},
                         {u8("月支"), v("500")},   {u8("月支比"), n("1")}, {u8("保比"), n("1")}, {u8("保險"), v(insurance)},
                         {u8("單位"), v("總務處")}, {u8("職稱"), v("幹事")}};
        writeTable("b1", staff);
        QList<Row> paid;
        // These amounts are what the same rates give on 40,000: pension 12,000, of which 35% or
        // 4,200 is the person's and 7,800 the unit's; insurance 3,200, split into 1,120 and 2,080.
        for (const char* no : {"00001", "00002", "00003", "00009"})
            paid << Row{{u8("年月"), v("11401")}, {u8("no"), v(no)}, {u8("月支薪額"), n("40000")}, {u8("退自"), n("4200")},
                        {u8("補助退撫"), n("7800")}, {u8("公自"), n("1120")}, {u8("補助公保"), n("2080")}};
        writeTable("b4", paid);
        writeTable("b3", {});
        writeTable("c9", {});
        // Created after the tables, so that it opens on the fixture's data.
        screen = std::make_unique<allowances::Xc8Screen>();
        d.screen = screen.get();
        d.soleGrid = u8("查詢");
        ASSERT_TRUE(activate(screen.get()));
    }
    void TearDown() override {
        // The screen goes first, while the installation folder still exists. The printer factory,
        // the clock and the setting for deleted rows are shared by the whole process and would
        // otherwise carry over into the next test.
        screen.reset();
        report::setPrinterFactory({});
        roc::Clock::reset();
        dbf::setHideDeleted(false);
        RootFixture::TearDown();
    }
    void computeJanuary(prompt::Script& answers) {
        d.pick("年", "114");
        d.pick("月", "01");
        ASSERT_TRUE(d.find<QPushButton>(u8("計算當月補發薪資"))->isEnabled());
        // Queued before the click, because the prompt is answered while the click is still being
        // handled. The assertion above leaves only this helper when it fails, not the calling
        // test.
        answers.then(prompt::Answer::Ok);
        d.click("計算當月補發薪資");
    }
    std::unique_ptr<allowances::Xc8Screen> screen;
    Driver d;
};

} // namespace

TEST_F(BackPayScreen, ComputeEditLoadAndTheRegisterAgreeWithTheLoad) {
    prompt::Script answers;
    launcher::Recorder launches;
    computeJanuary(answers);
    ASSERT_GE(answers.asked.size(), 3);
    // The row without a staff record is reported by its number and does not stop the computation:
    // the three others still reach the grid.
    EXPECT_TRUE(answers.asked[1].text.contains(QStringLiteral("00009"))) << answers.asked[1].text.toStdString();
    EXPECT_EQ(answers.lastText(), u8("當月補發薪資計算完畢!!"));
    auto* grid = d.find<ui::Grid>(u8("查詢"));
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), u8("乙")) << "by name: 乙 丙 甲 in Big5 order";
    // 甲's base-pay difference typed over: the taxable difference follows (1,000 − 210).
    d.typeInCell(-1, 2, 2, QStringLiteral("1000"));
    EXPECT_EQ(grid->model()->index(2, 5).data().toString(), QStringLiteral("790"));
    answers.then(prompt::Answer::Ok);
    d.click("補發讀入非固應發");
    EXPECT_EQ(answers.lastText(), u8("11401 月「補發固定薪資」讀入完畢!!"));
    int64_t loaded = 0;
    {
        Table b3 = Table::open(root::table(QStringLiteral("dbf/b3")));
        for (int r : b3.visibleRows()) {
            // The rows are booked under the month of the load, not under 11401, the month they
            // make good.
            EXPECT_EQ(b3.trimmed(r, u"年月"), allowances::standardChange().loadMonth);
            loaded += b3.integer(r, u"金額");
        }
    }
    // 甲's share comes from the edited row: 1,000 − 56 − 210 = 734, so the edit has reached the
    // load. 乙 gets 2,000 + 1,120 − 210 = 2,910.
    EXPECT_EQ(loaded, 734 + 2910 + 2000);

    QTemporaryDir out;
    int prints = 0;
    printIntoFolder(out, prints);
    d.click("補發薪資存底");
    // Has to be set up before the click that opens the dialog, since that click does not return
    // until the dialog is closed.
    acceptPrintDialogWhenShown();
    d.click("開始列印");
    ASSERT_EQ(prints, 1) << answers.lastText().toStdString();
    const QString file = root::file(u8("差額存底_11401.xls"));
    EXPECT_TRUE(answers.lastText().contains(file)) << answers.lastText().toStdString();
    QByteArray csv;
    // Reads the workbook with another program and adds up four kinds of pay less the two own
    // contributions over its rows. It also prints whether a heading "no" exists and how many data
    // rows there are: here 5644, False and 3.
    ASSERT_EQ(run(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys,xlrd\ns=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\nh=s.row_values(0)\n"
                                  "t=sum(s.cell_value(r,h.index(a))*k for r in range(1,s.nrows) for a,k in "
                                  "(('月支薪額',1),('專業加給',1),('主管加給',1),('地域加給',1),('公自',-1),('退自',-1)))\n"
                                  "print(int(t), 'no' in h, s.nrows-1)"),
                   file},
                  &csv),
              0);
    EXPECT_EQ(QString::fromUtf8(csv).trimmed(), QStringLiteral("%1 False 3").arg(loaded)) << "the register pays the load";
    if (have(QStringLiteral("pdftotext"))) {
        const QString text = pdfText(out.filePath(QStringLiteral("print1.pdf")));
        EXPECT_TRUE(text.contains(u8("甲")));
        // 乙's insurance amount: the whole premium of 3,360 less the 2,080 that the unit has
        // already paid.
        EXPECT_TRUE(text.contains(QStringLiteral("1,280")));
    }
}

TEST_F(BackPayScreen, ThePensionStatementGoesOutInThreeCopiesInCapitalNumerals) {
    prompt::Script answers;
    computeJanuary(answers);
    QTemporaryDir out;
    int prints = 0;
    printIntoFolder(out, prints);
    d.click("退撫基金統計");
    d.click("開始列印");
    ASSERT_EQ(prints, 3) << answers.lastText().toStdString();
    const dbf::RowSet counts = dbf::RowSet::load(root::table(QStringLiteral("sql/退_2")));
    ASSERT_EQ(counts.size(), 1) << "the 公 group alone; no teacher has back pay";
    // 甲 and 乙; 丙 is labour-insured and has no pension difference.
    EXPECT_EQ(counts.number(0, u"a51").toInt64(), 2);
    // Own and unit's differences together: 2 × (210 + 390).
    EXPECT_EQ(counts.number(0, u"b51").toInt64(), 1200);
    EXPECT_EQ(counts.trimmed(0, u"大寫"), u8("壹仟貳佰元整"));
    if (have(QStringLiteral("pdftotext"))) {
        for (int i = 1; i <= 3; ++i) {
            const QString text = pdfText(out.filePath(QStringLiteral("print%1.pdf").arg(i)));
            EXPECT_TRUE(text.contains(u8("壹仟貳佰元整"))) << i;
        }
    }
}

TEST_F(BackPayScreen, TheMergeButtonMergesOnceAndThenStandsDown) {
    prompt::Script answers;
    QDir().mkpath(root::file(u8("標準")));
    {
        // Closed at the end of the block, so that the screen can open it. The screen itself was
        // opened before this table existed, and its button is enabled all the same.
        Table fresh = Table::create(root::table(u8("標準/標")), data::schema(u"a2").fields);
        fresh.append({{u8("區分"), v("公")}, {u8("薪額"), v("800")}, {u8("月支"), n("63570")}, {u8("原月支"), n("0")}});
    }
    auto* merge = d.find<QPushButton>(u8("薪資標準調整"));
    ASSERT_TRUE(merge->isEnabled());
    answers.then(prompt::Answer::Ok);
    d.click("薪資標準調整");
    EXPECT_EQ(answers.lastText(), u8("「114 年薪資標準」調整完畢!!"));
    EXPECT_FALSE(merge->isEnabled());
    // The standard in use until now is kept under the year before the 114 of the message.
    EXPECT_TRUE(Table::exists(root::table(u8("標準/a2_113"))));
}

TEST_F(BackPayScreen, NoticesStatisticsAndMailOfTheMonthShown) {
    prompt::Script answers;
    computeJanuary(answers);
    {
        Table b1 = Table::open(root::table(QStringLiteral("dbf/b1")));
        // Row 0 is 甲. The two others have no address, which is why one message is expected below.
        b1.setText(0, u"mail", QStringLiteral("jia@example.com"));
    }
    QTemporaryDir out;
    int prints = 0;
    printIntoFolder(out, prints);
    for (const char* option : {"補發個人通知", "公保統計"}) {
        d.click(option);
        acceptPrintDialogWhenShown();
        d.click("開始列印");
    }
    ASSERT_EQ(prints, 2) << answers.lastText().toStdString();
    // The pension statement uses this table too, so it holds the counts of the statistics printed
    // last.
    const dbf::RowSet stats = dbf::RowSet::load(root::table(QStringLiteral("sql/退_2")));
    ASSERT_EQ(stats.size(), 1);
    EXPECT_EQ(stats.number(0, u"a51").toInt64(), 1) << "甲 alone: 公自 above 0";
    // 1,176 − 1,120. 乙's own difference is −1,120 and 丙's is 0, so neither is counted.
    EXPECT_EQ(stats.number(0, u"c51").toInt64(), 56);
    if (have(QStringLiteral("pdftotext"))) {
        const QString notices = pdfText(out.filePath(QStringLiteral("print1.pdf")));
        EXPECT_TRUE(notices.contains(u8("甲")));
        EXPECT_TRUE(notices.contains(QStringLiteral("11401")));
    }

    QTemporaryDir keys;
    // Set before protect() is called below, so that the stored password and the screen's reading
    // of it use the same key.
    password::mail::setKeyFile(keys.filePath(QStringLiteral("mail.key")));
    TrustTestCertificate trust;
    SmtpServer server(SmtpServer::Mode::StartTls, QStringLiteral("clerk@example.com"), QStringLiteral("secret"));
    ASSERT_GT(server.port(), 0);
    setUnit({{u8("新版email"), n("1")}, {u8("伺服器位置"), v("127.0.0.1")}, {u8("連接埠"), dbf::Value(Decimal(server.port()))},
             {u8("email帳號"), v("clerk@example.com")},
             {u8("email密碼"), dbf::Value(password::mail::protect(QStringLiteral("secret")))}});
    d.click("以Email發送通知");
    // The setting outlives the test but the temporary folder does not, so it is cleared as soon as
    // the mail is out.
    password::mail::setKeyFile(QString());
    const QList<QJsonObject> sent = server.messages();
    ASSERT_EQ(sent.size(), 1) << answers.lastText().toStdString();
    EXPECT_EQ(sent[0][QStringLiteral("subject")].toString(), u8("晏衡國小114 年 01 月補發差額通知"));
    const QString body = sent[0][QStringLiteral("body")].toString();
    EXPECT_TRUE(body.contains(u8("實發金額：1734 元"))) << body.toStdString();
    EXPECT_TRUE(body.contains(u8("補發年度：114")));
}
