/*
 * Checks where the program's data folder lies, how names inside it resolve, and how a new one is
 * filled from a release. The path given to root::setPath is shared by the calls that follow, so a
 * test sets it before resolving names. Most tests build their folders by hand in a temporary
 * directory; the last one uses a ready copy of the release.
 */
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "support/fixture.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace lorq;

class RootTest : public lorq::test::TempDirFixture {
protected:
    // The path outlives a single test; left in place, it would point later ones at this test's
    // temporary directory.
    void TearDown() override { root::setPath(QString()); }
};

TEST_F(RootTest, ChosenByOptionElseEnvironmentElseHome) {
    qputenv("LORQ_ROOT", QFile::encodeName(dir() + QStringLiteral("/env")));
    // The environment variable is set as well, so this shows that the option wins.
    EXPECT_EQ(root::choose({QStringLiteral("yanheng"), QStringLiteral("--root"), dir() + QStringLiteral("/opt")}),
              dir() + QStringLiteral("/opt"));
    EXPECT_EQ(root::choose({QStringLiteral("yanheng")}), dir() + QStringLiteral("/env"));
    // Needed for the fallback to the home folder, and keeps the variable from reaching other
    // tests.
    qunsetenv("LORQ_ROOT");
    EXPECT_EQ(root::choose({QStringLiteral("yanheng")}), QDir::homePath() + QStringLiteral("/lorq"));
}

TEST_F(RootTest, NamesResolveIgnoringCase) {
    root::setPath(dir());
    QDir(dir()).mkpath(QStringLiteral("DBF"));
    QFile f(dir() + QStringLiteral("/DBF/A1.DBF"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(root::table(QStringLiteral("dbf/a1")), dir() + QStringLiteral("/DBF/A1.DBF"));
    // A backslash separates folders just as a slash does, and the result carries the spelling
    // found on disk.
    EXPECT_EQ(root::file(QStringLiteral("dbf\\a1.dbf")), dir() + QStringLiteral("/DBF/A1.DBF"));
    // What does not exist yet is named in lower case.
    EXPECT_EQ(root::table(QStringLiteral("dbf/B4")), dir() + QStringLiteral("/DBF/b4.dbf"));
}

TEST_F(RootTest, ANewRootIsMadeFromTheReleaseOnce) {
    QString release = dir() + QStringLiteral("/release");
    QDir(release).mkpath(QStringLiteral("dbf"));
    QFile f(release + QStringLiteral("/dbf/a1.dbf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("release");
    f.close();
    root::setPath(dir() + QStringLiteral("/lorq"));
    EXPECT_TRUE(root::ensure(release));
    // The release made here holds only dbf, so ensure must create the other folders itself.
    for (const QString& sub : root::folders()) EXPECT_TRUE(QDir(root::file(sub)).exists()) << sub.toStdString();
    QFile a1(root::table(QStringLiteral("dbf/a1")));
    // ReadWrite does not truncate, but the new text has the same seven bytes as the old and
    // replaces it entirely. Opening this way also shows that the copied table can be written.
    ASSERT_TRUE(a1.open(QIODevice::ReadWrite));
    a1.write("clerk's");
    a1.close();
    EXPECT_FALSE(root::ensure(release)); // an existing root is never overwritten
    a1.open(QIODevice::ReadOnly);
    EXPECT_EQ(a1.readAll(), QByteArray("clerk's"));
    root::setPath(dir() + QStringLiteral("/other"));
    // A missing release must fail before the target is created. A leftover empty folder could pass
    // for an existing root on the next start.
    EXPECT_THROW(root::ensure(dir() + QStringLiteral("/missing")), Error);
    EXPECT_FALSE(QDir(dir() + QStringLiteral("/other")).exists());
}

// The fixture's root is a fresh copy of the shipped release.
class ShippedRoot : public lorq::test::RootFixture {};
TEST_F(ShippedRoot, HoldsTheReleaseTables) {
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("dbf/a1.dbf"))));
    EXPECT_TRUE(QDir(file(QStringLiteral("sql"))).exists());
}
