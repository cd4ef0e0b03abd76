#pragma once
#include "platform/dbf/query.h"
#include "reports/catalogue.h"

// The month's taxable income: the list 清冊_稅 and the withholding statistics by method 統計_稅a.
namespace lorq::reports {

// 清冊_稅: 姓名, 單位, 所得, 稅, 非固, 非固稅, k; taxed persons first, then unit order and grade key.
dbf::RowSet taxableIncomeList(const QString& month, const StaffFilter& staff);
// The work list 清冊 (no, 所得, 稅, k, 非固, 非固稅), one row per person and category.
dbf::RowSet withholdingWorkList(const QString& month, const StaffFilter& staff);
// 統計_稅a: the four categories with their persons, taxable income and tax.
dbf::RowSet withholdingByMethod(const dbf::RowSet& workList);

void runTaxableIncomeList(RunContext& context);
void runWithholdingByMethod(RunContext& context);

} // namespace lorq::reports
