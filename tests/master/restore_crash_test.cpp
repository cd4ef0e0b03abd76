/*
 * Starts the restore as a process of its own, kills it after a random delay, runs the recovery and
 * inspects the data folder. Old and restored files share their names and differ in content, so the
 * first bytes of a file tell which set it belongs to. Each round begins again with a complete old
 * set.
 */
#include "platform/archive/archive.h"
#include "support/fixture.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

using namespace lorq;

namespace {

constexpr int kFiles = 400;

void writeFiles(const QString& dir, const QByteArray& content) {
    QDir().mkpath(dir);
    for (int i = 0; i < kFiles; ++i) {
        QFile f(dir + QStringLiteral("/t%1.dbf").arg(i));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content + QByteArray::number(i));
    }
}

class RestoreCrashTest : public test::TempDirFixture {};

} // namespace

// A restore killed at any moment, then the start-up's recovery: the data folder holds every
// old file or every restored one, never a mix and never a file missing; nothing is left
// aside beside it.
TEST_F(RestoreCrashTest, KilledRestoreLeavesTheOldSetOrTheNewOne) {
    const QString backup = file(QStringLiteral("backup.zip"));
    writeFiles(file(QStringLiteral("new")), QByteArray("new").repeated(200));
    archive::write(backup, file(QStringLiteral("new")));
    const QString data = file(QStringLiteral("dbf"));
    QSet<QString> outcomes;
    for (int round = 0; round < 12; ++round) {
        QDir(data).removeRecursively();
        writeFiles(data, QByteArray("old").repeated(200));
        QProcess p;
        p.start(test::binaryDir() + QStringLiteral("/tests/dbf_tool"), {QStringLiteral("restore"), backup, data});
        // Waits for the tool's first output, so that the kill does not merely hit a process still
        // starting up.
        ASSERT_TRUE(p.waitForReadyRead(20000));
        // From 0 to 119 ms, to spread the kills over different stages of the restore.
        QThread::msleep(QRandomGenerator::global()->bounded(120));
        p.kill();
        p.waitForFinished();

        archive::recoverInterrupted(data);
        const QStringList files = QDir(data).entryList(QDir::Files);
        ASSERT_EQ(files.size(), kFiles) << "round " << round;
        QByteArray first;
        for (int i = 0; i < kFiles; ++i) {
            QFile f(data + QStringLiteral("/t%1.dbf").arg(i));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i;
            QByteArray head = f.read(3);
            if (i == 0) first = head;
            // Three bytes are enough: a file begins with either "old" or "new".
            ASSERT_EQ(head, first) << "file " << i << " of round " << round;
        }
        outcomes.insert(QString::fromLatin1(first));
        EXPECT_TRUE(QDir(dir()).entryList({QStringLiteral(".dbf-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    }
    // Recorded and not asserted, because the timing decides whether both outcomes turn up.
    RecordProperty("outcomes", int(outcomes.size()));
}
