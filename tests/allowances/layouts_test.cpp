#include "platform/report/layout.h"
#include "support/fixture.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace lorq;

// Every layout and notice template these payment screens print or mail ships with the
// release and reads.
TEST(AllowanceOutputs, LayoutsAndTemplatesShipAndRead) {
    const QDir paper(QStringLiteral(LORQ_SOURCE_DIR "/release/root/paper"));
    for (const char* name : {"加班_存底", "加班_通知", "加班_延長", "加班_對照", "未休_存底", "未休_通知", "未休_對照", "教_存底", "教_通知", "補發_存底", "補發_存底_地", "補發_通知", "補發_通知_地", "統計_公保私"}) {
        const QString path = paper.filePath(QString::fromUtf8(name) + QStringLiteral(".layout"));
        EXPECT_NO_THROW(report::loadLayoutFile(path)) << name;
    }
    const QDir html(QStringLiteral(LORQ_SOURCE_DIR "/release/root/html"));
    for (const char* stem : {"加", "休", "教", "差額"})
        EXPECT_TRUE(QFile::exists(html.filePath(QString::fromUtf8(stem) + QStringLiteral(".html")))) << stem;
}
