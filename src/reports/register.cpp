/*
 * Builds the month's pay register and turns it into scratch tables, a workbook or a print request.
 * runRegister is the path through it: buildRegister fetches the pay sheet, sorts it, applies the
 * group switches and sums the totals, and registerTable flattens the rows into columns. The
 * scratch tables are written first in either case; after that the register goes to the workbook or
 * to the layout, not to both. The column list and the row values are matched by position, so
 * registerFields and registerTable must change together.
 */
#include "reports/register.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/xls/workbook.h"
#include "reports/programs.h"
#include <QDir>
#include <QFileInfo>

namespace lorq::reports {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

// Copies the whole field definition from the schema, so a register column keeps the form of the
// column it comes from. The optional third argument changes only the name: 月支薪額 of b4 becomes 發
// here.
FieldDef from(const char* table, const char* field, const char* as = nullptr) {
    FieldDef f = data::schema(QString::fromUtf8(table)).field(QString::fromUtf8(field));
    if (as) f.name = QString::fromUtf8(as);
    return f;
}
FieldDef n7(const QString& name) { return FieldDef::number(name, 7); }

constexpr int kGroupKeyWidth = 12; // 支 when the register groups by unit

} // namespace

// The order is 29 fixed columns, the 發 slots, two pension columns, the 扣 slots, then two more
// pension columns and 扣. registerTable appends bare values in this same order, so a column added
// or moved here needs the same change there.
QList<FieldDef> registerFields() {
    QList<FieldDef> f{from("b1", "no"),
                      from("b4", "補助公保"),
                      from("b4", "補助勞保"),
                      from("b4", "補助健保"),
                      from("b4", "補助退撫"),
                      FieldDef::number(QStringLiteral("專戶退撫"), 1),
                      from("b1", "姓名"),
                      from("b1", "單位"),
                      from("b1", "職稱"),
                      from("b1", "職等"),
                      from("b1", "日"),
                      from("b4", "公提儲金"),
                      from("b4", "公提勞退"),
                      from("b4", "勞退舊"),
                      from("b4", "註"),
                      from("b1", "私退撫自付", "退撫增提"),
                      FieldDef::text(QStringLiteral("薪額"), payLevelWidth()),
                      from("b4", "所得"),
                      from("b4", "稅"),
                      FieldDef::text(QStringLiteral("支"), kGroupKeyWidth),
                      // The class name, or the unit when the register groups by unit.
                      FieldDef::text(QStringLiteral("支薪"), data::schema(u"b1").field(u"單位").width),
                      FieldDef::text(QStringLiteral("INX"), 3),
                      FieldDef::text(QStringLiteral("職"), 3),
                      from("b4", "月支薪額", "發"),
                      from("b1", "帳號"),
                      from("b4", "天"),
                      from("b1", "保險"),
                      from("b4", "保額"),
                      from("b4", "勞自")};
    for (int n = 1; n <= kSlots; ++n) f << n7(QStringLiteral("發%1").arg(n));
    f << n7(QStringLiteral("基金補退撫")) << n7(QStringLiteral("專戶補退撫"));
    for (int n = 1; n <= kSlots; ++n) f << n7(QStringLiteral("扣%1").arg(n));
    f << n7(QStringLiteral("基金扣退撫")) << n7(QStringLiteral("專戶扣退撫")) << n7(QStringLiteral("扣"));
    return f;
}

// Rows keep the order of the input, which lets runRegister pair row i of the table with entry i of
// the register's groups. The slot loops append whatever 發n and 扣n hold, so each must have kSlots
// entries or the columns after it shift.
RowSet registerTable(const QList<PaySheetRow>& rows) {
    RowSet out(registerFields());
    auto num = [](int64_t v) { return Value(Decimal(v)); };
    for (const PaySheetRow& r : rows) {
        QList<Value> row{Value(r.no),  num(r.補助公保), num(r.補助勞保), num(r.補助健保), num(r.補助退撫),
                         num(r.專戶退撫), Value(r.姓名), Value(r.單位), Value(r.職稱), Value(r.職等),
                         Value(r.日), num(r.公提儲金), num(r.公提勞退), num(r.勞退舊), Value(r.註),
                         num(r.退撫增提), Value(r.薪額), num(r.所得), num(r.稅), Value(r.支),
                         Value(r.支薪), Value(r.INX), Value(r.職), num(r.發), Value(r.帳號),
                         Value(r.天), Value(r.保險), num(r.保額), num(r.勞自)};
        for (int64_t v : r.發n) row << num(v);
        row << num(r.基金補退撫) << num(r.專戶補退撫);
        for (int64_t v : r.扣n) row << num(v);
        row << num(r.基金扣退撫) << num(r.專戶扣退撫) << num(r.扣);
        out.append(row);
    }
    return out;
}

Register buildRegister(const QString& month, const StaffFilter& staff, const RegisterOptions& options) {
    Register reg;
    reg.sheet = buildPaySheet(Caller::Register, month, staff);
    // Copied before the sort and before the group switches blank any fields, because 存底_A needs
    // the rows as the pay sheet delivered them.
    reg.built = reg.sheet.rows;
    sortInRegisterOrder(reg.sheet.rows, reg.sheet.switches.序);
    for (PaySheetRow& r : reg.sheet.rows) {
        // The group text has to be taken before the fields below are overwritten. With 支 "A" and
        // 單位 "X", grouping by unit records "A", a tab and "X", and the row then goes on with an
        // empty 支 and "X" as 支薪. When both switches are set, byUnit wins.
        if (options.byUnit) reg.groups.append(r.支 + u'\t' + r.單位);
        else if (options.singleGroup) reg.groups.append(QString());
        else reg.groups.append(r.支 + u'\t' + r.支薪);
        if (options.byUnit) {
            r.支.clear();
            r.支薪 = r.單位;
        } else if (options.singleGroup) {
            r.支.clear();
            r.支薪.clear();
        }
    }
    RegisterTotals& t = reg.totals;
    // A typed amount replaces the calculation entirely. Zero means nothing was typed, so a
    // contribution of zero cannot be forced from here.
    t.代償 = options.typedWageArrears != 0 ? options.typedWageArrears
                                          : wageArrears(reg.sheet.rows, reg.sheet.switches.償_比);
    int64_t burden = 0;
    for (const PaySheetRow& r : reg.sheet.rows) {
        t.發T += r.發;
        t.勞_自 += r.勞自;
        t.勞_補 += r.補助勞保;
        // Sums the employer items of the row; 補助勞保 counts here as well as in 勞_補. If these items
        // come to 9000 over all rows and 代償 is 500, T_補助 becomes 9500.
        burden += r.補助公保 + r.補助健保 + r.補助勞保 + r.補助退撫 + r.公提儲金 + r.公提勞退 + r.勞退舊;
    }
    t.T_發 = t.發T;
    t.T_補助 = burden + t.代償;
    return reg;
}

QHash<QString, Value> registerValues(const RegisterTotals& t) {
    auto num = [](int64_t v) { return Value(Decimal(v)); };
    return {{QStringLiteral("發T"), num(t.發T)},   {QStringLiteral("T_發"), num(t.T_發)},
            {QStringLiteral("勞_自"), num(t.勞_自)}, {QStringLiteral("勞_補"), num(t.勞_補)},
            {QStringLiteral("T_補助"), num(t.T_補助)}, {QStringLiteral("代償"), num(t.代償)}};
}

QString registerWorkbookPath() { return root::file(QStringLiteral("個人薪資.xls")); }

// First chooses the columns and their headings, then copies just those cells of each row. The two
// lists grow in step, so every heading stands over its own column.
void writeRegisterWorkbook(const Register& reg, const QString& path) {
    const RowSet table = registerTable(reg.sheet.rows);
    QList<int> columns;
    QStringList headings;
    const QList<FieldDef>& fields = table.fields();
    for (int i = 0; i < fields.size(); ++i) {
        const QString& name = fields[i].name;
        if (name == u"no" || name == u"帳號" || name == u"INX" || name == u"職") continue;
        QString heading = name;
        // The plain names 發 and 扣 are tested before the slot pattern. The pattern also wants a
        // digit in second place, so a name such as 發12 is read as slot 12 of the payable side.
        if (name == u"發") heading = QStringLiteral("應發金額");
        else if (name == u"所得") heading = QStringLiteral("應稅金額");
        else if (name == u"扣") heading = QStringLiteral("應扣金額");
        else if ((name.startsWith(u"發") || name.startsWith(u"扣")) && name.size() > 1 && name.at(1).isDigit()) {
            const int n = name.mid(1).toInt();
            const Slot& slot = reg.sheet.layout.slot(name.startsWith(u"發") ? Side::Payable : Side::Deduction, n);
            // Leaving the loop round here drops the column as well as its heading, so an unused
            // slot takes no space in the workbook.
            if (!slot.filled()) continue;
            heading = text::trim(slot.name);
        }
        columns.append(i);
        headings.append(heading);
    }
    xls::Workbook book;
    book.setHeadings(headings);
    for (const QList<Value>& row : table.rows()) {
        QList<Value> cells;
        for (int i : columns) {
            Value v = row[i];
            // Only text cells are trimmed; numbers pass through unchanged.
            if (auto s = std::get_if<QString>(&v)) v = text::trim(*s);
            cells.append(v);
        }
        book.addRow(cells);
    }
    book.save(path);
}

// Calculates once, writes both scratch tables, then takes either the workbook or the print branch.
// 代償 goes in rounded to whole dollars, and the amount used is put back into the context. A further
// run with the same context would therefore treat a non-zero result as typed.
void runRegister(RunContext& ctx) {
    RegisterOptions options;
    options.singleGroup = ctx.singleGroup;
    options.byUnit = ctx.byUnit;
    options.typedWageArrears = ctx.wageArrears.roundedInt();
    const Register reg = buildRegister(ctx.month, ctx.staff, options);
    ctx.wageArrears = Decimal(reg.totals.代償);

    registerTable(reg.built).writeTo(root::table(QStringLiteral("sql/存底_A")));
    const RowSet table = registerTable(reg.sheet.rows);
    table.writeTo(root::table(QStringLiteral("sql/存底")));

    if (ctx.toWorkbook) {
        const QString path = registerWorkbookPath();
        writeRegisterWorkbook(reg, path);
        const QString a1 = root::table(QStringLiteral("dbf/a1"));
        const dbf::Table unit = dbf::Table::open(a1);
        // The spreadsheet program is named in the first visible row of a1. With no visible row, an
        // empty entry or a path that does not exist, the user gets a message with the workbook's
        // location instead.
        const QString program = unit.visibleRows().isEmpty() ? QString() : unit.trimmed(unit.visibleRows().first(), u"excel");
        if (!program.isEmpty() && QFileInfo::exists(program)) {
            launcher::openWith(program, path);
            return;
        }
        prompt::message(QStringLiteral("「個人薪資」檔案產出於 %1!!").arg(QDir::toNativeSeparators(path)), prompt::kTitle,
                        prompt::Icon::Information);
        return;
    }

    // What the layout shows: without the account column when 帳號 is not ticked, without the
    // employer items when 不印補 is.
    RowSet shown = table;
    // Wide enough for the longest group text: the pay class key, one tab and a unit or class name.
    shown.addField(FieldDef::text(QStringLiteral("組"), kGroupKeyWidth + 1 + data::schema(u"b1").field(u"單位").width));
    for (int i = 0; i < shown.size(); ++i) {
        shown.set(i, u"組", Value(reg.groups.value(i)));
        if (!ctx.showAccount) shown.set(i, u"帳號", Value(QString()));
        // Blanking and zeroing touch only the copy meant for the layout. 存底 has already been
        // written and keeps the account numbers and employer amounts.
        if (ctx.noSubsidy)
            for (const char* f : {"補助公保", "補助勞保", "補助健保", "補助退撫", "公提儲金", "公提勞退", "勞退舊",
                                  "基金補退撫", "專戶補退撫"})
                shown.set(i, QString::fromUtf8(f), Value(Decimal(0)));
    }
    PrintRequest request = ctx.request(QStringLiteral("存底_固定"), shown);
    const QHash<QString, Value> values = registerValues(reg.totals);
    for (auto it = values.begin(); it != values.end(); ++it) request.values.insert(it.key(), it.value());
    // The employer total was summed from the real amounts, so it has to be replaced after the run
    // values are copied in; otherwise the zeroed columns would print above a non-zero total.
    if (ctx.noSubsidy) request.values.insert(QStringLiteral("T_補助"), Value(Decimal(0)));
    request.values.insert(QStringLiteral("註a"), Value(ctx.registerRemark));
    ctx.hand(request);
}

void addRegisterPrograms() { addProgram(QStringLiteral("清冊_存底"), runRegister); }

} // namespace lorq::reports
