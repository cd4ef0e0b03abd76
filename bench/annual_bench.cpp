// Gathering a year's taxable items for 5,000 staff against reading the ledgers it reads three
// times over: the gathering should cost no more than those three full scans.
#include "annual/gathering.h"
#include "data/schema.h"
#include "platform/core/root.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace lorq;
using dbf::RowSet;
using dbf::Value;

constexpr int kStaff = 5000;

// A whole installation in a temporary directory. The constructor points the root there and fills
// the tables, after which the benchmarks reach them through the root and never through this
// object.
struct Year {
    QTemporaryDir dir;
    Year() {
        // This has to come first: make and fill below both build their paths with root::table, so
        // they depend on the root already being set.
        root::setPath(dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("dbf")));
        QDir().mkpath(dir.filePath(QStringLiteral("tax")));
        const auto make = [](const char* name) {
            const data::TableSchema& s = data::schema(QString::fromUtf8(name));
            return dbf::Table::create(root::table(s.path), s.fields);
        };
        dbf::Table a1 = make("a1");
        a1.append({{QStringLiteral("加_稅"), Decimal(1)}, {QStringLiteral("問_稅"), Decimal(1)}});
        dbf::Table b1 = make("b1");
        QList<QList<Value>> b4, b3, c3, c6, c4, c7;
        for (int i = 0; i < kStaff; ++i) {
            // Numbers run from 00001 to 05000. The same text goes into b1 and into every ledger
            // key, which is what ties a person's rows together.
            const QString no = QStringLiteral("%1").arg(i + 1, 5, 10, QChar(u'0'));
            b1.append({{QStringLiteral("no"), no}});
            for (int m = 1; m <= 12; ++m) {
                const QString key = QStringLiteral("113%1").arg(m, 2, 10, QChar(u'0'));
                QList<std::pair<QString, Value>> row;
                b4.append({key, no});
                // b3 gets a row only in months 3, 6, 9 and 12, so it holds 20,000 rows against the
                // 60,000 of b4.
                if (m % 3 == 0) b3.append({key, no});
            }
            c3.append({QStringLiteral("11307"), no});
            c6.append({QStringLiteral("11308"), no});
            // The key here is the bare year, 113, where the other ledgers carry year and month in
            // five digits, such as 11307.
            c4.append({QStringLiteral("113"), no});
            c7.append({QStringLiteral("11309"), no});
        }
        // Writes one row for each key, with the same amounts in all of them. The two key values go
        // in by position, into columns 0 and 1, so a key list must follow the column order of its
        // table; the rest go in by field name, and columns not named keep a default Value.
        const auto fill = [](const char* name, const QList<QList<Value>>& keys, const QList<std::pair<QString, Value>>& more) {
            const data::TableSchema& s = data::schema(QString::fromUtf8(name));
            QList<QList<Value>> rows;
            for (const QList<Value>& k : keys) {
                QList<Value> row(s.fields.size());
                row[0] = k[0];
                row[1] = k[1];
                for (const auto& [f, v] : more) row[s.fieldIndex(f)] = v;
                rows.append(row);
            }
            dbf::writeTable(root::table(s.path), s.fields, rows);
        };
        fill("b4", b4, {{QStringLiteral("所得"), Decimal(40000)}, {QStringLiteral("稅"), Decimal(800)},
                        {QStringLiteral("退自"), Decimal(1200)}});
        fill("b3", b3, {{QStringLiteral("項"), QStringLiteral("值班費")}, {QStringLiteral("應稅"), Decimal(1000)},
                        {QStringLiteral("發扣"), Decimal(1)}});
        fill("c3", c3, {{QStringLiteral("應稅"), Decimal(3000)}});
        fill("c6", c6, {{QStringLiteral("應稅_金"), Decimal(60000)}, {QStringLiteral("稅"), Decimal(1200)}});
        fill("c7", c7, {{QStringLiteral("應稅"), Decimal(1000)}});
        // c4 has its year first, its staff number second.
        fill("c4", c4, {{QStringLiteral("應稅"), Decimal(80000)}, {QStringLiteral("稅"), Decimal(1600)}});
    }
};

// Built on the first call and kept for the rest of the process, so each benchmark can call it
// before its loop, whichever runs first, without the setup being timed or repeated.
Year& year() {
    static Year* y = new Year;
    return *y;
}

void GatherAYear(benchmark::State& state) {
    year();
    for (auto _ : state) benchmark::DoNotOptimize(annual::gather(QStringLiteral("113")).size());
}
BENCHMARK(GatherAYear)->Unit(benchmark::kMillisecond);

void GatherLinesOnly(benchmark::State& state) {
    year();
    // Loaded before the loop, so reading the ledgers is left out of the time. The unitSwitches()
    // call stands inside the loop and is counted.
    const annual::Sources s = annual::Sources::load();
    for (auto _ : state)
        benchmark::DoNotOptimize(annual::gatherLines(s, annual::unitSwitches(), {QStringLiteral("113"), {}, false}).size());
}
BENCHMARK(GatherLinesOnly)->Unit(benchmark::kMillisecond);

void WriteTheLines(benchmark::State& state) {
    year();
    // Gathered once beforehand, so the loop times writeTo alone. Each iteration writes to the same
    // path, in the tax directory that Year made.
    const RowSet lines = annual::gatherLines(annual::Sources::load(), annual::unitSwitches(), {QStringLiteral("113"), {}, false});
    for (auto _ : state) lines.writeTo(root::table(QStringLiteral("tax/明細x")));
}
BENCHMARK(WriteTheLines)->Unit(benchmark::kMillisecond);

// The yardstick: three full scans of every table the gathering reads.
void ThreeScansOfTheLedgers(benchmark::State& state) {
    year();
    for (auto _ : state)
        for (int pass = 0; pass < 3; ++pass) {
            // Loaded anew in each pass, so one iteration pays for three complete loads. Adding up
            // the sizes makes use of all six row sets, and b1 is loaded separately below.
            const annual::Sources s = annual::Sources::load();
            benchmark::DoNotOptimize(s.b4.size() + s.b3.size() + s.c3.size() + s.c6.size() + s.c4.size() + s.c7.size());
            benchmark::DoNotOptimize(dbf::RowSet::load(root::table(QStringLiteral("dbf/b1"))).size());
        }
}
BENCHMARK(ThreeScansOfTheLedgers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
