/*
 * Builds the tables behind a month's pay notices, on paper and by e-mail, from the rows that
 * buildPaySheet returns. The paper path filters and sorts the rows, turns them into one table,
 * writes it to sql/存底 and hands it to the print request. The mail path first writes the pay period
 * to a1, then builds its sheet, writes the same kind of table with extra columns and a second one
 * of captions and amounts, and passes the latter to the mailer. Both table builders fill their
 * rows by position, so column list and value list have to change together.
 */
#include "reports/notices.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "reports/programs.h"
#include "reports/sheet_export.h"

namespace lorq::reports {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

// The definition comes from the schema, so type and width follow the stored field; as changes only
// the name in this copy.
FieldDef of(const char* table, const char* field, const char* as = nullptr) {
    FieldDef f = data::schema(QString::fromUtf8(table)).field(QString::fromUtf8(field));
    if (as) f.name = QString::fromUtf8(as);
    return f;
}
// Slot amounts of the notices: six digits, and one more for a negative correction.
FieldDef slotAmount(const QString& name) { return FieldDef::number(name, 7); }
Value num(int64_t v) { return Value(Decimal(v)); }
Value txt(const char* s) { return Value(QString::fromUtf8(s)); }

QString unitValue(const dbf::Table& a1, QStringView field) {
    const QList<int> rows = a1.visibleRows();
    return rows.isEmpty() ? QString() : a1.trimmed(rows.first(), field);
}

} // namespace

// ---- Printed notices ---------------------------------------------------------------------

RowSet noticeTable(const QList<PaySheetRow>& rows, bool mailed) {
    QList<FieldDef> f{of("b1", "no"),    of("b1", "姓名"), of("b1", "單位"),     of("b1", "職稱"),
                      FieldDef::text(QStringLiteral("薪額"), payLevelWidth()), of("b4", "所得"), of("b4", "稅"),
                      of("b1", "支薪"),  FieldDef::text(QStringLiteral("INX"), 3), of("b4", "月支薪額", "發"),
                      of("b4", "註"),    of("b1", "職等"), of("b1", "保險"),     of("b1", "健保口"),
                      of("b1", "扶養"),  of("b1", "抵扣"), of("b1", "免稅比"),   of("b1", "日"),
                      of("b4", "保額"),  of("b4", "健額"), of("b4", "天"),       of("b4", "公提勞退"),
                      FieldDef::text(QStringLiteral("職"), 3)};
    // Payable slots come first, then deduction slots, then 扣 and 實發; the loops over 發n and 扣n
    // below append the values in this same order.
    for (int n = 1; n <= kSlots; ++n) f << slotAmount(QStringLiteral("發%1").arg(n));
    for (int n = 1; n <= kSlots; ++n) f << slotAmount(QStringLiteral("扣%1").arg(n));
    f << slotAmount(QStringLiteral("扣"));
    // Net pay, for the notice to print (its layout cannot subtract).
    f << FieldDef::number(QStringLiteral("實發"), 10);
    if (mailed) f << of("b1", "mail") << of("b1", "專業") << of("b1", "勞退");
    RowSet out(f);
    for (const PaySheetRow& r : rows) {
        QList<Value> row{Value(r.no),   Value(r.姓名), Value(r.單位),   Value(r.職稱), Value(r.薪額),
                         num(r.所得),   num(r.稅),     Value(r.支),     Value(r.INX),  num(r.發),
                         Value(r.註),   Value(r.職等), Value(r.保險),   Value(r.健保口), Value(r.扶養),
                         Value(r.抵扣), Value(r.免稅比), Value(r.日),   num(r.保額),   num(r.健額),
                         Value(r.天),   num(r.公提勞退), Value(r.職)};
        for (int64_t v : r.發n) row << num(v);
        for (int64_t v : r.扣n) row << num(v);
        // 扣 already contains the income tax, added in buildPaySheet, so 實發 needs no further
        // deduction: 發 50000 with slot deductions 3000 and tax 1000 has 扣 4000 and 實發 46000.
        row << num(r.扣) << num(r.發 - r.扣);
        if (mailed) row << Value(r.mail) << Value(r.專業) << num(r.勞退);
        out.append(row);
    }
    return out;
}

void sortNotices(QList<PaySheetRow>& rows, int setting) {
    std::stable_sort(rows.begin(), rows.end(), [setting](const PaySheetRow& x, const PaySheetRow& y) {
        if (int c = big5::compare(x.支, y.支)) return c < 0;
        if (int c = big5::compare(x.INX, y.INX)) return c < 0;
        // Equal amounts leave the comparison here without looking at the name, so such persons
        // keep the order in which the sheet was built.
        if (setting == 2) return x.發n[0] > y.發n[0];
        if (setting == 3) return big5::compare(x.職, y.職) < 0;
        return big5::compare(x.姓名, y.姓名) < 0;
    });
}

QList<PaySheetRow> printedNotices(const QString& month, const StaffFilter& staff) {
    PaySheet sheet = buildPaySheet(Caller::PrintedNotice, month, staff);
    const dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    QList<PaySheetRow> rows;
    if (payroll::mailer::paperSuppressed(a1)) {
        // The addresses are read from b1 and not from the sheet rows, since a row that
        // buildPaySheet appends for a non-fixed item of a printed notice has no mail.
        const dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
        QSet<QString> mailed;
        for (int r : b1.visibleRows())
            if (!b1.isDeleted(r) && !b1.trimmed(r, u"mail").isEmpty()) mailed.insert(b1.trimmed(r, u"no"));
        for (const PaySheetRow& r : sheet.rows)
            if (!mailed.contains(r.no)) rows.append(r);
    } else {
        rows = sheet.rows;
    }
    sortNotices(rows, sheet.switches.序);
    return rows;
}

void runPrintedNotices(RunContext& ctx) {
    const RowSet table = noticeTable(printedNotices(ctx.month, ctx.staff));
    table.writeTo(root::table(QStringLiteral("sql/存底")));
    ctx.hand(ctx.request(QStringLiteral("通知_薪資"), table));
}

// ---- E-mailed notices --------------------------------------------------------------------

RowSet mailTable(const PaySheet& sheet, const QString& school, const QString& period, const QString& remark) {
    auto caption = [](const char* name) { return FieldDef::text(QString::fromUtf8(name), 10); };
    auto amount = [](const char* name) { return FieldDef::number(QString::fromUtf8(name), 10); };
    // 薪額 has only the width of 月支 here, where noticeTable takes payLevelWidth: the mailed profile
    // leaves the professional key out of 薪額, and 專業 has its own column.
    QList<FieldDef> f{of("b1", "mail"),   of("a1", "校名"),  of("a1", "年月"),  of("a1", "通知"),
                      caption("A1"),      of("b1", "姓名"),  caption("A2"),     of("b1", "單位"),
                      caption("A3"),      of("b1", "職稱"),  caption("A4"),     of("b1", "月支", "薪額"),
                      caption("AA4"),     of("b1", "專業"),  caption("A5"),     of("b1", "保險"),
                      of("b1", "勞退"),   of("b1", "免稅比"), caption("A6"),    of("b4", "保額"),
                      caption("A7"),      of("b4", "健額"),  caption("A8"),     of("b1", "健保口"),
                      of("b4", "公提勞退"), FieldDef::text(QStringLiteral("補勞退"), 10),
                      caption("A9"),      amount("發"),      caption("A10"),    amount("所得"),
                      caption("A11"),     amount("扣"),      caption("A12"),    amount("A13")};
    // Caption and amount alternate slot by slot, unlike in noticeTable; the loops that fill the
    // row keep the same alternation.
    for (int n = 1; n <= kSlots; ++n)
        f << FieldDef::text(QStringLiteral("發%1_A").arg(n), 24) << slotAmount(QStringLiteral("發%1_B").arg(n));
    f << caption("A14") << amount("稅");
    for (int n = 1; n <= kSlots; ++n)
        f << FieldDef::text(QStringLiteral("扣%1_A").arg(n), 24) << slotAmount(QStringLiteral("扣%1_B").arg(n));
    f << FieldDef::text(QStringLiteral("勞退制"), 4) << FieldDef::text(QStringLiteral("勞退金"), 10);

    // The sheet is const, so a copy is sorted. The order is pay class, unit order, title order,
    // name, whatever the unit's 序 setting says.
    QList<PaySheetRow> rows = sheet.rows;
    std::stable_sort(rows.begin(), rows.end(), [](const PaySheetRow& x, const PaySheetRow& y) {
        if (int c = big5::compare(x.支, y.支)) return c < 0;
        if (int c = big5::compare(x.INX, y.INX)) return c < 0;
        if (int c = big5::compare(x.職, y.職)) return c < 0;
        return big5::compare(x.姓名, y.姓名) < 0;
    });
    RowSet out(f);
    for (const PaySheetRow& r : rows) {
        // Whoever has no address is left out here, but remains in the 存底 that mailNotices writes
        // from the unfiltered sheet.
        if (text::trim(r.mail).isEmpty()) continue;
        // Blanks go, full-width spaces stay.
        QString notice = text::trim(remark) + r.註;
        notice.remove(u' ');
        QList<Value> row{Value(r.mail),  Value(school),  Value(period),  Value(notice),
                         txt("姓名"),    Value(r.姓名),  txt("單位"),    Value(r.單位),
                         txt("職稱"),    Value(r.職稱),  txt("薪額"),    Value(r.薪額),
                         txt("專業"),    Value(r.專業),  txt("保險"),    Value(r.保險),
                         num(r.勞退),    Value(r.免稅比), txt("保險額"), num(r.保額),
                         txt("健保額"),  num(r.健額),    txt("健保口"),  Value(r.健保口),
                         num(r.公提勞退), Value(r.公提勞退 == 0 ? QString() : QStringLiteral("補助勞退金")),
                         txt("應發金額"), num(r.發),     txt("應稅金額"), num(r.所得),
                         txt("應扣金額"), num(r.扣),     txt("實發金額"), num(r.發 - r.扣)};
        for (int n = 1; n <= kSlots; ++n)
            row << Value(text::trim(sheet.layout.slot(Side::Payable, n).name)) << num(r.發n[n - 1]);
        row << txt("所得稅") << num(r.稅);
        for (int n = 1; n <= kSlots; ++n)
            row << Value(text::trim(sheet.layout.slot(Side::Deduction, n).name)) << num(r.扣n[n - 1]);
        // Schemes 1 and 2 have a name and other values leave 勞退制 blank, while 勞退金 is filled for
        // anything but 0.
        row << Value(r.勞退 == 1 ? QStringLiteral("新制") : r.勞退 == 2 ? QStringLiteral("舊制") : QString())
            << Value(r.勞退 != 0 ? QStringLiteral("勞工退休金") : QString());
        out.append(row);
    }
    return out;
}

// Collects column names of mailTable as the keys to be replaced. A13 goes with the amounts because
// it holds the net pay, not a caption, which is why the caption loop stops at 12 and A14 is added
// separately.
payroll::mailer::Notice monthNotice() {
    using payroll::mailer::Key;
    using payroll::mailer::SubjectPart;
    payroll::mailer::Notice n;
    n.stem = QStringLiteral("月薪");
    QStringList fields{QStringLiteral("mail"), QStringLiteral("校名"), QStringLiteral("年月"), QStringLiteral("通知")};
    for (int i = 1; i <= 12; ++i) fields << QStringLiteral("A%1").arg(i);
    fields << QStringLiteral("A14");
    for (const char* f : {"姓名", "單位", "職稱", "薪額", "保險", "勞退", "保額", "健額", "發", "所得", "扣", "A13", "稅"})
        fields << QString::fromUtf8(f);
    for (int i = 1; i <= kSlots; ++i) fields << QStringLiteral("發%1_A").arg(i) << QStringLiteral("扣%1_A").arg(i);
    for (int i = 1; i <= kSlots; ++i) fields << QStringLiteral("發%1_B").arg(i) << QStringLiteral("扣%1_B").arg(i);
    n.keys = payroll::mailer::keys(fields);
    n.keys.append(Key{QStringLiteral("健保口"), 2});
    n.subject = {SubjectPart::field(QStringLiteral("校名")), SubjectPart::field(QStringLiteral("年月")),
                 SubjectPart::literal(QStringLiteral("薪資所得通知"))};
    return n;
}

payroll::mailer::Outcome mailNotices(const QString& year, const QString& month, const StaffFilter& staff) {
    // A blank year or month leaves before a table is opened, so a1 and both output files stay as
    // they were.
    if (text::trim(year).isEmpty() || text::trim(month).isEmpty()) return {};
    const QString period = periodText(year, month);
    dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    // Without a visible row the index is -1 and the period is not written; buildPaySheet then
    // throws, because it needs a row of a1.
    const int unit = a1.visibleRows().value(0, -1);
    if (unit >= 0) a1.setText(unit, u"年月", period);
    // The month key is the two trimmed texts joined, for example 113 and 05 to 11305, and has to
    // equal the trimmed 年月 of the b4 and b3 rows.
    const PaySheet sheet = buildPaySheet(Caller::MailedNotice, text::trim(year) + text::trim(month), staff);
    noticeTable(sheet.rows, true).writeTo(root::table(QStringLiteral("sql/存底")));
    const RowSet x11 = mailTable(sheet, unitValue(a1, u"校名"), period, unitValue(a1, u"通知"));
    x11.writeTo(root::table(QStringLiteral("sql/x11")));
    // Both files are written by now; without recipients the mailer is not started.
    if (x11.isEmpty()) return {};
    return payroll::mailer::run(a1, x11, monthNotice());
}

void addNoticePrograms() { addProgram(QStringLiteral("清冊_通知"), runPrintedNotices); }

} // namespace lorq::reports
