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
