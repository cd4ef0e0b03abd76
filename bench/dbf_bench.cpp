// The table store against plain reading and writing of the same bytes, on tables shaped
// like a year of monthly fixed-pay rows (6,000 to 600,000 rows): one-month scans, batched
// appends, and the peak memory of a scan. Also times python3-dbfread on the same file, once,
// for comparison.
#include "platform/dbf/query.h"
#include "platform/dbf/scan.h"
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <vector>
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

// The widths add up to 406: 50 for the first three, 300 for the thirty amounts, 6 and 50 for the
// last two. payRows and monthsTable fill their rows by position, so a field added or moved here
// has to be changed in both.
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
        // Every row has the same month, and each staff number comes back twelve times over the
        // 60,000 rows.
        QList<Value> row{QStringLiteral("11401"), QStringLiteral("%1").arg(r % 5000, 5, 10, QChar(u'0')),
                         QStringLiteral("王小明")};
        // The largest amount is 59,999 * 7 + 29 = 420,022, well within the field width of 10.
        for (int i = 0; i < 30; ++i) row.append(Decimal(r * 7 + i));
        row.append(Decimal::fromString(u"15.5"));
        row.append(QString());
        rows.append(std::move(row));
    }
    return rows;
}

// One directory for all the benchmarks, made on first use and removed by its destructor when the
// process exits.
QTemporaryDir& dir() {
    static QTemporaryDir d;
    return d;
}

// Writes the table on the first call only and returns the same path afterwards. Callers ask for it
// before their loops, which keeps the writing out of the time; they only read the file, so they
// all see the same content.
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
        // The names are resolved once per opened table, so the row loop works with indexes and
        // does no search by name.
        int month = t.fieldIndex(u"年月"), amount = t.fieldIndex(u"金額7");
        Decimal sum;
        for (int r : t.visibleRows()) {
            // All rows of this table hold 11401, so the test succeeds each time and the amount of
            // every row is decoded too. scanMonth below is the case where most rows are passed
            // over.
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
        // The step of 64 bytes is much shorter than a record, whose fields alone are 406 wide, so
        // no record is skipped.
        for (qsizetype i = 0; i < b.size(); i += 64) sum += b[i];
        benchmark::DoNotOptimize(sum);
    }
}

void BM_WriteTable(benchmark::State& state) {
    // The rows are built once, outside the time, whereas payFields() is called again in each
    // iteration and counted.
    auto rows = payRows();
    QString path = dir().filePath(QStringLiteral("w.dbf"));
    for (auto _ : state) writeTable(path, payFields(), rows);
}

void BM_WritePlainBytes(benchmark::State& state) {
    QFile in(tablePath());
    in.open(QIODevice::ReadOnly);
    // These are the bytes of the finished table file, so this benchmark writes the same amount as
    // BM_ReadPlainBytes reads.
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

double msOf(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs the measured work and its plain counterpart alternately (after one warm-up run of
// each) and prints the ratios of the pairs: median, minimum and maximum, on one line.
void ratio(const char* what, double target, int runs, const std::function<void()>& work,
           const std::function<void()>& plain, const std::function<void()>& prepare = [] {}) {
    prepare();
    work();
    plain();
    std::vector<double> r;
    double workMs = 0, plainMs = 0;
    for (int i = 0; i < runs; ++i) {
        prepare();
        // The two initialisers run from left to right, so work always goes before plain within a
        // pair.
        double a = msOf(work), b = msOf(plain);
        workMs += a;
        plainMs += b;
        r.push_back(a / b);
    }
    std::sort(r.begin(), r.end());
    std::printf("%s: %.2f ms against %.2f ms a run\n", what, workMs / runs, plainMs / runs);
    // An odd number of runs gives a true middle value: element 10 of 21, or 3 of 7. The target is
    // printed for the reader and decides nothing here.
    std::printf("ratio %s %.2f (min %.2f, max %.2f, held to %.1f)\n", what, r[r.size() / 2], r.front(), r.back(), target);
    std::fflush(stdout);
}

// A 12-month table of the pay shape, `rows` rows in all.
QString monthsTable(int rows) {
    QString path = dir().filePath(QStringLiteral("months%1.dbf").arg(rows));
    // A table of this size made earlier in the run is used again, so asking for the largest one a
    // second time costs no rebuild.
    if (QFileInfo::exists(path)) return path;
    QList<QList<Value>> all;
    // The division drops any remainder, so the table has exactly the rows asked for only when that
    // is a multiple of 12. The sizes used give 500, 5,000 and 50,000 a month, and even the last
    // fits the staff number's five digits.
    const int perMonth = rows / 12;
    all.reserve(rows);
    for (int m = 0; m < 12; ++m)
        for (int r = 0; r < perMonth; ++r) {
            // The rows of a month lie together, in order from 11401 to 11412.
            QList<Value> row{QStringLiteral("114%1").arg(m + 1, 2, 10, QChar(u'0')),
                             QStringLiteral("%1").arg(r, 5, 10, QChar(u'0')), QStringLiteral("王小明")};
            for (int i = 0; i < 30; ++i) row.append(Decimal(r * 7 + i));
            row.append(Decimal::fromString(u"15.5"));
            row.append(QString());
            all.append(std::move(row));
        }
    writeTable(path, payFields(), all);
    return path;
}

// Adds up one amount over the rows of the seventh month, a twelfth of the table. With 6,000 rows
// that is 500 values of r * 7 + 7, which come to 876,750; the sum is returned so that callers can
// put it to use.
Decimal scanMonth(const QString& path) {
    Scan scan(path);
    const int amount = scan.fieldIndex(u"金額7");
    Decimal sum;
    scan.where(u"年月", u"11407").each([&](const Scan::Row& r) {
        sum += r.number(amount);
        return true;
    });
    return sum;
}

void readPlain(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // One buffer of 1 MiB serves for the whole file, so memory does not grow with the table. Its
    // content is uninitialised, which is why the inner loop stops at n, the number of bytes really
    // read.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    long sum = 0;
    qint64 n;
    // QFile::read gives 0 at the end of the file and a negative number on failure, and either ends
    // the loop.
    while ((n = f.read(chunk.data(), chunk.size())) > 0)
        for (qint64 i = 0; i < n; i += 64) sum += chunk[i];
    benchmark::DoNotOptimize(sum);
}

// The ratios the store is held to.
void printRatios() {
    for (int rows : {6000, 60000, 600000}) {
        QString path = monthsTable(rows);
        QByteArray what = QStringLiteral("scan-one-month-of-%1-rows").arg(rows).toLatin1();
        // The largest table gets 7 runs in place of 21, since each of its runs reads a hundred
        // times the rows of the smallest.
        ratio(what.constData(), 2, rows >= 600000 ? 7 : 21, [&] { benchmark::DoNotOptimize(scanMonth(path)); },
              [&] { readPlain(path); });
    }
    // 5,000 rows appended in one batch against a plain write of the bytes they make.
    QList<QList<Value>> rows = payRows().mid(0, 5000);
    QString a = dir().filePath(QStringLiteral("append.dbf"));
    QString plainPath = dir().filePath(QStringLiteral("append-plain.dbf"));
    QByteArray bytes;
    {
        // A full table is written here just to collect its bytes. The prepare step passed to ratio
        // empties this same file again before the warm-up and before each run.
        writeTable(a, payFields(), rows);
        QFile f(a);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }
    ratio("append-5000-rows", 3, 21,
          [&] {
              Table t = Table::open(a, OpenMode::Exclusive);
              QStringList names;
              // Names are gathered in the order of payFields, which is also the order of the
              // values in a row, so each index found belongs to the value at the same position.
              for (const auto& f : payFields()) names.append(f.name);
              const QList<int> fields = t.fieldIndexes(names);
              // Declared after the table it works on, so it is destroyed before it. Rows are all
              // appended first and committed together once.
              Table::Batch batch(t);
              batch.reserve(int(rows.size()));
              for (const auto& r : rows) batch.append(fields, r);
              batch.commit();
          },
          [&] {
              QFile f(plainPath);
              f.open(QIODevice::WriteOnly | QIODevice::Truncate);
              f.write(bytes);
          },
          [&] { writeTable(a, payFields(), {}); });
    // Peak memory of the largest scan, measured in a process of its own.
    QProcess p;
    // Starts this same program again, and main takes the --scan-peak branch there. The peak the
    // kernel keeps for a process never goes down by itself, so in this one the benchmarks already
    // run would hide what the scan needs.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scan-peak"), monthsTable(600000)});
    // Waits at most ten minutes. If the process cannot be started or does not end in time, nothing
    // is printed.
    if (p.waitForFinished(600000)) std::printf("%s", p.readAllStandardOutput().constData());
}

// Prints what python3-dbfread takes to read the same table.
void dbfreadOnce() {
    QProcess p;
    QElapsedTimer t;
    t.start();
    // The time includes starting the interpreter and importing the module. If Python is absent the
    // wait fails, and if dbfread is absent the exit code is not zero; in both cases the comparison
    // is left out silently.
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
    // Handled before the benchmark library is set up, so the child process prints its one line and
    // runs no benchmarks.
    if (argc == 3 && QByteArray(argv[1]) == "--scan-peak") {
        // Finds the peak resident size in the Linux process status and cuts off the six characters
        // of the label, leaving the figure with its unit. Where that file or line does not exist,
        // the answer is a question mark.
        auto peak = [] {
            QFile f(QStringLiteral("/proc/self/status"));
            f.open(QIODevice::ReadOnly);
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("VmHWM:")) return line.mid(6).trimmed();
            return QByteArray("?");
        };
        // Read before the scan, so the printed line shows how much of the peak was there already
        // from starting the program.
        QByteArray before = peak();
        scanMonth(QString::fromLocal8Bit(argv[2]));
        QFileInfo fi(QString::fromLocal8Bit(argv[2]));
        std::printf("peak memory of the one-month scan of a %.0f MB table: %s (%s before the scan)\n",
                    double(fi.size()) / 1e6, peak().constData(), before.constData());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    dbfreadOnce();
    benchmark::Shutdown();
    return 0;
}
