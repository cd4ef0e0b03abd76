/*
 * Holds a lock on the whole table against other programs, and a second, short one that lets
 * programs sharing the table write in turn. acquire() and upgrade() take the table lock without
 * waiting, while lockWrites() waits for one byte placed far past the data, so the two do not
 * collide. On Windows both are byte-range locks on one handle; elsewhere the table lock is flock()
 * and the write lock is fcntl(), both on one descriptor. release() closes that handle or
 * descriptor, and the locks go with it.
 */
#include "platform/dbf/lock.h"
#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lorq::dbf::detail {

#ifdef _WIN32
bool FileLock::acquire(const QString& path, bool exclusive) {
    release();
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED ov = {};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    // The table lock is byte 0 of the file. LOCKFILE_FAIL_IMMEDIATELY makes a conflict come back
    // as false at once.
    if (!LockFileEx(h, flags, 0, 1, 0, &ov)) {
        CloseHandle(h);
        return false;
    }
    m_handle = h;
    m_exclusive = exclusive;
    m_writable = true;
    return true;
}

bool FileLock::upgrade() {
    if (!m_handle || m_exclusive) return m_handle != nullptr;
    OVERLAPPED ov = {};
    // Windows refuses an exclusive lock over a range already locked, even through the same handle,
    // so the shared lock has to go first. When the exclusive one is refused, the shared lock is
    // asked for again.
    UnlockFileEx(m_handle, 0, 1, 0, &ov);
    if (!LockFileEx(m_handle, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov)) {
        LockFileEx(m_handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov);
        return false;
    }
    m_exclusive = true;
    return true;
}

void FileLock::release() {
    if (m_handle) CloseHandle(m_handle);
    m_handle = nullptr;
    m_exclusive = false;
}

bool FileLock::held() const { return m_handle != nullptr; }

bool FileLock::lockWrites() {
    if (!m_handle) return false;
    OVERLAPPED ov = {};
    // Offset 4294967280 keeps this lock apart from byte 0, so a program can hold its shared table
    // lock and wait here at the same time.
    ov.Offset = 0xFFFFFFF0u;
    return LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov);
}

void FileLock::unlockWrites() {
    if (!m_handle) return;
    OVERLAPPED ov = {};
    ov.Offset = 0xFFFFFFF0u;
    UnlockFileEx(m_handle, 0, 1, 0, &ov);
}
#else
namespace {
// Whether the descriptor still is the file under `path` (a rewrite may have renamed a new
// file over it between the open and the lock).
bool samePath(int fd, const QString& path) {
    // Device and inode together identify a file. If another program renames a new file over the
    // path after our open, fstat() still gives the old inode and stat() the new one, so the lock
    // would guard a file nobody else opens.
    struct stat a {}, b {};
    if (::fstat(fd, &a) != 0 || ::stat(QFile::encodeName(path).constData(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The byte the writers of a shared table lock while they write: far beyond any table's data.
constexpr off_t kWriteByte = off_t(0x7FFFFFFF) * 4;

bool rangeLock(int fd, short type, bool wait) {
    // Zeroed as a whole because the F_OFD commands require l_pid to be 0. Those locks belong to
    // the open file and not to the process, so closing another descriptor of the same table does
    // not drop them.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWriteByte;
    fl.l_len = 1;
#ifdef F_OFD_SETLKW
    int cmd = wait ? F_OFD_SETLKW : F_OFD_SETLK;
#else
    int cmd = wait ? F_SETLKW : F_SETLK;
#endif
    while (::fcntl(fd, cmd, &fl) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}
} // namespace

bool FileLock::lockDescriptor(int fd, bool exclusive) {
    return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

bool FileLock::acquire(const QString& path, bool exclusive) {
    release();
    const QByteArray name = QFile::encodeName(path);
    // Each round opens the path afresh, since the file under the name may have been replaced. A
    // refused lock ends the search at once; only a replaced file is tried again, up to 20 times.
    for (int attempt = 0; attempt < 20; ++attempt) {
        bool writable = true;
        int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            writable = false;
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) return false;
        if (!lockDescriptor(fd, exclusive)) {
            ::close(fd);
            return false;
        }
        if (!samePath(fd, path)) {
            ::close(fd); // renamed over meanwhile: lock the file that is there now
            continue;
        }
        m_fd = fd;
        m_exclusive = exclusive;
        m_writable = writable;
        return true;
    }
    return false;
}

// From here on release() closes `fd`. The caller must already hold the lock on it and must stop
// using the old descriptor first, because release() closes that one here.
void FileLock::adopt(int fd, bool exclusive) {
    release();
    m_fd = fd;
    m_exclusive = exclusive;
    m_writable = true;
}

bool FileLock::upgrade() {
    if (m_fd < 0) return false;
    if (m_exclusive) return true;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) return false;
    m_exclusive = true;
    return true;
}

void FileLock::release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_exclusive = false;
    m_writable = false;
}

bool FileLock::held() const { return m_fd >= 0; }

bool FileLock::lockWrites() { return m_fd >= 0 && rangeLock(m_fd, F_WRLCK, true); }
void FileLock::unlockWrites() {
    if (m_fd >= 0) rangeLock(m_fd, F_UNLCK, false);
}
#endif

} // namespace lorq::dbf::detail
