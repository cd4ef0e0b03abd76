#pragma once
#include "platform/dbf/query.h"
#include "reports/catalogue.h"

// Lists of the staff table itself: the staff master list 清冊_資料 with each person's standard
// pay amounts, and the address labels 地址_橫 / 地址_直.
namespace lorq::reports {

// `month` may be empty: the insured amounts are then 0.
dbf::RowSet staffMasterList(const QString& month, const StaffFilter& staff);
// 姓名, 郵號, 住址, 單位, by unit order and name.
dbf::RowSet addressLabels(const StaffFilter& staff);

void runStaffMasterList(RunContext& context);
void runAddressLabels(RunContext& context); // option 17 地址_橫, 18 地址_直

} // namespace lorq::reports
