// The printed and e-mailed pay notices of a month.
#include "payroll/mailer_support.h"
#include "platform/core/password.h"
#include "platform/report/output.h"
#include "platform/services/prompt.h"
#include "reports/notices.h"
#include "reports/outside_readers.h"
#include "reports/screens/printing.h"
#include "reports/sheet_export.h"
#include "reports/sheet_support.h"
#include <QJsonArray>
#include <gtest/gtest.h>

namespace lorq::reports::test {
namespace {

// Sets up one month in which each person stands for a different way into the pay notices: fixed
// pay, a payable item alone, or deductions alone, with and without a mail address. The tests send
// this month through printed notices, the pay-sheet export and real SMTP delivery, and compare who
// appears, in what order and with which amounts. Numbers 00006 and 00008 are left free for people
// added by single tests, so a change to this staff shifts the expected names and orders in all of
// them.
class PayNotices : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        staff("00001", "王大明", "總務處", "組長", "1", {{"月支", "590"}, {"mail", "wang@school.example"}, {"勞退", 1}});
        staff("00002", "李小華", "總務處", "幹事", "1", {{"月支", "280"}});
        staff("00003", "陳三", "總務處", "幹事", "1", {{"mail", "chen@school.example"}});
        staff("00004", "林四", "總務處", "幹事", "1", {{"mail", "lin@school.example"}});
        staff("00005", "趙<五>", "總務處", "幹事", "1", {{"mail", "zhao@school.example"}});
        // This person carries the worked sum of the tests: 50,000 - 2,000 - 900 = 47,100. The
        // employer's 4,000 must stay out of it, and the blank in 註 is there for the mail text.
        fixedRow("11305", "00001", {{"月支薪額", 50000}, {"所得", 50000}, {"稅", 900}, {"公自", 2000},
                                    {"補助公保", 4000}, {"註", "加發 考績"}});
        // The same pay as 王大明 gives the sorting test a tie.
        fixedRow("11305", "00002", {{"月支薪額", 50000}, {"公自", 1000}});
        item("11305", "00003", "伙食費", 2, 800);       // deductions only
        item("11305", "00004", "加班費", 1, 3000, 3000, 150); // only a non-fixed payable item
        fixedRow("11305", "00003", {{"公自", 800}});            // deductions only, fixed and non-fixed
        // The angle brackets in the name test the escaping in the HTML mail, and 100 is less than
        // 林四's overtime for the sorting test.
        fixedRow("11305", "00005", {{"月支薪額", 100}});
        staff("00007", "孫七", "總務處", "幹事", "1", {{"mail", "sun@school.example"}});
        item("11305", "00007", "伙食費", 2, 500);       // enters the sheet through a deduction alone
        // 月支薪額 takes the first payable slot and 加班費 the second, which matters for order 2 below.
        layout({{"月支薪額", 1}, {"加班費", 3}}, {{"應扣公保", 1}, {"伙食費", 3}});
    }
    QStringList names(const QList<PaySheetRow>& rows) {
        QStringList out;
        for (const PaySheetRow& r : rows) out << r.姓名;
        return out;
    }
};

TEST_F(PayNotices, PrintedNoticesLeaveOutDeductionsOnlyAndTheMailedStaffWhenSuppressed) {
    unit({{"政", 1}, {"含", 1}, {"mm", 1}});
    // Suppression needs both mm and the mail folder, so the folder must be absent for the first
    // call. rmdir on a missing folder merely returns false, which is ignored here.
    QDir(root::path()).rmdir(QStringLiteral("mail"));
    QList<PaySheetRow> rows = printedNotices(QStringLiteral("11305"), {});
    // 陳三 and 孫七 have nothing payable and are left out. With mm set but no folder, people with an
    // address still get paper.
    EXPECT_EQ(names(rows), (QStringList{"王大明", "李小華", "林四", "趙<五>"}));
    EXPECT_EQ(rows[0].扣n[0], 2000) << "the employee share alone, whatever 政 and 含";
    EXPECT_EQ(rows[0].發, 50000) << "no employer item in the payable total";
    EXPECT_EQ(rows[2].所得, 3000);
    EXPECT_EQ(rows[2].稅, 150);
    // Tax counts in the deduction total, and 林四 has no other deduction.
    EXPECT_EQ(rows[2].扣, 150);

    // Once the mail folder exists, staff with an address get no paper notice.
    ASSERT_TRUE(QDir(root::path()).mkpath(QStringLiteral("mail")));
    // 李小華 is the one person with something payable and no address.
    EXPECT_EQ(names(printedNotices(QStringLiteral("11305"), {})), (QStringList{"李小華"}));
    unit({{"mm", 0}});
    // With mm off the folder no longer matters, and the full list returns.
    EXPECT_EQ(names(printedNotices(QStringLiteral("11305"), {})), (QStringList{"王大明", "李小華", "林四", "趙<五>"}));

    // Order 2: the larger first payable amount first; equal amounts keep the building order.
    unit({{"序", 2}});
    staff("00006", "甲六", "總務處", "幹事", "1");
    fixedRow("11305", "00006", {{"月支薪額", 60000}});
    // The sort looks at the first payable slot, not at the total. 甲六 leads with 60,000, the two at
    // 50,000 keep their order, and 趙<五> has 100. 林四's 3,000 is in the second slot, so the first
    // counts as 0 and puts that notice last.
    EXPECT_EQ(names(printedNotices(QStringLiteral("11305"), {})), (QStringList{"甲六", "王大明", "李小華", "趙<五>", "林四"}));

    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    ctx.signature = QStringLiteral("承辦人　　主計");
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("notices.pdf"));
    ctx.print = [&](const PrintRequest& r) { report::writePdf({screens::jobOf(r)}, pdf); };
    ASSERT_TRUE(runProgram(QStringLiteral("清冊_通知"), ctx));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("薪資通知單")));
    EXPECT_TRUE(text.contains(QStringLiteral("甲六")));
    EXPECT_TRUE(text.contains(QStringLiteral("加班費")));
    EXPECT_TRUE(text.contains(QStringLiteral("47,100"))) << "王大明's net pay: 50,000 - 2,000 - 900";
    EXPECT_TRUE(text.contains(QStringLiteral("承辦人")));
}

// Guards against a level cut short by a too narrow 薪額 column. Both runs come first because the
// loop then reads the scratch tables they leave.
TEST_F(PayNotices, TheNoticeAndExportTablesHoldTheWholePayLevel) {
    // The longest level: the grade key, three blanks and a professional key of full width.
    const char* key = "委任第五職等本俸一級";
    staff("00008", "吳八", "總務處", "幹事", "1", {{"月支", "590"}, {"區專", "公"}, {"專業", key}});
    fixedRow("11305", "00008", {{"月支薪額", 40000}});
    const QString level = QStringLiteral("590   ") + QString::fromUtf8(key);

    RunContext ctx;
    ctx.month = QStringLiteral("11305");
    ctx.print = [](const PrintRequest&) {};
    ASSERT_TRUE(runProgram(QStringLiteral("清冊_通知"), ctx));
    QTemporaryDir out;
    exportPaySheets(QStringLiteral("113"), QStringLiteral("05"), out.filePath(QStringLiteral("sheet.xls")));
    for (const char* scratch : {"sql/存底", "sql/x11"}) {
        const dbf::Table t = table(scratch);
        // The row is sought by name, as its position depends on the sheet's order. If the person
        // is missing, found stays empty and the comparison fails.
        QString found;
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.trimmed(r, u"姓名") == u"吳八") found = t.trimmed(r, u"薪額");
        EXPECT_EQ(found, level) << scratch;
    }
}

TEST_F(PayNotices, MailedNoticesReachEveryAddressWithTheirKeysFilledOnePersonEach) {
    const QString user = QStringLiteral("pay@school.example"), secret = QStringLiteral("Mail-Pw 2024");
    QTemporaryDir keys;
    // The key file must be in place before protect() is called below and stay until the mail run
    // has used the password.
    password::mail::setKeyFile(keys.filePath(QStringLiteral("mail.key")));
    lorq::test::TrustTestCertificate trust;
    lorq::test::SmtpServer server(lorq::test::SmtpServer::Mode::StartTls, user, secret);
    ASSERT_GT(server.port(), 0);
    // The server has to be running by now because its port goes into the settings. 年月 deliberately
    // holds another month than the one mailed, so the later checks show that the arguments decide.
    // 通知 contains an ordinary blank and a full-width space to tell the two apart.
    unit({{"新版email", 1}, {"伺服器位置", "127.0.0.1"}, {"連接埠", server.port()}, {"email帳號", "pay@school.example"},
          {"寄件者名稱", "晏衡國小人事室"}, {"校名", "晏衡國小"}, {"通知", "請 核對　金額"}, {"年月", "114 年 01 月"}, {"mm", 1}});
    table("dbf/a1").setText(0, u"email密碼", password::mail::protect(secret));

    prompt::Script script;
    const payroll::mailer::Outcome outcome = mailNotices(QStringLiteral("113"), QStringLiteral("05"), {});
    // The setting is cleared before the ASSERTs below can leave the test, since the key's
    // temporary folder is deleted at its end.
    password::mail::setKeyFile(QString());
    EXPECT_TRUE(outcome.ok()) << outcome.stopReason.toStdString() << " " << (outcome.failures.isEmpty() ? std::string() : outcome.failures[0].reason.toStdString()) << " " << outcome.problems.join(u'|').toStdString();
    const QList<QJsonObject> got = server.messages();
    // 林四 entered through a payable item (no title order: first); 王大明 and 趙<五> with pay; 陳三
    // with deductions only (net pay negative); 李小華 has no address, and 孫七, who entered
    // through a deduction alone, none in the data set.
    QStringList to;
    for (const QJsonObject& m : got) {
        // One recipient per message keeps each person's pay from the others. It is an ASSERT
        // because the next line reads the first element.
        ASSERT_EQ(m[u"rcpt"].toArray().size(), 1);
        to << m[u"rcpt"].toArray()[0].toString();
        EXPECT_EQ(m[u"subject"].toString(), QStringLiteral("晏衡國小113 年 05 月薪資所得通知"));
    }
    EXPECT_EQ(to, (QStringList{"lin@school.example", "wang@school.example", "chen@school.example", "zhao@school.example"}));
    // The run has replaced the 114 年 01 月 set above with the month it mailed.
    EXPECT_EQ(table("dbf/a1").trimmed(0, u"年月"), QStringLiteral("113 年 05 月"));
    // The mailed sheet carries the address and the pension scheme; 孫七, appended for a
    // deduction, has no address.
    const dbf::Table mailedSheet = table("sql/存底");
    QStringList sheetRows;
    for (int r = 0; r < mailedSheet.rowCount(); ++r)
        sheetRows << mailedSheet.trimmed(r, u"姓名") + u'|' + mailedSheet.trimmed(r, u"薪額") + u'|' +
                         mailedSheet.trimmed(r, u"mail") + u'|' + QString::number(mailedSheet.integer(r, u"勞退"));
    EXPECT_TRUE(sheetRows.contains(QStringLiteral("王大明|590|wang@school.example|1"))) << sheetRows.join(u' ').toStdString();
    EXPECT_TRUE(sheetRows.contains(QStringLiteral("孫七|||0"))) << sheetRows.join(u' ').toStdString();
    // value() gives an empty object when a message is missing, so the checks fail without reading
    // past the list. The indexes follow the order checked above.
    const QString wang = got.value(1)[u"body"].toString();
    EXPECT_TRUE(wang.contains(QStringLiteral("王大明")));
    EXPECT_TRUE(wang.contains(QStringLiteral("<th>應發金額</th><td align=\"right\">50000</td>")));
    // The same net pay as on the printed notice, but the mail writes it without a thousands
    // separator.
    EXPECT_TRUE(wang.contains(QStringLiteral("<th>實發金額</th><td align=\"right\">47100</td>")));
    EXPECT_TRUE(wang.contains(QStringLiteral("<td>應扣公保</td><td align=\"right\">2000</td>")));
    EXPECT_TRUE(wang.contains(QStringLiteral("<p>請核對　金額加發考績</p>"))) << "blanks go, full-width spaces stay";
    EXPECT_FALSE(wang.contains(QStringLiteral("|+[")));
    const QString chen = got.value(2)[u"body"].toString();
    // Nothing payable less 800 fixed and 800 non-fixed: the negative net pay is sent as it is, not
    // raised to 0.
    EXPECT_TRUE(chen.contains(QStringLiteral("<th>實發金額</th><td align=\"right\">-1600</td>")));
    EXPECT_TRUE(chen.contains(QStringLiteral("<td></td><td align=\"right\">0</td>"))) << "an empty slot";
    EXPECT_TRUE(got.value(3)[u"body"].toString().contains(QStringLiteral("趙&lt;五&gt;")));
}

} // namespace
} // namespace lorq::reports::test
