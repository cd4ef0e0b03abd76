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

UnitRates unit() {
    UnitRates u;
    u.警 = u.助 = u.撫 = u.稅 = u.主稅 = u.地稅 = u.技稅 = u.警稅 = 1;
    u.警_比 = u.助_比 = u.健_比率 = 1;
    u.地 = 3000;
    u.地上 = dec("0.2");
    u.撫_倍 = 2;
    u.撫_比 = dec("0.15");
    u.撫_自 = dec("0.35");
    u.勞退 = dec("0.06");
    u.勞退舊 = dec("0.08");
    u.離儲 = dec("0.07");
    u.公_比 = dec("0.0722");
    u.公年_比 = dec("0.0889");
    u.公_自 = dec("0.35");
    u.公_單 = dec("0.65");
    u.再自 = dec("0.675");
    u.再補 = dec("0.325");
    u.勞_比 = dec("0.115");
    u.勞_就 = dec("0.01");
    u.勞_自 = dec("0.2");
    u.勞_單 = dec("0.7");
    u.職_比 = dec("0.0021");
    u.保下 = 28590;
    u.健_比 = dec("0.0517");
    u.公_健自 = dec("0.3");
    u.公_健單 = dec("0.7");
    u.勞_健單 = dec("0.6");
    u.健_口 = dec("0.56");
    u.健_上 = 4;
    u.補保_比 = dec("0.0211");
    u.稅_免額 = 97000;
    u.稅_標準 = 262000;
    u.稅_特別 = 218000;
    u.稅_b1 = 590000;
    u.稅_a2 = 590001;
    u.稅_b2 = 1330000;
    u.稅_a3 = 1330001;
    u.稅_b3 = 2660000;
    u.稅_a4 = 2660001;
    u.稅_b4 = 4980000;
    u.稅_a5 = 4980001;
    u.稅_c1 = dec("0.05");
    u.稅_c2 = dec("0.12");
    u.稅_c3 = dec("0.20");
    u.稅_c4 = dec("0.30");
    u.稅_c5 = dec("0.40");
    u.稅_d2 = 41300;
    u.稅_d3 = 147700;
    u.稅_d4 = 413700;
    u.稅_d5 = 911700;
    u.稅_比 = dec("0.05");
    return u;
}

// The 114 civil-service pay points as grade rows, the health brackets in their 健保 column,
// and a few posts.
master::PayStandards standards() {
    const int64_t points[][3] = {
        {800, 63570, 61660}, {790, 60290, 58480}, {780, 59520, 57740}, {750, 57220, 55510}, {730, 55690, 54020},
        {710, 54160, 52540}, {690, 52630, 51050}, {670, 51100, 49570}, {650, 49560, 48080}, {630, 48030, 46590},
        {610, 46500, 45110}, {590, 44970, 43620}, {550, 41900, 40650}, {535, 40760, 39540}, {520, 39610, 38420},
        {505, 38460, 37310}, {490, 37310, 36190}, {475, 36160, 35080}, {460, 35010, 33960}, {445, 33860, 32850},
        {430, 32710, 31730}, {415, 31560, 30620}, {400, 30410, 29500}, {385, 29270, 28390}, {370, 28120, 27280},
        {360, 27350, 26530}, {350, 26580, 25790}, {340, 25820, 25050}, {330, 25050, 24300}, {320, 24290, 23560},
    };
    const int64_t brackets[] = {28590,  28800,  30300,  31800,  33300,  34800,  36300,  38200,  40100,  42000,
                                43900,  45800,  48200,  50600,  53000,  55400,  57800,  60800,  63800,  66800,
                                69800,  72800,  76500,  80200,  83900,  87600,  92100,  96600,  101100, 105600,
                                110100, 115500, 120900, 126300, 131700, 137100, 142500, 147900, 150000, 156400};
    QList<master::StandardRow> rows;
    for (const auto& p : points) {
        master::StandardRow r;
        r.category = QStringLiteral("公");
        r.grade = QString::number(p[0]);
        r.basePay = p[1];
        r.prevBasePay = p[2];
        r.civilInsured = p[1];
        rows << r;
    }
    master::StandardRow post;
    post.category = QStringLiteral("公");
    post.post = QStringLiteral("委5");
    post.professional = 22730;
    post.prevProfessional = 22060;
    post.supervisory = 4190;
    rows << post;
    post.post = QStringLiteral("簡13");
    post.professional = 43350;
    post.supervisory = 33730;
    rows << post;
    for (int i = 0; i < int(std::size(brackets)); ++i) {
        if (i >= rows.size()) rows << master::StandardRow{};
        rows[i].healthInsured = brackets[i];
    }
    return master::PayStandards(rows);
}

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
