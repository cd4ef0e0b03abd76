/*
 * Keeps two kinds of backup in the auto folder: a single copy of the unit record and one archive
 * of the data folder per weekday. The copy is built under a temporary name, has its passwords
 * converted there and only then takes its final name. Failures come out as Error with a message
 * naming the files concerned.
 */
#include "shell/exit_backup.h"
#include "platform/archive/archive.h"
#include "platform/core/error.h"
#include "platform/core/password.h"
#include "platform/dbf/table.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace lorq::shell {

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Puts `from` in the place of `to` in one step, replacing a file there.
void replaceFile(const QString& from, const QString& to) {
    std::error_code ec;
    // Both names lie in the same folder, so this is a plain rename and the target is never seen
    // half written. If it fails, the source is deleted too.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec) {
        QFile::remove(from);
        throw Error(QStringLiteral("無法寫入 %1：%2").arg(native(to), QString::fromLocal8Bit(ec.message().c_str())));
    }
}

QString autoFolder() {
    const QString dir = root::file(QStringLiteral("auto"));
    if (!QDir().mkpath(dir)) throw Error(QStringLiteral("無法建立備份資料夾 %1").arg(native(dir)));
    return dir;
}

} // namespace

void protectUnitRecordPasswords(const QString& path) {
    dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    struct Secret {
        const char16_t* field;
        bool login;
    };
    // The login password becomes a digest, which is only ever compared; the mail password gets a
    // form of its own. A field the table lacks is skipped.
    for (const Secret s : {Secret{u"pass", true}, Secret{u"email密碼", false}}) {
        const int f = t.fieldIndex(s.field);
        if (f < 0) continue;
        for (int row = 0; row < t.rowCount(); ++row) {
            const QString stored = password::trimBlanks(t.text(row, s.field));
            // This test makes a repeated run harmless: a digest digested again would no longer
            // match the password.
            if (stored.isEmpty() || (s.login ? password::isDigest(stored) : password::mail::isProtected(stored)))
                continue;
            const QString safe = s.login ? password::digest(stored) : password::mail::protect(stored);
            // Checked for each value, so a field only grows: at width 10, a protected form of 40
            // characters widens it to 40 before the text is stored, which would otherwise not fit.
            if (t.field(f).width < safe.size()) {
                dbf::FieldDef wider = t.field(f);
                wider.type = dbf::FieldType::Character;
                wider.width = int(safe.size());
                wider.decimals = 0;
                t.alterField(wider.name, wider);
            }
            t.setText(row, s.field, safe);
        }
    }
}

bool copyUnitRecordOnce() {
    const QString target = root::file(QStringLiteral("auto/a1.dbf"));
    // The file's existence is the only record that the copy was made; if it is deleted, the next
    // call makes a new one.
    if (QFileInfo::exists(target)) return false;
    autoFolder();
    const QString source = root::table(QStringLiteral("dbf/a1"));
    // The copy takes its name only once no clear password is left in it.
    const QString part = root::file(QStringLiteral("auto/a1~part.dbf"));
    // QFile::copy refuses to overwrite, so a leftover from a broken run would make the copy fail.
    QFile::remove(part);
    if (!QFile::copy(source, part)) {
        QFile::remove(part);
        throw Error(QStringLiteral("無法將 %1 複製到 %2").arg(native(source), native(target)));
    }
    try {
        protectUnitRecordPasswords(part);
    } catch (const Error& e) {
        // The partial copy may still hold a clear password, so it must not stay behind.
        QFile::remove(part);
        throw Error(QStringLiteral("無法將 %1 複製到 %2：%3").arg(native(source), native(target), e.message()));
    }
    replaceFile(part, target);
    return true;
}

// The weekday is the only part of the name that varies, so at most seven archives exist; a
// Wednesday always gives lorq_3.zip.
QString weekdayBackupPath(const QDate& day) {
    return root::file(QStringLiteral("auto/lorq_%1.zip").arg(roc::weekday(day)));
}

void writeWeekdayBackup(const QDate& day) {
    const QString target = weekdayBackupPath(day);
    try {
        autoFolder();
        // The archive service writes beside the archive and replaces it only when complete.
        archive::update(target, root::file(QStringLiteral("dbf")));
    } catch (const Error& e) {
        throw Error(QStringLiteral("本日的資料備份 %1 未完成：%2").arg(native(target), e.message()));
    }
}

} // namespace lorq::shell
