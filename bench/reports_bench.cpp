// Building the pay sheets of a month of 5,000 staff, against computing and writing that month:
// the build should cost no more than the computation.
#include "data/schema.h"
#include "master/standards.h"
#include "payroll/fixed_pay_table.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "reports/columns.h"
#include "reports/paysheet.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace lorq;
using namespace lorq::payroll;

constexpr int kStaff = 5000;

// Points into the build directory's release tree, which must have been built already, since the
// tables copied below come from it.
QString releaseTable(const char* name) {
    return QStringLiteral(LORQ_BINARY_DIR "/release/lorq/dbf/%1.dbf").arg(QString::fromLatin1(name));
}

QList<StaffRecord> staff() {
    // Code and point are both picked with i % 8, so they keep the same pairing throughout and each
    // pair occurs 625 times.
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
        // The day stays between 1 and 28, which makes every combination of month and day a valid
        // date.
        s.日 = QDate(1990 + i % 30, 1 + i % 12, 1 + i % 28);
        s.保險 = QString::fromUtf8(codes[i % 8]);
        s.健保口 = 1 + i % 4;
        s.扣方 = 1;
        all << s;
    }
    return all;
}

// An installation with the staff, the month computed and a column layout of the fixed sets
// and two non-fixed items.
struct Installation {
    // Members are initialised in the order declared, so the directory exists before the
    // constructor body uses its path, and it is destroyed after the others. The unit record and
    // standards start out empty and are assigned once their tables have been copied.
    QTemporaryDir dir;
    QList<StaffRecord> people = staff();
    UnitRates unit;
    master::PayStandards standards;

    Installation() {
        // Everything below that goes through root::table depends on this, and so does
        // buildPaySheet later, which is not told the path.
        root::setPath(dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("dbf")));
        QDir().mkpath(dir.filePath(QStringLiteral("sql")));
        // The dbf directory must exist by now, as QFile::copy does not create one.
        for (const char* t : {"a1", "a2", "a6", "a7", "a9"})
            QFile::copy(releaseTable(t), dir.filePath(QStringLiteral("dbf/%1.dbf").arg(QString::fromLatin1(t))));
        // Read from the copies in the temporary root, so the computed month and the sheets rest on
        // the same tables.
        unit = UnitRates::fromTable(dbf::Table::open(root::table(QStringLiteral("dbf/a1"))));
        standards = master::PayStandards::fromTable(dbf::Table::open(root::table(QStringLiteral("dbf/a2"))));
        dbf::Table b1 = dbf::Table::create(root::table(QStringLiteral("dbf/b1")), data::schema(u"b1").fields);
        // The sheet finds its staff in b1, while writeMonth below works from the list in memory.
        // Both come from the same records, so the numbers in b1 and b4 agree.
        for (const StaffRecord& s : people)
            b1.append({{QStringLiteral("no"), dbf::Value(s.no)}, {QStringLiteral("姓名"), dbf::Value(s.姓名)},
                       {QStringLiteral("支薪"), dbf::Value(s.支薪)}, {QStringLiteral("月支"), dbf::Value(s.月支)},
                       {QStringLiteral("保險"), dbf::Value(s.保險)}});
        dbf::Table b4 = dbf::Table::create(root::table(QStringLiteral("dbf/b4")), data::schema(u"b4").fields);
        // Year 114 and month 3 here, 11403 in the b3 rows, and 11403 in the call for the sheet are
        // one and the same month; they have to be changed together.
        writeMonth(b4, unit, standards, people, {}, {114, 3});
        dbf::Table b3 = dbf::Table::create(root::table(QStringLiteral("dbf/b3")), data::schema(u"b3").fields);
        // Every third person gets an item, from index 0 to 4998: 1,667 rows of 1,000 each, or
        // 1,667,000 in all.
        for (int i = 0; i < kStaff; i += 3)
            b3.append({{QStringLiteral("年月"), dbf::Value(QStringLiteral("11403"))},
                       {QStringLiteral("no"), dbf::Value(people[i].no)},
                       {QStringLiteral("項"), dbf::Value(QStringLiteral("加班費"))},
                       {QStringLiteral("發扣"), dbf::Value(Decimal(1))},
                       {QStringLiteral("金額"), dbf::Value(Decimal(1000))}});
        reports::ColumnLayout l;
        reports::WorkList work;
        reports::FixedConditions c;
        // Set before the choices, because the conditions are passed to each of them.
        c.pensionFund = c.mutualAid = true;
        // The calls build up the layout in l, with work carried from one to the next. Nothing
        // reaches d1 until writeLayout at the end, so every choice must come before it.
        reports::choosePayable(l, work, reports::kFixedPayable, c);
        reports::choosePayable(l, work, QStringLiteral("加班費"), c);
        reports::chooseDeduction(l, work, reports::kFixedDeductions, c);
        dbf::Table d1 = dbf::Table::create(root::table(QStringLiteral("d1")), data::schema(u"d1").fields);
        reports::writeLayout(d1, l);
    }
};

// Created on the first call, which both benchmarks make ahead of their loops, so the setup is
// never part of a result.
Installation& installation() {
    static Installation in;
    return in;
}

void BM_BuildRegisterSheet(benchmark::State& state) {
    // Called for its effect on the root alone. The build receives just the caller and the month
    // key and has to find everything else in the installation.
    installation();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::buildPaySheet(reports::Caller::Register, QStringLiteral("11403")).rows.size());
    // Counts 5,000 items per iteration, so the reported rate is staff per second and can be
    // compared directly with the other benchmark.
    state.SetItemsProcessed(state.iterations() * kStaff);
}
BENCHMARK(BM_BuildRegisterSheet)->Unit(benchmark::kMillisecond);

void BM_ComputeAndWriteMonth(benchmark::State& state) {
    Installation& in = installation();
    // The month is written to a directory of its own, so the b4 that the sheets are built from
    // stays unchanged whichever benchmark runs first.
    QTemporaryDir dir;
    for (auto _ : state) {
        // Creating the table is inside the loop and counts toward the time, together with the
        // computation and the writing.
        dbf::Table b4 = dbf::Table::create(dir.filePath(QStringLiteral("b4")), data::schema(u"b4").fields);
        benchmark::DoNotOptimize(writeMonth(b4, in.unit, in.standards, in.people, {}, {114, 3}));
    }
    state.SetItemsProcessed(state.iterations() * kStaff);
}
BENCHMARK(BM_ComputeAndWriteMonth)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
