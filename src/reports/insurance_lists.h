#pragma once
#include "platform/dbf/query.h"
#include "reports/catalogue.h"

// The month's insurance, pension and mutual-aid lists and statistics, the insured-amount
// overrides and the health insured amounts changed since the previous month. Each builds its
// table 清冊 (統計_互助 its own too) and prints it with the layout of its name.
namespace lorq::reports {

struct ListResult {
    dbf::RowSet table;
    QHash<QString, dbf::Value> values; // run values for the layout
    dbf::RowSet work = {};             // 統計_互助: its groups, written to 清冊 beside the table
};

ListResult healthList(const QString& month, const StaffFilter& staff);        // 清冊_健保
ListResult healthStatistics(const QString& month, const StaffFilter& staff);  // 統計_健保
ListResult civilList(const QString& month, const StaffFilter& staff);         // 清冊_公保
ListResult labourList(const QString& month, const StaffFilter& staff);        // 清冊_勞保
ListResult labourStatistics(const QString& month, const StaffFilter& staff);  // 統計_勞保 (writes a1.總)
ListResult pensionList(const QString& month, const StaffFilter& staff);       // 清冊_退撫
ListResult mutualAidList(const QString& month, const StaffFilter& staff);     // 清冊_互助
ListResult mutualAidStatistics(const QString& month, const StaffFilter& staff); // 統計_互助
ListResult overrideList();                                                    // 清冊_保額
ListResult labourPensionList(const QString& month, const StaffFilter& staff); // 清冊_勞退
ListResult healthChanges(const QString& month, const StaffFilter& staff);     // 清冊_調整

// The month key before `month` among the distinct month keys of b4, compared as numbers of
// year and month; empty when there is none.
QString previousMonthKey(const QStringList& monthKeys, const QString& month);

} // namespace lorq::reports
