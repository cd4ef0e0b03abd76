/*
 * Drives the hourly overtime screen through its own widgets and checks what it leaves in the
 * tables, on paper and in the mail. The fixture writes a small set of tables under a test root and
 * opens the screen on them; the tests then click and type through the driver. Most results are
 * read back from dbf/c3, dbf/a1 and the sql tables, with a few looks at the grid itself. Each test
 * sets up its prompt script before it touches the screen, and those that need overtime rows call
 * enterMonth next, since their expected amounts build on those hours.
 */
#include "allowance_support.h"
#include "allowances/screens/xc1_screen.h"
#include "platform/services/prompt.h"
#include "support/printing.h"
#include "payroll/mailer_support.h"
#include "platform/core/password.h"
#include <QJsonObject>
#include <QTemporaryDir>

using namespace lorq;
using namespace lorq::test;
using dbf::Table;

namespace {

// A month of overtime worked out by hand. Rates (base, professional, supervisory parts over
// 240 hours, rounded): 王一 28,000 / 240 = 116.67 → 117; 李二 (45,000 + 30,000 + 4,000) / 240 =
// 329.17 → 329.
//   王一, labour-insured: 10 ordinary hours CEILING(1,170) + 2 × ROUND(156) = 1,482
//   李二: 3 × ROUND(438.67) + 1 × ROUND(548.33) = 1,317 + 548 = 1,865
class OvertimeScreen : public RootFixture {
protected:
    // The clock, tables and unit settings come before the screen is built, so that it opens on
    // them. March 2025 is month 03 of ROC year 114, the month the tests enter.
    void SetUp() override {
        RootFixture::SetUp();
        roc::Clock::set(QDateTime(QDate(2025, 3, 15), QTime(9, 0)));
        writeCodeTables();
        writeTable("a2", {{{u8("區分"), v("員")}, {u8("薪額"), v("280")}, {u8("月支"), n("28000")}},
                          {{u8("區分"), v("教")}, {u8("薪額"), v("450")}, {u8("月支"), n("45000")}, {u8("專業"), n("30000")}},
                          {{u8("區分"), v("公")}, {u8("職務"), v("主任")}, {u8("主管"), n("4000")}}});
        // 陳三 has the lettered class A and no grade, which puts him on the surname list but not in
        // the rate table. 李二 alone has a mail address.
        writeTable("b1", {{{u8("no"), v("00001")}, {u8("姓名"), v("王一")}, {u8("支薪"), v("1")}, {u8("區月"), v("員")},
                           {u8("月支"), v("280")}, {u8("月支比"), n("1")}, {u8("保險"), v("勞保")}, {u8("單位"), v("總務處")},
                           {u8("職稱"), v("幹事")}},
                          {{u8("no"), v("00002")}, {u8("姓名"), v("李二")}, {u8("支薪"), v("1")}, {u8("區月"), v("教")},
                           {u8("月支"), v("450")}, {u8("月支比"), n("1")}, {u8("區專"), v("教")}, {u8("專業"), v("無")},
                           {u8("專業比"), n("1")}, {u8("區主"), v("公")}, {u8("主管"), v("主任")}, {u8("主管比"), n("1")},
                           {u8("保險"), v("公保")}, {u8("單位"), v("教務處")}, {u8("職稱"), v("教師")},
                           {u8("mail"), v("li@example.com")}},
                          {{u8("no"), v("00003")}, {u8("姓名"), v("陳三")}, {u8("支薪"), v("A")}, {u8("單位"), v("總務處")},
                           {u8("職稱"), v("幹事")}}});
        // Another month's row, which nothing here may touch.
        writeTable("c3", {{{u8("年月"), v("11402")}, {u8("no"), v("00001")}, {u8("單價"), n("100")}, {u8("時數"), n("1")},
                           {u8("金額"), n("100")}, {u8("應稅"), n("100")}}});
        // 加_月, 加_專 and 加_主 let 李二's 45,000, 30,000 and 4,000 all count toward the rate. 加_時 is the
        // divisor, and 加_稅 decides whether the amount is also stored as taxable.
        setUnit({{u8("加_月"), n("1")}, {u8("加_專"), n("1")}, {u8("加_主"), n("1")}, {u8("加_地"), n("0")},
                 {u8("加_時"), n("240")}, {u8("加_稅"), n("1")}, {u8("序"), n("1")}, {u8("校名"), v("晏衡國小")}});
        screen = std::make_unique<allowances::Xc1Screen>();
        d.screen = screen.get();
        ASSERT_TRUE(activate(screen.get()));
    }
    // The screen goes first, while the clock and the root it was opened on still exist. The
    // printer factory and the clock are static settings that outlive the fixture, so they are put
    // back for the next test.
    void TearDown() override {
        screen.reset();
        report::setPrinterFactory({});
        roc::Clock::reset();
        RootFixture::TearDown();
    }
    // The rate is kept as text with two decimals, so a whole rate of 117 has to be expected as
    // "117.00".
    struct Stored {
        QString rate;
        int64_t amount, taxable;
        bool operator==(const Stored&) const = default;
    };
    // Opens c3 anew on every call, so it sees what was written to the table and not what the grid
    // shows. An empty result means that the person has no visible row in that month.
    std::optional<Stored> stored(const char* no, const char* month = "11403") const {
        Table c3 = Table::open(root::table(QStringLiteral("dbf/c3")));
        for (int r : c3.visibleRows())
            if (c3.trimmed(r, u"no") == u8(no) && c3.trimmed(r, u"年月") == u8(month))
                return Stored{c3.number(r, u"單價").toString(2), c3.integer(r, u"金額"), c3.integer(r, u"應稅")};
        return std::nullopt;
    }
    // The month and the list come first, because the cells exist only once persons are listed. Row
    // 0 is 王一 and row 1 李二; column 3 takes the ordinary hours, columns 4 and 5 the extended hours
    // at 4/3 and 5/3 of the rate.
    void enterMonth() {
        d.pick("年", "114");
        d.pick("月", "03");
        d.option("姓氏");
        d.typeInCell(0, 0, 3, QStringLiteral("10"));
        d.typeInCell(0, 0, 4, QStringLiteral("2"));
        d.typeInCell(0, 1, 4, QStringLiteral("3"));
        d.typeInCell(0, 1, 5, QStringLiteral("1"));
    }
    std::unique_ptr<allowances::Xc1Screen> screen;
    Driver d;
};

} // namespace

TEST_F(OvertimeScreen, HoursTypedInTheGridFillTheLedgerWorkedOutByHand) {
    prompt::Script answers;
    enterMonth();
    ASSERT_EQ(d.rows(0), 3) << "姓氏 lists the lettered classes too";
    EXPECT_EQ(d.cell(0, 2, 1), u8("陳三"));
    EXPECT_EQ(stored("00001"), (Stored{u8("117.00"), 1482, 1482}));
    EXPECT_EQ(stored("00002"), (Stored{u8("329.00"), 1865, 1865}));
    EXPECT_EQ(d.cell(0, 0, 2), u8("117.00")) << "the rate shows in the grid";
    // Hours of 0 create nothing; the other month stays as it was.
    d.typeInCell(0, 2, 3, QStringLiteral("0"));
    EXPECT_FALSE(stored("00003"));
    EXPECT_EQ(stored("00001", "11402"), (Stored{u8("100.00"), 100, 100}));
    // Setting a row's hours back to 0 removes it; the person stays listed with the rate 0.
    d.typeInCell(0, 1, 4, QStringLiteral("0"));
    // Both cells must reach 0 before the row can go: after the first one 李二 still has 1 hour in
    // column 5.
    d.typeInCell(0, 1, 5, QStringLiteral("0"));
    EXPECT_FALSE(stored("00002"));
    EXPECT_EQ(d.rows(0), 3);
    EXPECT_EQ(d.cell(0, 1, 2), QString());
}

TEST_F(OvertimeScreen, DefaultHoursKeepTheExtendedHoursAndTheTaxSwitchFollows) {
    prompt::Script answers;
    enterMonth();
    // Changed while the screen is already open and the rows are stored as taxable. The taxable 0
    // expected below shows that filling in the default hours goes by the present setting and
    // rewrites existing rows.
    setUnit({{u8("加_稅"), n("0")}});
    ui::Edit* box = d.find<ui::Edit>(u8("預設時數"));
    box->setFocus();
    // Selecting the old text makes the typed digit replace it instead of joining it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("2"));
    d.click("預設時");
    EXPECT_TRUE(answers.asked.isEmpty()) << answers.lastText().toStdString();
    // 王一: CEILING(2 × 117) + 2 × 156 = 546; 李二: 2 × 329 + 1,317 + 548 = 2,523.
    EXPECT_EQ(stored("00001"), (Stored{u8("117.00"), 546, 0}));
    EXPECT_EQ(stored("00002"), (Stored{u8("329.00"), 2523, 0}));
    EXPECT_TRUE(stored("00003")) << "a retiree listed gets the default hours too";
    EXPECT_EQ(d.cell(0, 0, 3), u8("2.0"));
}

TEST_F(OvertimeScreen, ADivisorOfZeroIsRefusedInItsBox) {
    prompt::Script answers;
    ui::Edit* box = d.find<ui::Edit>(u8("除以小時數"));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("0"));
    // Moving the focus leaves the box as a user would, and the queued events run before the
    // prompts are examined.
    d.find<QComboBox>(u8("年"))->setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_TRUE(answers.lastText().contains(u8("除以小時數")));
    Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
    // The refusal must leave both places alone: the stored divisor and, below, the text of the box
    // return to or stay at 240.
    EXPECT_EQ(a1.integer(a1.visibleRows().first(), u"加_時"), 240);
    EXPECT_EQ(box->text(), QStringLiteral("240"));
}

TEST_F(OvertimeScreen, PrintsKeepTheirPersonsAndTheRateTableFollowsTheRounding) {
    prompt::Script answers;
    enterMonth();
    QTemporaryDir out;
    int prints = 0;
    printIntoFolder(out, prints);
    // Has to be arranged before each printing click, since the dialog comes up while the click is
    // being handled. One call serves one dialog.
    acceptPrintDialogWhenShown();
    d.click("加班存底");
    acceptPrintDialogWhenShown();
    d.click("延長工時存底");
    // Marked persons alone, on the notices.
    d.clickCell(0, 1, 6);
    acceptPrintDialogWhenShown();
    d.click("列印通知單");
    d.click("小數二位");
    answers.then(prompt::Answer::No);
    acceptPrintDialogWhenShown();
    d.click("列印對照表");
    ASSERT_EQ(prints, 4);
    const dbf::RowSet rates = dbf::RowSet::load(root::table(QStringLiteral("sql/加班")));
    ASSERT_EQ(rates.size(), 2) << "monthly-paid staff only";
    EXPECT_EQ(rates.trimmed(0, u"姓名"), u8("李二")) << "教務處 comes first";
    // Two decimals are cut, not rounded: 79,000 / 240 = 329.1666... gives 329.16 where rounding
    // would give 329.17, and 28,000 / 240 gives 116.66.
    EXPECT_EQ(rates.number(0, u"單價").toString(2), QStringLiteral("329.16"));
    EXPECT_EQ(rates.number(1, u"單價").toString(2), QStringLiteral("116.66"));
    Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
    EXPECT_EQ(a1.trimmed(a1.visibleRows().first(), u"年月"), u8("114 年 03 月"));

    // Reading the PDFs needs an outside tool, so the table checks stand above this line and still
    // count on a machine without it.
    if (!have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    // The files are numbered in printing order: ordinary register, extended-hours register,
    // notices. The fourth, the rate table, is checked above through sql/加班.
    const QString reg = pdfText(out.filePath(QStringLiteral("print1.pdf")));
    EXPECT_TRUE(reg.contains(u8("王一")));
    EXPECT_FALSE(reg.contains(u8("李二"))) << "extended hours only: not on the overtime register";
    EXPECT_TRUE(reg.contains(QStringLiteral("1,482")));
    const QString ext = pdfText(out.filePath(QStringLiteral("print2.pdf")));
    EXPECT_TRUE(ext.contains(u8("李二")));
    EXPECT_TRUE(ext.contains(QStringLiteral("1,865")));
    const QString notices = pdfText(out.filePath(QStringLiteral("print3.pdf")));
    EXPECT_TRUE(notices.contains(u8("李二")));
    EXPECT_FALSE(notices.contains(u8("王一"))) << "the marked person alone";
    EXPECT_TRUE(notices.contains(QStringLiteral("30,000"))) << "the parts by today's settings";
}

// 王一 is marked but has no mail address, 李二 has an address but no mark. The single message to 李二
// therefore shows both that marks are ignored and that a person without an address gets no mail.
TEST_F(OvertimeScreen, NoticesGoByMailToEveryoneOfTheMonthMarkedOrNot) {
    prompt::Script answers;
    enterMonth();
    d.clickCell(0, 0, 6); // a mark on 王一 does not hold back 李二's mail
    QTemporaryDir keys;
    // The key file must be set before protect() is called for the settings below, and stay the
    // same until the mail is sent, or the stored password could not be read back.
    password::mail::setKeyFile(keys.filePath(QStringLiteral("mail.key")));
    TrustTestCertificate trust;
    SmtpServer server(SmtpServer::Mode::StartTls, QStringLiteral("clerk@example.com"), QStringLiteral("secret"));
    ASSERT_GT(server.port(), 0);
    // Follows the server's start because the port is known only then.
    setUnit({{u8("新版email"), n("1")}, {u8("伺服器位置"), v("127.0.0.1")}, {u8("連接埠"), dbf::Value(Decimal(server.port()))},
             {u8("email帳號"), v("clerk@example.com")},
             {u8("email密碼"), dbf::Value(password::mail::protect(QStringLiteral("secret")))},
             {u8("寄件者名稱"), v("人事室")}});
    d.click("E-mail 分送通知");
    // The key file is a static setting too, and its folder disappears with this test.
    password::mail::setKeyFile(QString());
    const QList<QJsonObject> sent = server.messages();
    ASSERT_EQ(sent.size(), 1) << answers.lastText().toStdString();
    EXPECT_EQ(sent[0][QStringLiteral("to")].toString(), QStringLiteral("li@example.com"));
    EXPECT_EQ(sent[0][QStringLiteral("subject")].toString(), u8("晏衡國小114 年 03 月「依小時計加班費」通知單"));
    const QString body = sent[0][QStringLiteral("body")].toString();
    EXPECT_TRUE(body.contains(u8("加班費：1865 元"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("329.00")));
    EXPECT_TRUE(body.contains(u8("<th>主管加給</th>")));
    EXPECT_TRUE(body.contains(u8("<th>月支薪額</th>")));
    EXPECT_EQ(answers.lastText(), u8("E-mail發信完成!!"));
    const dbf::RowSet data = dbf::RowSet::load(root::table(QStringLiteral("sql/加班_信")));
    ASSERT_EQ(data.size(), 1);
    // The parts behind the 1,865: 3 × 439 = 1,317 and 1 × 548 = 548, with no ordinary hours.
    EXPECT_EQ(data.number(0, u"金2").toInt64(), 1317);
    EXPECT_EQ(data.number(0, u"金3").toInt64(), 548);
}
