#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QFile>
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
