/*
 * Turns one month's pay sheet into a flat table in which captions sit in columns beside the values
 * they describe, then saves that table and a workbook made from it. exportPaySheets drives the
 * run: it stamps the period title on the unit record, reads the remark there, builds the sheet and
 * passes all three to exportTable. Column definitions and row values are two separate lists
 * matched by position alone, so a column added to one must be added at the same place in the
 * other.
 */
#include "reports/sheet_export.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/xls/workbook.h"

namespace lorq::reports {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

QString periodText(const QString& year, const QString& month) {
    return text::trim(year) + QStringLiteral(" 年 ") + text::trim(month) + QStringLiteral(" 月");
}

namespace {

// Takes type and width from the data schema, so an exported column follows its source table when
// the schema changes.
FieldDef of(const char* table, const char* field, const char* as = nullptr) {
    FieldDef f = data::schema(QString::fromUtf8(table)).field(QString::fromUtf8(field));
    if (as) f.name = QString::fromUtf8(as);
    return f;
}
// The captions written below have at most four characters, eight bytes in Big5, so they fit the
// ten allowed here.
FieldDef caption(const char* name) { return FieldDef::text(QString::fromUtf8(name), 10); }
FieldDef amount(const QString& name) { return FieldDef::number(name, 10); }

} // namespace

RowSet exportTable(const PaySheet& sheet, const QString& period, const QString& remark) {
    QList<FieldDef> f{of("b1", "mail"), of("a1", "年月"), of("a1", "通知"),
                      caption("A1"), of("b1", "姓名"),
                      of("b1", "郵號"), FieldDef::text(QStringLiteral("地址"), 120),
                      caption("a2"), of("b1", "單位"),
                      caption("a3"), of("b1", "職稱"),
                      caption("a4"), FieldDef::text(QStringLiteral("薪額"), payLevelWidth()),
                      caption("a41"), of("b1", "職等"),
                      caption("a42"), of("b1", "帳號"),
                      caption("a5"), of("b1", "保險"),
                      caption("A6"), of("b4", "保額"),
                      caption("A7"), of("b4", "健額"),
                      caption("a8"), of("b1", "健保口"),
                      caption("a9"), amount(QStringLiteral("發")),
                      caption("a10"), amount(QStringLiteral("所得")),
                      caption("a11"), amount(QStringLiteral("扣")),
                      caption("a12"), amount(QStringLiteral("a13"))};
    // Each slot gives a name and amount pair, and the tax pair stands between the payable and the
    // deduction slots. The row loops below must keep that order.
    for (int n = 1; n <= kSlots; ++n)
        f << FieldDef::text(QStringLiteral("發%1_a").arg(n), 24) << FieldDef::number(QStringLiteral("發%1_b").arg(n), 7);
    f << caption("a14") << amount(QStringLiteral("稅"));
    for (int n = 1; n <= kSlots; ++n)
        f << FieldDef::text(QStringLiteral("扣%1_a").arg(n), 24) << FieldDef::number(QStringLiteral("扣%1_b").arg(n), 7);

    // The sheet is const, so a copy is sorted. A later key counts only when the earlier ones
    // compare equal, and rows equal on all four stay in sheet order.
    QList<PaySheetRow> rows = sheet.rows;
    std::stable_sort(rows.begin(), rows.end(), [](const PaySheetRow& x, const PaySheetRow& y) {
        if (int c = big5::compare(x.支, y.支)) return c < 0;
        if (int c = big5::compare(x.INX, y.INX)) return c < 0;
        if (int c = big5::compare(x.職, y.職)) return c < 0;
        return big5::compare(x.姓名, y.姓名) < 0;
    });
    auto num = [](int64_t v) { return Value(Decimal(v)); };
    auto txt = [](const char* s) { return Value(QString::fromUtf8(s)); };
    RowSet out(f);
    for (const PaySheetRow& r : rows) {
        // One value for each column defined above, in the same order. Net pay has no field of its
        // own in the row and is worked out here: 50000 payable less 8000 deducted gives 42000.
        QList<Value> row{Value(r.mail), Value(period), Value(remark),
                         txt("姓名"), Value(r.姓名),
                         Value(r.郵號), Value(r.地址),
                         txt("單位"), Value(r.單位),
                         txt("職稱"), Value(r.職稱),
                         txt("薪額"), Value(r.薪額),
                         txt("職等"), Value(r.職等),
                         txt("帳號"), Value(r.帳號),
                         txt("保險"), Value(r.保險),
                         txt("保險額"), num(r.保額),
                         txt("健保額"), num(r.健額),
                         txt("健保口"), Value(r.健保口),
                         txt("應發金額"), num(r.發),
                         txt("應稅金額"), num(r.所得),
                         txt("應扣金額"), num(r.扣),
                         txt("實發金額"), num(r.發 - r.扣)};
        // Slots are numbered from 1 in the layout but from 0 in the row's arrays, hence n - 1. An
        // unnamed slot still writes its blank caption and its amount, which keeps later columns in
        // place.
        for (int n = 1; n <= kSlots; ++n)
            row << Value(text::trim(sheet.layout.slot(Side::Payable, n).name)) << num(r.發n[n - 1]);
        row << txt("所得稅") << num(r.稅);
        for (int n = 1; n <= kSlots; ++n)
            row << Value(text::trim(sheet.layout.slot(Side::Deduction, n).name)) << num(r.扣n[n - 1]);
        out.append(row);
    }
    return out;
}

void exportPaySheets(const QString& year, const QString& month, const QString& path) {
    const QString period = periodText(year, month);
    // Year and month are joined without padding, so "113" and "05" give "11305" while "5" would
    // give "1135", another key.
    const QString key = text::trim(year) + text::trim(month);
    dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    // The first visible row of a1 is taken as the unit record. With no rows the index is -1: no
    // title is stored, the remark stays empty and the export still goes on.
    const int unit = a1.visibleRows().value(0, -1);
    QString remark;
    if (unit >= 0) {
        a1.setText(unit, u"年月", period);
        remark = a1.trimmed(unit, u"通知");
    }
    const PaySheet sheet = buildPaySheet(Caller::Export, key);
    // The table and the workbook come from the same rows, so they hold the same data. The workbook
    // is last; if writing it fails, the a1 title and x11 have already been replaced.
    const RowSet x11 = exportTable(sheet, period, remark);
    x11.writeTo(root::table(QStringLiteral("sql/x11")));
    xls::exportRows(x11, path);
}

} // namespace lorq::reports
