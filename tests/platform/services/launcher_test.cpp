/*
 * Checks how programs, documents and web addresses are handed to the operating system. Nearly all
 * cases put a Recorder on the stack, call one of the open or start functions, and then read the
 * launches it collected, where an empty program name stands for the desktop's handler. The
 * recorder has to exist before the call it is to catch, because without one the program really
 * starts; loops make a new one per round so that the count begins at zero. One case leaves the
 * recorder out on purpose and lets a real copy run.
 */
#include "platform/services/launcher.h"
#include "support/fixture.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

using namespace lorq::launcher;

namespace {

class LauncherTest : public lorq::test::TempDirFixture {
protected:
    // The QFile destructor closes and flushes the file on return, so a program started afterwards
    // finds the full content. The one-byte default serves cases in which just the file's existence
    // matters.
    QString makeFile(const QString& name, const QByteArray& bytes = "x") {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
};

} // namespace

TEST_F(LauncherTest, ConfiguredProgramGetsTheFileAsOneAbsoluteArgument) {
    Recorder rec;
    // The name holds Chinese characters, a space, a semicolon and a shell substitution, so an
    // argument split or expanded on the way would no longer equal the path.
    QString f = makeFile(QStringLiteral("轉帳 檔;$(x).txt"));
    ASSERT_TRUE(openWith(QStringLiteral("sh"), f));
    ASSERT_EQ(rec.launches.size(), 1);
    EXPECT_EQ(rec.launches[0].program, QStringLiteral("sh"));
    EXPECT_EQ(rec.launches[0].arguments, QStringList{QDir::toNativeSeparators(f)});
}

TEST_F(LauncherTest, MissingOrUnusableProgramFallsBackToTheDesktopHandler) {
    QString f = makeFile(QStringLiteral("a.txt"));
    // QFile creates this without an execute bit on Unix, so being an existing file must not be
    // enough to count as a program.
    QString notExecutable = makeFile(QStringLiteral("editor"));
    const QStringList programs = {
        QString(),                                  // no setting
        QStringLiteral("notepad-that-is-not-here.exe"), // not on the PATH
        QStringLiteral("C:\\Windows\\notepad.exe"),     // a path that does not exist here
        notExecutable,                              // a file, but not a program
    };
    for (const QString& p : programs) {
        Recorder rec;
        ASSERT_TRUE(openWith(p, f)) << p.toStdString();
        ASSERT_EQ(rec.launches.size(), 1);
        EXPECT_TRUE(rec.launches[0].program.isEmpty()) << p.toStdString();
        EXPECT_EQ(rec.launches[0].arguments, QStringList{QDir::toNativeSeparators(f)});
    }
}

TEST_F(LauncherTest, RelativeFileIsPassedAbsoluteSoItCannotReadAsAnOption) {
    Recorder rec;
    QString previous = QDir::currentPath();
    // The current directory belongs to the whole process. It is put back before the first ASSERT,
    // because a failed ASSERT returns at once and would leave later tests in this directory.
    QDir::setCurrent(dir());
    makeFile(QStringLiteral("-n"));
    bool ok = openWith(QStringLiteral("sh"), QStringLiteral("-n"));
    QDir::setCurrent(previous);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rec.launches.size(), 1);
    EXPECT_EQ(rec.launches[0].arguments, QStringList{QDir::toNativeSeparators(file(QStringLiteral("-n")))});
}

TEST_F(LauncherTest, OpenFileRefusesAFileThatIsNotThere) {
    Recorder rec;
    EXPECT_FALSE(openFile(file(QStringLiteral("none.txt"))));
    EXPECT_FALSE(openFile(QString()));
    EXPECT_TRUE(rec.launches.isEmpty());
}

TEST(Launcher, OpenUrlAcceptsOnlyWebAddresses) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"http://www.example.gov.tw/", true},
        {"https://example.gov.tw/a?b=1&c=2", true},
        {"HTTPS://Example.gov.tw/", true},
        {"file:///etc/passwd", false},       // a local file, not a web page
        {"javascript:alert(1)", false},
        {"ftp://example.gov.tw/", false},
        {"mailto:a@b.c", false},
        {"http://", false},                  // no host
        {"-x", false},                       // would read as an option
        {"", false},
        {"www.example.gov.tw", false},       // no scheme
    };
    for (const Case& c : cases) {
        Recorder rec;
        EXPECT_EQ(openUrl(QString::fromUtf8(c.url)), c.accepted) << c.url;
        EXPECT_EQ(rec.launches.size(), c.accepted ? 1 : 0) << c.url;
        if (c.accepted) {
            EXPECT_TRUE(rec.launches[0].program.isEmpty());
            // The comparison ignores case because a scheme may be written in capitals.
            EXPECT_TRUE(rec.launches[0].arguments.value(0).startsWith(QStringLiteral("http"), Qt::CaseInsensitive));
        }
    }
}

TEST(Launcher, StartRefusesAProgramThatIsNotThere) {
    Recorder rec;
    // Unlike openWith, start has no desktop handler to fall back on, and it looks the program up
    // even while a recorder is in place.
    EXPECT_FALSE(start(QStringLiteral("no-such-checking-program"), {QStringLiteral("x")}));
    EXPECT_TRUE(rec.launches.isEmpty());
}

TEST(Launcher, NestedRecordersRestoreThePreviousOne) {
    Recorder outer;
    {
        // The inner recorder takes launches while it lives, and its destructor puts the outer one
        // back. The outer count ends at 1, not 2, so nested launches are not passed on.
        Recorder inner;
        start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("true")});
        EXPECT_EQ(inner.launches.size(), 1);
    }
    start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("true")});
    EXPECT_EQ(outer.launches.size(), 1);
}

// Without a recorder the program really starts, and each argument reaches it as one
// argument, untouched by any shell.
TEST_F(LauncherTest, StartedProgramReceivesArgumentsUnchanged) {
    QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    if (cp.isEmpty()) GTEST_SKIP() << "cp not available";
    QString from = makeFile(QStringLiteral("來源 ;$(rm -rf x)&.txt"), "內容");
    QString to = file(QStringLiteral("目的 |`id`.txt"));
    ASSERT_TRUE(start(QStringLiteral("cp"), {from, to}));
    // The copy runs detached: wait for it (generously; this is not a timing test).
    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(to) && !deadline.hasExpired()) QThread::msleep(20);
    // The target exists as soon as cp has created it, which is before its bytes are written, so
    // this pause lets the content arrive.
    QThread::msleep(100);
    QFile f(to);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("內容"));
}

// A text file goes to the text editor of the installation's setting, else to the desktop's
// handler; without a recorder and with neither available, nothing starts and the caller
// hears so.
TEST_F(LauncherTest, TextFilesOpenInTheConfiguredEditorElseTheDesktopHandler) {
    const QString f = makeFile(QStringLiteral("未讀.txt"));
    // A null array means the variable was unset, an empty one that it was set to nothing; the
    // restore at the end depends on that difference.
    const QByteArray before = qgetenv("LORQ_TEXT_EDITOR");
    struct Case {
        const char* setting;
        const char* recorded;
    };
    for (const Case& c : {Case{"sh", "sh"}, Case{"", ""}, Case{"no-such-editor", ""}}) {
        qputenv("LORQ_TEXT_EDITOR", c.setting);
        Recorder rec;
        ASSERT_TRUE(openText(f)) << c.setting;
        ASSERT_EQ(rec.launches.size(), 1);
        EXPECT_EQ(rec.launches[0].program, QString::fromUtf8(c.recorded)) << c.setting;
        EXPECT_EQ(rec.launches[0].arguments, QStringList{QDir::toNativeSeparators(f)});
    }
    if (before.isNull()) qunsetenv("LORQ_TEXT_EDITOR");
    else qputenv("LORQ_TEXT_EDITOR", before);
    Recorder rec;
    EXPECT_FALSE(openText(file(QStringLiteral("none.txt"))));
}
