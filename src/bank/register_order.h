#pragma once
#include "platform/dbf/query.h"

namespace lorq::bank {

// The register order a1.序 over the transfer detail: pay class 支, unit order inx, then
// 1 姓名; 2 薪額 descending, 姓名; 3 title order 職, 薪額 descending, 姓名. Any other setting
// leaves the persons in staff-number order.
dbf::RowSet inRegisterOrder(const dbf::RowSet& rows, int setting);

} // namespace lorq::bank
