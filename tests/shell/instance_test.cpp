#include "support/fixture.h"
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString tool() { return lorq::test::binaryDir() + QStringLiteral("/tests/dbf_tool"); }
} // namespace

// One program at a time on an installation root: a second one is refused while the first
// runs, and the root is free again once the first has ended (however it ended).
TEST(SingleInstance, ASecondProgramOnTheSameRootIsRefused) {
    QTemporaryDir root, other;
    QProcess first;
    first.start(tool(), {QStringLiteral("claim"), root.path()});
    ASSERT_TRUE(first.waitForReadyRead(20000));
    EXPECT_TRUE(first.readAllStandardOutput().contains("claimed"));

    auto claim = [](const QString& dir) {
        QProcess p;
        p.start(tool(), {QStringLiteral("claim"), dir});
        p.waitForReadyRead(20000);
        QByteArray said = p.readAllStandardOutput();
        p.kill();
        p.waitForFinished();
        return said.trimmed();
    };
    EXPECT_EQ(claim(root.path()), "refused");
    EXPECT_EQ(claim(other.path()), "claimed") << "another root is another installation";

    first.kill();
    first.waitForFinished();
    EXPECT_EQ(claim(root.path()), "claimed");
}

#include "platform/archive/archive.h"
#include "platform/core/root.h"
#include "shell/after_login.h"
#include <QDir>
#include <QFile>

// The temporary file of a rewrite that a killed run left in the data folder goes into no
// backup, and the next start removes it.
TEST(SingleInstance, TemporaryFilesAreLeftOutOfBackupsAndSweptAtStart) {
    QTemporaryDir root;
    const QString previous = lorq::root::path();
    lorq::root::setPath(root.path());
    QDir().mkpath(root.filePath(QStringLiteral("dbf")));
    for (const char* name : {"dbf/b4.dbf", "dbf/b4.dbf.1a2b3c.lorqtmp"}) {
        QFile f(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString backup = root.filePath(QStringLiteral("backup.zip"));
    lorq::archive::write(backup, root.filePath(QStringLiteral("dbf")));
    QStringList names;
    for (const auto& e : lorq::archive::list(backup)) names.append(e.name);
    EXPECT_EQ(names, QStringList{QStringLiteral("b4.dbf")});

    lorq::shell::startUp();
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("dbf"))).entryList(QDir::Files), QStringList{QStringLiteral("b4.dbf")});
    lorq::root::setPath(previous);
}
