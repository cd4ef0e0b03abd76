/*
 * Keeps DBF tables in memory and writes changes through to the file. Table handles on the same
 * path share one TableFile, found through openFiles(), which owns the records, the memo file and
 * the lock. Changes go either through changeRecord() for one stored row, through a Batch for new
 * rows, or through replaceWith() for a rewrite of the whole file; the file is written first and
 * memory follows. On a table shared with other programs, a WriteGuard takes the write lock and
 * brings in their rows before a change. Scan reads the same records, or a file in chunks when this
 * program does not have it open.
 */
#include "platform/dbf/table.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/dbf/format.h"
#include "platform/dbf/io.h"
#include "platform/dbf/lock.h"
#include "platform/dbf/scan.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lorq::dbf {

namespace {
// One switch for the whole process. It is read at the time of each query, so flipping it affects
// tables that are already open, and the key counts keep both totals to answer under either
// setting.
bool g_hideDeleted = false;
} // namespace

void setHideDeleted(bool hide) { g_hideDeleted = hide; }
bool hideDeleted() { return g_hideDeleted; }

// The state of one open table file, shared by every handle on it in this process.
class TableFile {
public:
    QString path;
    detail::Layout layout;
    // Rows stand back to back, recordLength bytes each, without the end mark. Growing this buffer
    // may move it, so pointers from rec() must not be kept across an append or a refresh.
    QByteArray records; // every record, each with its deletion flag
    detail::Memo memo;
    // Outside Windows, `file` works on this lock's descriptor without owning it. `file` must
    // therefore be closed before the lock is released or takes over another descriptor.
    detail::FileLock lock;
    QFile file;
    int exclusiveHandles = 0;
    // The field numbers of the names of the last append, which nearly always repeat.
    QStringList lastNames;
    // Runs parallel to lastNames and is right only for the present field list, which is why
    // replaceWith() clears both.
    QList<int> lastIndexes;

    // The rows of each stored value of one field: asking whether a month has rows in a table
    // of many years then needs no pass over all of them. Built by the first probe of a table
    // this program holds alone, and kept up by every change of its rows made here; any other
    // change of the rows drops it.
    struct KeyCounts {
        int field = -1; // none built
        int offset = 0, width = 0;
        struct Count {
            // `all` counts every row with the key and `live` those not marked deleted; the
            // run-wide switch picks one of them.
            qsizetype all = 0, live = 0;
        };
        std::unordered_map<std::string, Count> byKey; // by the blank-trimmed stored bytes
        void add(const char* rec, int delta);
        void reset() { *this = KeyCounts(); }
    };
    KeyCounts keyCounts;
    void buildKeyCounts(int field);

    ~TableFile();
    void load();
    // The offset just past the last row known here, where the end mark stands. A header of 328
    // bytes and 5 rows of 20 bytes give 428.
    qint64 dataEnd() const { return layout.headerLength + qint64(rowCount()) * layout.recordLength; }
    QString writeWhat() const { return QStringLiteral("寫入資料表 %1 失敗").arg(path); }
    void checkWritable() const;
    // Writes one record at its place (the record in memory).
    void writeRecord(int row);
    // Appends records in one write, then the record count: a kill or a failed write leaves
    // the old count and no partial row. Returns the first new row.
    int appendRecords(const QByteArray& recs);
    void replaceWith(const detail::Layout& layout, const QByteArray& records, detail::Memo* newMemo);
    // While another program shares the table: the rows it appended, and a record as stored.
    void refreshCount();
    void rereadRecord(int row);
    bool sharedWithOthers() const { return !lock.exclusive(); }
    QList<int> indexesOf(const QList<std::pair<QString, Value>>& values);
    QString stem; // the file's name without extension, for messages
    const QString& name() const { return stem; }
    char* rec(int row) { return records.data() + qsizetype(row) * layout.recordLength; }
    const char* rec(int row) const { return records.constData() + qsizetype(row) * layout.recordLength; }
    // The row count follows from the size of the buffer; layout.recordCount is set from it after
    // the buffer has changed.
    int rowCount() const { return layout.recordLength ? int(records.size() / layout.recordLength) : 0; }
};

namespace {
// Holds weak pointers, so the registry keeps no table open. An entry may already have expired, so
// callers must test the result of lock() or expired().
std::map<QString, std::weak_ptr<TableFile>>& openFiles() {
    static std::map<QString, std::weak_ptr<TableFile>> m;
    return m;
}

QString key(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

[[noreturn]] void fail(const QString& message) { throw Error(message); }

// Holds off the other programs' writes to a shared table while this one writes, and brings
// in what they wrote first. Nothing to do on a table held exclusively.
class WriteGuard {
public:
    // The order matters: the rows of the others are read only once they can no longer write. A row
    // count taken after this is the true end of the table until the guard goes.
    explicit WriteGuard(TableFile& f) : m_f(f) {
        if (!f.sharedWithOthers()) return;
        f.checkWritable();
        if (!f.lock.lockWrites()) detail::failIo(QStringLiteral("無法鎖定資料表 %1 以寫入").arg(f.name()));
        m_held = true;
        try {
            f.refreshCount();
        } catch (...) {
            // A constructor that throws gets no destructor call, so the lock has to be given back
            // here.
            f.lock.unlockWrites();
            throw;
        }
    }
    ~WriteGuard() {
        if (m_held) m_f.lock.unlockWrites();
    }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

private:
    TableFile& m_f;
    bool m_held = false;
};
} // namespace

// Runs when the last handle, batch or scan on the file lets go. The file closes before the lock,
// whose descriptor it uses outside Windows.
TableFile::~TableFile() {
    file.close();
    lock.release();
    openFiles().erase(key(path));
}

// Needs `path`, `stem` and a lock already acquired. The records are read in one go, so later reads
// of values cost no file access apart from memos.
void TableFile::load() {
#ifdef _WIN32
    file.setFileName(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            fail(QStringLiteral("無法開啟資料表 %1：%2").arg(path, file.errorString()));
    }
#else
    // Read and written through the locked descriptor, so the lock covers the very file read.
    QIODevice::OpenMode mode = (lock.writable() ? QIODevice::ReadWrite : QIODevice::ReadOnly) | QIODevice::Unbuffered;
    if (!file.open(lock.fd(), mode, QFileDevice::DontCloseHandle))
        fail(QStringLiteral("無法開啟資料表 %1：%2").arg(path, file.errorString()));
#endif
    // The header first, then the records straight into their buffer (no second copy).
    QByteArray head = file.read(32);
    if (head.size() == 32) {
        // Bytes 8 and 9 hold the header length, low byte first: 0x48 0x01 is 72 + 256 = 328, so
        // 296 more bytes are read after the first 32. A file shorter than 32 bytes goes to
        // parseHeader() as it is.
        int headerLength = (static_cast<unsigned char>(head[8])) | (static_cast<unsigned char>(head[9]) << 8);
        head += file.read(std::max(0, headerLength - 32));
    }
    layout = detail::parseHeader(head, path);
    // With 10 rows of 50 bytes counted, 480 bytes after the header are refused, while 501 are
    // fine: the extra byte is the end mark.
    qint64 avail = std::max<qint64>(0, file.size() - layout.headerLength);
    // A count beyond the file, or a last record cut short, is damage that the next write
    // would make permanent. Bytes past the counted rows (a killed append's) are not rows.
    if (qint64(layout.recordCount) * layout.recordLength > avail)
        fail(QStringLiteral("資料表 %1 的記錄數（%2 筆）超出檔案的內容，檔案不完整").arg(stem).arg(layout.recordCount));
    qint64 n = layout.recordCount;
    keyCounts.reset();
    // Left uninitialized because the read below either fills the whole buffer or makes the load
    // fail.
    records = QByteArray(qsizetype(n * layout.recordLength), Qt::Uninitialized);
    if (!file.seek(layout.headerLength) || file.read(records.data(), records.size()) != records.size())
        fail(QStringLiteral("讀取資料表 %1 失敗：%2").arg(path, file.errorString()));
    if (layout.hasMemo()) memo.open(detail::memoPathFor(path, layout), layout);
}

void TableFile::checkWritable() const {
    if (!file.isWritable()) fail(QStringLiteral("資料表 %1 是唯讀檔案，無法寫入").arg(path));
}

void TableFile::writeRecord(int row) {
    checkWritable();
    detail::writeAt(file, layout.headerLength + qint64(row) * layout.recordLength, rec(row), layout.recordLength,
                    writeWhat());
}

// Compares the count stored in header bytes 4 to 7 with the rows in memory and reads only what was
// added. It must run under the write lock, otherwise another program could be half-way through its
// append. A stored count that is equal or lower changes nothing.
void TableFile::refreshCount() {
    QByteArray h(4, '\0');
    if (!file.seek(4) || file.read(h.data(), 4) != 4) detail::failIo(writeWhat());
    const auto* u = reinterpret_cast<const unsigned char*>(h.constData());
    // Low byte first: 0x2C 0x01 0x00 0x00 is 44 + 256 = 300. With 297 rows in memory, 3 records
    // are read from dataEnd().
    qint64 stored = qint64(quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24);
    if (stored <= rowCount()) return;
    qint64 more = (stored - rowCount()) * layout.recordLength;
    QByteArray add(qsizetype(more), Qt::Uninitialized);
    if (!file.seek(dataEnd()) || file.read(add.data(), more) != more)
        fail(QStringLiteral("資料表 %1 的記錄數超出檔案的內容，檔案不完整").arg(stem));
    // The added rows were never counted, so the counts are dropped and the next probe builds them
    // again.
    keyCounts.reset();
    records.append(add);
    layout.recordCount = rowCount();
}

// Overwrites the row in memory with the stored one, so that a change to one field does not write
// back old bytes for the others. The key counts go because the row's key may have changed. On an
// exclusive table, memory already matches the file.
void TableFile::rereadRecord(int row) {
    if (!sharedWithOthers()) return;
    keyCounts.reset();
    if (!file.seek(layout.headerLength + qint64(row) * layout.recordLength) ||
        file.read(rec(row), layout.recordLength) != layout.recordLength)
        detail::failIo(QStringLiteral("讀取資料表 %1 失敗").arg(path));
}

// `recs` must be a whole number of records built for the present layout. The rows and the end mark
// are written first and the count in the header last; until that count is stored, readers ignore
// the new bytes. Memory and key counts change only after both writes have succeeded.
int TableFile::appendRecords(const QByteArray& recs) {
    checkWritable();
    const int first = rowCount();
    // Continuing the example of 328 + 5 * 20 = 428: two new rows take bytes 428 to 467, the end
    // mark goes to 468, and the file should then be 469 bytes long.
    const qint64 at = dataEnd();
    const qint64 rows = recs.size() / layout.recordLength;
    try {
        detail::writeAt(file, at, recs, writeWhat());
        detail::writeAt(file, at + recs.size(), "\x1A", 1, writeWhat());
    } catch (...) {
        // The count is untouched: the old rows stand. Take the partial bytes back.
        try {
            // Cuts the file back to the old end and puts the end mark there again. A failure of
            // this cleanup is swallowed so that the caller sees the first error.
            detail::truncateTo(file, at, writeWhat());
            detail::writeAt(file, at, "\x1A", 1, writeWhat());
        } catch (const Error&) {
        }
        throw;
    }
    // The new count goes into a copy, so that a failed write leaves the layout in memory with the
    // old one.
    detail::Layout counted = layout;
    counted.recordCount = int(first + rows);
    try {
        detail::writeAt(file, 1, detail::countAndDate(counted), writeWhat());
    } catch (...) {
        try {
            detail::truncateTo(file, at, writeWhat());
        } catch (const Error&) {
        }
        throw;
    }
    if (records.isEmpty())
        records = recs; // shared, not copied
    else
        records.append(recs);
    layout.recordCount = rowCount();
    // Comes after the rows are in `records`, because rec() reads them from there.
    if (keyCounts.field >= 0)
        for (qint64 i = 0; i < rows; ++i) keyCounts.add(rec(int(first + i)), 1);
    // An earlier append that was cut off may have left bytes beyond the new end mark. They do no
    // harm to readers, so failing to remove them does not fail the append, which is already
    // complete.
    if (file.size() > at + recs.size() + 1) {
        try {
            detail::truncateTo(file, at + recs.size() + 1, writeWhat());
        } catch (const Error&) {
            // what lies past the counted rows is not read
        }
    }
    return first;
}

// Every whole-file rewrite ends here: packing, deleting rows, and changes of the fields. If
// writing, locking or renaming fails, the exception leaves before the members are touched, so
// memory still describes the old file. Key counts are dropped; a caller that can prove them still
// right puts them back afterwards.
void TableFile::replaceWith(const detail::Layout& newLayout, const QByteArray& newRecords, detail::Memo* newMemo) {
    // A copy, because callers pass this object's own layout, and the row count has to be worked
    // out for the new records.
    detail::Layout l = newLayout;
    l.recordCount = int(l.recordLength ? newRecords.size() / l.recordLength : 0);
    QByteArray bytes = detail::headerBytes(l);
    bytes.reserve(bytes.size() + newRecords.size() + 1);
    bytes += newRecords;
    bytes += '\x1A';
    const QString what = QStringLiteral("無法改寫資料表 %1").arg(path);
    const bool wasExclusive = lock.exclusive();
    // The new table is written beside the old one and renamed over it in one step: a program
    // killed half-way leaves the old table whole. The memo file is only ever appended to, so
    // the old table's memo pointers stay valid whichever table survives.
#ifdef _WIN32
    detail::replaceFile(path, bytes, what);
    // The open handle and the lock still belong to the file that was replaced, so both are taken
    // again by name.
    file.close();
    lock.release();
    if (!lock.acquire(path, wasExclusive))
        fail(QStringLiteral("資料表 %1 改寫後無法再鎖定，請關閉其他使用它的程式").arg(stem));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        fail(QStringLiteral("無法重新開啟資料表 %1").arg(path));
#else
    // The new file is locked before it takes the table's name, so that no other program can
    // open the table between the rename and the lock.
    const QString tmp = detail::temporaryPathFor(path);
    struct stat old {};
    // The new file is created with the old one's permission bits, since the rename would otherwise
    // change who may open the table.
    mode_t perm = ::fstat(lock.fd(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    // O_EXCL makes the open fail if the temporary name is already there, so nobody else's file is
    // overwritten.
    int fd = ::open(QFile::encodeName(tmp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, perm);
    if (fd < 0) detail::failIo(what);
    QFile out;
    try {
        if (!out.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            detail::failIo(what);
        detail::writeAt(out, 0, bytes, what);
        detail::syncFile(out, what);
        if (!detail::FileLock::lockDescriptor(fd, wasExclusive))
            fail(QStringLiteral("資料表 %1 改寫時無法鎖定新檔").arg(stem));
        detail::renameOver(tmp, path, what);
    } catch (...) {
        // `out` was opened without owning the descriptor, so closing it leaves `fd` open and the
        // descriptor needs its own close.
        out.close();
        ::close(fd);
        QFile::remove(tmp);
        throw;
    }
    // `out` and the old `file` are closed before adopt(), which closes the old descriptor. After
    // that `fd` belongs to the lock, and `file` only borrows it again.
    out.close();
    file.close();
    lock.adopt(fd, wasExclusive);
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        fail(QStringLiteral("無法重新開啟資料表 %1").arg(path));
#endif
    // Only now does memory follow the file. The cached field numbers are cleared with it, since
    // names may stand at other places in the new layout.
    layout = l;
    records = newRecords;
    keyCounts.reset();
    lastNames.clear();
    lastIndexes.clear();
    if (newMemo) memo = std::move(*newMemo);
}

// Turns field names into field numbers, reusing the last answer when the names match exactly and
// in order. An unknown name throws before the cache is changed.
QList<int> TableFile::indexesOf(const QList<std::pair<QString, Value>>& values) {
    bool same = values.size() == lastNames.size();
    for (int i = 0; same && i < values.size(); ++i) same = values[i].first == lastNames[i];
    if (same) return lastIndexes;
    QList<int> idx;
    QStringList names;
    idx.reserve(values.size());
    for (const auto& v : values) {
        int i = layout.indexOf(v.first);
        if (i < 0) fail(QStringLiteral("資料表 %1 沒有欄位 %2").arg(name(), v.first));
        idx.append(i);
        names.append(v.first);
    }
    lastNames = names;
    lastIndexes = idx;
    return idx;
}

Table::Table() = default;
Table::~Table() { close(); }
Table::Table(Table&& o) noexcept : m_file(std::move(o.m_file)), m_exclusive(o.m_exclusive) { o.m_exclusive = false; }
Table& Table::operator=(Table&& o) noexcept {
    if (this != &o) {
        close();
        m_file = std::move(o.m_file);
        m_exclusive = o.m_exclusive;
        o.m_exclusive = false;
    }
    return *this;
}
Table::Table(std::shared_ptr<TableFile> file, bool exclusive) : m_file(std::move(file)), m_exclusive(exclusive) {
    if (m_exclusive) ++m_file->exclusiveHandles;
}

// Gives an absolute path and adds .dbf if it is missing. An exact match wins; otherwise the folder
// is searched ignoring case, so `data\CUST` finds cust.DBF on a case-sensitive disk. Where nothing
// matches, the lower-case name in that folder is returned, which is what a new table gets. The
// path returned therefore need not exist.
QString Table::resolve(const QString& path) {
    QString p = path;
    p.replace(u'\\', u'/');
    if (!p.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)) p += QStringLiteral(".dbf");
    QFileInfo fi(p);
    if (fi.exists()) return fi.absoluteFilePath();
    QDir dir = fi.absoluteDir();
    if (!dir.exists()) {
        // Resolve the folders as well.
        QString parent = detail::findCaseInsensitive(fi.absolutePath());
        if (!parent.isEmpty()) dir = QDir(parent);
    }
    const auto names = dir.entryList(QDir::Files);
    for (const QString& n : names)
        if (n.compare(fi.fileName(), Qt::CaseInsensitive) == 0) return dir.absoluteFilePath(n);
    return dir.absoluteFilePath(fi.fileName().toLower());
}

bool Table::exists(const QString& path) { return QFileInfo::exists(resolve(path)); }

Table Table::open(const QString& path, OpenMode mode) {
    QString p = resolve(path);
    if (!QFileInfo::exists(p)) fail(QStringLiteral("找不到資料表 %1").arg(QDir::toNativeSeparators(p)));
    bool exclusive = mode == OpenMode::Exclusive;
    auto& files = openFiles();
    auto it = files.find(key(p));
    if (it != files.end()) {
        // A second open in this program shares the loaded rows and the lock, so changes made
        // through one handle show in the others. An exclusive request must first raise the shared
        // lock, which fails while another program also has the table.
        if (auto f = it->second.lock()) {
            if (exclusive && !f->lock.upgrade())
                fail(QStringLiteral("資料表 %1 正由其他程式使用中，無法獨佔開啟").arg(f->name()));
            return Table(f, exclusive);
        }
    }
    auto f = std::make_shared<TableFile>();
    f->path = p;
    f->stem = QFileInfo(p).completeBaseName();
    f->file.setFileName(p);
    if (!f->lock.acquire(p, exclusive))
        fail(QStringLiteral("資料表 %1 正由其他程式使用中，無法開啟").arg(QFileInfo(p).completeBaseName()));
    // Registered only after loading has succeeded, so a table that cannot be read leaves no entry
    // behind.
    f->load();
    files[key(p)] = f;
    return Table(f, exclusive);
}

// Replaces whatever is stored under the name with an empty table and returns it opened
// exclusively. It refuses while a handle in this program is alive, because that handle would go on
// with the replaced file.
Table Table::create(const QString& path, const QList<FieldDef>& fields) {
    QString p = resolve(path);
    detail::Layout l = detail::newLayout(fields, QFileInfo(p).completeBaseName());
    QByteArray bytes = detail::headerBytes(l);
    bytes += '\x1A';
    {
        auto& files = openFiles();
        auto it = files.find(key(p));
        if (it != files.end() && !it->second.expired())
            fail(QStringLiteral("資料表 %1 使用中，無法重新建立").arg(QFileInfo(p).completeBaseName()));
    }
    QDir().mkpath(QFileInfo(p).absolutePath());
    if (l.hasMemo()) {
        QString mp = detail::memoPathFor(p, l);
        QString tmp = detail::temporaryPathFor(mp);
        detail::Memo::create(tmp);
        // The memo file is put in place before the table that needs it.
        detail::renameOver(tmp, mp, QStringLiteral("無法建立資料表 %1 的備註檔").arg(p));
    }
    detail::replaceFile(p, bytes, QStringLiteral("無法建立資料表 %1").arg(p));
    return open(p, OpenMode::Exclusive);
}

bool Table::isOpen() const { return bool(m_file); }

// Lets go of this handle's share only. The file stays open and locked while another handle, a
// batch or a scan still holds it. Closing twice does nothing.
void Table::close() {
    if (m_file && m_exclusive) --m_file->exclusiveHandles;
    m_file.reset();
    m_exclusive = false;
}

// Every access through a handle passes here, so a closed or moved-from Table raises an Error
// instead of following a null pointer.
static TableFile& need(const std::shared_ptr<TableFile>& f) {
    if (!f) fail(QStringLiteral("資料表未開啟"));
    return *f;
}

QString Table::path() const { return need(m_file).path; }
QString Table::name() const { return need(m_file).name(); }
bool Table::isExclusive() const { return m_exclusive; }
const QList<FieldDef>& Table::fields() const { return need(m_file).layout.fields; }
int Table::fieldCount() const { return int(fields().size()); }
int Table::fieldIndex(QStringView n) const { return need(m_file).layout.indexOf(n); }
const FieldDef& Table::field(int i) const { return fields().at(i); }
int Table::rowCount() const { return need(m_file).rowCount(); }
bool Table::isDeleted(int row) const { return need(m_file).rec(row)[0] == '*'; }

// Returns stored row numbers, not positions in a filtered list: with row 1 of 3 deleted and hiding
// on, the result is 0 and 2. The numbers stay right until rows are taken out.
QList<int> Table::visibleRows() const {
    QList<int> r;
    const int n = rowCount();
    r.reserve(n);
    for (int i = 0; i < n; ++i)
        if (!g_hideDeleted || !isDeleted(i)) r.append(i);
    return r;
}

int Table::visibleCount() const {
    if (!g_hideDeleted) return rowCount();
    int c = 0;
    for (int i = 0, n = rowCount(); i < n; ++i)
        if (!isDeleted(i)) ++c;
    return c;
}

static int checkedField(const TableFile& f, QStringView name) {
    int i = f.layout.indexOf(name);
    if (i < 0) fail(QStringLiteral("資料表 %1 沒有欄位 %2").arg(f.name(), name.toString()));
    return i;
}

static void checkRow(const TableFile& f, int row) {
    if (row < 0 || row >= f.rowCount())
        fail(QStringLiteral("資料表 %1 沒有第 %2 筆資料").arg(f.name()).arg(row + 1));
}

// Decodes from the row in memory. On a shared table, a change made by another program shows only
// after this row has been read again for a change here.
Value Table::value(int row, int fieldIdx) const {
    const TableFile& f = need(m_file);
    checkRow(f, row);
    const auto& fd = f.layout.fields.at(fieldIdx);
    return detail::decodeValue(fd, f.rec(row) + f.layout.offsets[fieldIdx], &f.memo);
}

Value Table::value(int row, QStringView name) const { return value(row, checkedField(need(m_file), name)); }
QString Table::text(int row, QStringView name) const { return asText(value(row, name)); }
QString Table::trimmed(int row, QStringView name) const { return text::trim(text(row, name)); }
Decimal Table::number(int row, QStringView name) const { return asNumber(value(row, name)); }

// A date with time gives its date part; any other kind of value, including an empty one, gives an
// invalid QDate.
QDate Table::date(int row, QStringView name) const {
    Value v = value(row, name);
    if (auto d = std::get_if<QDate>(&v)) return *d;
    if (auto t = std::get_if<QDateTime>(&v)) return t->date();
    return QDate();
}

// A value that is no logical counts as true when its number is not zero.
bool Table::logical(int row, QStringView name) const {
    Value v = value(row, name);
    if (auto b = std::get_if<bool>(&v)) return *b;
    return !asNumber(v).isZero();
}

QByteArray Table::rawBytes(int row, int fieldIdx) const {
    const TableFile& f = need(m_file);
    checkRow(f, row);
    return QByteArray(f.rec(row) + f.layout.offsets[fieldIdx], f.layout.fields.at(fieldIdx).width);
}

QByteArray Table::rawRecord(int row) const {
    const TableFile& f = need(m_file);
    checkRow(f, row);
    return QByteArray(f.rec(row), f.layout.recordLength);
}

// Changes one stored record: on a shared table under the write lock and from the record as
// stored now, so that another program's change of another field is kept. `change` works on a
// copy; when it throws, nothing is written.
template <typename Change>
static void changeRecord(TableFile& f, int row, Change change) {
    // Checking before the guard is enough: the guard can only add rows, so a valid number stays
    // valid.
    checkRow(f, row);
    f.checkWritable();
    WriteGuard guard(f);
    f.rereadRecord(row);
    // Taken after the guard and the reread, since both may change or move the records. The whole
    // copy is written back, so bytes that `change` leaves alone go out as they were last stored.
    QByteArray rec(f.rec(row), f.layout.recordLength);
    change(rec.data());
    // The file comes first: if this write throws, the row and the key counts in memory are left as
    // they were.
    detail::writeAt(f.file, f.layout.headerLength + qint64(row) * f.layout.recordLength, rec, f.writeWhat());
    if (f.keyCounts.field >= 0) {
        // The old bytes must be taken out of the counts before the memcpy below overwrites them.
        // For a row being marked deleted, `all` goes down and up again while `live` drops by one.
        f.keyCounts.add(f.rec(row), -1);
        f.keyCounts.add(rec.constData(), 1);
    }
    std::memcpy(f.rec(row), rec.constData(), f.layout.recordLength);
}

void Table::setValue(int row, int fieldIdx, const Value& v) {
    TableFile& f = need(m_file);
    const auto& fd = f.layout.fields.at(fieldIdx);
    const int off = f.layout.offsets[fieldIdx];
    // The encoding runs inside changeRecord(), so a memo written for this value is also appended
    // under the write lock.
    changeRecord(f, row, [&](char* rec) {
        detail::encodeInto(fd, v, f.name(), &f.memo, rec + off);
    });
}

void Table::setValue(int row, QStringView name, const Value& v) { setValue(row, checkedField(need(m_file), name), v); }

void Table::setRawBytes(int row, int fieldIdx, const QByteArray& bytes) {
    TableFile& f = need(m_file);
    const auto& fd = f.layout.fields.at(fieldIdx);
    const int off = f.layout.offsets[fieldIdx];
    // The bytes are fitted to the field: in a field 5 wide, "AB" is stored with three blanks after
    // it, and longer input is cut off at the right.
    QByteArray b = bytes.left(fd.width);
    b.append(QByteArray(fd.width - b.size(), ' '));
    changeRecord(f, row, [&](char* rec) { std::memcpy(rec + off, b.constData(), fd.width); });
}

void Table::setValues(int row, const QList<std::pair<QString, Value>>& values) {
    TableFile& f = need(m_file);
    const QList<int> idx = f.indexesOf(values);
    // Encode every value first; only when all fit is the record changed.
    changeRecord(f, row, [&](char* rec) {
        for (int k = 0; k < values.size(); ++k) {
            const int i = idx[k];
            const auto& fd = f.layout.fields.at(i);
            detail::encodeInto(fd, values[k].second, f.name(), &f.memo, rec + f.layout.offsets[i]);
        }
    });
}

int Table::append() { return append({}); }

// A single row takes the same path as a batch of many. If a value is refused, the exception leaves
// before commit() and the table is unchanged.
int Table::append(const QList<std::pair<QString, Value>>& values) {
    Batch batch(*this);
    batch.append(values);
    return batch.commit();
}

// Only the flag byte changes. The row keeps its number and its content, and can be called back,
// until pack() or deleteRows() rewrites the table.
void Table::markDeleted(int row, bool deleted) {
    TableFile& f = need(m_file);
    changeRecord(f, row, [&](char* rec) { rec[0] = deleted ? '*' : ' '; });
}

// ---- batches ----

struct Table::Batch::State {
    // Keeps the file open even if the Table is closed before the batch. It is declared before
    // `guard`, so the guard, which refers to the file, is destroyed first.
    std::shared_ptr<TableFile> file;
    QByteArray records;
    // One blank record, made for the first row and copied for the later ones.
    QByteArray blank;
    std::unique_ptr<WriteGuard> guard;
    bool done = false;
};

Table::Batch::Batch(Table& table) : m_state(std::make_unique<State>()) {
    m_state->file = table.m_file;
    TableFile& f = need(m_state->file);
    f.checkWritable();
    // On a shared table the other programs' writes wait until this batch is done, so that
    // its rows (and their memos) go in together at the true end of the table.
    m_state->guard = std::make_unique<WriteGuard>(f);
}

// A batch that was not committed is thrown away here, and the other programs may write again.
Table::Batch::~Batch() { rollback(); }
Table::Batch::Batch(Batch&&) noexcept = default;

int Table::Batch::size() const { return m_state ? int(m_state->records.size() / need(m_state->file).layout.recordLength) : 0; }

void Table::Batch::reserve(int rows) {
    if (!m_state || m_state->done) return;
    m_state->records.reserve(qsizetype(rows) * need(m_state->file).layout.recordLength);
}

// Returns a pointer into the batch buffer. It is valid only until the next record is added, as the
// buffer may move.
char* Table::Batch::newRecord() {
    if (!m_state || m_state->done) fail(QStringLiteral("資料表的整批寫入已結束"));
    TableFile& f = need(m_state->file);
    if (m_state->blank.isEmpty()) m_state->blank = detail::blankRecord(f.layout);
    qsizetype at = m_state->records.size();
    m_state->records.append(m_state->blank);
    return m_state->records.data() + at;
}

void Table::Batch::append(const QList<std::pair<QString, Value>>& values) {
    TableFile& f = need(m_state->file);
    const QList<int> idx = f.indexesOf(values);
    QList<Value> vals;
    vals.reserve(values.size());
    for (const auto& v : values) vals.append(v.second);
    append(idx, vals);
}

void Table::Batch::append(const QList<int>& fields, const QList<Value>& values) {
    appendWith([&](Record& r) {
        // Pairs fields and values up to the shorter of the two lists; fields not named stay blank.
        for (int k = 0; k < fields.size() && k < values.size(); ++k) r.set(fields[k], values[k]);
    });
}

void Table::Batch::appendWith(const std::function<void(Record&)>& fill) {
    TableFile& f = need(m_state->file);
    const int len = f.layout.recordLength;
    // `r` points into the batch buffer, so `fill` must not add rows to this same batch: the
    // pointer could go stale, and the cleanup below would chop off the wrong row.
    Record r(f, newRecord());
    try {
        fill(r);
    } catch (...) {
        m_state->records.chop(len); // a refused row is not part of the batch
        throw;
    }
}

void Table::Batch::Record::set(int field, const Value& value) {
    // An empty value writes nothing, so it does not clear a field that was set earlier in the same
    // record.
    if (std::holds_alternative<std::monostate>(value)) return; // blank already
    detail::encodeInto(m_file.layout.fields.at(field), value, m_file.name(), &m_file.memo,
                       m_rec + m_file.layout.offsets.at(field));
}

void Table::Batch::Record::setWhole(int field, int64_t amount) {
    const FieldDef& def = m_file.layout.fields.at(field);
    // Only numeric and float fields take the short way; for other types the amount becomes a
    // Decimal and goes through set().
    if (def.type == FieldType::Numeric || def.type == FieldType::Float)
        detail::encodeWhole(def, amount, m_file.name(), m_rec + m_file.layout.offsets.at(field));
    else
        set(field, Value(Decimal(amount)));
}

// `record` starts with the deletion flag and must follow this table's layout. Bytes that are
// missing at the end stay as in a blank record, and surplus ones are dropped.
void Table::Batch::appendRaw(const QByteArray& record) {
    TableFile& f = need(m_state->file);
    char* rec = newRecord();
    std::memcpy(rec, record.constData(), std::min<qsizetype>(record.size(), f.layout.recordLength));
}

// Writes the collected rows in one go and returns the number of the first, counted from 0. An
// empty batch writes nothing and returns the present row count.
int Table::Batch::commit() {
    if (!m_state || m_state->done) fail(QStringLiteral("資料表的整批寫入已結束"));
    TableFile& f = need(m_state->file);
    // Set before the write, so a commit that throws cannot be repeated. The write lock then goes
    // with rollback() or the destructor.
    m_state->done = true;
    int first = f.rowCount();
    if (!m_state->records.isEmpty()) first = f.appendRecords(m_state->records);
    m_state->records.clear();
    m_state->guard.reset();
    return first;
}

// Nothing has reached the table's rows before commit(), so dropping the buffer is enough. After a
// commit it has nothing left to undo.
void Table::Batch::rollback() {
    if (!m_state) return;
    m_state->done = true;
    m_state->records.clear();
    m_state->guard.reset();
}

Table::Batch Table::batch() { return Batch(*this); }

QList<int> Table::fieldIndexes(const QStringList& names) const {
    const TableFile& f = need(m_file);
    QList<int> out;
    out.reserve(names.size());
    for (const auto& n : names) out.append(checkedField(f, n));
    return out;
}

int Table::fieldOffset(int field) const { return need(m_file).layout.offsets.at(field); }

static void needExclusive(const Table& t, const char* what) {
    if (!t.isExclusive())
        fail(QStringLiteral("資料表 %1 須獨佔開啟才能%2").arg(t.name(), QString::fromUtf8(what)));
}

// Takes out the rows marked deleted for good. The rows behind them move up, so row numbers taken
// earlier no longer fit.
void Table::pack() {
    needExclusive(*this, "整理");
    TableFile& f = need(m_file);
    QByteArray kept;
    kept.reserve(f.records.size());
    // Worked on as a copy because replaceWith() resets the counts. The field offsets are
    // unchanged, so taking out the removed rows keeps the copy right without another pass.
    TableFile::KeyCounts counts = f.keyCounts;
    for (int i = 0, n = f.rowCount(); i < n; ++i)
        if (f.rec(i)[0] != '*')
            kept.append(f.rec(i), f.layout.recordLength);
        else if (counts.field >= 0)
            counts.add(f.rec(i), -1);
    f.replaceWith(f.layout, kept, nullptr);
    f.keyCounts = std::move(counts); // the same fields: only the rows taken out are gone
}

void Table::zap() {
    needExclusive(*this, "清除");
    TableFile& f = need(m_file);
    f.replaceWith(f.layout, QByteArray(), nullptr);
}

// Takes out the given rows, and with them those already marked deleted. With 5 rows, a request for
// 1 and 3 and row 0 marked, rows 2 and 4 stay and become 0 and 1.
void Table::deleteRows(const QList<int>& rows) {
    needExclusive(*this, "刪除資料");
    TableFile& f = need(m_file);
    // Flags by row number make repeated numbers harmless and keep the loop below a single pass. A
    // number out of range throws before anything is changed.
    QList<bool> gone(f.rowCount(), false);
    for (int r : rows) {
        checkRow(f, r);
        gone[r] = true;
    }
    QByteArray kept;
    kept.reserve(f.records.size());
    TableFile::KeyCounts counts = f.keyCounts;
    for (int i = 0, n = f.rowCount(); i < n; ++i)
        if (!gone[i] && f.rec(i)[0] != '*')
            kept.append(f.rec(i), f.layout.recordLength);
        else if (counts.field >= 0)
            counts.add(f.rec(i), -1);
    f.replaceWith(f.layout, kept, nullptr);
    f.keyCounts = std::move(counts); // the same fields: only the rows taken out are gone
}

void Table::copyTo(const QString& path) const {
    const TableFile& f = need(m_file);
    QString target = resolve(path);
    // Copying a table onto itself would replace the file that is open here, so it is left alone.
    if (key(target) == key(f.path)) return;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The copy is made from the rows in memory, deleted ones included. The memo file is copied
    // whole and before the table, as the rows carry block numbers that point into it.
    QByteArray bytes = detail::headerBytes(f.layout);
    bytes += f.records;
    bytes += '\x1A';
    if (f.layout.hasMemo()) {
        QString memoTarget = detail::memoPathFor(target, f.layout);
        QFile in(f.memo.path());
        QByteArray memoBytes;
        if (in.exists()) {
            if (!in.open(QIODevice::ReadOnly)) fail(QStringLiteral("無法複製資料表 %1 的備註檔").arg(f.name()));
            memoBytes = in.readAll();
        }
        detail::replaceFile(memoTarget, memoBytes, QStringLiteral("無法複製資料表 %1 的備註檔").arg(f.name()));
    }
    detail::replaceFile(target, bytes, QStringLiteral("無法複製資料表 %1 到 %2").arg(f.name(), target));
}

// Rewrites every record into a new layout: fields that keep their definition keep their
// bytes; changed fields are decoded from the old and encoded into the new definition.
static void restructure(Table& t, TableFile& f, const QList<FieldDef>& newFields, const QList<int>& sourceOf,
                        const QList<Value>& starts) {
    detail::Layout nl = detail::relayout(f.layout, newFields);
    detail::Memo* memo = &f.memo;
    detail::Memo created;
    bool newMemoFile = false;
    // The table gets its first memo field: its memo file is opened under the new layout, and an
    // existing one is kept and not created again. replaceWith() receives it only once the new rows
    // are stored.
    if (nl.hasMemo() && !f.layout.hasMemo()) {
        QString mp = detail::memoPathFor(f.path, nl);
        if (!QFile::exists(mp)) detail::Memo::create(mp);
        created.open(mp, nl);
        memo = &created;
        newMemoFile = true;
    }
    QByteArray out;
    const int n = f.rowCount();
    out.reserve(qsizetype(n) * nl.recordLength);
    for (int r = 0; r < n; ++r) {
        QByteArray rec = detail::blankRecord(nl);
        // The deletion flag belongs to no field and has to be carried over separately.
        rec[0] = f.rec(r)[0];
        for (int i = 0; i < newFields.size(); ++i) {
            const FieldDef& nd = nl.fields[i]; // with the widths its type fixes
            char* dst = rec.data() + nl.offsets[i];
            // The number of the old field that fills this one; a negative number means there is
            // none and the start value is used.
            int src = sourceOf[i];
            if (src < 0) {
                if (!std::holds_alternative<std::monostate>(starts[i])) {
                    detail::encodeInto(nd, starts[i], f.name(), memo, dst);
                }
                continue;
            }
            const FieldDef& od = f.layout.fields[src];
            const char* from = f.rec(r) + f.layout.offsets[src];
            // Copying the bytes avoids any rounding or recoding, and for a memo field it keeps the
            // block number, so the text need not be written again.
            if (od.type == nd.type && od.width == nd.width && od.decimals == nd.decimals) {
                std::memcpy(dst, from, nd.width);
            } else {
                Value v = detail::decodeValue(od, QByteArray(from, od.width), &f.memo);
                // A number that becomes text is first turned into its decimal text with the old
                // field's decimals, since the new definition is a character field and has no use
                // for them.
                if (nd.type == FieldType::Character && od.isNumber())
                    v = asNumber(v).normalized().toString(od.decimals);
                detail::encodeInto(nd, v, f.name(), memo, dst);
            }
        }
        out.append(rec);
    }
    f.replaceWith(nl, out, newMemoFile ? &created : nullptr);
    (void)t;
}

// The present fields keep their places and the new ones follow. On a table of 3 fields, one new
// field without `from` gives the sources 0, 1, 2, -1.
void Table::addFields(const QList<NewField>& add) {
    needExclusive(*this, "變更結構");
    TableFile& f = need(m_file);
    QList<FieldDef> fields = f.layout.fields;
    QList<int> source;
    QList<Value> starts;
    for (int i = 0; i < fields.size(); ++i) {
        source.append(i);
        starts.append(Value());
    }
    for (const auto& nf : add) {
        if (f.layout.indexOf(nf.def.name) >= 0)
            fail(QStringLiteral("資料表 %1 已有欄位 %2").arg(f.name(), nf.def.name));
        fields.append(nf.def);
        source.append(nf.from.isEmpty() ? -1 : checkedField(f, nf.from));
        starts.append(nf.start);
    }
    restructure(*this, f, fields, source, starts);
}

// The list is the complete new structure: fields that it does not name as a source are dropped,
// and its order is the new order.
void Table::reshape(const QList<Reshaped>& fields) {
    needExclusive(*this, "變更結構");
    TableFile& f = need(m_file);
    QList<FieldDef> defs;
    QList<int> source;
    QList<Value> starts;
    for (const auto& r : fields) {
        defs.append(r.def);
        source.append(r.from.isEmpty() ? -1 : checkedField(f, r.from));
        starts.append(r.start);
    }
    // Equal definitions are not enough to skip the rewrite: sources 1, 0 over two fields of the
    // same kind would swap their contents. Only 0, 1, 2 and so on means that nothing changes.
    if (defs == f.layout.fields) {
        bool same = true;
        for (int i = 0; same && i < source.size(); ++i) same = source[i] == i;
        if (same) return;
    }
    restructure(*this, f, defs, source, starts);
}

void Table::alterField(QStringView name, const FieldDef& def) {
    needExclusive(*this, "變更結構");
    TableFile& f = need(m_file);
    int idx = checkedField(f, name);
    QList<FieldDef> fields = f.layout.fields;
    FieldDef nd = def;
    // An empty name in the definition keeps the present one.
    if (nd.name.isEmpty()) nd.name = fields[idx].name;
    if (fields[idx] == nd) return;
    fields[idx] = nd;
    QList<int> source;
    QList<Value> starts;
    for (int i = 0; i < fields.size(); ++i) {
        source.append(i);
        starts.append(Value());
    }
    restructure(*this, f, fields, source, starts);
}

void Table::renameField(QStringView from, const QString& to) {
    needExclusive(*this, "變更結構");
    TableFile& f = need(m_file);
    int idx = checkedField(f, from);
    if (f.layout.fields[idx].name == to) return;
    // The new name may lead to the field itself, as when only its spelling changes; only another
    // field with that name is a clash.
    if (f.layout.indexOf(to) >= 0 && f.layout.indexOf(to) != idx)
        fail(QStringLiteral("資料表 %1 已有欄位 %2").arg(f.name(), to));
    detail::Layout nl = f.layout;
    nl.fields[idx].name = to;
    detail::checkFieldName(to, f.name());
    // The rows go over byte for byte, as only the header holds field names.
    f.replaceWith(nl, f.records, nullptr);
}

unsigned char Table::versionByte() const { return need(m_file).layout.version; }
unsigned char Table::codePageMark() const { return need(m_file).layout.codePage; }

// ---- scans ----

struct Scan::State {
    // When this is set, the members for reading a file stay unused; l(), m() and name() choose
    // between the two.
    std::shared_ptr<TableFile> open; // the rows in memory of a table this program has open
    // A file read in chunks:
    QString path;
    detail::Layout layout;
    detail::Memo memo;
    // Held shared for the life of the scan. `file` is declared later and so is destroyed first,
    // before the descriptor it borrows is closed.
    detail::FileLock lock;
    std::unique_ptr<QFile> file;
    QList<std::pair<int, QByteArray>> keys; // field, trimmed Big5 bytes
    bool impossible = false;                // a key with a character outside the code page

    // The rows that the one key of a probe takes, told by the key counts of a table this
    // program holds alone; nothing where the rows must be passed over.
    std::optional<qsizetype> counted() const;

    const detail::Layout& l() const { return open ? open->layout : layout; }
    const detail::Memo* m() const { return open ? &open->memo : &memo; }
    QString name() const { return open ? open->name() : QFileInfo(path).completeBaseName(); }
};

namespace {
inline void prefetch(const char* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Returns a view into the given bytes and copies nothing. Two blanks, "AB", a blank and a zero
// byte, 6 in all, give p + 2 and length 2; a field of blanks only gives length 0.
std::pair<const char*, int> trimmedBytes(const char* p, int n) {
    int b = 0;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
    while (b < n && (p[b] == ' ' || p[b] == '\0')) ++b;
    return {p + b, n - b};
}
} // namespace

// `rec` is a whole record from its flag byte on, and `delta` is 1 or -1. A row marked deleted
// changes `all` only, so the flag must be the one it was or will be counted with.
void TableFile::KeyCounts::add(const char* rec, int delta) {
    auto [p, n] = trimmedBytes(rec + offset, width);
    Count& c = byKey[std::string(p, n)];
    c.all += delta;
    if (rec[0] != '*') c.live += delta;
}

// Makes one pass over the rows and replaces the counts of any other field, as only one field is
// counted at a time.
void TableFile::buildKeyCounts(int field) {
    keyCounts.reset();
    keyCounts.field = field;
    keyCounts.offset = layout.offsets[field];
    keyCounts.width = layout.fields[field].width;
    const int offset = keyCounts.offset, width = keyCounts.width;
    // The rows of one month stand together: the key is looked up only where it changes.
    KeyCounts::Count* run = nullptr;
    const char* runKey = nullptr;
    for (int r = 0, n = rowCount(); r < n; ++r) {
        const char* p = rec(r) + offset;
        // 500 rows in a row with the same bytes cost one lookup. `run` stays valid while keys are
        // added, because an unordered_map does not move its elements. Bytes that differ only in
        // blanks start a new run but reach the same count.
        if (!run || std::memcmp(p, runKey, width) != 0) {
            auto [t, len] = trimmedBytes(p, width);
            run = &keyCounts.byKey[std::string(t, len)];
            runKey = p;
        }
        ++run->all;
        if (rec(r)[0] != '*') ++run->live;
    }
}

std::optional<qsizetype> Scan::State::counted() const {
    // A shared table can be changed by other programs, and the counts cover one field only; in
    // these cases the caller has to pass over the rows.
    if (!open || keys.size() != 1 || impossible || open->sharedWithOthers()) return std::nullopt;
    TableFile& f = *open;
    const auto& [field, bytes] = keys.first();
    // A key longer than the field cannot be stored in it, so the answer is 0 without building any
    // counts.
    if (bytes.size() > f.layout.fields[field].width) return 0;
    if (f.keyCounts.field != field) f.buildKeyCounts(field);
    auto it = f.keyCounts.byKey.find(std::string(bytes.constData(), bytes.size()));
    if (it == f.keyCounts.byKey.end()) return 0;
    return g_hideDeleted ? it->second.live : it->second.all;
}

Scan::Scan(const Table& table) : m(std::make_unique<State>()) { m->open = table.m_file; need(m->open); }

Scan::Scan(const QString& path) : m(std::make_unique<State>()) {
    QString p = Table::resolve(path);
    auto it = openFiles().find(key(p));
    // A table already open here is read from its memory, which also spares a second lock on the
    // file. An expired entry gives null, and the file is opened below.
    if (it != openFiles().end()) m->open = it->second.lock();
    if (m->open) return;
    if (!QFileInfo::exists(p)) fail(QStringLiteral("找不到資料表 %1").arg(QDir::toNativeSeparators(p)));
    m->path = p;
    if (!m->lock.acquire(p, false))
        fail(QStringLiteral("資料表 %1 正由其他程式使用中，無法開啟").arg(QFileInfo(p).completeBaseName()));
    m->file = std::make_unique<QFile>();
#ifdef _WIN32
    m->file->setFileName(p);
    bool opened = m->file->open(QIODevice::ReadOnly);
#else
    bool opened = m->file->open(m->lock.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
#endif
    if (!opened) fail(QStringLiteral("無法開啟資料表 %1：%2").arg(p, m->file->errorString()));
    QByteArray head = m->file->read(32);
    if (head.size() == 32) {
        int headerLength = (static_cast<unsigned char>(head[8])) | (static_cast<unsigned char>(head[9]) << 8);
        head += m->file->read(std::max(0, headerLength - 32));
    }
    m->layout = detail::parseHeader(head, p);
    qint64 avail = std::max<qint64>(0, m->file->size() - m->layout.headerLength);
    // The same check as for a full load: rows that the header counts but the file lacks make the
    // scan fail before the first row is visited.
    if (qint64(m->layout.recordCount) * m->layout.recordLength > avail)
        fail(QStringLiteral("資料表 %1 的記錄數（%2 筆）超出檔案的內容，檔案不完整")
                 .arg(m->name())
                 .arg(m->layout.recordCount));
    if (m->layout.hasMemo()) m->memo.open(detail::memoPathFor(p, m->layout), m->layout);
}

Scan::~Scan() = default;

const QList<FieldDef>& Scan::fields() const { return m->l().fields; }
int Scan::fieldIndex(QStringView name) const { return m->l().indexOf(name); }

Scan& Scan::where(QStringView field, QStringView value) {
    int i = fieldIndex(field);
    if (i < 0) fail(QStringLiteral("資料表 %1 沒有欄位 %2").arg(m->name(), field.toString()));
    auto b = big5::encode(text::trim(value));
    // Text that Big5 cannot hold is in no row. The scan then yields nothing, and the empty bytes
    // stored for this key are never compared.
    if (!b) m->impossible = true;
    m->keys.append({i, b.value_or(QByteArray())});
    return *this;
}

Value Scan::Row::value(int field) const {
    const auto& l = m_scan->m->l();
    return detail::decodeValue(l.fields.at(field), m_rec + l.offsets.at(field), m_scan->m->m());
}
QString Scan::Row::trimmed(int field) const { return text::trim(asText(value(field))); }
Decimal Scan::Row::number(int field) const { return asNumber(value(field)); }
QByteArray Scan::Row::rawBytes(int field) const {
    const auto& l = m_scan->m->l();
    return QByteArray(m_rec + l.offsets.at(field), l.fields.at(field).width);
}

void Scan::each(const std::function<bool(const Row&)>& visit) const {
    if (m->impossible) return;
    const detail::Layout& l = m->l();
    const int len = l.recordLength;
    struct Key {
        int offset, width;
        const char* bytes;
        int size;
        QByteArray padded; // the key as it is nearly always stored: blank-padded to the width
        // Whether a field's bytes, trimmed of blanks, are the key.
        bool matches(const char* field) const {
            if (std::memcmp(field, padded.constData(), width) == 0) return true;
            // Unless the field starts with a blank, its trimmed text starts at its first byte.
            if (field[0] != ' ' && field[0] != '\0' && size > 0 && field[0] != bytes[0]) return false;
            auto [p, n] = trimmedBytes(field, width);
            return n == size && std::memcmp(p, bytes, n) == 0;
        }
    };
    QList<Key> keys;
    for (const auto& [f, b] : m->keys) {
        const int width = l.fields[f].width;
        if (b.size() > width) return; // a key longer than its field is in no row
        keys.append({l.offsets[f], width, b.constData(), int(b.size()), b.leftJustified(width, ' ')});
    }
    // One Row is reused, and its record pointer leads into the table or the chunk. The visitor
    // must copy what it needs and not keep the Row.
    Row row;
    row.m_scan = this;
    // Returns true to go on, also for rows it skips; false comes only from the visitor.
    auto take = [&](const char* rec, int index) {
        if (g_hideDeleted && rec[0] == '*') return true;
        for (const Key& k : keys)
            if (!k.matches(rec + k.offset)) return true;
        row.m_rec = rec;
        row.m_index = index;
        return visit(row);
    };
    if (m->open) {
        // Only the key bytes of each record are read: the scan runs at the speed of memory,
        // with the records a few ahead asked for early.
        const TableFile& f = *m->open;
        const int ahead = 8;
        const int probeAt = keys.isEmpty() ? 0 : keys.first().offset;
        for (int r = 0, n = f.rowCount(); r < n; ++r) {
            // Asks for the key bytes 8 rows ahead, which changes the speed and not the result. The
            // check keeps the pointer inside the records.
            if (r + ahead < n) prefetch(f.rec(r + ahead) + probeAt);
            if (!take(f.rec(r), r)) return;
        }
        return;
    }
    // About a megabyte of whole records at a time.
    const int perChunk = std::max(1, (1 << 20) / len);
    QByteArray chunk(qsizetype(perChunk) * len, Qt::Uninitialized);
    QFile& file = *m->file;
    if (!file.seek(l.headerLength)) fail(QStringLiteral("讀取資料表 %1 失敗：%2").arg(m->path, file.errorString()));
    // The count is the one read when the scan was opened, so rows that another program appends
    // later are not visited. Chunks hold whole records and follow each other without a new seek.
    for (int r = 0, n = l.recordCount; r < n;) {
        int want = std::min(perChunk, n - r);
        qint64 bytes = qint64(want) * len;
        if (file.read(chunk.data(), bytes) != bytes)
            fail(QStringLiteral("讀取資料表 %1 失敗：%2").arg(m->path, file.errorString()));
        for (int i = 0; i < want; ++i)
            if (!take(chunk.constData() + qsizetype(i) * len, r + i)) return;
        r += want;
    }
}

bool Scan::any() const {
    // The optional is tested and not the number: a known count of 0 answers false without a pass.
    // Where there is no count, the pass stops at the first match.
    if (auto n = m->counted()) return *n > 0;
    bool found = false;
    each([&](const Row&) {
        found = true;
        return false;
    });
    return found;
}

int Scan::count() const {
    if (auto counted = m->counted()) return int(*counted);
    int n = 0;
    each([&](const Row&) {
        ++n;
        return true;
    });
    return n;
}

QList<int> Scan::rows() const {
    QList<int> out;
    each([&](const Row& r) {
        out.append(r.index());
        return true;
    });
    return out;
}

// Writes a complete table in one step; nothing takes the table's name until the last rename. It
// refuses while the table is open in this program, whose handles would go on with the old rows.
void writeTable(const QString& path, const QList<FieldDef>& fields, const QList<QList<Value>>& rows) {
    QString p = Table::resolve(path);
    QString name = QFileInfo(p).completeBaseName();
    detail::Layout l = detail::newLayout(fields, name);
    {
        auto& files = openFiles();
        auto it = files.find(key(p));
        if (it != files.end() && !it->second.expired())
            fail(QStringLiteral("資料表 %1 使用中，無法重新建立").arg(name));
    }
    QDir().mkpath(QFileInfo(p).absolutePath());
    const QString what = QStringLiteral("無法寫入資料表 %1").arg(p);
    // The memos of the new rows are appended to the memo file that the old table uses (its
    // blocks stay as they are), and the table is then renamed over the old one: whenever the
    // program is killed, the table under the name reads its own memos. Where no memo file is
    // there yet, a new one is written first.
    detail::Memo memo;
    QString memoPath = detail::memoPathFor(p, l);
    QString freshMemo;
    if (l.hasMemo()) {
        bool reuse = QFileInfo::exists(p) && QFileInfo::exists(memoPath);
        if (reuse) {
            try {
                memo.open(memoPath, l);
                reuse = memo.isOpen();
            } catch (const Error&) {
                reuse = false; // a damaged memo file is replaced below
            }
        }
        if (!reuse) {
            memo.close();
            freshMemo = detail::temporaryPathFor(memoPath);
            detail::Memo::create(freshMemo);
            memo.open(freshMemo, l);
        }
    }
    try {
        // The header goes in with a count of 0 to take up its space, and is overwritten once the
        // rows are done.
        QByteArray bytes = detail::headerBytes(l);
        bytes.reserve(bytes.size() + qsizetype(rows.size()) * l.recordLength + 1);
        const QByteArray blank = detail::blankRecord(l);
        for (const auto& row : rows) {
            qsizetype at = bytes.size();
            bytes.append(blank);
            char* rec = bytes.data() + at;
            // A row shorter than the field list leaves the rest blank, and surplus values are
            // ignored.
            for (int i = 0; i < fields.size() && i < row.size(); ++i) {
                if (std::holds_alternative<std::monostate>(row[i])) continue;
                char* dst = rec + l.offsets[i];
                detail::encodeInto(l.fields[i], row[i], name, &memo, dst);
            }
        }
        l.recordCount = int(rows.size());
        QByteArray head = detail::headerBytes(l);
        std::memcpy(bytes.data(), head.constData(), head.size());
        bytes += '\x1A';
        // The memos must be on the disk before a table that points to them takes the name.
        if (memo.isOpen()) memo.sync();
        memo.close();
        if (!freshMemo.isEmpty()) {
            detail::renameOver(freshMemo, memoPath, what);
            // The temporary name is gone after the rename, so the handler below must not try to
            // remove it.
            freshMemo.clear();
        }
        detail::replaceFile(p, bytes, what);
    } catch (...) {
        memo.close();
        if (!freshMemo.isEmpty()) QFile::remove(freshMemo);
        throw;
    }
}

} // namespace lorq::dbf
