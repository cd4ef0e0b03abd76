// The table store against plain reading and writing of the same bytes, on a table shaped
// like a year of monthly fixed-pay rows (60,000 rows). Also times python3-dbfread on the
// same file, once, for comparison.
#include "platform/dbf/query.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace lorq;
using namespace lorq::dbf;

namespace {

constexpr int kRows = 60000;

QList<FieldDef> payFields() {
    QList<FieldDef> f{FieldDef::text(QStringLiteral("年月"), 5), FieldDef::text(QStringLiteral("no"), 5),
                      FieldDef::text(QStringLiteral("姓名"), 40)};
    for (int i = 0; i < 30; ++i) f.append(FieldDef::number(QStringLiteral("金額%1").arg(i), 10));
    f.append(FieldDef::number(QStringLiteral("天"), 6, 3));
    f.append(FieldDef::text(QStringLiteral("註"), 50));
    return f;
}

QList<QList<Value>> payRows() {
    QList<QList<Value>> rows;
    rows.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        QList<Value> row{QStringLiteral("11401"), QStringLiteral("%1").arg(r % 5000, 5, 10, QChar(u'0')),
                         QStringLiteral("王小明")};
        for (int i = 0; i < 30; ++i) row.append(Decimal(r * 7 + i));
        row.append(Decimal::fromString(u"15.5"));
        row.append(QString());
        rows.append(std::move(row));
    }
    return rows;
}

QTemporaryDir& dir() {
    static QTemporaryDir d;
    return d;
}

QString tablePath() {
    static QString p = [] {
        QString path = dir().filePath(QStringLiteral("b4.dbf"));
        writeTable(path, payFields(), payRows());
        return path;
    }();
    return p;
}

// The scan of a query: open the table, pick the rows of one month by key, sum an amount.
void BM_ScanTable(benchmark::State& state) {
    QString path = tablePath();
    for (auto _ : state) {
        Table t = Table::open(path);
        int month = t.fieldIndex(u"年月"), amount = t.fieldIndex(u"金額7");
        Decimal sum;
        for (int r : t.visibleRows()) {
            if (asText(t.value(r, month)) == QLatin1String("11401")) sum += asNumber(t.value(r, amount));
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Every field of every row decoded into memory.
void BM_LoadAllFields(benchmark::State& state) {
    QString path = tablePath();
    for (auto _ : state) {
        RowSet s = RowSet::load(path);
        benchmark::DoNotOptimize(s.size());
    }
}

void BM_ReadPlainBytes(benchmark::State& state) {
    QString path = tablePath();
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QByteArray b = f.readAll();
        // Touch every record, as the scan does.
        long sum = 0;
        for (qsizetype i = 0; i < b.size(); i += 64) sum += b[i];
        benchmark::DoNotOptimize(sum);
    }
}

void BM_WriteTable(benchmark::State& state) {
    auto rows = payRows();
    QString path = dir().filePath(QStringLiteral("w.dbf"));
    for (auto _ : state) writeTable(path, payFields(), rows);
}

void BM_WritePlainBytes(benchmark::State& state) {
    QFile in(tablePath());
    in.open(QIODevice::ReadOnly);
    QByteArray bytes = in.readAll();
    QString path = dir().filePath(QStringLiteral("p.dbf"));
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
}

BENCHMARK(BM_ScanTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAllFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlainBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlainBytes)->Unit(benchmark::kMillisecond);

template <typename F>
double msPerRun(F f, int runs) {
    f(); // warm the page cache and the allocator first
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i) f();
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

// The ratios the store is held to: a scan costs no more than three times a plain read.
void printRatios() {
    QString path = tablePath();
    double scan = msPerRun([&] {
        Table t = Table::open(path);
        int month = t.fieldIndex(u"年月"), amount = t.fieldIndex(u"金額7");
        Decimal sum;
        for (int r : t.visibleRows())
            if (asText(t.value(r, month)) == QLatin1String("11401")) sum += asNumber(t.value(r, amount));
        benchmark::DoNotOptimize(sum);
    }, 20);
    double plain = msPerRun([&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QByteArray b = f.readAll();
        benchmark::DoNotOptimize(b.data());
    }, 20);
    auto rows = payRows();
    QString w = dir().filePath(QStringLiteral("r.dbf"));
    double write = msPerRun([&] { writeTable(w, payFields(), rows); }, 3);
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    QByteArray bytes = in.readAll();
    double plainWrite = msPerRun([&] {
        QFile f(w);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }, 20);
    std::printf("scan %.2f ms / plain read %.2f ms = %.2f (held to 3)\n", scan, plain, scan / plain);
    std::printf("write %.2f ms / plain write %.2f ms = %.2f\n", write, plainWrite, write / plainWrite);
}

// Prints what python3-dbfread takes to read the same table.
void dbfreadOnce() {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import dbfread,sys; n=sum(1 for _ in dbfread.DBF(sys.argv[1], encoding='cp950')); print(n)"),
             tablePath()});
    if (p.waitForFinished(300000) && p.exitCode() == 0)
        std::printf("python3-dbfread read %s rows in %lld ms\n", p.readAllStandardOutput().trimmed().constData(),
                    static_cast<long long>(t.elapsed()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    dbfreadOnce();
    benchmark::Shutdown();
    return 0;
}
