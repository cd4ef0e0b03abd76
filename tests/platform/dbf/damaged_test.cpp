#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::dbf;

// Damaged tables (bytes flipped in the header, field list, records or memo file, or cut
// short) open with a clear error or read as far as they are whole: never a crash or a hang.
TEST(DamagedTables, GiveAnErrorOrRowsNeverACrash) {
    QTemporaryDir dir;
    QString good = dir.filePath(QStringLiteral("good.dbf"));
    {
        Table t = Table::create(good, {FieldDef::text(QStringLiteral("姓名"), 10), FieldDef::number(QStringLiteral("金額"), 8, 2),
                                       FieldDef::date(QStringLiteral("日")), FieldDef::memo(QStringLiteral("註")),
                                       FieldDef{QStringLiteral("i"), FieldType::Integer, 4, 0},
                                       FieldDef{QStringLiteral("t"), FieldType::DateTime, 8, 0}});
        for (int i = 0; i < 20; ++i)
            t.append({{QStringLiteral("姓名"), QStringLiteral("王小明")}, {QStringLiteral("金額"), Decimal(i)},
                      {QStringLiteral("註"), QStringLiteral("備註%1").arg(i)}});
    }
    QFile gf(good);
    gf.open(QIODevice::ReadOnly);
    const QByteArray table = gf.readAll();
    QFile gm(dir.filePath(QStringLiteral("good.fpt")));
    gm.open(QIODevice::ReadOnly);
    const QByteArray memo = gm.readAll();

    QRandomGenerator rng(20261221);
    int opened = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray t = table, m = memo;
        int flips = 1 + rng.bounded(6);
        for (int k = 0; k < flips; ++k) {
            QByteArray& target = rng.bounded(4) == 0 ? m : t;
            int limit = &target == &t && rng.bounded(2) ? std::min<int>(int(t.size()), 32 + 32 * 7) : int(target.size());
            target[rng.bounded(limit)] = char(rng.bounded(256));
        }
        if (rng.bounded(5) == 0) t.truncate(rng.bounded(int(t.size())));
        QString path = dir.filePath(QStringLiteral("d%1.dbf").arg(round));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(t);
        f.close();
        QFile fm(dir.filePath(QStringLiteral("d%1.fpt").arg(round)));
        fm.open(QIODevice::WriteOnly);
        fm.write(m);
        fm.close();
        try {
            Table d = Table::open(path);
            for (int r = 0; r < d.rowCount(); ++r)
                for (int c = 0; c < d.fieldCount(); ++c) (void)d.value(r, c);
            ++opened;
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
            ++refused;
        }
    }
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}
