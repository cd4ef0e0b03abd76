/*
 * Replaces whole files in one step and does the checked low-level writes that go with it.
 * replaceFile() puts the new bytes in a temporary file in the same folder, syncs it, renames it
 * over the target and syncs the folder, so the name leads to either the old content or the new.
 * Failures are thrown as Error with a text made from the error number, and temporary files left
 * behind are found again by their suffix.
 */
#include "platform/dbf/io.h"
#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lorq::dbf {

namespace {
const QString kTempSuffix = QStringLiteral(".lorqtmp");
}

bool isTemporaryFile(const QString& fileName) { return fileName.endsWith(kTempSuffix, Qt::CaseInsensitive); }

// Matches by suffix alone, in the folder and its subfolders, so it must not run while a
// replacement there is still under way. A file that cannot be removed is skipped and not counted.
int removeTemporaryFiles(const QString& folder) {
    int removed = 0;
    QDirIterator it(folder, {QStringLiteral("*") + kTempSuffix}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString p = it.next();
        if (QFile::remove(p)) ++removed;
    }
    return removed;
}

} // namespace lorq::dbf

namespace lorq::dbf::detail {

QString ioErrorText(int err) {
    switch (err) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("磁碟空間不足");
    case EFBIG:
        return QStringLiteral("檔案超過系統允許的大小");
    case 0:
        return QStringLiteral("寫入不完整");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

void failIo(const QString& what, int err) { throw Error(QStringLiteral("%1：%2").arg(what, ioErrorText(err))); }
void failIo(const QString& what) { failIo(what, errno); }

void writeAt(QFile& file, qint64 offset, const char* data, qint64 size, const QString& what) {
    // errno is cleared before each call because a short write may set none; ioErrorText() then
    // gets 0 and reports an incomplete write. The loop carries on after a partial write: when 6 of
    // 10 bytes were taken, the next call writes 4 bytes from data + 6.
    errno = 0;
    if (!file.seek(offset)) failIo(what);
    qint64 done = 0;
    while (done < size) {
        errno = 0;
        qint64 n = file.write(data + done, size - done);
        if (n <= 0) failIo(what);
        done += n;
    }
}

void truncateTo(QFile& file, qint64 size, const QString& what) {
    errno = 0;
    if (!file.resize(size)) failIo(what);
}

void syncFile(QFile& file, const QString& what) {
#ifdef _WIN32
    if (_commit(file.handle()) != 0) failIo(what);
#else
    if (::fsync(file.handle()) != 0) failIo(what);
#endif
}

// A rename survives a power cut only once the folder entry is on the disk too. This is best
// effort: a folder that cannot be opened raises no error.
void syncFolderOf(const QString& path) {
#ifndef _WIN32
    int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    (void)path;
#endif
}

QString temporaryPathFor(const QString& path) {
    return path + u'.' + QString::number(QRandomGenerator::global()->generate(), 16) + kTempSuffix;
}

void renameOver(const QString& from, const QString& to, const QString& what) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec) failIo(what, ec.value());
    syncFolderOf(to);
}

void replaceFile(const QString& path, const QByteArray& bytes, const QString& what) {
    QString tmp = temporaryPathFor(path);
    try {
        QFile out(tmp);
        errno = 0;
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) failIo(what);
        writeAt(out, 0, bytes, what);
        syncFile(out, what);
        // Closed before the rename, because Windows does not rename a file that is open without
        // delete sharing.
        out.close();
        renameOver(tmp, path, what);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
}

} // namespace lorq::dbf::detail
