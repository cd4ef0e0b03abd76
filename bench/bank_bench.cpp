// The transfer list and file for 5,000 staff, and a bank media writer alone (target: under
// 100 ms for 5,000 payees).
#include "bank/media.h"
#include "bank/transfer_list.h"
#include "data/schema.h"
#include "platform/core/decimal.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace lorq;
using namespace lorq::bank;

QString U(const char* s) { return QString::fromUtf8(s); }

// Each row is appended with one default Value per schema field before fill is called, so fill can
// set fields of row i straight away and need name only those it cares about.
dbf::RowSet table(const char* name, int rows, const std::function<void(dbf::RowSet&, int)>& fill) {
    dbf::RowSet r(data::schema(U(name)).fields);
    for (int i = 0; i < rows; ++i) {
        r.append(QList<dbf::Value>(r.fields().size()));
        fill(r, i);
    }
    return r;
}

// Counts from one: index 0 gives 00001 and index 4999 gives 05000. b1, b4 and b3 all take their
// numbers from here, so their rows match person by person.
QString no(int i) { return QStringLiteral("%1").arg(i + 1, 5, 10, QChar(u'0')); }

// Builds the sources in memory, so no table files are read. Each person has one row in each of b1,
// b4 and b3.
Sources staff(int n) {
    Sources s;
    s.b1 = table("b1", n, [](dbf::RowSet& r, int i) {
        r.set(i, U("no"), no(i));
        r.set(i, U("姓名"), QStringLiteral("王%1").arg(i));
        // Odd indexes fall in one unit and even ones in the other. Both names must stay the same
        // as the two rows of a7 below.
        r.set(i, U("單位"), i % 2 ? U("總務處") : U("教務處"));
        r.set(i, U("職稱"), U("教師"));
        r.set(i, U("支薪"), U("1"));
        r.set(i, U("行庫"), U("台灣銀行"));
        // The prefix of four digits and the index padded to eight make an account number of twelve
        // digits, different for each person.
        r.set(i, U("帳號"), QStringLiteral("0041%1").arg(i, 8, 10, QChar(u'0')));
        r.set(i, U("身分證"), U("A123456789"));
        r.set(i, U("月支"), QString::number(100 + i % 300));
    });
    s.b4 = table("b4", n, [](dbf::RowSet& r, int i) {
        r.set(i, U("no"), no(i));
        r.set(i, U("年月"), U("11312"));
        r.set(i, U("月支薪額"), Decimal(30000 + i));
        r.set(i, U("健自"), Decimal(800));
    });
    s.b3 = table("b3", n, [](dbf::RowSet& r, int i) {
        r.set(i, U("no"), no(i));
        r.set(i, U("年月"), U("11312"));
        r.set(i, U("項"), U("伙食費"));
        r.set(i, U("發扣"), Decimal(2));
        r.set(i, U("金額"), Decimal(500));
    });
    s.a7 = table("a7", 2, [](dbf::RowSet& r, int i) {
        r.set(i, U("單位"), i ? U("總務處") : U("教務處"));
        r.set(i, U("inx"), QString::number(i));
    });
    s.a6 = table("a6", 1, [](dbf::RowSet& r, int i) { r.set(i, U("職稱"), U("教師")); });
    s.order = 2;
    return s;
}

// Year 113 and month 12 correspond to the 11312 in the b4 and b3 rows, and the deduction named
// here is the item those b3 rows carry. Change one side and the other must follow.
Choice month() {
    Choice c;
    c.year = U("113");
    c.month = U("12");
    c.items = {{U("每月固定薪資"), U("B4")}};
    c.deductions = {U("伙食費")};
    return c;
}

// Payees and totals are both derived from the same detail, so they describe the same set of rows.
// The dates are constants, which keeps the input independent of the day of the run.
media::Input input(const dbf::RowSet& detail, const QString& folder) {
    media::Input in;
    in.params.date = U("131225");
    in.params.code = U("004");
    in.params.fileName = folder + U("/salary");
    in.params.folder = folder + u'/';
    in.payees = payeesOf(detail);
    in.totals = totalsOf(detail);
    in.today = QDate(2024, 12, 20);
    return in;
}

void TransferListAndFileFor5000(benchmark::State& state) {
    // The sources are made once, outside the time. Building the detail, turning it into an input
    // and writing the media are all inside the loop.
    const Sources s = staff(5000);
    QTemporaryDir dir;
    for (auto _ : state) {
        const dbf::RowSet d = fileDetail(s, month(), Kind::Salary, U("台灣銀行"));
        benchmark::DoNotOptimize(media::writeQuietly(U("台灣銀行"), input(d, dir.path())));
    }
}
BENCHMARK(TransferListAndFileFor5000)->Unit(benchmark::kMillisecond);

void WriterAloneFor5000(benchmark::State& state) {
    const Sources s = staff(5000);
    QTemporaryDir dir;
    // Detail and input are prepared before the loop, leaving only writeQuietly to be timed.
    const media::Input in = input(fileDetail(s, month(), Kind::Salary, U("台灣銀行")), dir.path());
    // Argument 0 picks the first bank's writer and 1 the other. The detail is selected for the
    // first bank in both cases, so the two writers are given identical input.
    const QString key = state.range(0) ? U("國泰世華") : U("台灣銀行");
    for (auto _ : state) benchmark::DoNotOptimize(media::writeQuietly(key, in));
}
BENCHMARK(WriterAloneFor5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt's application object is created before the benchmarks run and lives until main returns.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
