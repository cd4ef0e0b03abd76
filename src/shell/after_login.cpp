#include "shell/after_login.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "shell/refresh.h"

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

} // namespace lorq::shell
