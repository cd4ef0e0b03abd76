#pragma once
#include "reports/paysheet.h"

// The monthly pay register 清冊_存底: the register's pay sheet in register order with its group
// switches and totals, printed with the layout 存底_固定 or copied into 個人薪資.xls.
namespace lorq::reports {

struct RegisterOptions {
    bool singleGroup = false; // 分: one group instead of one per pay class
    bool byUnit = false;      // 單分: one group per unit (within the pay-class order)
    int64_t typedWageArrears = 0; // 代償 handed in: 0 = compute it
};

struct RegisterTotals {
    int64_t 發T = 0;    // sum of 發
    int64_t T_發 = 0;   // the same, whole dollars
    int64_t 勞_自 = 0;  // sum of 勞自
    int64_t 勞_補 = 0;  // sum of 補助勞保
    int64_t T_補助 = 0; // the employer burden, 代償 included
    int64_t 代償 = 0;   // the wage-arrears contribution used
};

struct Register {
    PaySheet sheet;        // rows in register order, the group switches applied
    QList<PaySheetRow> built; // the rows in building order (存底_A)
    // The printed group of each row of the sheet: its pay class and class name, or its pay
    // class and unit when grouped by unit (so that a unit whose staff end one pay class and
    // begin the next still prints as one group per class), or one group for all.
    QStringList groups;
    RegisterTotals totals;
};

Register buildRegister(const QString& month, const StaffFilter& staff, const RegisterOptions& options);

// The scratch table 存底 (and 存底_A) of the register, in its column order.
QList<dbf::FieldDef> registerFields();
dbf::RowSet registerTable(const QList<PaySheetRow>& rows);
// The run values of the layout 存底_固定.
QHash<QString, dbf::Value> registerValues(const RegisterTotals& totals);

// The workbook copy: 存底 with 發, 所得, 扣 as 應發金額, 應稅金額, 應扣金額, each filled slot headed
// with its item name, empty slots, no, 帳號, INX and 職 left out.
void writeRegisterWorkbook(const Register& reg, const QString& path);
QString registerWorkbookPath(); // 個人薪資.xls in the installation root

// The catalogue program 清冊_存底 over a run context (month, staff, switches, 代償 in and out).
void runRegister(RunContext& context);

} // namespace lorq::reports
