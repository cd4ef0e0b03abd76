/*
 * Hands out the drive A folder, creating it with its parents on demand and throwing when that
 * fails.
 */
#include "bank/drive_a.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include <QDir>

namespace lorq::bank {

QString driveA() { return root::driveA(); }

QString ensureDriveA() {
    const QString dir = driveA();
    if (!QDir().mkpath(dir)) throw Error(QStringLiteral("無法使用 A 磁碟的資料夾 %1").arg(dir));
    return dir;
}

} // namespace lorq::bank
