/*
 * Reports an import through message boxes in a fixed order and stops at the first step that leaves
 * nothing more to tell.
 */
#include "payroll/screens/import_report.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include <QDir>

namespace lorq::payroll {

void reportAmountImport(const AmountImportResult& result, CountForm form) {
    const QString title = QStringLiteral("薪資管理系統");
    prompt::message(importReadMessage(result, form), title, prompt::Icon::Information);
    if (result.unread.isEmpty()) return;
    prompt::message(importUnreadMessage(result, form), title, prompt::Icon::Information);
    // The editor is tried just when a file was named; the message below follows if it did not
    // open.
    if (result.unreadFile.isEmpty() || launcher::openText(result.unreadFile)) return;
    prompt::message(QStringLiteral("無法開啟文字編輯程式，未讀入的資料存於「%1」").arg(QDir::toNativeSeparators(result.unreadFile)),
                    title, prompt::Icon::Information);
}

} // namespace lorq::payroll
