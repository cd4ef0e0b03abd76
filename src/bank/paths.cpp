/*
 * Turns folder and file names from settings and table values into paths for the transfer files,
 * with drive A redirected by root::mapDriveA.
 */
#include "bank/paths.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include <QDir>
#include <QFileInfo>

namespace lorq::bank {

QString outputFolder(const QString& folder) {
    QString f = folder.trimmed();
    if (f.isEmpty()) f = QStringLiteral("A:\\");
    // Mapping comes before the separator test, since the mapped folder may lack one.
    f = root::mapDriveA(f);
    if (!f.endsWith(u'/') && !f.endsWith(u'\\')) f += QLatin1Char('/');
    return f;
}

QString realPath(const QString& fileName) { return root::mapDriveA(fileName); }

void ensureDriveA(const QString& path) {
    const QString a = root::driveA();
    const QString dir = QFileInfo(path).absolutePath();
    // Only a file directly in drive A's folder matches; a path in a subfolder creates nothing.
    if (QDir::cleanPath(dir) == a && !QFileInfo::exists(a)) QDir().mkpath(a);
}

QString namePart(const QString& value, const QString& caption) {
    bool bad = value.contains(u'/') || value.contains(u'\\') || value.contains(u':') ||
               value.contains(QStringLiteral(".."));
    for (QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) bad = true;
    // The whole value is checked before throwing, so the message can quote it.
    if (bad)
        throw Error(QStringLiteral("「%1」的內容「%2」不能用於檔案名稱（不可含有路徑符號、\"..\"、\":\" 或控制字元），未製作媒體檔案")
                        .arg(caption, value));
    return value;
}

} // namespace lorq::bank
