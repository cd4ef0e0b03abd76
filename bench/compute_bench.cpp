// Computing and writing a month of fixed pay for 5,000 staff, against writing the same rows
// alone: the computation should cost no more than the writing.
#include "data/schema.h"
#include "master/standards.h"
#include "payroll/fixed_pay_table.h"
#include "platform/dbf/table.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace lorq;
using namespace lorq::payroll;

constexpr int kStaff = 5000;

Decimal dec(const char* s) { return Decimal::fromString(QString::fromUtf8(s)); }

// The unit record and the pay standards of a new installation, as the release ships them,
// with every allowance switched on so that each step of the computation runs.
QString releaseTable(const char* name) {
    return QStringLiteral(LORQ_BINARY_DIR "/release/lorq/dbf/%1.dbf").arg(QString::fromLatin1(name));
}

UnitRates unit() {
    UnitRates u = UnitRates::fromTable(dbf::Table::open(releaseTable("a1")));
    u.警 = u.助 = u.撫 = u.稅 = u.主稅 = u.地稅 = u.技稅 = u.警稅 = 1;
    u.地 = 3000;
    u.地上 = dec("0.2");
    return u;
}

master::PayStandards standards() { return master::PayStandards::fromTable(dbf::Table::open(releaseTable("a2"))); }

// A staff of mixed insurance codes and options.
QList<StaffRecord> staff() {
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
        if (i % 10 == 0) {
            s.區主 = QStringLiteral("公");
            s.主管 = QStringLiteral("簡13");
        }
        s.地 = i % 3 == 0 ? 0 : 1;
        s.地加級別 = 1;
        s.日 = QDate(1990 + i % 30, 1 + i % 12, 1 + i % 28);
        s.保險 = QString::fromUtf8(codes[i % 8]);
        s.健保口 = 1 + i % 4;
        s.勞退 = i % 8 >= 4 ? 1 : 0;
        s.勞退比 = i % 16 >= 12 ? dec("0.06") : Decimal();
        s.離儲 = i % 7 == 0 ? 1 : 0;
        s.扣方 = 1;
        s.扶養 = i % 3;
        all << s;
    }
    return all;
}

struct Inputs {
    UnitRates u = unit();
    master::PayStandards a2 = standards();
    QList<StaffRecord> people = staff();
    InsuredOverrides overrides;
    PayMonth month{114, 3};
};

const Inputs& inputs() {
    static const Inputs in;
    return in;
}

void BM_ComputeAndWriteMonth(benchmark::State& state) {
    const Inputs& in = inputs();
    QTemporaryDir dir;
    for (auto _ : state) {
        dbf::Table b4 = dbf::Table::create(dir.filePath(QStringLiteral("b4")), data::schema(u"b4").fields);
        benchmark::DoNotOptimize(writeMonth(b4, in.u, in.a2, in.people, in.overrides, in.month));
    }
    state.SetItemsProcessed(state.iterations() * kStaff);
}
BENCHMARK(BM_ComputeAndWriteMonth)->Unit(benchmark::kMillisecond);

void BM_WriteMonthAlone(benchmark::State& state) {
    const Inputs& in = inputs();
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

} // namespace

BENCHMARK_MAIN();
