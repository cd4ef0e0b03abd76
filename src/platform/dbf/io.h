#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

// Writing files so that a program killed at any moment, or a full disk, leaves every file
// either as it was or as it was meant to be. Internal to the table store.
namespace lorq::dbf::detail {

// The words for an operating-system error (errno), a full disk said so plainly.
QString ioErrorText(int err);
// Throws lorq::Error "<what>：<why>" for the error in errno.
[[noreturn]] void failIo(const QString& what);
[[noreturn]] void failIo(const QString& what, int err);

// Writes every byte at an offset of an unbuffered file; throws naming `what` otherwise.
void writeAt(QFile& file, qint64 offset, const char* data, qint64 size, const QString& what);
inline void writeAt(QFile& file, qint64 offset, const QByteArray& bytes, const QString& what) {
    writeAt(file, offset, bytes.constData(), bytes.size(), what);
}
void truncateTo(QFile& file, qint64 size, const QString& what);
// Forces the file's bytes to the disk.
void syncFile(QFile& file, const QString& what);
void syncFolderOf(const QString& path);

// A temporary file beside `path`, with the suffix that backups leave out and start-up sweeps.
QString temporaryPathFor(const QString& path);

// Replaces `path` by `bytes` in one step: written to a temporary file beside it, forced to
// the disk, renamed over it, and the folder forced to the disk.
void replaceFile(const QString& path, const QByteArray& bytes, const QString& what);
// Moves `from` over `to` in one step (replacing it) and forces the folder to the disk.
void renameOver(const QString& from, const QString& to, const QString& what);

} // namespace lorq::dbf::detail
