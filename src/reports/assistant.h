#pragma once
#include "platform/dbf/query.h"

// The assistant pay of a month per unit with its cap marks (助理清冊), and the employer burden
// per person, month and item over a period (負擔明細).
namespace lorq::reports {

struct AssistantCaps {
    int64_t total = 0; // a1.助理上限: a unit's pay total
    int64_t daily = 0; // a1.日助理上限: a unit's pay to daily-paid staff
};

// 單位, 應發金額, 月薪總額, 日薪總額, 月薪人數, 日薪人數, 備註, by the units' report order.
dbf::RowSet assistantPay(const QString& monthKey, const AssistantCaps& caps);
// The period from `start` to `end` (month keys, compared as numbers): no, 單位, 月, 姓名, 職稱,
// 項目, 金額, 單序.
dbf::RowSet burdenDetails(const QString& start, const QString& end);
// The export order of the details: unit order, item, month, staff number.
dbf::RowSet burdenExportOrder(const dbf::RowSet& details);

} // namespace lorq::reports
