#pragma once
#include "platform/dbf/query.h"
#include "reports/paysheet.h"

// The pay-sheet workbook of "印至檔案": every staff member's sheet of the pay month, each amount
// beside a column holding its caption, as the table x11 and an Excel 5.0 workbook.
namespace lorq::reports {

// The title text of a pay month: "113 年 05 月".
QString periodText(const QString& year, const QString& month);

// x11 from a built export sheet, the layout row and the unit record's title and remark; rows
// ordered by pay class code, unit order, title order and name.
dbf::RowSet exportTable(const PaySheet& sheet, const QString& period, const QString& remark);

// Writes a1.年月 from the pay month, builds the sheet (no staff filter), writes sql/x11 and the
// workbook at `path` (replacing a file there). Shows nothing.
void exportPaySheets(const QString& year, const QString& month, const QString& path);

} // namespace lorq::reports
