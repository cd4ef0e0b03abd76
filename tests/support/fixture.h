#pragma once
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lorq::test {

// A fresh installation root made from the shipped release in a temporary folder; the
// process's root points at it for the life of the fixture.
class RootFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString root() const { return m_dir.path(); }
    QString file(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// An empty temporary folder.
class TempDirFixture : public ::testing::Test {
protected:
    QString dir() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Runs an outside program; returns its exit code and fills `out` with its standard output.
int run(const QString& program, const QStringList& args, QByteArray* out = nullptr, int timeoutMs = 120000);
// The bytes of a file (empty when it cannot be read).
QByteArray readFile(const QString& path);
// Whether an outside program is on the PATH.
bool have(const QString& program);
QString sourceDir();
QString binaryDir();
// Folder in the build tree where screen tests save pictures of what they drove.
QString screensDir();

} // namespace lorq::test

#include <ostream>
// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
