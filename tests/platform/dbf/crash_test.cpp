#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QFile>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::dbf;

namespace {

constexpr int kRows = 150000;

void makeTable(const QString& path) {
    QList<QList<Value>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.append({QStringLiteral("%1").arg(i % 100000, 5, 10, QChar(u'0')), QStringLiteral("王小明"), Decimal(i)});
    writeTable(path, {FieldDef::text(QStringLiteral("no"), 5), FieldDef::text(QStringLiteral("姓名"), 10),
                      FieldDef::number(QStringLiteral("金額"), 10)},
               rows);
    Table t = Table::open(path, OpenMode::Exclusive);
    for (int r = 0; r < kRows; r += 2) t.markDeleted(r);
}

// Starts the tool on the table, waits until it begins, kills it a random moment later.
void killMidway(const QString& command, const QString& path, int maxDelayMs) {
    QProcess p;
    p.start(lorq::test::binaryDir() + QStringLiteral("/tests/dbf_tool"), {command, path});
    ASSERT_TRUE(p.waitForReadyRead(20000));
    QThread::msleep(QRandomGenerator::global()->bounded(maxDelayMs));
    p.kill();
    p.waitForFinished();
}

class CrashTest : public lorq::test::TempDirFixture {};

} // namespace

// A program killed in the middle of a pack or a structure change leaves a table that opens
// with either every old row or every new row: never a mix, never a broken file.
TEST_F(CrashTest, KilledPackLeavesOldOrNewTable) {
    QString path = file(QStringLiteral("b4.dbf"));
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 8; ++round) {
        makeTable(path);
        killMidway(QStringLiteral("pack"), path, 60);
        Table t = Table::open(path);
        ASSERT_TRUE(t.rowCount() == kRows || t.rowCount() == kRows / 2) << t.rowCount();
        if (t.rowCount() == kRows) {
            ++sawOld;
            EXPECT_TRUE(t.isDeleted(0));
        } else {
            ++sawNew;
            EXPECT_EQ(t.number(0, u"金額"), Decimal(1));
            EXPECT_EQ(t.number(kRows / 2 - 1, u"金額"), Decimal(kRows - 1));
        }
        EXPECT_EQ(t.trimmed(t.rowCount() - 1, u"姓名"), QStringLiteral("王小明"));
    }
    RecordProperty("old", sawOld);
    RecordProperty("new", sawNew);
}

TEST_F(CrashTest, KilledStructureChangeLeavesOldOrNewLayout) {
    QString path = file(QStringLiteral("b4.dbf"));
    for (int round = 0; round < 8; ++round) {
        makeTable(path);
        killMidway(QStringLiteral("alter"), path, 60);
        Table t = Table::open(path);
        ASSERT_EQ(t.rowCount(), kRows);
        const FieldDef& f = t.field(t.fieldIndex(u"金額"));
        ASSERT_TRUE((f.width == 10 && f.decimals == 0) || (f.width == 14 && f.decimals == 2)) << f.width;
        EXPECT_EQ(t.number(kRows - 1, u"金額"), Decimal(kRows - 1));
        EXPECT_TRUE(t.isDeleted(0));
    }
}

namespace {
QString tool() { return lorq::test::binaryDir() + QStringLiteral("/tests/dbf_tool"); }
} // namespace

// A batch of appends killed at any moment leaves every old row and either none or all of
// the new ones; so does the removal of rows through a new file.
TEST_F(CrashTest, KilledBatchOrRemovalLeavesOldOrNewRows) {
    struct Case {
        const char* command;
        int newRows;
    };
    const Case cases[] = {{"batch", 2 * kRows}, {"remove", kRows / 4}};
    for (const Case& c : cases) {
        QString path = file(QStringLiteral("b4.dbf"));
        QSet<int> seen;
        for (int round = 0; round < 8; ++round) {
            makeTable(path);
            killMidway(QString::fromLatin1(c.command), path, 80);
            Table t = Table::open(path);
            ASSERT_TRUE(t.rowCount() == kRows || t.rowCount() == c.newRows) << c.command << " " << t.rowCount();
            seen.insert(t.rowCount());
            if (t.rowCount() == 2 * kRows) {
                EXPECT_EQ(t.number(2 * kRows - 1, u"金額"), Decimal(2 * kRows - 1));
                EXPECT_EQ(t.trimmed(kRows, u"姓名"), QStringLiteral("新列"));
            } else if (t.rowCount() == kRows / 4) {
                // the even rows were marked deleted, every fourth removed: rows 3, 7, 11... stay
                EXPECT_FALSE(t.isDeleted(0));
                EXPECT_EQ(t.number(0, u"金額"), Decimal(3));
                EXPECT_EQ(t.number(kRows / 4 - 1, u"金額"), Decimal(kRows - 1));
            } else {
                EXPECT_TRUE(t.isDeleted(0));
                EXPECT_EQ(t.number(kRows - 1, u"金額"), Decimal(kRows - 1));
            }
        }
        RecordProperty(c.command, int(seen.size()));
    }
}

// A table with memos rewritten again and again and killed at a random moment reads, under
// its name, the memos of its own generation.
TEST_F(CrashTest, KilledRewriteWithMemosLeavesAMatchingPair) {
    QString path = file(QStringLiteral("m.dbf"));
    for (int round = 0; round < 10; ++round) {
        QFile::remove(path);
        QFile::remove(file(QStringLiteral("m.fpt")));
        writeTable(path, {FieldDef::text(QStringLiteral("代"), 5), FieldDef::memo(QStringLiteral("註"))},
                   {{QStringLiteral("0"), QStringLiteral("備註 0 第 0 列")}});
        killMidway(QStringLiteral("memos"), path, 400);
        Table t = Table::open(path);
        ASSERT_GT(t.rowCount(), 0);
        const QString gen = t.trimmed(0, u"代");
        for (int r = 0; r < t.rowCount(); ++r)
            ASSERT_EQ(t.text(r, u"註"), QStringLiteral("備註 %1 第 %2 列").arg(gen).arg(r)) << round;
    }
}

// A disk that fills during a batch: the error says why, and the table keeps exactly its old
// rows and bytes (no garbage row, no row marked, nothing flushed elsewhere).
TEST_F(CrashTest, FullDiskDuringABatchLeavesTheTableAsItWas) {
#ifdef _WIN32
    GTEST_SKIP();
#endif
    QString path = file(QStringLiteral("b4.dbf"));
    writeTable(path, {FieldDef::text(QStringLiteral("no"), 5), FieldDef::text(QStringLiteral("姓名"), 10),
                      FieldDef::number(QStringLiteral("金額"), 10)},
               QList<QList<Value>>(2000, {QStringLiteral("00001"), QStringLiteral("王小明"), Decimal(5)}));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    QProcess p;
    p.start(tool(), {QStringLiteral("limited"), path});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("檔案超過系統允許的大小")));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    QByteArray now = after.readAll();
    // Only the date of the last change may differ.
    EXPECT_EQ(now.size(), bytes.size());
    EXPECT_EQ(now.mid(4), bytes.mid(4));
}

// Two programs sharing a table: neither loses the other's appends, nor its change of
// another field of the same row.
TEST_F(CrashTest, SharedWritersLoseNoUpdate) {
    QString path = file(QStringLiteral("a1.dbf"));
    writeTable(path, {FieldDef::text(QStringLiteral("no"), 10), FieldDef::number(QStringLiteral("金額"), 10),
                      FieldDef::number(QStringLiteral("甲"), 10), FieldDef::number(QStringLiteral("乙"), 10)},
               {{QStringLiteral("first")}});
    auto runTwo = [&](const QStringList& a, const QStringList& b) {
        QProcess p1, p2;
        p1.start(tool(), a);
        p2.start(tool(), b);
        ASSERT_TRUE(p1.waitForFinished(60000));
        ASSERT_TRUE(p2.waitForFinished(60000));
        EXPECT_EQ(p1.exitCode(), 0) << p1.readAllStandardError().toStdString();
        EXPECT_EQ(p2.exitCode(), 0) << p2.readAllStandardError().toStdString();
    };
    runTwo({QStringLiteral("shared-append"), path, QStringLiteral("200")},
           {QStringLiteral("shared-append"), path, QStringLiteral("200")});
    runTwo({QStringLiteral("shared-set"), path, QStringLiteral("300"), QStringLiteral("甲")},
           {QStringLiteral("shared-set"), path, QStringLiteral("300"), QStringLiteral("乙")});
    Table t = Table::open(path);
    EXPECT_EQ(t.rowCount(), 401);
    EXPECT_EQ(t.number(0, u"甲"), Decimal(300));
    EXPECT_EQ(t.number(0, u"乙"), Decimal(300));
    QMap<QString, int> perWriter;
    for (int r = 1; r < t.rowCount(); ++r) ++perWriter[t.trimmed(r, u"no")];
    ASSERT_EQ(perWriter.size(), 2);
    for (int n : perWriter) EXPECT_EQ(n, 200);
}

// Pack, zap and structure changes keep the table locked throughout: another program trying
// all the while to open it exclusively gets it only after this one lets it go.
TEST_F(CrashTest, TheLockHoldsAcrossRewrites) {
    QString path = file(QStringLiteral("b4.dbf"));
    writeTable(path, {FieldDef::text(QStringLiteral("no"), 5), FieldDef::number(QStringLiteral("金額"), 10)},
               QList<QList<Value>>(3000, {QStringLiteral("00001"), Decimal(5)}));
    Table t = Table::open(path, OpenMode::Exclusive);
    QProcess other;
    other.start(tool(), {QStringLiteral("open-loop"), path});
    ASSERT_TRUE(other.waitForReadyRead(20000));
    other.readAllStandardOutput();
    for (int i = 0; i < 40; ++i) {
        t.markDeleted(i);
        t.pack();
        t.alterField(u"金額", FieldDef::number(QStringLiteral("金額"), i % 2 ? 10 : 12));
        ASSERT_FALSE(other.waitForReadyRead(5)) << "the other program opened the table at rewrite " << i;
    }
    t.zap();
    EXPECT_FALSE(other.waitForReadyRead(50));
    t.close();
    ASSERT_TRUE(other.waitForFinished(20000));
    EXPECT_TRUE(other.readAllStandardOutput().contains("opened"));
}
