// The savings hand-over screen driven through its widgets.
#include "savings_fixture.h"
#include "bank/screens/xb11_screen.h"
#include "payroll/handover.h"
#include "platform/services/prompt.h"
#include "platform/ui/pickers.h"
#include "support/printing.h"
#include "support/screen.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace lorq;
using namespace lorq::bank;
using namespace lorq::bank::test;

namespace {

// Runs the real screen on the fixture's tables, with drive A replaced by a folder under the test
// root. The tests press buttons by object name, answer the questions from a script and then look
// at the files on disk.
class SavingsScreen : public SavingsFixture {
protected:
    void SetUp() override {
        SavingsFixture::SetUp();
        // Month and drive are set before the screen is built. The first test finds the month again
        // in the label and in the questions, so a later change here has to be made there too.
        payroll::handover::setMonth(QStringLiteral("114"), QStringLiteral("05"));
        qputenv("LORQ_DRIVE_A", root::file(QStringLiteral("drive-a")).toLocal8Bit());
        screen = std::make_unique<Xb11Screen>();
    }
    void TearDown() override {
        // A test may have released the screen itself; releasing it a second time is avoided. The
        // screen is gone before the drive setting is removed and the base class cleans up.
        if (screen && !screen->isReleased()) screen->release();
        screen.reset();
        qunsetenv("LORQ_DRIVE_A");
        SavingsFixture::TearDown();
    }
    void click(const char* name) {
        auto* b = screen->findChild<QPushButton*>(QString::fromUtf8(name));
        // The assertion ends only this helper, not the calling test. It keeps a missing button
        // from being clicked through a null pointer, and the test then goes on with a failure
        // recorded.
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    std::unique_ptr<Xb11Screen> screen;
};

TEST_F(SavingsScreen, TheMonthOfTheFixedPayScreenIsReadAfterItsQuestionAndCopiedToDriveA) {
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("月份"))->text(), QStringLiteral("提存所屬年月：114 年 05 月"));
    EXPECT_EQ(screen->returnButton()->text(), QStringLiteral("結束本項作業"));
    EXPECT_EQ(screen->returnButton()->toolTip(), QStringLiteral("按滑鼠左鍵返回主畫面"));
    auto* unit = screen->findChild<QLineEdit*>(QStringLiteral("機關代號"));
    // Without an active window the edit box would not get the focus, and the typed keys would not
    // reach it.
    ASSERT_TRUE(lorq::test::activate(screen.get()));
    unit->setFocus();
    lorq::test::type(unit, QStringLiteral("ab12"));
    // Read through a fresh handle while the screen is still open, with no button pressed in
    // between.
    EXPECT_EQ(Table::open(savings::tablePath(QStringLiteral("rpmrdb"))).trimmed(0, u"unit"), QStringLiteral("AB12"))
        << "typed in capitals and stored at once";

    prompt::Script script;
    // The answers are used in this order: refuse the read, allow it, refuse the copy, allow it.
    // The closing messages are listed in `asked` but take no answer, so four answers go with six
    // entries: 0, 1, 3 and 4 are questions, 2 and 5 are messages.
    script.then(prompt::Answer::Cancel).then(prompt::Answer::Ok).then(prompt::Answer::Cancel).then(prompt::Answer::Ok);
    click("讀入本月聘雇儲金資料");
    EXPECT_EQ(Table::open(savings::tablePath(QStringLiteral("rpsrdb"))).visibleCount(), 0) << "Cancel reads nothing";
    click("讀入本月聘雇儲金資料");
    // 00002, 00003 and 00004; in 11405 the person 00001 has zeros and 00009 has no staff record.
    EXPECT_EQ(Table::open(savings::tablePath(QStringLiteral("rpsrdb"))).visibleCount(), 3);
    ASSERT_EQ(script.asked.size(), 3);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("確認將 114 年 05 月「聘僱儲金」讀至台銀系統??"));
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Question);
    EXPECT_EQ(script.asked[2].text, QStringLiteral("「聘僱儲金」讀取完畢!!"));
    EXPECT_EQ(script.asked[2].icon, prompt::Icon::Information);

    const QString driveA = root::file(QStringLiteral("drive-a"));
    click("產生資料檔案");
    EXPECT_FALSE(QFile::exists(QDir(driveA).filePath(QStringLiteral("rpsrdb.dbf")))) << "Cancel writes nothing";
    click("產生資料檔案");
    ASSERT_EQ(script.asked.size(), 6);
    EXPECT_EQ(script.asked[3].text, QStringLiteral("將 114 年 05 月「聘僱儲金資料檔」存至 A 磁片，放入 A 磁片"));
    EXPECT_EQ(script.asked[5].text, QStringLiteral("「聘僱儲金資料檔」存取完畢!!"));
    for (const char* name : {"rpmrdb.dbf", "rpsrdb.dbf", "rpurdb.dbf"})
        EXPECT_TRUE(QFile::exists(QDir(driveA).filePath(QString::fromUtf8(name)))) << name;
    lorq::test::shoot(screen.get(), QStringLiteral("xb11_savings"));
}

TEST_F(SavingsScreen, AChosenFolderTakesTheCopiesWithoutAQuestionAndAFailedWriteIsNoSuccess) {
    // No answers are laid down for the first part, where just messages are expected.
    prompt::Script script;
    {
        ui::pick::Script folders;
        const QString chosen = root::file(QStringLiteral("chosen"));
        QDir().mkpath(chosen);
        folders.then(chosen);
        screen->pickFolder();
        EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("資料夾"))->text(), chosen);
        click("產生資料檔案");
        EXPECT_TRUE(QFile::exists(QDir(chosen).filePath(QStringLiteral("rpmrdb.dbf"))));
        ASSERT_EQ(script.asked.size(), 1) << "no question with a chosen folder";
        EXPECT_EQ(script.lastText(), QStringLiteral("「聘僱儲金資料檔」存取完畢!!"));

        // A folder that cannot be made: the failure is told and no end message follows.
        QFile blocker(root::file(QStringLiteral("blocker")));
        // An ordinary file under this name makes it impossible to create the folder blocker/sub
        // beneath it.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        folders.then(root::file(QStringLiteral("blocker")) + QStringLiteral("/sub"));
        screen->pickFolder();
        click("產生資料檔案");
        // One entry more than before: the warning came, and no message of completion after it.
        ASSERT_EQ(script.asked.size(), 2);
        EXPECT_EQ(script.asked[1].icon, prompt::Icon::Warning);
        EXPECT_TRUE(script.lastText().contains(QStringLiteral("blocker"))) << script.lastText().toStdString();

        // The picker's script has run out by now, which counts as a cancelled choice.
        screen->pickFolder(); // the picker cancelled: the box is emptied
        EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("資料夾"))->text(), QString());
    }

    // The summary and the listing, previewed or printed by the box.
    if (!lorq::test::have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    // Nothing has been read in this test so far, so the month is fetched first; the Ok answers its
    // question.
    script.then(prompt::Answer::Ok);
    click("讀入本月聘雇儲金資料");
    QTemporaryDir out;
    int count = 0;
    lorq::test::printIntoFolder(out, count);
    // Arranged ahead of each click, as the print dialog comes up while the click is still being
    // handled.
    lorq::test::acceptPrintDialogWhenShown();
    click("總戶提存資料");
    lorq::test::acceptPrintDialogWhenShown();
    click("分戶提存明細");
    // Takes the folder printer away again, so that later tests do not print into this test's
    // temporary folder.
    report::setPrinterFactory({});
    ASSERT_EQ(count, 2);
    // Text taken from a PDF may hold compatibility forms of characters. Normalizing them to the
    // usual forms lets the names be compared with the literals here.
    auto text = [&](int i) {
        QByteArray bytes;
        lorq::test::run(QStringLiteral("pdftotext"), {out.filePath(QStringLiteral("print%1.pdf").arg(i)), QStringLiteral("-")}, &bytes);
        return QString::fromUtf8(bytes).normalized(QString::NormalizationForm_KC);
    };
    // 2000 + 1500 + 1600 = 5100 for the three persons of the month.
    EXPECT_TRUE(text(1).contains(QStringLiteral("5,100"))) << "the employer sum of 114/05";
    EXPECT_TRUE(text(1).contains(QStringLiteral("11405")));
    const QString listing = text(2);
    EXPECT_TRUE(listing.contains(QStringLiteral("林新進")));
    // By ID: A123456780, A223456789, C123456789.
    EXPECT_LT(listing.indexOf(QStringLiteral("林新進")), listing.indexOf(QStringLiteral("李小華")));
    EXPECT_LT(listing.indexOf(QStringLiteral("李小華")), listing.indexOf(QStringLiteral("陳僅公提")));
    // Printing the listing leaves its rows in this table, one for each of the three persons.
    EXPECT_EQ(Table::open(root::table(QStringLiteral("sql/清冊"))).visibleCount(), 3);
}

} // namespace
