// Computing and writing a month of fixed pay for 5,000 staff, against writing the same rows
// alone: the computation should cost no more than the writing.
#include "data/schema.h"
#include "master/standards.h"
#include "payroll/fixed_pay_table.h"
#include "platform/dbf/table.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>
#include <benchmark/benchmark.h>

namespace {

using namespace lorq;
using namespace lorq::payroll;

constexpr int kStaff = 5000;

// Takes the number as text, so values such as 0.2 and 0.06 do not pass through a binary double on
// the way.
Decimal dec(const char* s) { return Decimal::fromString(QString::fromUtf8(s)); }

// The unit record and the pay standards of a new installation, as the release ships them,
// with every allowance switched on so that each step of the computation runs.
QString releaseTable(const char* name) {
    // LORQ_BINARY_DIR is a macro holding a string literal, joined to the rest of the path at
    // compile time. The release tables must therefore have been built in that directory before
    // this program runs.
    return QStringLiteral(LORQ_BINARY_DIR "/release/lorq/dbf/%1.dbf").arg(QString::fromLatin1(name));
}

UnitRates unit() {
    // The record is read from the shipped table and then changed in memory only, so the file keeps
    // its shipped values.
    UnitRates u = UnitRates::fromTable(dbf::Table::open(releaseTable("a1")));
    u.警 = u.助 = u.撫 = u.稅 = u.主稅 = u.地稅 = u.技稅 = u.警稅 = 1;
    u.地 = 3000;
    u.地上 = dec("0.2");
    return u;
}

master::PayStandards standards() { return master::PayStandards::fromTable(dbf::Table::open(releaseTable("a2"))); }

// A staff of mixed insurance codes and options.
QList<StaffRecord> staff() {
    // Both lists have eight entries and are indexed with i % 8, so code and pay point go in fixed
    // pairs: the first code always comes with 800. A new entry in either needs the modulus changed
    // too.
    const char* codes[] = {"公保", "公保年", "公30年", "公再", "勞保", "勞保無", "勞保職", ""};
    const char* points[] = {"800", "710", "590", "505", "430", "385", "340", "320"};
    QList<StaffRecord> all;
    for (int i = 0; i < kStaff; ++i) {
        StaffRecord s;
        s.no = QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        s.姓名 = QStringLiteral("員工%1").arg(i + 1);
        s.支薪 = QStringLiteral("1");
        s.區月 = QStringLiteral("公");
        s.月支 = QString::fromUtf8(points[i % 8]);
        s.月支比 = s.專業比 = s.主管比 = s.保比 = 1;
        s.區專 = QStringLiteral("公");
        s.專業 = QStringLiteral("委5");
        // Every tenth person, 500 in all, gets these two fields; for the others they stay empty.
        if (i % 10 == 0) {
            s.區主 = QStringLiteral("公");
            s.主管 = QStringLiteral("簡13");
        }
        // Zero for indexes 0, 3, 6 and so on: 1,667 people without it and 3,333 with it.
        s.地 = i % 3 == 0 ? 0 : 1;
        s.地加級別 = 1;
        // Years run from 1990 to 2019. The day never goes above 28, so the date is valid in every
        // month, February included.
        s.日 = QDate(1990 + i % 30, 1 + i % 12, 1 + i % 28);
        s.保險 = QString::fromUtf8(codes[i % 8]);
        s.健保口 = 1 + i % 4;
        // Remainders 4 to 7 are the last four codes: the three that follow the first four, and the
        // empty one.
        s.勞退 = i % 8 >= 4 ? 1 : 0;
        // Half of those with the flag above also get a rate: indexes 12 to 15 of each sixteen have
        // 0.06, while 4 to 7 have the flag with a rate of zero.
        s.勞退比 = i % 16 >= 12 ? dec("0.06") : Decimal();
        s.離儲 = i % 7 == 0 ? 1 : 0;
        s.扣方 = 1;
        s.扶養 = i % 3;
        all << s;
    }
    return all;
}

// The one set of inputs shared by the benchmarks and the ratios. The overrides are left empty, so
// none apply to the staff.
struct Inputs {
    UnitRates u = unit();
    master::PayStandards a2 = standards();
    QList<StaffRecord> people = staff();
    InsuredOverrides overrides;
    PayMonth month{114, 3};
};

// Built on the first call, which each caller makes before it starts timing. The reference is
// const, so no run can alter what the next one computes from.
const Inputs& inputs() {
    static const Inputs in;
    return in;
}

void BM_ComputeAndWriteMonth(benchmark::State& state) {
    const Inputs& in = inputs();
    QTemporaryDir dir;
    for (auto _ : state) {
        // The table is created inside the loop, so its creation is part of the time, here and in
        // BM_WriteMonthAlone alike. What separates the two results is then the work writeMonth
        // does beyond appending ready rows.
        dbf::Table b4 = dbf::Table::create(dir.filePath(QStringLiteral("b4")), data::schema(u"b4").fields);
        benchmark::DoNotOptimize(writeMonth(b4, in.u, in.a2, in.people, in.overrides, in.month));
    }
    state.SetItemsProcessed(state.iterations() * kStaff);
}
BENCHMARK(BM_ComputeAndWriteMonth)->Unit(benchmark::kMillisecond);

void BM_WriteMonthAlone(benchmark::State& state) {
    const Inputs& in = inputs();
    // Computed before the loop, so that only creating the table and appending to it are timed.
    const QList<FixedPayRow> rows = computeMonth(in.u, in.a2, in.people, in.overrides, in.month);
    QTemporaryDir dir;
    for (auto _ : state) {
        dbf::Table b4 = dbf::Table::create(dir.filePath(QStringLiteral("b4")), data::schema(u"b4").fields);
        FixedPayTable(b4).appendAll(rows);
    }
    state.SetItemsProcessed(state.iterations() * kStaff);
}
BENCHMARK(BM_WriteMonthAlone)->Unit(benchmark::kMillisecond);

void BM_ComputeMonthAlone(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) benchmark::DoNotOptimize(computeMonth(in.u, in.a2, in.people, in.overrides, in.month));
    state.SetItemsProcessed(state.iterations() * kStaff);
}
BENCHMARK(BM_ComputeMonthAlone)->Unit(benchmark::kMillisecond);

// Runs the function once and gives the wall time in milliseconds, from a count of nanoseconds:
// 2,500,000 ns gives 2.5.
double msOf(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The month computation into a b4 that already holds 14 years of the same staff (the
// month-exists probe scans all of them), against appending the same rows alone, alternated
// in one process; and 5,000 b4 rows appended against a plain write of their bytes.
void printRatios() {
    const Inputs& in = inputs();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b4.dbf"));
    const QList<dbf::FieldDef> fields = data::schema(u"b4").fields;
    {
        // The braces end the life of this Table before the same file is opened again below in
        // Exclusive mode.
        dbf::Table b4 = dbf::Table::create(path, fields);
        FixedPayTable table(b4);
        // Years 100 to 113 make 168 months. The years used further down, 200 and later, lie
        // outside this range, so they never meet a stored month.
        for (int y = 100; y < 114; ++y)
            for (int m = 1; m <= 12; ++m) table.appendAll(computeMonth(in.u, in.a2, in.people, in.overrides, PayMonth{y, m}));
    }
    dbf::Table b4 = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    // Takes the ratios by value, so sorting leaves the caller's list alone. With 20 entries the
    // median is element 10, the upper of the two middle ones. The list must not be empty. The
    // target is only printed and is not compared with the result.
    auto print = [](const char* what, double target, std::vector<double> r) {
        std::sort(r.begin(), r.end());
        std::printf("ratio %s %.2f (min %.2f, max %.2f, held to %.1f)\n", what, r[r.size() / 2], r.front(), r.back(),
                    target);
        std::fflush(stdout);
    };
    std::vector<double> month, append;
    int next = 0;
    for (int i = 0; i < 21; ++i) {
        // Each round uses two fresh months, one for each side, so neither writes a month already
        // there. A count of 0 gives year 200 month 1, 12 gives year 201 month 1, and the last, 41,
        // gives year 203 month 6.
        const PayMonth a{200 + next / 12, 1 + next % 12};
        ++next;
        const PayMonth b{200 + next / 12, 1 + next % 12};
        ++next;
        double work = msOf([&] { writeMonth(b4, in.u, in.a2, in.people, in.overrides, a); });
        // The computation for the second month is kept outside the timer, so the time below is
        // that of the append alone.
        const QList<FixedPayRow> rows = computeMonth(in.u, in.a2, in.people, in.overrides, b);
        double alone = msOf([&] { FixedPayTable(b4).appendAll(rows); });
        if (i > 0) month.push_back(work / alone); // the first pair warms up
    }
    std::printf("b4 of %d rows, %d bytes a row\n", b4.rowCount(), int(b4.rawRecord(0).size()));
    {
        // No rows are stored for this month yet, so the probe must come before the append further
        // down for it to look for an absent key.
        const PayMonth m{300, 1};
        double probe = msOf([&] { benchmark::DoNotOptimize(FixedPayTable(b4).hasMonth(m.key())); });
        QList<FixedPayRow> rows;
        double compute = msOf([&] { rows = computeMonth(in.u, in.a2, in.people, in.overrides, m); });
        double write = msOf([&] { FixedPayTable(b4).appendAll(rows); });
        std::printf("month computation: probe %.1f ms, computation %.1f ms, append %.1f ms\n", probe, compute, write);
    }
    {
        // The first probe after the table is opened counts the keys of every stored row once.
        b4.close();
        b4 = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        // Both probes ask for months that are not stored, and each uses a new FixedPayTable. All
        // they share is the open b4, so any gain in the second comes from what that table keeps.
        double first = msOf([&] { benchmark::DoNotOptimize(FixedPayTable(b4).hasMonth(PayMonth{300, 2}.key())); });
        double next = msOf([&] { benchmark::DoNotOptimize(FixedPayTable(b4).hasMonth(PayMonth{300, 3}.key())); });
        std::printf("month probe of a table just opened: first %.1f ms, then %.3f ms\n", first, next);
    }
    print("month-computation-into-14-years", 1.5, month);

    const QList<FixedPayRow> rows = computeMonth(in.u, in.a2, in.people, in.overrides, PayMonth{114, 3});
    const QString one = dir.filePath(QStringLiteral("one.dbf"));
    QByteArray bytes;
    {
        // Writes the rows once to learn their exact bytes. The table is closed before the file is
        // read back, so the copy is of the finished file, header included.
        dbf::Table t = dbf::Table::create(one, fields);
        FixedPayTable(t).appendAll(rows);
        t.close();
        QFile f(one);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }
    for (int i = 0; i < 21; ++i) {
        // Empties the table before each round, outside the timer, so every append starts from a
        // file with no rows.
        dbf::writeTable(one, fields, {});
        // Opening the table and its destruction at the end of the lambda are inside the time,
        // matching the open, write and close of the plain side.
        double work = msOf([&] {
            dbf::Table t = dbf::Table::open(one, dbf::OpenMode::Exclusive);
            FixedPayTable(t).appendAll(rows);
        });
        double plain = msOf([&] {
            QFile f(dir.filePath(QStringLiteral("plain.dbf")));
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(bytes);
        });
        if (i > 0) append.push_back(work / plain);
    }
    print("append-5000-b4-rows", 3, append);
}

} // namespace

int main(int argc, char** argv) {
    // --no-ratios runs the chosen benchmarks alone (for a profiler).
    const bool ratios = !(argc > 1 && std::string_view(argv[argc - 1]) == "--no-ratios");
    // Shortening the count hides the flag from the benchmark library's own parsing.
    if (!ratios) --argc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (ratios) printRatios();
    benchmark::Shutdown();
    return 0;
}
