#include "shell/after_login.h"
#include "platform/archive/archive.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "shell/exit_backup.h"
#include "shell/refresh.h"
#include "platform/core/error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lorq::shell {

namespace {
// An SMTP password that an earlier release stored in clear gets its protected form, once the
// field is wide enough to hold it.
void protectClearMailPassword() {
    dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    const int f = a1.fieldIndex(u"email密碼");
    if (f < 0 || a1.rowCount() == 0) return;
    const QString stored = password::trimBlanks(a1.text(0, u"email密碼"));
    if (stored.isEmpty() || password::mail::isProtected(stored)) return;
    const QString protectedForm = password::mail::protect(stored);
    if (a1.field(f).width < protectedForm.size()) return;
    a1.setText(0, u"email密碼", protectedForm);
}
} // namespace

void afterLogin() {
    refreshAfterLogin(); // widens the password fields first
    protectClearMailPassword();
}

void protectUnitRecordCopy() {
    // The one-time copy of the unit record, made by an earlier release or before this
    // login, holds no clear password either.
    const QString copy = root::file(QStringLiteral("auto/a1.dbf"));
    if (!QFileInfo::exists(copy)) return;
    try {
        protectUnitRecordPasswords(copy);
    } catch (const Error& e) {
        throw Error(QStringLiteral("備份的單位資料 %1 的密碼未能轉換：%2").arg(QDir::toNativeSeparators(copy), e.message()));
    }
}

void startUp() {
    for (const QString& folder : root::folders()) archive::recoverInterrupted(root::file(folder));
    dbf::removeTemporaryFiles(root::path());
    // A copy of the unit record that a killed exit left before its passwords were protected.
    QFile::remove(root::file(QStringLiteral("auto/a1~part.dbf")));
}

} // namespace lorq::shell
