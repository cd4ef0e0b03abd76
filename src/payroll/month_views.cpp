/*
 * Maps each view of the month screen to a fixed column table, built on first use and then handed
 * out by reference. The tables in viewColumns are the single source: shownFields and storedFields
 * walk them in column order, so a column changed there changes both what is shown and what is
 * written back. Placeholder columns pad the shorter tables and drop out of both lists.
 */
#include "payroll/month_views.h"

namespace lorq::payroll {

namespace {

ViewColumn col(const char* field, const char* caption, bool stored) {
    return {QString::fromUtf8(field), QString::fromUtf8(caption), stored};
}
// Its field is empty and stored is false, so it is skipped by shownFields and storedFields alike.
ViewColumn none() { return {}; }

} // namespace

QString viewCaption(MonthView view) {
    switch (view) {
    case MonthView::Payable: return QStringLiteral("應發");
    case MonthView::Deductions: return QStringLiteral("應扣");
    case MonthView::Other: return QStringLiteral("其他");
    case MonthView::None: break;
    }
    return QString();
}

const QList<ViewColumn>& viewColumns(MonthView view) {
    // Taxable income and tax follow from the pay items through the withholding step, so the
    // payable view shows them without storing what is typed over them; likewise the
    // supplementary premium, and its base is set only through the override box.
    static const QList<ViewColumn> payable = {
        col("月支薪額", "月支", true),   col("專業加給", "專業", true),     col("主管加給", "主管", true),
        col("地域加給", "地域加", true), col("技術", "技術加", true),       col("警勤", "危險加", true),
        col("所得", "應稅", false),      col("稅", "所得稅", false),        col("原月支薪額", "原月支", true),
        col("原專業加給", "原專業", true), col("原主管加給", "原主管", true),
    };
    // Nine real columns and two placeholders make the eleven that each view must fill.
    static const QList<ViewColumn> deductions = {
        col("公自", "自公保", true),     col("補助公保", "補公保", true), col("勞自", "自勞保", true),
        col("補助勞保", "補勞保", true), col("健自", "自健保", true),     col("補助健保", "補健保", true),
        col("退自", "自退撫", true),     col("補助退撫", "補退撫", true), col("福利互助", "福利金", true),
        none(),                          none(),
    };
    static const QList<ViewColumn> other = {
        col("自提儲金", "自提儲", true), col("公提儲金", "公提儲", true), col("自提勞退", "自勞新", true),
        col("公提勞退", "公勞新", true), col("勞退舊", "公勞舊", true),   col("補充保費", "補充保費", false),
        col("健額", "健保額", false),    none(),                          none(),
        none(),                          none(),
    };
    // Eleven default columns, so code that indexes columns 3 to 13 stays in range with no view
    // chosen.
    static const QList<ViewColumn> empty(kViewColumns, ViewColumn());
    switch (view) {
    case MonthView::Payable: return payable;
    case MonthView::Deductions: return deductions;
    case MonthView::Other: return other;
    case MonthView::None: break;
    }
    return empty;
}

QStringList shownFields(MonthView view) {
    QStringList out;
    for (const ViewColumn& c : viewColumns(view))
        if (!c.field.isEmpty()) out.append(c.field);
    return out;
}

// Computed columns are left out: the payable view shows eleven fields and stores nine, without 所得
// and 稅.
QStringList storedFields(MonthView view) {
    QStringList out;
    for (const ViewColumn& c : viewColumns(view))
        if (c.stored) out.append(c.field);
    return out;
}

} // namespace lorq::payroll
