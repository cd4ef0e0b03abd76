#pragma once
#include "platform/dbf/query.h"
#include "reports/catalogue.h"
#include "reports/paysheet.h"

// 清冊_統計: the month's pay sheet summed per pay class (option 3, layout 清冊_統計) and the
// totals the unit transfers (option 20, layout 統計_轉帳, values only).
namespace lorq::reports {

// 存底_A of the class summary.
dbf::RowSet summarySheetTable(const QList<PaySheetRow>& rows);
// 統計: one row per pay class code present, ordered by it, with the class name from a9.
dbf::RowSet classSummary(const QList<PaySheetRow>& rows, const dbf::Table& a9);

// The transfer totals. The employee shares of the four schemes are taken from b4 by name
// (公自, 退自, 健自, 勞自), whatever slots the layout gives them; 總_扣5 and 總_扣6 count when the
// layout's deduction slot 5 (6) is not a fixed item or names 補充保費.
QHash<QString, dbf::Value> transferTotals(const PaySheet& sheet);

void runSummary(RunContext& context);

} // namespace lorq::reports
