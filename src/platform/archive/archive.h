#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Zip archives of folders: the scratch-table templates, the weekday backups of the data
// folder and the maintenance backup. Names inside an archive are relative paths with '/'
// between folders, stored as UTF-8. Every failure throws lorq::Error naming the archive.
namespace lorq::archive {

struct Entry {
    QString name;       // as stored, '/' between folders
    qint64 size = 0;    // bytes when unpacked
    bool folder = false;
    QDateTime modified; // invalid when the archive does not say
};

// The entries of an archive, in stored order.
QList<Entry> list(const QString& archive);

// Writes every file under `folder`, its subfolders included, into a new archive (names
// relative to `folder`). The archive is written beside its final name and takes that name
// only when it is complete, so a failed write leaves the previous archive as it was.
void write(const QString& archive, const QString& folder);

// Brings an archive up to date with the files under `folder`: an entry of the same name
// (letter case ignored) is replaced by the file, files new to the archive are added, and
// entries whose file is no longer in the folder stay. Without an archive, the same as
// write(). Replaced the same way as write(): all or nothing.
void update(const QString& archive, const QString& folder);

struct ExtractOptions {
    // Replace files that already exist in the folder (a name is matched ignoring letter
    // case); otherwise they are kept as they are.
    bool overwrite = false;
    // Ignore the stored folders: every file lands directly in the target folder (a later
    // entry of the same name wins).
    bool flatten = false;
};

struct ExtractResult {
    QStringList written; // paths relative to the target folder
    QStringList kept;    // existing files left alone because overwrite was not asked
};

// Unpacks an archive into `folder` (created when missing). The whole archive is read into
// a temporary folder beside the target first, and the files are moved into place only
// when every entry was read; an archive holding an absolute path, a "..", a link or a
// device is refused whole. A failure leaves the target folder as it was.
// An archive that would unpack to more than the free disk space is refused. A program killed
// while the files are moved into place leaves a journal that recoverInterrupted() reads.
ExtractResult extract(const QString& archive, const QString& folder, const ExtractOptions& options = {});

// At start: undoes an extraction into `folder` that a killed program left half done (the
// folder gets back the files it had), and removes what such a program left aside. Returns
// how many extractions were undone.
int recoverInterrupted(const QString& folder);

} // namespace lorq::archive
