/*
 * Ties each function button of the main screen to its caption, group and a factory for its dialog.
 * The table is built once, on first use, and holds only factories, so no screen is constructed and
 * no screen's tables are opened until an entry's make is called. Lookup by button name goes
 * through the same table.
 */
#include "shell/function_screens.h"
#include "bank/screens/xb5_screen.h"
#include "bank/screens/xb11_screen.h"
#include "bank/screens/xb7_screen.h"
#include "annual/screens/xa5_screen.h"
#include "annual/screens/xa6_screen.h"
#include "annual/screens/xd1_screen.h"
#include "master/screens/xa1_screen.h"
#include "master/screens/xa4_screen.h"
#include "master/screens/xa2_screen.h"
#include "master/screens/xa3_screen.h"
#include "master/screens/xb6_screen.h"
#include "payroll/screens/xb1_screen.h"
#include "payroll/screens/xb2_screen.h"
#include "payroll/screens/xb3_screen.h"
#include "payroll/screens/xb8_screen.h"
#include "reports/screens/pension_changes_editor.h"
#include "reports/screens/xb4_screen.h"
#include "bonus/screens/xc3_screen.h"
#include "bonus/screens/xc4_screen.h"
#include "bonus/screens/xc5_screen.h"
#include "allowances/screens/xc1_screen.h"
#include "allowances/screens/xc2_screen.h"
#include "allowances/screens/xc6_screen.h"
#include "allowances/screens/xc8_screen.h"
#include "platform/services/prompt.h"

namespace lorq::shell {

namespace {
// Group headings, shared by the entries so that those of one group carry identical text.
const QString kBasic = QStringLiteral("基本資料");
const QString kMonthly = QStringLiteral("每月薪資");
const QString kOther = QStringLiteral("其他作業");

// Gives a factory for a screen whose constructor needs only the parent. Screens that need another
// argument or some preparation have their own lambda in the table.
template <class Screen>
std::function<QDialog*(QWidget*)> make() {
    return [](QWidget* parent) -> QDialog* { return new Screen(parent); };
}

// The employment-savings hand-over that the fixed-pay month screen opens without waiting:
// a window of its own over that screen, which stays usable; it goes when it is released.
void openSavingsHandOver(QWidget* parent) {
    // Handed to Xb1Screen as a constructor argument by entry A07, and called with the widget that
    // is to be the parent.
    auto* screen = new bank::Xb11Screen(parent);
    // show() returns at once, so no caller is left to delete the window. Without this attribute
    // each closed window would stay in memory until its parent is destroyed.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->setWindowModality(Qt::NonModal);
    screen->show();
}
} // namespace

// Each screen, as it is built, gets its factory here.
const QList<FunctionScreen>& functionScreens() {
    // The values of an entry follow the field order of FunctionScreen. The sequence is that of the
    // groups, not of the numbers: A12 follows A06, and A19 and A20 come before A13. A10 installs
    // the change record editor each time before it makes its screen.
    static const QList<FunctionScreen> all = {
        {"A01", "設定單位基本資料", kBasic, "XA1", make<master::Xa1Screen>()},
        {"A02", "全國待遇支給要點", kBasic, "XA2", make<master::Xa2Screen>()},
        {"A03", "各項薪資扣繳標準", kBasic, "XA3", make<master::Xa3Screen>()},
        {"A04", "設定同仁基本資料", kBasic, "XA4", make<master::Xa4Screen>()},
        {"A05", "開立年度保險證明", kBasic, "XA5", make<annual::Xa5Screen>()},
        {"A06", "所得稅額媒體申報", kBasic, "XA6", make<annual::Xa6Screen>()},
        {"A12", "薪資檔案維護作業", kBasic, "XB6", make<master::Xb6Screen>()},
        {"A07", "固定項目計算修改", kMonthly, "XB1", [](QWidget* p) -> QDialog* { return new payroll::Xb1Screen(openSavingsHandOver, p); }},
        {"A08", "非固定項應發作業", kMonthly, "XB2", make<payroll::Xb2Screen>()},
        {"A09", "非固定項應扣作業", kMonthly, "XB3", make<payroll::Xb3Screen>()},
        {"A10", "列印各月薪資報表", kMonthly, "XB4", [](QWidget* p) -> QDialog* { reports::installChangeRecordEditor(); return new reports::Xb4Screen(p); }},
        {"A11", "金融單位轉存作業", kMonthly, "XB5", make<bank::Xb5Screen>()},
        {"A19", "固定薪資收回作業", kMonthly, "XB8", make<payroll::Xb8Screen>()},
        {"A20", "公務待遇上傳作業", kMonthly, "XB7", make<bank::Xb7Screen>()},
        {"A13", "每月依小時加班費", kOther, "XC1", make<allowances::Xc1Screen>()},
        {"A14", "年度未休假加班費", kOther, "XC2", make<allowances::Xc2Screen>()},
        {"A15", "年度考績晉級作業", kOther, "XC3", make<bonus::Xc3Screen>()},
        {"A16", "年終工作獎金作業", kOther, "XC4", make<bonus::Xc4Screen>()},
        {"A17", "年終退休者慰問金", kOther, "XC5", make<bonus::Xc5Screen>()},
        {"A18", "教育補助費用作業", kOther, "XC6", make<allowances::Xc6Screen>()},
        {"A21", "年度薪資調整作業", kOther, "XC8", make<allowances::Xc8Screen>()},
        {"A24", "補充健保相關作業", kOther, "XD1", make<annual::Xd1Screen>()},
    };
    return all;
}

// Compares the whole name, case included, and gives null for a name without an entry, such as
// "A22". The pointer stays valid for the rest of the run, because the table is static and never
// changed.
const FunctionScreen* findFunctionScreen(const QString& button) {
    for (const auto& f : functionScreens())
        if (f.button == button) return &f;
    return nullptr;
}

// For an entry whose make is empty; calling an empty std::function would throw, so test it first.
QString notAvailableMessage(const FunctionScreen& f) {
    return QStringLiteral("「%1」功能尚未提供，暫時無法使用").arg(f.caption);
}

} // namespace lorq::shell
