/*
 * These tests damage a valid table and its memo file and check what opening the result does. The
 * first changes random bytes in 400 copies and accepts two outcomes: every value reads, or an
 * Error with a message is thrown. The second applies one chosen header or length fault per case
 * and accepts only a refusal that leaves both files byte for byte as they were. In both, a good
 * table is written once and kept as bytes in memory, and each round damages a fresh copy saved
 * under its own name. The .dbf and .fpt of a round share a base name.
 */
#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::dbf;

// Damaged tables (bytes flipped in the header, field list, records or memo file, or cut
// short) open with a clear error or read as far as they are whole: never a crash or a hang.
TEST(DamagedTables, GiveAnErrorOrRowsNeverACrash) {
    QTemporaryDir dir;
    QString good = dir.filePath(QStringLiteral("good.dbf"));
    {
        // The inner block ends the table's life before its two files are read back as raw bytes.
        Table t = Table::create(good, {FieldDef::text(QStringLiteral("姓名"), 10), FieldDef::number(QStringLiteral("金額"), 8, 2),
                                       FieldDef::date(QStringLiteral("日")), FieldDef::memo(QStringLiteral("註")),
                                       FieldDef{QStringLiteral("i"), FieldType::Integer, 4, 0},
                                       FieldDef{QStringLiteral("t"), FieldType::DateTime, 8, 0}});
        // The rows leave 日, i and t unassigned, so the reads below also meet fields that were
        // never filled.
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

    // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    QRandomGenerator rng(20261221);
    int opened = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray t = table, m = memo;
        // One to six bytes are overwritten. A random byte may equal the old one, so a round can
        // end up undamaged.
        int flips = 1 + rng.bounded(6);
        for (int k = 0; k < flips; ++k) {
            // One flip in four goes to the memo file. About half of the others are kept within the
            // first 32 + 32 * 7 = 256 bytes, which hold the 32-byte header and the six 32-byte
            // field descriptors; spread evenly, flips would land in the rows more often.
            QByteArray& target = rng.bounded(4) == 0 ? m : t;
            int limit = &target == &t && rng.bounded(2) ? std::min<int>(int(t.size()), 32 + 32 * 7) : int(target.size());
            target[rng.bounded(limit)] = char(rng.bounded(256));
        }
        // About one round in five also cuts the table to between 0 and size - 1 bytes, so an empty
        // file is possible.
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
            // The try covers the reads as well as the open, so an Error from a bad memo or value
            // counts as a refusal too. Any other exception type escapes and fails the test.
            Table d = Table::open(path);
            for (int r = 0; r < d.rowCount(); ++r)
                for (int c = 0; c < d.fieldCount(); ++c) (void)d.value(r, c);
            ++opened;
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
            ++refused;
        }
    }
    // Both outcomes must occur, or the damage would be too mild or too harsh to exercise one of
    // the two paths.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// The file is closed when f is destroyed at return, so the bytes are flushed before the caller
// opens the table.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}
} // namespace

// Headers that would make a reader or writer go past its buffers, or lose rows at the next
// write, are refused at open with a message naming the table, and the file is left as it was.
TEST(DamagedTables, HostileHeadersAreRefusedAndNothingIsWritten) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.dbf"));
    writeTable(good,
               {FieldDef::text(QStringLiteral("no"), 5), FieldDef::number(QStringLiteral("金額"), 8, 2),
                FieldDef::date(QStringLiteral("日")), FieldDef{QStringLiteral("i"), FieldType::Integer, 4, 0},
                FieldDef::memo(QStringLiteral("註"))},
               {{QStringLiteral("1"), Decimal(1), QDate(2025, 1, 2), Decimal(3), QStringLiteral("甲")},
                {QStringLiteral("2"), Decimal(2), QDate(2025, 1, 3), Decimal(4), QStringLiteral("乙")}});
    const QByteArray table = readAll(good);
    const QByteArray memo = readAll(dir.filePath(QStringLiteral("good.fpt")));
    // field descriptors start at 32: no(0) 金額(1) 日(2) i(3) 註(4); width at +16, decimals +17
    auto field = [](int i, int at) { return 32 + 32 * i + at; };
    struct Case {
        const char* what;
        std::function<void(QByteArray& t, QByteArray& m)> damage;
    };
    // The lambdas hold the offset helper by reference, so the list must not outlive it. As an
    // example, field(2, 16) is 32 + 64 + 16 = 112, the width byte of 日.
    const QList<Case> cases = {
        {"date wider than 8", [&](QByteArray& t, QByteArray&) { t[field(2, 16)] = char(40); }},
        {"integer narrower than 4", [&](QByteArray& t, QByteArray&) { t[field(3, 16)] = char(1); }},
        {"memo of width 200", [&](QByteArray& t, QByteArray&) { t[field(4, 16)] = char(200); }},
        {"number of 60 digits", [&](QByteArray& t, QByteArray&) { t[field(1, 16)] = char(60); }},
        {"number with 50 decimals", [&](QByteArray& t, QByteArray&) { t[field(1, 17)] = char(50); }},
        {"header too short for its fields",
         [&](QByteArray& t, QByteArray&) {
             // The header length, low byte first, becomes 104. That falls inside the third
             // descriptor (bytes 96 to 127), though five fields are described.
             t[8] = char(32 + 32 * 2 + 8);
             t[9] = 0;
         }},
        {"record longer than its fields", [&](QByteArray& t, QByteArray&) { t[10] = char(uchar(t[10]) + 7); }},
        {"count beyond the file", [&](QByteArray& t, QByteArray&) { t[4] = char(9); }},
        {"half a record at the end",
         [&](QByteArray& t, QByteArray&) {
             // The record length is stored low byte first. Cutting 1 + rec / 2 bytes leaves the
             // last row incomplete: a 30-byte record would lose 16 bytes from the end of the file.
             int rec = uchar(t[10]) | uchar(t[11]) << 8;
             t.chop(1 + rec / 2);
         }},
        {"memo's next free block far beyond its size",
         [&](QByteArray&, QByteArray& m) {
             // The memo file stores this number high byte first, so it becomes 0x40000000, over a
             // billion blocks.
             m[0] = char(0x40);
             m[1] = 0;
             m[2] = 0;
             m[3] = 0;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        QByteArray t = table, m = memo;
        c.damage(t, m);
        const QString path = dir.filePath(QStringLiteral("bad%1.dbf").arg(n));
        const QString memoPath = dir.filePath(QStringLiteral("bad%1.fpt").arg(n));
        ++n;
        writeAll(path, t);
        writeAll(memoPath, m);
        try {
            Table d = Table::open(path, OpenMode::Exclusive);
            ADD_FAILURE() << c.what << ": opened";
        } catch (const Error& e) {
            // n has already moved on, so n - 1 is the number in this case's file name.
            EXPECT_TRUE(e.message().contains(QStringLiteral("bad%1").arg(n - 1))) << c.what << ": " << e.message().toStdString();
        }
        // The comparison is with the damaged bytes, not the good ones: a refused open may not
        // repair anything either.
        EXPECT_EQ(readAll(path), t) << c.what;
        EXPECT_EQ(readAll(memoPath), m) << c.what;
    }
}
