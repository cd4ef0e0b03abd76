/*
 * Finds the installation folder, resolves names under it, creates it from the release and locks it
 * for one program. The root is one shared string, filled by choose, setPath or the first call of
 * path, and the other lookups start from it. The root has to be picked before ensure, and it has
 * to exist before claim, because opening the lock file does not create its folder.
 */
#include "platform/core/root.h"
#include "platform/core/error.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace lorq::root {

namespace {
QString& current() {
    static QString p;
    return p;
}

QString defaultRoot() {
    QByteArray env = qgetenv("LORQ_ROOT");
    if (!env.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(env));
    return QDir::homePath() + QStringLiteral("/lorq");
}

// Stops at the first failure and leaves what was copied so far; ensure removes it.
bool copyTree(const QString& from, const QString& to) {
    QDir src(from);
    if (!QDir().mkpath(to)) return false;
    const auto entries = src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& e : entries) {
        QString target = to + u'/' + e.fileName();
        if (e.isDir()) {
            if (!copyTree(e.filePath(), target)) return false;
        } else if (!QFile::exists(target) && !QFile::copy(e.filePath(), target)) {
            return false;
        } else {
            // QFile::copy carries over the permissions of the source, which may be read-only, so
            // the owner is given write access to the copy.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    return true;
}
} // namespace

QString path() {
    if (current().isEmpty()) current() = defaultRoot();
    return current();
}

// An empty path clears the setting, so the next call of path works out the default again.
void setPath(const QString& dir) { current() = dir.isEmpty() ? QString() : QDir::cleanPath(dir); }

QString choose(const QStringList& arguments) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A "--root" with nothing after it is passed over. A relative folder is made absolute at
        // once, so a later change of working directory does not move the root.
        if (a == QStringLiteral("--root") && i + 1 < arguments.size()) {
            setPath(QDir(arguments[i + 1]).absolutePath());
            return path();
        }
        if (a.startsWith(QStringLiteral("--root="))) {
            setPath(QDir(a.mid(7)).absolutePath());
            return path();
        }
    }
    setPath(defaultRoot());
    return path();
}

QString resolveIn(const QString& folder, const QString& relative) {
    QString at = folder;
    // Names are written with either separator ("dbf\\a1" as the rules name tables).
    QString rel = relative;
    rel.replace(u'\\', u'/');
    const QStringList parts = rel.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QDir d(at);
        QString found;
        // An exact name wins over one that differs in case, which matters where the file system
        // can hold both.
        if (d.exists(part)) {
            found = part;
        } else {
            const auto names = d.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& n : names)
                if (n.compare(part, Qt::CaseInsensitive) == 0) {
                    found = n;
                    break;
                }
        }
        // Below a missing component nothing can be found either, so the rest comes out in lower
        // case: without a "dbf" folder, "DBF\A1.DBF" ends as "dbf/a1.dbf".
        at += u'/' + (found.isEmpty() ? part.toLower() : found);
    }
    return at;
}

QString file(const QString& relative) { return resolveIn(path(), relative); }

QString table(const QString& relative) {
    QString r = relative;
    if (!r.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)) r += QStringLiteral(".dbf");
    return file(r);
}

QString driveA() {
    const QString set = qEnvironmentVariable("LORQ_DRIVE_A");
    return set.isEmpty() ? file(QStringLiteral("a")) : QDir::cleanPath(set);
}

QString mapDriveA(const QString& p) {
    if (p.size() < 2 || p[1] != u':' || (p[0] != u'a' && p[0] != u'A')) return p;
    // Drops the drive letter, the colon and any separators after them: "A:\PAY" becomes PAY under
    // driveA(), and "a:pay" becomes pay.
    QString rest = p.mid(2);
    while (rest.startsWith(u'\\') || rest.startsWith(u'/')) rest.remove(0, 1);
    return driveA() + QLatin1Char('/') + rest;
}

QStringList folders() {
    return {QStringLiteral("dbf"),  QStringLiteral("sql"),  QStringLiteral("tax"),   QStringLiteral("bank"),
            QStringLiteral("paper"), QStringLiteral("html"), QStringLiteral("mail"), QStringLiteral("auto"),
            QStringLiteral("標準"), QStringLiteral("台銀"), QStringLiteral("cpa")};
}

QString releasePath() {
    QByteArray env = qgetenv("LORQ_RELEASE");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    QString app = QCoreApplication::applicationDirPath();
    for (const QString& c : {app + QStringLiteral("/release/lorq"), app + QStringLiteral("/../release/lorq"),
                             app + QStringLiteral("/../share/yanheng/lorq")}) {
        if (QFileInfo(c).isDir()) return QDir::cleanPath(c);
    }
    return QString();
}

bool ensure(const QString& releaseDir) {
    QString r = path();
    if (QFileInfo(r).isDir()) return false;
    QString rel = releaseDir.isEmpty() ? releasePath() : releaseDir;
    if (rel.isEmpty() || !QFileInfo(rel).isDir())
        throw Error(QStringLiteral("找不到安裝資料夾 %1 的出廠資料，無法建立新的安裝").arg(r));
    // Build beside the root and rename at the end, so a failure leaves no half root.
    QString tmp = r + QStringLiteral(".new");
    // Clears what an interrupted run left behind; copyTree keeps files that already exist, so old
    // ones would otherwise end up in the new root.
    QDir(tmp).removeRecursively();
    if (!copyTree(rel, tmp)) {
        QDir(tmp).removeRecursively();
        throw Error(QStringLiteral("無法由出廠資料建立安裝資料夾 %1").arg(r));
    }
    // Folders that the release does not carry are added before the rename, so they appear together
    // with the root.
    for (const QString& f : folders()) QDir(tmp).mkpath(f);
    if (!QDir().rename(tmp, r)) {
        QDir(tmp).removeRecursively();
        throw Error(QStringLiteral("無法建立安裝資料夾 %1").arg(r));
    }
    return true;
}

bool claim() {
    const QString lockFile = QDir(path()).filePath(QStringLiteral(".lorq-in-use"));
#ifdef _WIN32
    static HANDLE held = INVALID_HANDLE_VALUE;
    // This program already holds the lock, and a second handle would conflict with the first.
    if (held != INVALID_HANDLE_VALUE) return true;
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(lockFile.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED ov = {};
    // The lock, not the presence of the file, marks the root as in use, so a file left from an
    // earlier run does not block the next one.
    if (!LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov)) {
        CloseHandle(h);
        return false;
    }
    held = h;
    return true;
#else
    static int held = -1;
    if (held >= 0) return true;
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor; a surviving copy
    // of it would hold the flock after this program ends.
    int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    held = fd; // kept open (and locked) until the program ends
    return true;
#endif
}

} // namespace lorq::root
