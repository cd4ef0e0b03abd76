#pragma once
#include <QString>

namespace lorq::dbf::detail {

// Operating-system lock on an open file, so that another program cannot use a table that
// this one holds exclusively (and the reverse).
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks the file (opening it for reading). Returns false when another program holds a
    // conflicting lock.
    bool acquire(const QString& path, bool exclusive);
    // Turns a shared lock into an exclusive one; false when another program holds it.
    bool upgrade();
    void release();
    bool exclusive() const { return m_exclusive; }

private:
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    bool m_exclusive = false;
};

} // namespace lorq::dbf::detail
