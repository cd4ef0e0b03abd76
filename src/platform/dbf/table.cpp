#include "platform/dbf/table.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/dbf/format.h"
#include "platform/dbf/lock.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <cstring>
#include <map>

namespace lorq::dbf {

namespace {
bool g_hideDeleted = false;
} // namespace

void setHideDeleted(bool hide) { g_hideDeleted = hide; }
bool hideDeleted() { return g_hideDeleted; }

// The state of one open table file, shared by every handle on it in this process.
class TableFile {
public:
    QString path;
    detail::Layout layout;
    QByteArray records; // every record, each with its deletion flag
    detail::Memo memo;
    detail::FileLock lock;
    QFile file;
    int exclusiveHandles = 0;

    ~TableFile();
    void load();
    void writeRecord(int row);
    void writeCount();
    void replaceWith(const detail::Layout& layout, const QByteArray& records, detail::Memo* newMemo);
    QString stem; // the file's name without extension, for messages
    const QString& name() const { return stem; }
    char* rec(int row) { return records.data() + qsizetype(row) * layout.recordLength; }
    const char* rec(int row) const { return records.constData() + qsizetype(row) * layout.recordLength; }
    int rowCount() const { return layout.recordLength ? int(records.size() / layout.recordLength) : 0; }
};

namespace {
std::map<QString, std::weak_ptr<TableFile>>& openFiles() {
    static std::map<QString, std::weak_ptr<TableFile>> m;
    return m;
}

QString key(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

[[noreturn]] void fail(const QString& message) { throw Error(message); }
} // namespace

TableFile::~TableFile() {
    file.close();
    lock.release();
    openFiles().erase(key(path));
}

void TableFile::load() {
    if (!file.open(QIODevice::ReadWrite)) {
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("無法開啟資料表 %1：%2").arg(path, file.errorString()));
    }
    // The header first, then the records straight into their buffer (no second copy).
    QByteArray head = file.read(32);
    if (head.size() == 32) {
        int headerLength = (static_cast<unsigned char>(head[8])) | (static_cast<unsigned char>(head[9]) << 8);
        head += file.read(std::max(0, headerLength - 32));
    }
    layout = detail::parseHeader(head, path);
    qint64 avail = std::max<qint64>(0, file.size() - layout.headerLength);
    qint64 n = layout.recordLength ? std::min<qint64>(layout.recordCount, avail / layout.recordLength) : 0;
    records = QByteArray(qsizetype(n * layout.recordLength), Qt::Uninitialized);
    if (!file.seek(layout.headerLength) || file.read(records.data(), records.size()) != records.size())
        fail(QStringLiteral("讀取資料表 %1 失敗：%2").arg(path, file.errorString()));
    layout.recordCount = int(n);
    if (layout.hasMemo()) memo.open(detail::memoPathFor(path, layout), layout);
}

void TableFile::writeRecord(int row) {
    if (!file.isWritable()) fail(QStringLiteral("資料表 %1 是唯讀檔案，無法寫入").arg(path));
    if (!file.seek(layout.headerLength + qint64(row) * layout.recordLength) ||
        file.write(rec(row), layout.recordLength) != layout.recordLength)
        fail(QStringLiteral("寫入資料表 %1 失敗：%2").arg(path, file.errorString()));
}

void TableFile::writeCount() {
    layout.recordCount = rowCount();
    QByteArray h = detail::countAndDate(layout);
    if (!file.seek(1) || file.write(h) != h.size())
        fail(QStringLiteral("寫入資料表 %1 失敗：%2").arg(path, file.errorString()));
    qint64 end = layout.headerLength + qint64(rowCount()) * layout.recordLength;
    file.seek(end);
    file.write("\x1A", 1);
    if (file.size() > end + 1) file.resize(end + 1);
    file.flush();
}

void TableFile::replaceWith(const detail::Layout& newLayout, const QByteArray& newRecords, detail::Memo* newMemo) {
    detail::Layout l = newLayout;
    l.recordCount = int(l.recordLength ? newRecords.size() / l.recordLength : 0);
    QByteArray bytes = detail::headerBytes(l);
    bytes += newRecords;
    bytes += '\x1A';
    // The new table is written beside the old one and renamed over it in one step: a program
    // killed half-way leaves the old table whole. The memo file is only ever appended to, so
    // the old table's memo pointers stay valid whichever table survives.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        fail(QStringLiteral("無法改寫資料表 %1：%2").arg(path, out.errorString()));
    file.close();
    bool wasExclusive = lock.exclusive();
    lock.release();
    file.setFileName(path);
    if (!file.open(QIODevice::ReadWrite)) fail(QStringLiteral("無法重新開啟資料表 %1").arg(path));
    lock.acquire(path, wasExclusive);
    layout = l;
    records = newRecords;
    if (newMemo) memo = std::move(*newMemo);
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
    f->load();
    files[key(p)] = f;
    return Table(f, exclusive);
}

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
    QSaveFile out(p);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        fail(QStringLiteral("無法建立資料表 %1：%2").arg(p, out.errorString()));
    if (l.hasMemo()) detail::Memo::create(detail::memoPathFor(p, l));
    return open(p, OpenMode::Exclusive);
}

bool Table::isOpen() const { return bool(m_file); }

void Table::close() {
    if (m_file && m_exclusive) --m_file->exclusiveHandles;
    m_file.reset();
    m_exclusive = false;
}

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

QDate Table::date(int row, QStringView name) const {
    Value v = value(row, name);
    if (auto d = std::get_if<QDate>(&v)) return *d;
    if (auto t = std::get_if<QDateTime>(&v)) return t->date();
    return QDate();
}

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

void Table::setValue(int row, int fieldIdx, const Value& v) {
    TableFile& f = need(m_file);
    checkRow(f, row);
    const auto& fd = f.layout.fields.at(fieldIdx);
    QByteArray bytes = detail::encodeValue(fd, v, f.name(), &f.memo, f.rec(row) + f.layout.offsets[fieldIdx]);
    std::memcpy(f.rec(row) + f.layout.offsets[fieldIdx], bytes.constData(), fd.width);
    f.writeRecord(row);
    f.file.flush();
}

void Table::setValue(int row, QStringView name, const Value& v) { setValue(row, checkedField(need(m_file), name), v); }

void Table::setRawBytes(int row, int fieldIdx, const QByteArray& bytes) {
    TableFile& f = need(m_file);
    checkRow(f, row);
    const auto& fd = f.layout.fields.at(fieldIdx);
    QByteArray b = bytes.left(fd.width);
    b.append(QByteArray(fd.width - b.size(), ' '));
    std::memcpy(f.rec(row) + f.layout.offsets[fieldIdx], b.constData(), fd.width);
    f.writeRecord(row);
    f.file.flush();
}

void Table::setValues(int row, const QList<std::pair<QString, Value>>& values) {
    TableFile& f = need(m_file);
    checkRow(f, row);
    QByteArray rec(f.rec(row), f.layout.recordLength);
    // Encode every value first; only when all fit is the record changed.
    for (const auto& [name, v] : values) {
        int i = checkedField(f, name);
        const auto& fd = f.layout.fields.at(i);
        QByteArray bytes = detail::encodeValue(fd, v, f.name(), &f.memo, rec.data() + f.layout.offsets[i]);
        std::memcpy(rec.data() + f.layout.offsets[i], bytes.constData(), fd.width);
    }
    std::memcpy(f.rec(row), rec.constData(), f.layout.recordLength);
    f.writeRecord(row);
    f.file.flush();
}

int Table::append() { return append({}); }

int Table::append(const QList<std::pair<QString, Value>>& values) {
    TableFile& f = need(m_file);
    QByteArray rec = detail::blankRecord(f.layout);
    for (const auto& [name, v] : values) {
        int i = checkedField(f, name);
        const auto& fd = f.layout.fields.at(i);
        QByteArray bytes = detail::encodeValue(fd, v, f.name(), &f.memo, rec.data() + f.layout.offsets[i]);
        std::memcpy(rec.data() + f.layout.offsets[i], bytes.constData(), fd.width);
    }
    f.records.append(rec);
    int row = f.rowCount() - 1;
    try {
        f.writeRecord(row);
        f.writeCount();
    } catch (...) {
        f.records.chop(f.layout.recordLength);
        throw;
    }
    return row;
}

void Table::markDeleted(int row, bool deleted) {
    TableFile& f = need(m_file);
    checkRow(f, row);
    f.rec(row)[0] = deleted ? '*' : ' ';
    f.writeRecord(row);
    f.file.flush();
}

static void needExclusive(const Table& t, const char* what) {
    if (!t.isExclusive())
        fail(QStringLiteral("資料表 %1 須獨佔開啟才能%2").arg(t.name(), QString::fromUtf8(what)));
}

void Table::pack() {
    needExclusive(*this, "整理");
    TableFile& f = need(m_file);
    QByteArray kept;
    kept.reserve(f.records.size());
    for (int i = 0, n = f.rowCount(); i < n; ++i)
        if (f.rec(i)[0] != '*') kept.append(f.rec(i), f.layout.recordLength);
    f.replaceWith(f.layout, kept, nullptr);
}

void Table::zap() {
    needExclusive(*this, "清除");
    TableFile& f = need(m_file);
    f.replaceWith(f.layout, QByteArray(), nullptr);
}

void Table::copyTo(const QString& path) const {
    const TableFile& f = need(m_file);
    QString target = resolve(path);
    if (key(target) == key(f.path)) return;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QByteArray bytes = detail::headerBytes(f.layout);
    bytes += f.records;
    bytes += '\x1A';
    if (f.layout.hasMemo()) {
        QString memoTarget = detail::memoPathFor(target, f.layout);
        QFile::remove(memoTarget + QStringLiteral(".tmp"));
        if (!QFile::copy(f.memo.path(), memoTarget + QStringLiteral(".tmp")))
            fail(QStringLiteral("無法複製資料表 %1 的備註檔").arg(f.name()));
        QFile::remove(memoTarget);
        QFile::rename(memoTarget + QStringLiteral(".tmp"), memoTarget);
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        fail(QStringLiteral("無法複製資料表 %1 到 %2：%3").arg(f.name(), target, out.errorString()));
}

// Rewrites every record into a new layout: fields that keep their definition keep their
// bytes; changed fields are decoded from the old and encoded into the new definition.
static void restructure(Table& t, TableFile& f, const QList<FieldDef>& newFields, const QList<int>& sourceOf,
                        const QList<Value>& starts) {
    detail::Layout nl = detail::relayout(f.layout, newFields);
    detail::Memo* memo = &f.memo;
    detail::Memo created;
    bool newMemoFile = false;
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
        rec[0] = f.rec(r)[0];
        for (int i = 0; i < newFields.size(); ++i) {
            const FieldDef& nd = newFields[i];
            char* dst = rec.data() + nl.offsets[i];
            int src = sourceOf[i];
            if (src < 0) {
                if (!std::holds_alternative<std::monostate>(starts[i])) {
                    QByteArray b = detail::encodeValue(nd, starts[i], f.name(), memo, dst);
                    std::memcpy(dst, b.constData(), nd.width);
                }
                continue;
            }
            const FieldDef& od = f.layout.fields[src];
            const char* from = f.rec(r) + f.layout.offsets[src];
            if (od.type == nd.type && od.width == nd.width && od.decimals == nd.decimals) {
                std::memcpy(dst, from, nd.width);
            } else {
                Value v = detail::decodeValue(od, QByteArray(from, od.width), &f.memo);
                if (nd.type == FieldType::Character && od.isNumber())
                    v = asNumber(v).normalized().toString(od.decimals);
                QByteArray b = detail::encodeValue(nd, v, f.name(), memo, dst);
                std::memcpy(dst, b.constData(), nd.width);
            }
        }
        out.append(rec);
    }
    f.replaceWith(nl, out, newMemoFile ? &created : nullptr);
    (void)t;
}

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

void Table::alterField(QStringView name, const FieldDef& def) {
    needExclusive(*this, "變更結構");
    TableFile& f = need(m_file);
    int idx = checkedField(f, name);
    QList<FieldDef> fields = f.layout.fields;
    FieldDef nd = def;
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
    if (f.layout.indexOf(to) >= 0 && f.layout.indexOf(to) != idx)
        fail(QStringLiteral("資料表 %1 已有欄位 %2").arg(f.name(), to));
    detail::Layout nl = f.layout;
    nl.fields[idx].name = to;
    detail::checkFieldName(to, f.name());
    f.replaceWith(nl, f.records, nullptr);
}

unsigned char Table::versionByte() const { return need(m_file).layout.version; }
unsigned char Table::codePageMark() const { return need(m_file).layout.codePage; }

void writeTable(const QString& path, const QList<FieldDef>& fields, const QList<QList<Value>>& rows) {
    QString p = Table::resolve(path);
    QString name = QFileInfo(p).completeBaseName();
    detail::Layout l = detail::newLayout(fields, name);
    detail::Memo memo;
    QString memoPath = detail::memoPathFor(p, l);
    if (l.hasMemo()) {
        detail::Memo::create(memoPath + QStringLiteral(".new"));
        memo.open(memoPath + QStringLiteral(".new"), l);
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(rows.size()) * l.recordLength + 1024);
    for (const auto& row : rows) {
        QByteArray rec = detail::blankRecord(l);
        for (int i = 0; i < fields.size() && i < row.size(); ++i) {
            if (std::holds_alternative<std::monostate>(row[i])) continue;
            char* dst = rec.data() + l.offsets[i];
            QByteArray b = detail::encodeValue(fields[i], row[i], name, &memo, dst);
            std::memcpy(dst, b.constData(), fields[i].width);
        }
        bytes += rec;
    }
    l.recordCount = int(rows.size());
    QByteArray all = detail::headerBytes(l) + bytes + '\x1A';
    auto& files = openFiles();
    auto it = files.find(key(p));
    if (it != files.end() && !it->second.expired())
        fail(QStringLiteral("資料表 %1 使用中，無法重新建立").arg(name));
    QDir().mkpath(QFileInfo(p).absolutePath());
    if (l.hasMemo()) {
        memo.close();
        QFile::remove(memoPath);
        QFile::rename(memoPath + QStringLiteral(".new"), memoPath);
    }
    QSaveFile out(p);
    if (!out.open(QIODevice::WriteOnly) || out.write(all) != all.size() || !out.commit())
        fail(QStringLiteral("無法寫入資料表 %1：%2").arg(p, out.errorString()));
}

} // namespace lorq::dbf
