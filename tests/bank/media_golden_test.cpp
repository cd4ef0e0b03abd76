// Every bank media writer over one transfer detail, compared byte for byte with its golden
// file under tests/bank/golden (LORQ_UPDATE_GOLDEN=1 rewrites them after a deliberate change;
// read the difference before committing it).
#include "bank/media_support.h"
#include "platform/core/error.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lorq::test::bank {
namespace media = lorq::bank::media;

namespace {

QString goldenDir() { return sourceDir() + QStringLiteral("/tests/bank/golden"); }

bool updating() { return qEnvironmentVariableIntValue("LORQ_UPDATE_GOLDEN") == 1; }

// The golden files of one writer: the file's bytes, and the names written and handed back
// with the output folder shown as OUT/.
struct Golden {
    QByteArray bytes;
    QString names;
};

Golden run(const QString& key, const QString& folder) {
    qputenv("LORQ_DRIVE_A", (folder + QStringLiteral("drive-a")).toUtf8());
    const media::Result r = media::writeQuietly(key, sampleInput(folder));
    Golden g;
    g.bytes = readFile(r.path);
    auto shown = [&](QString p) { return p.replace(folder, QStringLiteral("OUT/")); };
    g.names = shown(r.path) + u'\n' + shown(r.fileName) + u'\n';
    for (const QString& o : r.others) g.names += shown(o) + u'\n';
    return g;
}

} // namespace

TEST(BankMediaGolden, EveryWriterOfTheTableWritesItsGoldenFile) {
    const QStringList keys = media::keys();
    ASSERT_EQ(keys.size(), 62) << "every bank key of the writers' table has its writer";
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        QTemporaryDir dir;
        const Golden g = run(key, dir.path() + u'/');
        const QString bytesFile = goldenDir() + u'/' + key + QStringLiteral(".bin");
        const QString namesFile = goldenDir() + u'/' + key + QStringLiteral(".names");
        if (updating()) {
            QDir().mkpath(goldenDir());
            QFile b(bytesFile), n(namesFile);
            ASSERT_TRUE(b.open(QIODevice::WriteOnly) && n.open(QIODevice::WriteOnly));
            b.write(g.bytes);
            n.write(g.names.toUtf8());
            continue;
        }
        ASSERT_TRUE(QFile::exists(bytesFile)) << bytesFile.toStdString();
        EXPECT_EQ(g.bytes, readFile(bytesFile));
        EXPECT_EQ(g.names, QString::fromUtf8(readFile(namesFile)));
    }
}

// Every line of every writer has one width and ends with CR LF; only detail-only files of
// no payee are empty.
TEST(BankMediaGolden, EveryLineOfAFileHasOneWidth) {
    for (const QString& key : media::keys()) {
        SCOPED_TRACE(key.toStdString());
        const QByteArray bytes = readFile(goldenDir() + u'/' + key + QStringLiteral(".bin"));
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast();
        for (const QByteArray& l : lines) {
            EXPECT_TRUE(l.endsWith('\r'));
            EXPECT_EQ(l.size(), lines.first().size());
            EXPECT_FALSE(l.chopped(1).contains('\r'));
        }
    }
}

} // namespace lorq::test::bank
