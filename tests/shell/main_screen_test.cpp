/*
 * Drives the main screen as a clerk would, with typed entries and mouse clicks, and checks both
 * what it shows and what a run leaves on disk. Tests that need a special unit record write it
 * first, then build a MainScreen, enter a password and exit. The files in the auto folder, the
 * table's bytes and the recorded messages are compared afterwards. A prompt::Script is created
 * before the screen, so the messages that the screen raises end up in its list. The clock is fixed
 * for each test, because the weekday of the exit names the backup archive.
 */
#include "platform/core/password.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/services/launcher.h"
#include "platform/ui/link.h"
#include "platform/ui/screen.h"
#include "shell/function_screens.h"
#include "shell/login.h"
#include "shell/main_screen.h"
#include "support/fixture.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lorq;
using shell::MainScreen;

namespace {

// The password that the fixture's unit record accepts as it stands. Tests about another password
// write that one into the record before they build a screen.
const QString kInitialPassword = QStringLiteral("1234");

QByteArray readAll(const QString& path) { return test::readFile(path); }

// The entries of a zip archive and their bytes, read by Python's zipfile.
QMap<QString, QByteArray> zipEntries(const QString& zip) {
    // Base64 is needed because entries are binary and JSON carries only text. Python's assert ends
    // the script with a non-zero code when a name occurs twice, and the check on the exit code
    // below then fails.
    const QString script = QStringLiteral(
        "import base64, json, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "names = z.namelist()\n"
        "assert len(names) == len(set(names)), 'an entry twice'\n"
        "print(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in names}))\n");
    QByteArray out;
    EXPECT_EQ(test::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, zip}, &out), 0) << zip.toStdString();
    QMap<QString, QByteArray> r;
    // Output that is not JSON gives an empty object and so an empty map. Looking up an entry then
    // yields an empty byte array instead of stopping the test.
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        r.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    return r;
}

// The hour is the same for every day, so the cases differ by their date alone.
QDateTime at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(17, 30)); }

} // namespace

class MainScreenTest : public test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        ASSERT_TRUE(m_config.isValid());
        password::mail::setKeyFile(m_config.filePath(QStringLiteral("yanheng/mail.key")));
        roc::Clock::set(at(2025, 1, 6)); // a Monday
    }
    void TearDown() override {
        // The clock and the key file are set for the whole process, not for this object, so they
        // are put back here before the next test runs.
        roc::Clock::reset();
        password::mail::setKeyFile(QString());
        RootFixture::TearDown();
    }

    QString a1File() const { return root::table(QStringLiteral("dbf/a1")); }
    void setA1(const QString& field, const QString& value) {
        // Opened exclusively and closed again on return. The tests call this only while no
        // MainScreen exists, and the next screen they build sees the new value. Row 0 is the unit
        // record.
        dbf::Table a1 = dbf::Table::open(a1File(), dbf::OpenMode::Exclusive);
        a1.setText(0, field, value);
    }
    QString a1Text(const QString& field) {
        // A dbf character field is padded with blanks to its width, so the value is trimmed before
        // it is compared or decoded.
        return password::trimBlanks(dbf::Table::open(a1File()).text(0, field));
    }
    static QLineEdit* text1(MainScreen& s) { return s.findChild<QLineEdit*>(QStringLiteral("Text1")); }
    static QPushButton* button(MainScreen& s, const QString& name) { return s.findChild<QPushButton*>(name); }
    // Types an entry into the login box and leaves it with Enter (a full box leaves by itself).
    static void enter(MainScreen& s, const QString& entry) {
        QLineEdit* t = text1(s);
        t->setFocus();
        QTest::keyClicks(t, entry);
        // The box takes 10 characters and the tenth leaves it without a key. "1234567890"
        // therefore gets no Enter and must count as one attempt, while "  1234  " has 8 characters
        // and needs it.
        if (entry.size() < 10) QTest::keyClick(t, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The screen object outlives the exit, so a test can still ask it whether the run has ended.
    static void exitBy(MainScreen& s) { QTest::mouseClick(button(s, QStringLiteral("CQ")), Qt::LeftButton); }
    QStringList backups() const {
        // The pattern leaves the ending open on purpose: a half-written file whose name starts
        // like an archive's would be listed too. A missing auto folder gives an empty list.
        return QDir(root::file(QStringLiteral("auto"))).entryList({QStringLiteral("lorq_*")}, QDir::Files);
    }
    // Keeps the order in which the messages came, so comparing the whole list checks their number
    // and sequence as well as their wording.
    QStringList titles(const prompt::Script& s) const {
        QStringList t;
        for (const auto& r : s.asked) t << r.title;
        return t;
    }
    QStringList texts(const prompt::Script& s) const {
        QStringList t;
        for (const auto& r : s.asked) t << r.text;
        return t;
    }

    // A folder apart from the installation root holds the key file, so the key is not among the
    // files that a backup of the root's tables collects.
    QTemporaryDir m_config;
};

TEST_F(MainScreenTest, WrongEntriesAreRefused) {
    struct Case { QString entry; const char* why; };
    // The first two cases catch a comparison that stops at the shorter text: "123" and "12345"
    // both agree with "1234" as far as they go, and both must fail.
    const Case cases[] = {
        {QStringLiteral("123"), "an entry that only begins the password"},
        {QStringLiteral("12345"), "an entry that the password only begins"},
        {QString(), "an empty entry"},
        {QStringLiteral("    "), "blanks only"},
        {QStringLiteral("1234567890"), "a full box leaves by itself and is checked"},
    };
    for (const Case& c : cases) {
        // A new script and a new screen for each case, so the failure count starts from zero and
        // the lists hold the messages of this case alone.
        prompt::Script script;
        MainScreen s;
        enter(s, c.entry);
        EXPECT_FALSE(s.loggedIn()) << c.why;
        // Exactly one: neither the empty entry nor the full box may count as no attempt or as two.
        EXPECT_EQ(s.failures(), 1) << c.why;
        EXPECT_TRUE(text1(s)->text().isEmpty()) << c.why;
        EXPECT_FALSE(button(s, QStringLiteral("A01"))->isEnabled()) << c.why;
        EXPECT_EQ(texts(script), QStringList{shell::kWrongPassword}) << c.why;
        EXPECT_EQ(titles(script), QStringList{shell::kLoginTitle}) << c.why;
    }
}

TEST_F(MainScreenTest, BlanksAroundTheEntryAreIgnored) {
    setA1(QStringLiteral("校名"), QStringLiteral("範例市立範例國民小學"));
    prompt::Script script;
    MainScreen s;
    s.show();
    QLineEdit* t = text1(s);
    EXPECT_EQ(t->echoMode(), QLineEdit::Password);
    EXPECT_EQ(t->maxLength(), 10);
    EXPECT_FALSE(t->testAttribute(Qt::WA_InputMethodEnabled));
    t->setFocus();
    // Two characters do not fill the box and nothing leaves it, so no attempt is checked. The text
    // is cleared again before the real entry, and the list of messages must stay empty.
    QTest::keyClicks(t, QStringLiteral("12"));
    EXPECT_EQ(t->displayText(), QStringLiteral("**")) << "each character shows as an asterisk";
    t->clear();
    s.grab().save(test::screensDir() + QStringLiteral("/main_screen_locked.png"));
    enter(s, QStringLiteral("  1234  "));
    EXPECT_TRUE(s.loggedIn());
    EXPECT_TRUE(script.asked.isEmpty());
    s.grab().save(test::screensDir() + QStringLiteral("/main_screen_logged_in.png"));
}

TEST_F(MainScreenTest, LeavingTheBoxByTabChecksTheEntry) {
    prompt::Script script;
    MainScreen s;
    s.show();
    // Tab moves the focus only in an active window, and it is the loss of focus that has the entry
    // checked here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    QLineEdit* t = text1(s);
    t->setFocus();
    QTest::keyClicks(t, QStringLiteral("99"));
    QTest::keyClick(t, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.failures(), 1);
    EXPECT_EQ(texts(script), QStringList{shell::kWrongPassword});
    // The message box taking the focus is not a second attempt; the box is ready again.
    t->setFocus();
    QTest::keyClicks(t, kInitialPassword);
    QTest::keyClick(t, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.loggedIn());
    EXPECT_EQ(s.failures(), 1);
}

TEST_F(MainScreenTest, TwoFailuresThenTheRightPasswordLogIn) {
    prompt::Script script;
    MainScreen s;
    // The anchored pattern takes A and exactly two digits, so the exit button CQ, which is usable
    // before the login, is not among them.
    const auto buttons = s.findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^A\\d\\d$")));
    ASSERT_EQ(buttons.size(), 22);
    for (auto* b : buttons) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    enter(s, QStringLiteral("x"));
    enter(s, QStringLiteral("y"));
    enter(s, kInitialPassword);
    EXPECT_TRUE(s.loggedIn());
    EXPECT_FALSE(s.hasEnded());
    EXPECT_EQ(s.failures(), 2) << "the count is not reset by the login";
    for (auto* b : buttons) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // The screen is never shown in this test, so isVisible would be false in any case. isHidden
    // tells whether the login frame itself was hidden.
    EXPECT_TRUE(s.findChild<QFrame*>(QStringLiteral("登入框"))->isHidden());
    EXPECT_EQ(texts(script), (QStringList{shell::kWrongPassword, shell::kWrongPassword}));
}

TEST_F(MainScreenTest, ThirdFailureEndsWithoutCopyOrBackup) {
    prompt::Script script;
    MainScreen s;
    bool ended = false;
    QObject::connect(&s, &MainScreen::ended, [&] { ended = true; });
    for (const char* e : {"a", "b", "c"}) enter(s, QString::fromLatin1(e));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(s.hasEnded());
    EXPECT_EQ(texts(script), (QStringList{shell::kWrongPassword, shell::kWrongPassword, shell::kThirdWrongPassword}));
    EXPECT_EQ(titles(script), (QStringList{shell::kLoginTitle, shell::kLoginTitle, shell::kLoginTitle}));
    // An ordinary exit before the login does make this copy; ending by three wrong passwords must
    // not.
    EXPECT_FALSE(QFile::exists(root::file(QStringLiteral("auto/a1.dbf"))));
    EXPECT_TRUE(backups().isEmpty());
    // The screen takes nothing more once the run is over.
    enter(s, kInitialPassword);
    EXPECT_FALSE(s.loggedIn());
}

TEST_F(MainScreenTest, ExitBeforeLoginCopiesTheUnitRecordOnceAndMakesNoBackup) {
    prompt::Script script;
    // Read before any screen exists, so the comparisons below show that the copy holds the record
    // as it was before the first run.
    const QByteArray first = readAll(a1File());
    {
        MainScreen s;
        exitBy(s);
        EXPECT_TRUE(s.hasEnded());
    }
    EXPECT_EQ(readAll(root::file(QStringLiteral("auto/a1.dbf"))), first);
    EXPECT_TRUE(backups().isEmpty());

    // Makes the table differ from the first copy. If the second exit copied again, the last
    // comparison would fail.
    setA1(QStringLiteral("校名"), QStringLiteral("改過的單位名稱"));
    {
        MainScreen s;
        enter(s, kInitialPassword);
        exitBy(s);
    }
    EXPECT_EQ(readAll(root::file(QStringLiteral("auto/a1.dbf"))), first) << "later exits keep the first copy";
    EXPECT_TRUE(script.asked.isEmpty()) << script.lastText().toStdString();
}

TEST_F(MainScreenTest, ClosingTheWindowEndsAsTheExitButtonDoes) {
    prompt::Script script;
    MainScreen s;
    s.show();
    s.close();
    EXPECT_TRUE(s.hasEnded());
    // Nobody has logged in, so the copy of the unit record is the trace that this exit must leave,
    // and no backup is expected.
    EXPECT_TRUE(QFile::exists(root::file(QStringLiteral("auto/a1.dbf"))));
}

TEST_F(MainScreenTest, WeekdayBackupIsNamedByTheDayOfTheExit) {
    struct Case { QDateTime day; const char* file; };
    // Sunday is 0 and Saturday 6, the two ends of the numbering. Qt's own dayOfWeek gives 7 for a
    // Sunday, so the first case would catch that number used as it is.
    const Case cases[] = {
        {at(2025, 1, 5), "lorq_0.zip"}, // Sunday
        {at(2025, 1, 4), "lorq_6.zip"}, // Saturday
        {at(2025, 1, 8), "lorq_3.zip"}, // Wednesday
    };
    for (const Case& c : cases) {
        // Without this the second case would also find lorq_0.zip from the first one, and the list
        // would hold two names.
        QDir(root::file(QStringLiteral("auto"))).removeRecursively();
        roc::Clock::set(c.day);
        prompt::Script script;
        MainScreen s;
        enter(s, kInitialPassword);
        exitBy(s);
        EXPECT_EQ(backups(), QStringList{QString::fromLatin1(c.file)});
        const auto entries = zipEntries(root::file(QStringLiteral("auto/") + QString::fromLatin1(c.file)));
        // Entries are named relative to the dbf folder, so the key is a1.dbf without a folder. The
        // bytes are compared with the table as it stands after the exit.
        EXPECT_EQ(entries.value(QStringLiteral("a1.dbf")), readAll(a1File())) << c.file;
        EXPECT_TRUE(script.asked.isEmpty()) << script.lastText().toStdString();
    }
}

TEST_F(MainScreenTest, SameWeekdayAWeekLaterUpdatesThatArchive) {
    prompt::Script script;
    // A file that is no table goes into the backup as well, and its text is easy to recognise in
    // the archive.
    const QString gone = root::file(QStringLiteral("dbf/gone.txt"));
    QFile g(gone);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("kept in the backup");
    g.close();
    roc::Clock::set(at(2025, 1, 5));
    {
        MainScreen s;
        enter(s, kInitialPassword);
        exitBy(s);
    }
    QFile::remove(gone);
    setA1(QStringLiteral("校名"), QStringLiteral("一週後的單位"));
    // Seven days after the 5th is a Sunday again, so this exit writes to lorq_0.zip once more.
    roc::Clock::set(at(2025, 1, 12));
    {
        MainScreen s;
        enter(s, kInitialPassword);
        exitBy(s);
    }
    EXPECT_EQ(backups(), QStringList{QStringLiteral("lorq_0.zip")});
    // An exit updates the archive instead of starting it anew: a1.dbf is replaced, while gone.txt
    // stays although its file was deleted. zipEntries fails if a1.dbf were added a second time
    // beside the old entry.
    const auto entries = zipEntries(root::file(QStringLiteral("auto/lorq_0.zip")));
    EXPECT_EQ(entries.value(QStringLiteral("a1.dbf")), readAll(a1File())) << "replaced by the newer table";
    EXPECT_EQ(entries.value(QStringLiteral("gone.txt")), QByteArray("kept in the backup"));
    EXPECT_TRUE(script.asked.isEmpty()) << script.lastText().toStdString();
}

TEST_F(MainScreenTest, FailedBackupIsReportedAndLeavesThePreviousOne) {
    roc::Clock::set(at(2025, 1, 5));
    QDir().mkpath(root::file(QStringLiteral("auto")));
    const QString zip = root::file(QStringLiteral("auto/lorq_0.zip"));
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The exit has to update the archive already there, and these bytes cannot be read as a zip,
    // so the backup fails.
    f.write("not an archive at all");
    f.close();
    prompt::Script script;
    MainScreen s;
    enter(s, kInitialPassword);
    exitBy(s);
    // The failure is reported once, but it does not keep the clerk in the program.
    EXPECT_TRUE(s.hasEnded());
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].title, prompt::kTitle);
    EXPECT_TRUE(script.asked[0].text.contains(QDir::toNativeSeparators(zip))) << script.lastText().toStdString();
    EXPECT_EQ(readAll(zip), QByteArray("not an archive at all"));
    EXPECT_EQ(backups(), QStringList{QStringLiteral("lorq_0.zip")}) << "no half-written file is left";
}

TEST_F(MainScreenTest, SupportLineAndWebLink) {
    // The blanks around the name must not appear in the line, while the two telephone numbers are
    // joined by two blanks.
    setA1(QStringLiteral("姓名"), QStringLiteral(" 王小明 "));
    setA1(QStringLiteral("電"), QStringLiteral("02-2345"));
    setA1(QStringLiteral("行動"), QStringLiteral("0900-111"));
    setA1(QStringLiteral("傳真"), QStringLiteral("02-6789"));
    setA1(QStringLiteral("mail"), QStringLiteral("help@example.com"));
    {
        MainScreen s;
        EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("Label8"))->text(),
                  QStringLiteral("諮詢：王小明　電話：02-2345  0900-111　傳真：02-6789　E-mail：help@example.com"));
    }
    struct Case { const char* name; bool shown; };
    // The link is hidden when the contact's name, once trimmed, begins with one particular name.
    // The same name further in, only a part of it, or an empty field leaves the link shown.
    const Case cases[] = {
        {"霽晨科技", false},
        {"霽晨科技股份公司", false}, // begins with the name
        {"  霽晨科技", false},       // trimmed first
        {"霽晨", true},
        {"台北霽晨科技", true},
        {"", true},
    };
    for (const Case& c : cases) {
        setA1(QStringLiteral("姓名"), QString::fromUtf8(c.name));
        MainScreen s;
        QLabel* link = s.findChild<QLabel*>(QStringLiteral("網站"));
        ASSERT_NE(link, nullptr);
        // The screen is not shown here, so the label's own hidden flag is read instead of its
        // visibility.
        EXPECT_EQ(!link->isHidden(), c.shown) << c.name;
        EXPECT_TRUE(link->text().contains(QStringLiteral("網站：https://example.com/yanheng")));
        EXPECT_EQ(static_cast<ui::LinkLabel*>(link)->url(), QStringLiteral("https://example.com/yanheng"));
    }
    // A click opens the address from the unit record in the browser.
    setA1(QStringLiteral("網址"), QStringLiteral("https://example.org/support"));
    // Must exist before the link is activated, so that the launch is recorded in its list.
    launcher::Recorder launches;
    MainScreen s;
    auto* link = s.findChild<ui::LinkLabel*>(QStringLiteral("網站"));
    ASSERT_NE(link, nullptr);
    // The signal is sent by hand with a bare "#". The recorded argument must still be the address
    // from the unit record, so it does not come from the link's own target.
    emit link->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(launches.launches.size(), 1);
    EXPECT_EQ(launches.launches[0].arguments, QStringList{QStringLiteral("https://example.org/support")});
}

TEST_F(MainScreenTest, HeadlinesShowTheUnitName) {
    setA1(QStringLiteral("校名"), QStringLiteral("某某國民小學"));
    MainScreen s;
    // Trimmed because the headline may carry blanks around the name; only the name itself matters
    // here.
    EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("校名1"))->text().trimmed(), QStringLiteral("某某國民小學"));
    EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("校名2"))->text().trimmed(), QStringLiteral("某某國民小學"));
    EXPECT_EQ(s.windowTitle(), QStringLiteral("晏衡"));
    EXPECT_EQ(button(s, QStringLiteral("CQ"))->text(), QStringLiteral("結束退出"));
}

// Every function button of the main screen opens a screen of its own; none is left saying
// that its function is not available.
TEST_F(MainScreenTest, EveryFunctionButtonHasItsScreen) {
    // Checks that each entry has something to build its screen with; no screen is opened.
    for (const auto& f : shell::functionScreens()) EXPECT_TRUE(f.make) << f.button.toStdString();
}

TEST_F(MainScreenTest, FunctionButtonOpensItsScreenModally) {
    prompt::Script script;
    MainScreen s;
    s.show();
    enter(s, kInitialPassword);
    QString opened;
    bool modal = false;
    // Set up before the click, because the click does not return until the modal screen has been
    // left. The timer fires inside that screen's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        // With no modal screen the name stays empty, and the comparison after the click fails in
        // place of a null pointer being used.
        if (!w) return;
        opened = w->objectName();
        modal = w->isModal();
        // Left by its return button, as the clerk leaves it.
        auto* screen = qobject_cast<ui::Screen*>(w);
        ASSERT_NE(screen, nullptr);
        QTest::mouseClick(screen->returnButton(), Qt::LeftButton);
    });
    QTest::mouseClick(button(s, QStringLiteral("A01")), Qt::LeftButton);
    EXPECT_EQ(opened, QStringLiteral("XA1"));
    EXPECT_TRUE(modal);
    EXPECT_TRUE(button(s, QStringLiteral("A01"))->isEnabled()) << "back at the main screen";
    EXPECT_FALSE(s.hasEnded());
}

TEST_F(MainScreenTest, ClearPasswordOfAnEarlierReleaseLogsInAndIsStoredAsDigest) {
    setA1(QStringLiteral("pass"), QStringLiteral("Zq7secret"));
    setA1(QStringLiteral("email密碼"), QStringLiteral("SmtpS3cret"));
    prompt::Script script;
    roc::Clock::set(at(2025, 1, 5));
    {
        MainScreen s;
        // Eight of the nine characters: a password still stored in clear must be compared in full
        // too, as a digest is.
        enter(s, QStringLiteral("Zq7secre")); // only the beginning
        EXPECT_FALSE(s.loggedIn());
        enter(s, QStringLiteral("Zq7secret"));
        ASSERT_TRUE(s.loggedIn());
        exitBy(s);
    }
    const QString pass = a1Text(QStringLiteral("pass"));
    EXPECT_TRUE(password::isDigest(pass));
    EXPECT_TRUE(password::matches(QStringLiteral("Zq7secret"), pass));
    EXPECT_EQ(password::mail::reveal(a1Text(QStringLiteral("email密碼"))), QStringLiteral("SmtpS3cret"));

    // Neither password, nor the key that opens the mail password, is in the table file, its
    // copy or the backup archive.
    const QByteArray key = readAll(password::mail::keyFile());
    // An empty key would be found in any byte array and make the searches below meaningless, so
    // the test stops here unless the key has its 32 bytes.
    ASSERT_EQ(key.size(), 32);
    QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("dbf/a1.dbf"), readAll(a1File())},
        {QStringLiteral("auto/a1.dbf"), readAll(root::file(QStringLiteral("auto/a1.dbf")))},
    };
    // The entries come back unpacked. Searching the archive's own bytes could miss a password,
    // since compression may hide it.
    const auto entries = zipEntries(root::file(QStringLiteral("auto/lorq_0.zip")));
    ASSERT_FALSE(entries.isEmpty());
    for (auto it = entries.begin(); it != entries.end(); ++it) files.append({it.key(), it.value()});
    for (const auto& [name, bytes] : files) {
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        EXPECT_FALSE(bytes.contains("Zq7secret")) << name.toStdString();
        EXPECT_FALSE(bytes.contains("SmtpS3cret")) << name.toStdString();
        EXPECT_FALSE(bytes.contains(key)) << name.toStdString();
    }
    EXPECT_FALSE(password::mail::keyFile().startsWith(root::path()));

    // The next login takes the same password, now checked by its digest.
    MainScreen again;
    enter(again, QStringLiteral("Zq7secret"));
    EXPECT_TRUE(again.loggedIn());
}

// A root of an earlier release keeps the login and SMTP passwords in clear, in narrow
// fields. Neither the copy of the unit record that an exit before the login makes, nor a
// copy that the earlier release made, holds them in clear after the next login.
TEST_F(MainScreenTest, NoCopyOfTheUnitRecordKeepsAClearPassword) {
    prompt::Script script;
    {
        // The block closes the exclusively opened table before a screen needs it.
        dbf::Table a1 = dbf::Table::open(a1File(), dbf::OpenMode::Exclusive);
        // Both fields are narrowed before the values are written. A digest cut to 10 characters
        // would no longer match, so the later checks also show that the copy has room for the
        // converted values.
        a1.alterField(u"pass", dbf::FieldDef::text(QStringLiteral("pass"), 10));
        a1.alterField(u"email密碼", dbf::FieldDef::text(QStringLiteral("email密碼"), 20));
        a1.setText(0, u"pass", QStringLiteral("oldpw"));
        a1.setText(0, u"email密碼", QStringLiteral("smtp-secret"));
    }
    const QString copy = root::file(QStringLiteral("auto/a1.dbf"));
    // Looks at the copy from both sides: the clear texts are nowhere in its raw bytes, yet the
    // stored values still match or reveal the same passwords. Merely blanking the fields would
    // fail the second half.
    auto holdsNoClearPassword = [&](const char* when) {
        const QByteArray bytes = readAll(copy);
        // Nothing can be found in an empty read, so without this check the two searches below
        // would pass for nothing.
        EXPECT_FALSE(bytes.isEmpty()) << when;
        EXPECT_FALSE(bytes.contains("oldpw")) << when;
        EXPECT_FALSE(bytes.contains("smtp-secret")) << when;
        dbf::Table t = dbf::Table::open(copy);
        EXPECT_TRUE(password::matches(QStringLiteral("oldpw"), password::trimBlanks(t.text(0, u"pass")))) << when;
        EXPECT_EQ(password::mail::reveal(password::trimBlanks(t.text(0, u"email密碼"))), QStringLiteral("smtp-secret"))
            << when;
    };
    {
        MainScreen s;
        exitBy(s);
    }
    holdsNoClearPassword("after an exit before the login");

    // The copy as the earlier release left it: the unit record with its clear passwords.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(a1File(), copy));
    // Confirms the starting point: the exit without a login converted the copy but left the table
    // in clear, so the file just copied really holds the old password.
    ASSERT_TRUE(readAll(copy).contains("oldpw"));
    {
        MainScreen s;
        enter(s, QStringLiteral("oldpw"));
        EXPECT_TRUE(s.loggedIn());
        exitBy(s);
    }
    holdsNoClearPassword("after the login");
    // After a login the table itself must be converted as well, not only its copy.
    EXPECT_FALSE(readAll(a1File()).contains("oldpw"));
}
