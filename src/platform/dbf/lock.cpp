#include "platform/dbf/lock.h"
#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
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
    if (!LockFileEx(h, flags, 0, 1, 0, &ov)) {
        CloseHandle(h);
        return false;
    }
    m_handle = h;
    m_exclusive = exclusive;
    return true;
}

bool FileLock::upgrade() {
    if (!m_handle || m_exclusive) return m_handle != nullptr;
    OVERLAPPED ov = {};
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
#else
bool FileLock::acquire(const QString& path, bool exclusive) {
    release();
    int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_exclusive = exclusive;
    return true;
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
}
#endif

} // namespace lorq::dbf::detail
