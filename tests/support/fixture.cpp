/*
 * Gives each test its own installation by switching the process-wide root path, and helps tests
 * run programs and find build folders. SetUp saves the old path before replacing it, because
 * TearDown puts that one back.
 */
#include "support/fixture.h"
#include "platform/core/root.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace lorq::test {

void RootFixture::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    m_previous = lorq::root::path();
    // One level below the temporary folder, so root() names the parent of the installation.
    QString r = m_dir.filePath(QStringLiteral("lorq"));
    lorq::root::setPath(r);
    lorq::root::ensure(QStringLiteral(LORQ_TEST_RELEASE_DIR));
}

void RootFixture::TearDown() { lorq::root::setPath(m_previous); }

QString RootFixture::file(const QString& relative) const { return lorq::root::file(relative); }

// Returns -1 if not started within ten seconds, -2 if killed at the timeout, both leaving `out`
// untouched, and -3 after a crash.
int run(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return -1;
    // A program reading standard input now meets its end instead of waiting for the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -2;
    }
    if (out) *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool have(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }
QString sourceDir() { return QStringLiteral(LORQ_SOURCE_DIR); }
QString binaryDir() { return QStringLiteral(LORQ_BINARY_DIR); }
QString screensDir() {
    QString d = binaryDir() + QStringLiteral("/screens");
    QDir().mkpath(d);
    return d;
}

} // namespace lorq::test
