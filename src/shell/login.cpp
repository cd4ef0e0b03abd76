#include "shell/login.h"
#include "platform/core/password.h"
#include "platform/dbf/table.h"

namespace lorq::shell {

namespace {
// The main screen shows itself before the login brings an older unit record to the current
// layout, so a field that the record does not have yet reads empty.
QString field(const dbf::Table& a1, QStringView name, bool trim = true) {
    if (a1.rowCount() == 0 || !a1.hasField(name)) return QString();
    return trim ? password::trimBlanks(a1.text(0, name)) : a1.text(0, name);
}
} // namespace

UnitHeadline readHeadline(const dbf::Table& a1) {
    UnitHeadline h;
    h.unitName = field(a1, u"校名", false);
    h.contactName = field(a1, u"姓名");
    h.phone = field(a1, u"電");
    h.mobile = field(a1, u"行動");
    h.fax = field(a1, u"傳真");
    h.mail = field(a1, u"mail");
    h.webAddress = field(a1, u"網址");
    return h;
}

QString supportLine(const UnitHeadline& h) {
    const QChar ideographic(0x3000);
    return QStringLiteral("諮詢：") + h.contactName + ideographic + QStringLiteral("電話：") + h.phone +
           QStringLiteral("  ") + h.mobile + ideographic + QStringLiteral("傳真：") + h.fax + ideographic +
           QStringLiteral("E-mail：") + h.mail;
}

bool showsWebLink(const QString& contactName) {
    return !password::trimBlanks(contactName).startsWith(QStringLiteral("霽晨科技"));
}

bool passwordMatches(const dbf::Table& a1, const QString& entry) {
    return password::matches(entry, field(a1, u"pass"));
}

bool carryOverPassword(dbf::Table& a1, const QString& entry) {
    const QString stored = field(a1, u"pass");
    if (password::isDigest(stored) || !password::matches(entry, stored)) return false;
    const QString digest = password::digest(entry);
    if (a1.field(a1.fieldIndex(u"pass")).width < digest.size()) return false; // never stored cut
    a1.setText(0, u"pass", digest);
    return true;
}

} // namespace lorq::shell
