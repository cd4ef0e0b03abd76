/*
 * Adds up a month's pay sheet in two ways: by pay class for a printed table, or over the whole
 * sheet as named totals for the transfer report. runSummary builds the sheet once, saves its rows
 * person by person as sql/存底_A, then lets the option decide which sum is made. The table builders
 * fill rows by position, so each column list and the code filling it must change together. Amounts
 * are summed as 64-bit integers and become decimals only when put in a cell or value.
 */
#include "reports/summary.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "reports/programs.h"
#include <map>

namespace lorq::reports {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

// With `as` only the name changes: 月支薪額 taken as 發 keeps the type and width of 月支薪額.
FieldDef of(const char* table, const char* field, const char* as = nullptr) {
    FieldDef f = data::schema(QString::fromUtf8(table)).field(QString::fromUtf8(field));
    if (as) f.name = QString::fromUtf8(as);
    return f;
}
Value num(int64_t v) { return Value(Decimal(v)); }
// Class totals get 12 digits, against 7 for one person's slot amount, because they add up many
// people.
FieldDef total(const QString& name) { return FieldDef::number(name, 12); }

} // namespace

RowSet summarySheetTable(const QList<PaySheetRow>& rows) {
    // The order here is the order of the values appended below. Two names cross over: column 支薪
    // receives the row's 支, the class code, and column 支 receives the row's 支薪.
    QList<FieldDef> f{of("b1", "no"),        of("b4", "補助公保"), of("b4", "補助勞保"), of("b4", "補助健保"),
                      of("b4", "補助退撫"),  of("b4", "公提儲金"), of("b4", "自提儲金"), of("b4", "自提勞退"),
                      of("b4", "公提勞退"),  of("b4", "勞退舊"),   FieldDef::number(QStringLiteral("專戶退撫"), 1),
                      of("b4", "所得"),      of("b4", "稅"),       of("b1", "支薪"),     of("b4", "月支薪額", "發"),
                      of("a9", "支薪", "支"), of("b1", "保險", "保"), of("b4", "保額"),   of("b4", "勞自"),
                      of("b1", "私退撫自付", "退撫增提")};
    for (int n = 1; n <= kSlots; ++n) f << FieldDef::number(QStringLiteral("發%1").arg(n), 7);
    for (int n = 1; n <= kSlots; ++n) f << FieldDef::number(QStringLiteral("扣%1").arg(n), 7);
    for (const char* s : {"基金補退撫", "專戶補退撫", "基金扣退撫", "專戶扣退撫"}) f << FieldDef::number(QString::fromUtf8(s), 7);
    f << FieldDef::number(QStringLiteral("扣"), 7);
    RowSet out(f);
    for (const PaySheetRow& r : rows) {
        QList<Value> row{Value(r.no),      num(r.補助公保), num(r.補助勞保), num(r.補助健保), num(r.補助退撫),
                         num(r.公提儲金),  num(r.自提儲金), num(r.自提勞退), num(r.公提勞退), num(r.勞退舊),
                         num(r.專戶退撫),  num(r.所得),     num(r.稅),       Value(r.支),     num(r.發),
                         Value(r.支薪),    Value(r.保險),   num(r.保額),     num(r.勞自),     num(r.退撫增提)};
        // The slot arrays are written whole, so their length has to equal the kSlots columns
        // defined for each side.
        for (int64_t v : r.發n) row << num(v);
        for (int64_t v : r.扣n) row << num(v);
        row << num(r.基金補退撫) << num(r.專戶補退撫) << num(r.基金扣退撫) << num(r.專戶扣退撫) << num(r.扣);
        out.append(row);
    }
    return out;
}

// Groups the rows by class code in one pass, then writes one row per class found. A class with no
// staff in the sheet does not appear.
RowSet classSummary(const QList<PaySheetRow>& rows, const dbf::Table& a9) {
    QList<FieldDef> f{of("a9", "inx"), of("a9", "支薪"), total(QStringLiteral("所得")), total(QStringLiteral("稅"))};
    for (int n = 1; n <= kSlots; ++n) f << total(QStringLiteral("發%1").arg(n));
    f << total(QStringLiteral("發"));
    for (int n = 1; n <= kSlots; ++n) f << total(QStringLiteral("扣%1").arg(n));
    f << total(QStringLiteral("扣"));
    for (const char* s : {"補助公保", "補助勞保", "補助健保", "補助退撫", "準備金", "勞退舊", "公提儲金"})
        f << total(QString::fromUtf8(s));
    f << FieldDef::number(QStringLiteral("人"), 6);
    for (const char* s : {"基金補退撫", "專戶補退撫", "基金扣退撫", "專戶扣退撫", "退撫增提"}) f << total(QString::fromUtf8(s));

    // Class names by code; where a9 repeats a code, the first live row supplies the name.
    QHash<QString, QString> names;
    for (int r : a9.visibleRows())
        if (!a9.isDeleted(r) && !names.contains(a9.trimmed(r, u"inx"))) names.insert(a9.trimmed(r, u"inx"), a9.trimmed(r, u"支薪"));
    // `a` follows the columns from 所得 to 公提儲金: 2 leading amounts, both slot groups each with its
    // total, and 7 contributions. With 12 slots that makes 2 + 24 + 2 + 7 = 35. The head count
    // stands between `a` and `pension` in the output, which is why they are separate.
    struct Sums {
        std::array<int64_t, 2 + 2 * kSlots + 2 + 7> a{};
        int people = 0;
        std::array<int64_t, 5> pension{};
    };
    // The map's own order becomes the row order of the report, so an unordered container would not
    // do here.
    std::map<QByteArray, std::pair<QString, Sums>> byClass; // ordered by the code's Big5 bytes
    for (const PaySheetRow& r : rows) {
        // The first row of a class creates its entry with zeroed sums. A code that cannot be
        // encoded in Big5 is keyed by its UTF-8 bytes, so its amounts are still counted.
        auto& [code, s] = byClass[big5::encode(r.支).value_or(r.支.toUtf8())];
        code = r.支;
        // From here i moves on with each amount added, so these statements must stay in column
        // order; swapping two would put sums under the wrong heading.
        int i = 0;
        s.a[i++] += r.所得;
        s.a[i++] += r.稅;
        for (int64_t v : r.發n) s.a[i++] += v;
        s.a[i++] += r.發;
        for (int64_t v : r.扣n) s.a[i++] += v;
        s.a[i++] += r.扣;
        // The fifth value, 公提勞退, lands in the column named 準備金.
        for (int64_t v : {r.補助公保, r.補助勞保, r.補助健保, r.補助退撫, r.公提勞退, r.勞退舊, r.公提儲金}) s.a[i++] += v;
        // Counts sheet rows, so a person with two rows in a class counts twice.
        ++s.people;
        int k = 0;
        for (int64_t v : {r.基金補退撫, r.專戶補退撫, r.基金扣退撫, r.專戶扣退撫, r.退撫增提}) s.pension[k++] += v;
    }
    RowSet out(f);
    for (const auto& [key, entry] : byClass) {
        const auto& [code, s] = entry;
        // A code missing from a9 keeps its row and amounts but has an empty name.
        QList<Value> row{Value(code), Value(names.value(code))};
        for (int64_t v : s.a) row << num(v);
        row << num(s.people);
        for (int64_t v : s.pension) row << num(v);
        out.append(row);
    }
    return out;
}

// Sums the sheet in one pass and returns the results under the names the transfer report asks for,
// so those keys must match the report's.
QHash<QString, Value> transferTotals(const PaySheet& sheet) {
    int64_t payable = 0, deductions = 0, civilOwn = 0, civilEmp = 0, labourOwn = 0, labourEmp = 0, pensionOwn = 0,
            pensionEmp = 0, savingsOwn = 0, savingsEmp = 0, tax = 0, oldReserve = 0, newPension = 0, healthCivil = 0,
            healthLabour = 0, healthOwnLabour = 0, healthEmpLabour = 0;
    std::array<int64_t, kSlots> slotSums{};
    for (const PaySheetRow& r : sheet.rows) {
        payable += r.發;
        deductions += r.扣;
        civilOwn += r.公自;
        civilEmp += r.補助公保;
        labourOwn += r.勞自;
        labourEmp += r.補助勞保;
        pensionOwn += r.退自;
        pensionEmp += r.補助退撫;
        savingsOwn += r.自提儲金;
        savingsEmp += r.公提儲金;
        tax += r.稅;
        oldReserve += r.勞退舊;
        newPension += r.公提勞退 + r.自提勞退;
        // Health premiums are split by the first character of the insurance type. For 公, an own
        // share of 500 and a subsidy of 1200 add 1700 to healthCivil; for 勞 the two shares are
        // also kept apart. Other types enter none of these totals.
        if (r.保險.startsWith(u"公")) healthCivil += r.健自 + r.補助健保;
        if (r.保險.startsWith(u"勞")) {
            healthLabour += r.健自 + r.補助健保;
            healthOwnLabour += r.健自;
            healthEmpLabour += r.補助健保;
        }
        for (int n = 0; n < kSlots; ++n) slotSums[n] += r.扣n[n];
    }
    // The unit's wage-arrears contribution over the persons of the sheet with labour shares.
    const int64_t arrears = wageArrears(sheet.rows, sheet.switches.償_比);
    // A slot of kind Fixed reports 0 unless its name begins with 補充保費; slots of other kinds report
    // their sum. Takes the slot number from 1, as the layout does.
    auto gated = [&](int n) -> int64_t {
        const Slot& s = sheet.layout.slot(Side::Deduction, n);
        const bool counts = s.kind != int(SlotKind::Fixed) || text::trim(s.name).startsWith(u"補充保費");
        return counts ? slotSums[n - 1] : 0;
    };
    // 總_勞 includes the arrears contribution besides both labour shares: 1000 + 3500 + 20 gives
    // 4520. It therefore differs from 總_勞自 plus 總_勞補 whenever 代償 is not zero.
    QHash<QString, Value> v{
        {QStringLiteral("總_實發"), num(payable - deductions)},
        {QStringLiteral("總_公自"), num(civilOwn)},
        {QStringLiteral("總_公補"), num(civilEmp)},
        {QStringLiteral("總_公"), num(civilOwn + civilEmp)},
        {QStringLiteral("總_勞自"), num(labourOwn)},
        {QStringLiteral("總_勞補"), num(labourEmp)},
        {QStringLiteral("總_勞"), num(labourOwn + labourEmp + arrears)},
        {QStringLiteral("總_退自"), num(pensionOwn)},
        {QStringLiteral("總_退補"), num(pensionEmp)},
        {QStringLiteral("總_退"), num(pensionOwn + pensionEmp)},
        {QStringLiteral("總_儲自"), num(savingsOwn)},
        {QStringLiteral("總_儲補"), num(savingsEmp)},
        {QStringLiteral("總_儲"), num(savingsOwn + savingsEmp)},
        {QStringLiteral("總_稅"), num(tax)},
        {QStringLiteral("總_扣5"), num(gated(5))},
        {QStringLiteral("總_扣6"), num(gated(6))},
        {QStringLiteral("總_健公"), num(healthCivil)},
        {QStringLiteral("總_健勞"), num(healthLabour)},
        {QStringLiteral("總_健自"), num(healthOwnLabour)},
        {QStringLiteral("總_健補"), num(healthEmpLabour)},
        {QStringLiteral("總_勞舊"), num(oldReserve)},
        {QStringLiteral("總_勞新"), num(newPension)},
        {QStringLiteral("代償"), num(arrears)},
        {QStringLiteral("應發"), num(payable)},
        {QStringLiteral("應扣"), num(deductions)},
    };
    // Slots from 7 on are given as summed, without the kind test used for 5 and 6. Slots 1 to 4
    // get no value of their own.
    for (int n = 7; n <= kSlots; ++n) v.insert(QStringLiteral("總_扣%1").arg(n), num(slotSums[n - 1]));
    return v;
}

void runSummary(RunContext& ctx) {
    const PaySheet sheet = buildPaySheet(Caller::ClassSummary, ctx.month, ctx.staff);
    // Written before the option is looked at, so the table is refreshed for both reports.
    summarySheetTable(sheet.rows).writeTo(root::table(QStringLiteral("sql/存底_A")));
    // The transfer report has no rows: its figures travel as request values beside an empty row
    // set, and sql/統計 is left untouched.
    if (ctx.option == 20) {
        PrintRequest request = ctx.request(QStringLiteral("統計_轉帳"), RowSet());
        const QHash<QString, Value> totals = transferTotals(sheet);
        for (auto it = totals.begin(); it != totals.end(); ++it) request.values.insert(it.key(), it.value());
        ctx.hand(request);
        return;
    }
    const dbf::Table a9 = dbf::Table::open(root::table(QStringLiteral("dbf/a9")));
    const RowSet table = classSummary(sheet.rows, a9);
    table.writeTo(root::table(QStringLiteral("sql/統計")));
    // The 代償 added below is worked out from fixedRows, whereas the transfer report uses the
    // sheet's rows, so the two reports can show different figures for the same month.
    PrintRequest request = ctx.request(QStringLiteral("清冊_統計"), table);
    // The class summary's own wage-arrears contribution: over the fixed rows as taken.
    request.values.insert(QStringLiteral("代償"), num(wageArrears(sheet.fixedRows, sheet.switches.償_比)));
    ctx.hand(request);
}

// One program name serves both reports; runSummary tells them apart by ctx.option.
void addSummaryPrograms() { addProgram(QStringLiteral("清冊_統計"), runSummary); }

} // namespace lorq::reports
