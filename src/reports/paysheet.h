#pragma once
#include "platform/core/decimal.h"
#include "platform/dbf/query.h"
#include "reports/catalogue.h"
#include "reports/columns.h"
#include <QDate>
#include <QList>
#include <QString>
#include <array>

namespace lorq::dbf {
class Table;
}

// The pay sheet of a month: one row per person with the twelve payable and twelve deduction
// amounts that the report column layout d1 names, built from the fixed-pay rows b4 and the
// non-fixed rows b3. One builder serves every caller; a caller's profile says which code
// tables a row must be found in, which totals and which rows are dropped.
//
// Every build first writes the displayed deductions 自付公保, 自付勞保, 自付健保, 自付退撫 of every
// b4 row of the month from the employee shares 公自, 勞自, 健自, 退自, whichever caller builds;
// a sheet that shows deductions with the employer parts (a1.政 = 1 and a1.含 = 1, register and
// export) adds them in memory, so that b4 never depends on the report that ran last.
namespace lorq::reports {

enum class Caller {
    Register,      // 清冊_存底, the monthly pay register and 個人薪資.xls
    PrintedNotice, // 清冊_通知
    MailedNotice,  // the e-mailed notices of the month
    ClassSummary,  // 清冊_統計: class summary and transfer totals
    Export,        // "印至檔案": the pay-sheet workbook
};

// The unit-record switches a build reads.
struct SheetSwitches {
    int 政 = 0;   // pay sheets show the employer-paid items
    int 含 = 0;   // personal deductions include the employer-paid parts
    int 非扣 = 0; // 0: deductions are standing rows (every month key); 1: per month
    int 序 = 1;   // register order
    Decimal 償_比; // wage-arrears fund rate
    static SheetSwitches fromUnit(const dbf::Table& a1);
};

// One person's row. Text as stored trimmed; amounts in whole dollars.
struct PaySheetRow {
    QString no, 姓名, 單位, 職稱, 職等;
    QDate 日;
    QString 薪額;     // trimmed b1.月支, and for 區專 beginning with 公 three blanks and b1.專業
    int64_t 所得 = 0; // b4.所得 plus the taxable parts of the laid-out payable items
    int64_t 稅 = 0;
    QString 支;       // pay class code b1.支薪
    QString 支薪;     // pay class name a9.支薪
    QString INX;      // unit report order a7.inx
    QString 職;       // title report order a6.inx
    int64_t 發 = 0;   // total payable
    int64_t 扣 = 0;   // total deductions
    QString 帳號;
    Decimal 天;
    QString 保險;
    int64_t 保額 = 0, 健額 = 0, 勞自 = 0;
    int64_t 公自 = 0, 健自 = 0, 退自 = 0; // the employee shares of b4
    int64_t 補助公保 = 0, 補助勞保 = 0, 補助健保 = 0, 補助退撫 = 0;
    int 專戶退撫 = 0; // b1.新制退撫
    int64_t 公提儲金 = 0, 自提儲金 = 0, 公提勞退 = 0, 自提勞退 = 0, 勞退舊 = 0;
    QString 註;
    int64_t 退撫增提 = 0; // b1.私退撫自付
    std::array<int64_t, kSlots> 發n{};
    std::array<int64_t, kSlots> 扣n{};
    int64_t 基金補退撫 = 0, 專戶補退撫 = 0, 基金扣退撫 = 0, 專戶扣退撫 = 0;
    // Staff-record fields of the notices and the export.
    QString mail, 專業, 郵號, 地址;
    int 勞退 = 0;
    Decimal 健保口, 扶養, 抵扣, 免稅比;
    bool fromFixedPay = false; // false: appended for a non-fixed item

    int64_t slotPayable() const; // 發1 + ... + 發12
    int64_t slotDeductions() const;
    // The seven employer-paid items: 補助公保, 補助勞保, 補助健保, 補助退撫, 公提勞退, 公提儲金, 勞退舊.
    int64_t employerItems() const;
};

struct PaySheet {
    Caller caller = Caller::Register;
    QString month;
    ColumnLayout layout;
    SheetSwitches switches;
    QList<PaySheetRow> rows; // in building order: the fixed rows, then the persons appended
    // The fixed rows as the joins took them, before the slots were filled and rows dropped.
    QList<PaySheetRow> fixedRows;
};

// The tables a build reads (b4 is written: the displayed deductions).
struct SheetSources {
    dbf::Table& b4;
    const dbf::Table& b3;
    const dbf::Table& b1;
    const dbf::Table& a6;
    const dbf::Table& a7;
    const dbf::Table& a9;
    const dbf::Table& a1;
    ColumnLayout layout;
};

// Builds the sheet of `month` for a caller. The staff filter narrows every caller but the
// export.
PaySheet buildPaySheet(Caller caller, const QString& month, const StaffFilter& staff, SheetSources& sources);
// The same over the tables of the installation root (dbf/..., and d1 of the root).
PaySheet buildPaySheet(Caller caller, const QString& month, const StaffFilter& staff = StaffFilter());

// The width of the pay-level text 薪額 in every sheet table: b1.月支, three blanks, b1.專業.
int payLevelWidth();

// ---- Register order a1.序 ------------------------------------------------------------------
//
// Pay class code, unit order, then: 1 姓名; 2 薪額 descending, 姓名; 3 title order 職, 薪額
// descending, 姓名; any other setting as 1. Stable. For a table of another screen: name the
// columns that hold the pay class code, the unit order, the title order and the pay level.
struct RegisterColumns {
    QString payClass = QStringLiteral("支");
    QString unitOrder = QStringLiteral("INX");
    QString titleOrder = QStringLiteral("職");
    QString level = QStringLiteral("薪額");
    QString name = QStringLiteral("姓名");
};
QList<dbf::RowSet::SortKey> registerOrderKeys(int setting, const RegisterColumns& columns = {});
dbf::RowSet inRegisterOrder(const dbf::RowSet& rows, int setting, const RegisterColumns& columns = {});
void sortInRegisterOrder(QList<PaySheetRow>& rows, int setting);

// ---- Wage-arrears contribution 代償 --------------------------------------------------------
//
// Whether a person's insured salary counts: every labour-insured code but 勞保墊, 勞保無無,
// 勞保職無 and 勞保僅, which pay nothing into the wage-arrears fund.
bool countsForWageArrears(const QString& insuranceCode);
// round(sum of insured salaries * rate), half away from zero.
int64_t wageArrearsOf(int64_t insuredSum, const Decimal& rate);
// Over sheet rows: the insured salary 保額 of the rows whose labour shares (by default 勞自 +
// 補助勞保) are above 0 and whose code counts.
int64_t wageArrears(const QList<PaySheetRow>& rows, const Decimal& rate);
int64_t wageArrears(const QList<PaySheetRow>& rows, const Decimal& rate,
                    const std::function<int64_t(const PaySheetRow&)>& labourShares);

} // namespace lorq::reports
