#pragma once
#include <QString>

namespace lorq::dbf::detail {

// Operating-system lock on an open file, so that another program cannot use a table that
// this one holds exclusively (and the reverse). The locked descriptor is the one the table
// reads and writes through, so the lock always covers the file under the table's name.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks the file (opening it for reading and writing, or for reading where it is
    // read-only). Returns false when another program holds a conflicting lock.
    bool acquire(const QString& path, bool exclusive);
    // Turns a shared lock into an exclusive one; false when another program holds it.
    bool upgrade();
    void release();
    bool exclusive() const { return m_exclusive; }
    bool writable() const { return m_writable; }
    bool held() const;

#ifndef _WIN32
    int fd() const { return m_fd; }
    // Takes over an open descriptor already locked (a rewritten table's new file); the old
    // descriptor and its lock go.
    void adopt(int fd, bool exclusive);
    // Locks `fd` as this lock would (without waiting); false when another program holds it.
    static bool lockDescriptor(int fd, bool exclusive);
#endif

    // Serialises the writes of programs sharing the table: waits until no other program
    // writes, then holds off the others until unlockWrites().
    bool lockWrites();
    void unlockWrites();

private:
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    bool m_exclusive = false;
    bool m_writable = false;
};

} // namespace lorq::dbf::detail
