#include "platform/archive/archive.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <memory>
#include <optional>
#if !defined(Q_OS_WIN)
#include <clocale>
#include <locale.h>
#endif

namespace lorq::archive {

namespace {

constexpr qint64 kChunk = 64 * 1024;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString detail(struct archive* a) {
    const char* s = a ? archive_error_string(a) : nullptr;
    return s ? QString::fromLocal8Bit(s) : QString();
}

[[noreturn]] void fail(const QString& text, const QString& why = QString()) {
    throw Error(why.isEmpty() ? text : QStringLiteral("%1（%2）").arg(text, why));
}

// libarchive converts entry names through the C library's current character set. Under a
// plain "C" locale a Chinese name cannot be converted at all, so while an archive is read
// or written this thread works in UTF-8, whatever the process's locale says.
class Utf8Locale {
public:
    Utf8Locale() {
#if !defined(Q_OS_WIN)
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            m_locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
            if (m_locale) break;
        }
        if (m_locale) m_previous = uselocale(m_locale);
#endif
    }
    ~Utf8Locale() {
#if !defined(Q_OS_WIN)
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
#endif
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
#if !defined(Q_OS_WIN)
    locale_t m_locale = static_cast<locale_t>(nullptr);
    locale_t m_previous = static_cast<locale_t>(nullptr);
#endif
};

// ---- reading ---------------------------------------------------------------------------

struct Source {
    QFile file;
    QByteArray buffer;
};

la_ssize_t readCallback(struct archive* a, void* data, const void** out) {
    auto* s = static_cast<Source*>(data);
    s->buffer.resize(kChunk);
    qint64 n = s->file.read(s->buffer.data(), kChunk);
    if (n < 0) {
        archive_set_error(a, EIO, "%s", s->file.errorString().toLocal8Bit().constData());
        return -1;
    }
    *out = s->buffer.constData();
    return static_cast<la_ssize_t>(n);
}

la_int64_t seekCallback(struct archive*, void* data, la_int64_t offset, int whence) {
    auto* s = static_cast<Source*>(data);
    qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->file.pos() : s->file.size();
    qint64 to = base + offset;
    if (to < 0 || !s->file.seek(to)) return ARCHIVE_FATAL;
    return to;
}

la_int64_t skipCallback(struct archive*, void* data, la_int64_t request) {
    auto* s = static_cast<Source*>(data);
    qint64 to = std::min(s->file.pos() + request, s->file.size());
    qint64 from = s->file.pos();
    if (!s->file.seek(to)) return 0;
    return to - from;
}

// An open archive being read entry by entry.
class Reader {
public:
    explicit Reader(const QString& path) : m_path(path) {
        QFileInfo fi(path);
        if (!fi.exists()) fail(QStringLiteral("找不到壓縮檔「%1」").arg(shown(path)));
        if (!fi.isFile()) fail(QStringLiteral("「%1」不是壓縮檔").arg(shown(path)));
        m_source.file.setFileName(path);
        if (!m_source.file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("無法開啟壓縮檔「%1」").arg(shown(path)), m_source.file.errorString());
        m_owner.reset(archive_read_new());
        m_a = m_owner.get();
        if (!m_a) fail(QStringLiteral("無法讀取壓縮檔「%1」").arg(shown(path)));
        archive_read_support_format_zip(m_a);
        archive_read_set_callback_data(m_a, &m_source);
        archive_read_set_read_callback(m_a, readCallback);
        archive_read_set_seek_callback(m_a, seekCallback);
        archive_read_set_skip_callback(m_a, skipCallback);
        if (archive_read_open1(m_a) != ARCHIVE_OK) broken();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next entry, or nullptr at the end.
    struct archive_entry* next() {
        struct archive_entry* e = nullptr;
        int r = archive_read_next_header(m_a, &e);
        if (r == ARCHIVE_EOF) return nullptr;
        // A warning is about a name that the C library could not convert; names are
        // decoded here, below, from the stored bytes.
        if (r < ARCHIVE_WARN) broken();
        if (archive_entry_is_encrypted(e))
            fail(QStringLiteral("壓縮檔「%1」內的「%2」有密碼保護，無法讀取").arg(shown(m_path), name(e)));
        return e;
    }

    // The stored name of an entry: UTF-8 when the archive says so, else Big5 (what the
    // archivers of Chinese Windows write), else whatever decodes.
    QString name(struct archive_entry* e) const {
        auto utf8 = [](const char* bytes) -> std::optional<QString> {
            QStringDecoder d(QStringDecoder::Utf8);
            QString s = d.decode(QByteArrayView(bytes));
            if (d.hasError()) return std::nullopt;
            return s;
        };
#if defined(Q_OS_WIN)
        if (const wchar_t* w = archive_entry_pathname_w(e)) return QString::fromWCharArray(w);
#else
        if (const char* u = archive_entry_pathname_utf8(e))
            if (auto s = utf8(u)) return *s;
#endif
        if (const char* raw = archive_entry_pathname(e)) {
            if (auto s = utf8(raw)) return *s;
            if (auto b = big5::decodeStrict(QByteArray(raw))) return *b;
        }
        fail(QStringLiteral("壓縮檔「%1」內有無法辨識的檔名").arg(shown(m_path)));
    }

    // Copies the data of the current entry to `out`.
    // Copies the current entry's data; `budget` is what may still be written (it goes down).
    void copyData(QIODevice& out, const QString& entryName, const QString& outName, qint64* budget = nullptr) {
        QByteArray buf(kChunk, Qt::Uninitialized);
        for (;;) {
            la_ssize_t n = archive_read_data(m_a, buf.data(), static_cast<size_t>(buf.size()));
            if (n == 0) return;
            if (n < 0)
                fail(QStringLiteral("壓縮檔「%1」內的「%2」已損壞，無法讀取").arg(shown(m_path), entryName), detail(m_a));
            if (budget) {
                *budget -= n;
                if (*budget < 0)
                    fail(QStringLiteral("壓縮檔「%1」解開後超過磁碟的可用空間，已拒絕解壓縮").arg(shown(m_path)));
            }
            if (out.write(buf.constData(), n) != n)
                fail(QStringLiteral("無法寫入「%1」").arg(shown(outName)), out.errorString());
        }
    }

    // Reads and checks the data of the current entry without keeping it.
    void skipData(const QString& entryName) {
        QByteArray buf(kChunk, Qt::Uninitialized);
        for (;;) {
            la_ssize_t n = archive_read_data(m_a, buf.data(), static_cast<size_t>(buf.size()));
            if (n == 0) return;
            if (n < 0)
                fail(QStringLiteral("壓縮檔「%1」內的「%2」已損壞，無法讀取").arg(shown(m_path), entryName), detail(m_a));
        }
    }

    [[noreturn]] void broken() const {
        fail(QStringLiteral("壓縮檔「%1」已損壞或不是 zip 格式，無法讀取").arg(shown(m_path)), detail(m_a));
    }

    const QString& path() const { return m_path; }

private:
    QString m_path;
    Source m_source;
    // Owned so that it is freed when the constructor throws, too.
    std::unique_ptr<struct archive, int (*)(struct archive*)> m_owner{nullptr, archive_read_free};
    struct archive* m_a = nullptr;
};

bool isFolder(struct archive_entry* e) { return archive_entry_filetype(e) == AE_IFDIR; }
bool isFile(struct archive_entry* e) {
    return archive_entry_filetype(e) == AE_IFREG && archive_entry_hardlink(e) == nullptr;
}

QDateTime modified(struct archive_entry* e) {
    if (!archive_entry_mtime_is_set(e)) return {};
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(archive_entry_mtime(e)));
}

// Names that Windows takes for devices, whatever their extension.
bool isDeviceName(const QString& part) {
    QString base = part.section(u'.', 0, 0).trimmed().toUpper();
    static const QSet<QString> names = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (names.contains(base)) return true;
    if (base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT")) && base[3] >= u'1' && base[3] <= u'9')
        return true;
    return false;
}

// The folders and name of a stored name, or nothing when the name could reach outside
// the target folder (absolute, a drive, "..") or names something that is not a plain file.
std::optional<QStringList> safeParts(const QString& stored) {
    QString n = stored;
    n.replace(u'\\', u'/');
    if (n.startsWith(u'/')) return std::nullopt;
    if (n.size() >= 2 && n[1] == u':') return std::nullopt;
    QStringList parts;
    for (const QString& p : n.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u".") continue;
        if (p == u"..") return std::nullopt;
        for (QChar c : p)
            if (c.unicode() < 0x20 || c == u':') return std::nullopt;
        if (isDeviceName(p)) return std::nullopt;
        parts.append(p);
    }
    return parts;
}

// ---- writing ---------------------------------------------------------------------------

la_ssize_t writeCallback(struct archive* a, void* data, const void* buffer, size_t length) {
    auto* f = static_cast<QSaveFile*>(data);
    qint64 n = f->write(static_cast<const char*>(buffer), static_cast<qint64>(length));
    if (n != static_cast<qint64>(length)) {
        archive_set_error(a, EIO, "%s", f->errorString().toLocal8Bit().constData());
        return -1;
    }
    return static_cast<la_ssize_t>(n);
}

class Writer {
public:
    explicit Writer(const QString& path) : m_path(path), m_file(path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!m_file.open(QIODevice::WriteOnly))
            fail(QStringLiteral("無法寫入壓縮檔「%1」").arg(shown(path)), m_file.errorString());
        m_owner.reset(archive_write_new());
        m_a = m_owner.get();
        if (!m_a || archive_write_set_format_zip(m_a) != ARCHIVE_OK ||
            archive_write_set_options(m_a, "zip:hdrcharset=UTF-8") != ARCHIVE_OK ||
            archive_write_set_bytes_in_last_block(m_a, 1) != ARCHIVE_OK ||
            archive_write_open2(m_a, &m_file, nullptr, writeCallback, nullptr, nullptr) != ARCHIVE_OK)
            failed();
    }
    // An uncommitted QSaveFile throws its temporary file away: the old archive stays.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void addFile(const QString& name, const QString& file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("無法讀取「%1」，壓縮檔「%2」未寫入").arg(shown(file), shown(m_path)), in.errorString());
        qint64 size = in.size();
        QDateTime mtime = QFileInfo(in).lastModified();
        header(name, AE_IFREG, size, mtime);
        QByteArray buf(kChunk, Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            qint64 n = in.read(buf.data(), buf.size());
            if (n < 0)
                fail(QStringLiteral("無法讀取「%1」，壓縮檔「%2」未寫入").arg(shown(file), shown(m_path)), in.errorString());
            if (n == 0) break;
            total += n;
            if (total > size) break;
            data(buf.constData(), n);
        }
        if (total != size)
            fail(QStringLiteral("「%1」在壓縮時被變更，壓縮檔「%2」未寫入").arg(shown(file), shown(m_path)));
    }

    void addFolder(const QString& name, const QDateTime& mtime) { header(name, AE_IFDIR, 0, mtime); }

    // Copies the current entry of `from` (a plain file) under `name`.
    void copyEntry(Reader& from, struct archive_entry* e, const QString& name) {
        header(name, AE_IFREG, archive_entry_size(e), modified(e));
        struct Sink : QIODevice {
            Writer* w;
            explicit Sink(Writer* writer) : w(writer) { open(QIODevice::WriteOnly); }
            qint64 readData(char*, qint64) override { return -1; }
            qint64 writeData(const char* d, qint64 n) override {
                w->data(d, n);
                return n;
            }
        } sink(this);
        from.copyData(sink, name, m_path);
    }

    void commit() {
        if (archive_write_close(m_a) != ARCHIVE_OK) failed();
        if (!m_file.commit()) fail(QStringLiteral("無法寫入壓縮檔「%1」").arg(shown(m_path)), m_file.errorString());
    }

private:
    void header(const QString& name, unsigned type, qint64 size, const QDateTime& mtime) {
        std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), archive_entry_free);
        QByteArray utf8 = (type == AE_IFDIR && !name.endsWith(u'/') ? name + u'/' : name).toUtf8();
        archive_entry_set_pathname_utf8(e.get(), utf8.constData());
        archive_entry_set_filetype(e.get(), type);
        archive_entry_set_perm(e.get(), type == AE_IFDIR ? 0755 : 0644);
        archive_entry_set_size(e.get(), type == AE_IFDIR ? 0 : size);
        if (mtime.isValid()) archive_entry_set_mtime(e.get(), static_cast<time_t>(mtime.toSecsSinceEpoch()), 0);
        if (archive_write_header(m_a, e.get()) != ARCHIVE_OK) failed();
    }

    void data(const char* d, qint64 n) {
        while (n > 0) {
            la_ssize_t w = archive_write_data(m_a, d, static_cast<size_t>(n));
            if (w <= 0) failed();
            d += w;
            n -= w;
        }
    }

    [[noreturn]] void failed() const {
        fail(QStringLiteral("無法寫入壓縮檔「%1」").arg(shown(m_path)), detail(m_a));
    }

    QString m_path;
    QSaveFile m_file;
    std::unique_ptr<struct archive, int (*)(struct archive*)> m_owner{nullptr, archive_write_free};
    struct archive* m_a = nullptr;
};

struct SourceFile {
    QString name; // relative, '/' between folders
    QString path;
};

// The files under a folder, sorted by name (letter case aside), leaving out the archive itself when it lies
// in the folder.
QList<SourceFile> filesUnder(const QString& folder, const QString& archive) {
    QFileInfo fi(folder);
    if (!fi.isDir()) fail(QStringLiteral("找不到資料夾「%1」，壓縮檔「%2」未寫入").arg(shown(folder), shown(archive)));
    QDir dir(fi.absoluteFilePath());
    QString self = QFileInfo(archive).absoluteFilePath();
    QList<SourceFile> out;
    QDirIterator it(dir.absolutePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString path = it.next();
        if (QFileInfo(path).absoluteFilePath() == self) continue;
        // A table store's temporary file (a rewrite under way, or left by a killed program)
        // is no part of the data.
        if (path.endsWith(QStringLiteral(".lorqtmp"), Qt::CaseInsensitive)) continue;
        out.append({dir.relativeFilePath(path), path});
    }
    std::sort(out.begin(), out.end(), [](const SourceFile& a, const SourceFile& b) {
        int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return out;
}

QString key(const QString& name) {
    QString n = name;
    n.replace(u'\\', u'/');
    while (n.startsWith(u"./")) n.remove(0, 2);
    if (n.endsWith(u'/')) n.chop(1);
    return n.toLower();
}

} // namespace

QList<Entry> list(const QString& archive) {
    Utf8Locale utf8;
    Reader r(archive);
    QList<Entry> out;
    while (struct archive_entry* e = r.next()) {
        Entry x;
        x.name = r.name(e);
        x.folder = isFolder(e);
        x.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
        x.modified = modified(e);
        out.append(x);
    }
    return out;
}

void write(const QString& archive, const QString& folder) {
    Utf8Locale utf8;
    const QList<SourceFile> files = filesUnder(folder, archive);
    Writer w(archive);
    for (const SourceFile& f : files) w.addFile(f.name, f.path);
    w.commit();
}

void update(const QString& archive, const QString& folder) {
    if (!QFileInfo::exists(archive)) {
        write(archive, folder);
        return;
    }
    Utf8Locale utf8;
    const QList<SourceFile> files = filesUnder(folder, archive);
    QHash<QString, int> byKey;
    for (int i = 0; i < files.size(); ++i) byKey.insert(key(files[i].name), i);
    QList<bool> used(files.size(), false);

    std::optional<Reader> old(std::in_place, archive);
    Writer w(archive);
    // Entries keep their places; a replaced one takes the file's content and name.
    while (struct archive_entry* e = old->next()) {
        QString name = old->name(e);
        auto hit = byKey.constFind(key(name));
        if (hit != byKey.cend()) {
            if (!used[*hit]) {
                used[*hit] = true;
                w.addFile(files[*hit].name, files[*hit].path);
            }
            old->skipData(name);
        } else if (isFolder(e)) {
            w.addFolder(name, modified(e));
        } else if (isFile(e)) {
            w.copyEntry(*old, e, name);
        } else {
            fail(QStringLiteral("壓縮檔「%1」內的「%2」不是一般檔案，無法更新此壓縮檔").arg(shown(archive), name));
        }
    }
    for (int i = 0; i < files.size(); ++i)
        if (!used[i]) w.addFile(files[i].name, files[i].path);
    old.reset(); // the old archive must be closed before the new one takes its name
    w.commit();
}

ExtractResult extract(const QString& archive, const QString& folder, const ExtractOptions& options) {
    Utf8Locale utf8;
    if (folder.trimmed().isEmpty()) fail(QStringLiteral("未指定解壓縮的資料夾，壓縮檔「%1」未解壓縮").arg(shown(archive)));
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    const QString parent = QFileInfo(target).absolutePath();
    if (QFileInfo(target).exists() && !QFileInfo(target).isDir())
        fail(QStringLiteral("「%1」不是資料夾，壓縮檔「%2」無法解壓縮").arg(shown(target), shown(archive)));
    if (!QDir().mkpath(parent))
        fail(QStringLiteral("無法建立資料夾「%1」，壓縮檔「%2」無法解壓縮").arg(shown(parent), shown(archive)));

    // Everything is read into a temporary folder beside the target first: a damaged or
    // hostile archive is found out before a single file of the target changes.
    QTemporaryDir work(parent + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral("-XXXXXX"));
    if (!work.isValid())
        fail(QStringLiteral("無法建立暫存資料夾，壓縮檔「%1」無法解壓縮").arg(shown(archive)), work.errorString());

    struct Item {
        QStringList parts; // folders and name, relative to the target
        QString temp;      // unpacked content, empty for a folder
        QDateTime mtime;
    };
    QList<Item> items;
    QHash<QString, int> byKey; // later entries of the same name replace earlier ones

    // An archive that unpacks to more than the free space (less a margin for the tables'
    // own growth) is refused before anything is written; the sizes it declares are checked
    // first and the bytes it really gives while unpacking.
    const qint64 freeBytes = QStorageInfo(parent).bytesAvailable();
    qint64 budget = freeBytes > 0 ? freeBytes - std::min<qint64>(freeBytes / 10, qint64(64) << 20) : 0;
    {
        qint64 declared = 0;
        for (const Entry& x : list(archive)) declared += std::max<qint64>(0, x.size);
        if (freeBytes >= 0 && declared > budget)
            fail(QStringLiteral("壓縮檔「%1」解開後有 %2 MB，超過磁碟的可用空間，已拒絕解壓縮")
                     .arg(shown(archive))
                     .arg(declared >> 20));
    }
    {
        Reader r(archive);
        int count = 0;
        while (struct archive_entry* e = r.next()) {
            QString name = r.name(e);
            std::optional<QStringList> parts = safeParts(name);
            if (!parts)
                fail(QStringLiteral("壓縮檔「%1」內的「%2」指向目標資料夾以外的位置，已拒絕解壓縮").arg(shown(archive), name));
            if (!isFile(e) && !isFolder(e))
                fail(QStringLiteral("壓縮檔「%1」內的「%2」是連結或特殊檔案，已拒絕解壓縮").arg(shown(archive), name));
            if (isFolder(e)) {
                if (!options.flatten && !parts->isEmpty()) items.append({*parts, QString(), modified(e)});
                continue;
            }
            if (parts->isEmpty())
                fail(QStringLiteral("壓縮檔「%1」內有沒有檔名的項目，已拒絕解壓縮").arg(shown(archive)));
            if (options.flatten) *parts = QStringList{parts->last()};

            QString temp = work.filePath(QString::number(count++));
            QFile out(temp);
            if (!out.open(QIODevice::WriteOnly))
                fail(QStringLiteral("無法寫入暫存檔，壓縮檔「%1」無法解壓縮").arg(shown(archive)), out.errorString());
            r.copyData(out, name, temp, freeBytes >= 0 ? &budget : nullptr);
            if (!out.flush())
                fail(QStringLiteral("無法寫入暫存檔，壓縮檔「%1」無法解壓縮").arg(shown(archive)), out.errorString());
            QDateTime mtime = modified(e);
            if (mtime.isValid()) out.setFileTime(mtime, QFileDevice::FileModificationTime);
            out.close();

            QString k = key(parts->join(u'/'));
            auto hit = byKey.constFind(k);
            if (hit != byKey.cend()) {
                QFile::remove(items[*hit].temp);
                items[*hit] = {*parts, temp, mtime};
            } else {
                byKey.insert(k, items.size());
                items.append({*parts, temp, mtime});
            }
        }
    }

    // Move into place. Each replaced file is first set aside in the temporary folder, so
    // that a failure half-way (a file held open by another program) can be rolled back. The
    // plan of the moves is written to a journal in the temporary folder first and removed
    // once every file is in place: a program killed in between finds the journal at its
    // next start and undoes the moves (recoverInterrupted), so the target holds the old
    // set or the new one, never a mix.
    struct Done {
        QString dest;
        QString saved; // the replaced file, set aside; empty when there was none
    };
    QList<Done> done;
    QStringList madeFolders;
    ExtractResult result;
    int setAside = 0;
    qsizetype journaledFolders = 0;

    // The entries of each folder, listed once (a restore puts thousands of files into one).
    QHash<QString, QHash<QString, QString>> listings; // folder -> lower-case name -> name
    auto listing = [&](const QString& dir) -> QHash<QString, QString>& {
        auto it = listings.find(dir);
        if (it != listings.end()) return *it;
        QHash<QString, QString> names;
        const QStringList all = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& n : all) {
            auto& slot = names[n.toLower()];
            if (slot.isEmpty() || n == slot.toLower()) slot = n;
        }
        return *listings.insert(dir, names);
    };
    auto existing = [&](const QString& dir, const QString& name) -> QString {
        if (!QFileInfo(dir).isDir()) return {};
        const auto& names = listing(dir);
        if (QFileInfo::exists(dir + u'/' + name)) return name;
        return names.value(name.toLower());
    };
    auto noteMade = [&](const QString& dir, const QString& name) {
        auto it = listings.find(dir);
        if (it != listings.end() && !it->contains(name.toLower())) it->insert(name.toLower(), name);
    };

    auto rollback = [&]() {
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            QFile::remove(it->dest);
            if (!it->saved.isEmpty()) QFile::rename(it->saved, it->dest);
        }
        for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it) QDir().rmdir(*it);
    };
    // The folder for `parts` under the target, matching existing folders ignoring case
    // and creating missing ones.
    auto folderFor = [&](const QStringList& parts, int count) -> QString {
        QString at = target;
        if (!QFileInfo(at).isDir()) {
            if (!QDir().mkdir(at)) return {};
            madeFolders.append(at);
        }
        for (int i = 0; i < count; ++i) {
            QString have = existing(at, parts[i]);
            QString next = at + u'/' + (have.isEmpty() ? parts[i] : have);
            if (have.isEmpty()) {
                if (!QDir().mkdir(next)) return {};
                madeFolders.append(next);
                noteMade(at, parts[i]);
            } else if (!QFileInfo(next).isDir()) {
                return {};
            }
            at = next;
        }
        return at;
    };

    const QString journalPath = work.filePath(QStringLiteral("journal"));
    QFile journal(journalPath);
    auto journalLine = [&](const QString& kind, const QString& a, const QString& b, const QString& c) {
        QByteArray line = (kind + u'\t' + a + u'\t' + b + u'\t' + c + u'\n').toUtf8();
        if (journal.write(line) != line.size())
            fail(QStringLiteral("無法寫入暫存檔，壓縮檔「%1」未解壓縮").arg(shown(archive)), journal.errorString());
        if (!journal.flush())
            fail(QStringLiteral("無法寫入暫存檔，壓縮檔「%1」未解壓縮").arg(shown(archive)), journal.errorString());
    };

    try {
        if (!journal.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("無法寫入暫存檔，壓縮檔「%1」未解壓縮").arg(shown(archive)), journal.errorString());
        for (const Item& item : items) {
            if (item.temp.isEmpty()) {
                QString made = folderFor(item.parts, item.parts.size());
                if (made.isEmpty())
                    fail(QStringLiteral("無法建立資料夾「%1」，壓縮檔「%2」未解壓縮")
                             .arg(shown(target + u'/' + item.parts.join(u'/')), shown(archive)));
                continue;
            }
            QString rel = item.parts.join(u'/');
            QString dir = folderFor(item.parts, item.parts.size() - 1);
            if (dir.isEmpty())
                fail(QStringLiteral("無法建立「%1」所在的資料夾，壓縮檔「%2」未解壓縮")
                         .arg(shown(target + u'/' + rel), shown(archive)));
            for (; journaledFolders < madeFolders.size(); ++journaledFolders)
                journalLine(QStringLiteral("folder"), madeFolders[journaledFolders], QString(), QString());
            QString have = existing(dir, item.parts.last());
            QString dest = dir + u'/' + (have.isEmpty() ? item.parts.last() : have);
            QString relDest = QDir(target).relativeFilePath(dest);
            Done d{dest, QString()};
            if (!have.isEmpty()) {
                if (QFileInfo(dest).isDir())
                    fail(QStringLiteral("「%1」是資料夾，壓縮檔「%2」未解壓縮").arg(shown(dest), shown(archive)));
                if (!options.overwrite) {
                    result.kept.append(relDest);
                    continue;
                }
                d.saved = work.filePath(QStringLiteral("old-%1").arg(setAside++));
            }
            // The move is in the journal before it is made.
            journalLine(QStringLiteral("file"), dest, d.saved, item.temp);
            if (!d.saved.isEmpty() && !QFile::rename(dest, d.saved))
                fail(QStringLiteral("無法取代「%1」（可能正被其他程式使用），壓縮檔「%2」未解壓縮")
                         .arg(shown(dest), shown(archive)));
            if (!QFile::rename(item.temp, dest)) {
                if (!d.saved.isEmpty()) QFile::rename(d.saved, dest);
                fail(QStringLiteral("無法寫入「%1」，壓縮檔「%2」未解壓縮").arg(shown(dest), shown(archive)));
            }
            noteMade(dir, dest.section(u'/', -1));
            done.append(d);
            result.written.append(relDest);
        }
        if (!QFileInfo(target).isDir() && !QDir().mkdir(target))
            fail(QStringLiteral("無法建立資料夾「%1」，壓縮檔「%2」無法解壓縮").arg(shown(target), shown(archive)));
    } catch (...) {
        rollback();
        journal.close();
        QFile::remove(journalPath);
        throw;
    }
    // Every file is in place: the removal of the journal is the moment the new set counts.
    journal.close();
    QFile::remove(journalPath);
    return result;
}

int recoverInterrupted(const QString& folder) {
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    const QString parent = QFileInfo(target).absolutePath();
    const QString prefix = QStringLiteral(".") + QFileInfo(target).fileName() + u'-';
    int undone = 0;
    const QStringList work = QDir(parent).entryList({prefix + QStringLiteral("??????")},
                                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& w : work) {
        const QString dir = parent + u'/' + w;
        QFile journal(dir + QStringLiteral("/journal"));
        if (journal.open(QIODevice::ReadOnly)) {
            QList<QStringList> lines;
            for (const QByteArray& raw : journal.readAll().split('\n'))
                if (!raw.isEmpty()) lines.append(QString::fromUtf8(raw).split(u'\t'));
            journal.close();
            QStringList folders;
            for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
                const QStringList& l = *it;
                if (l.size() < 4) continue;
                if (l[0] == QStringLiteral("folder")) {
                    folders.append(l[1]);
                    continue;
                }
                const QString &dest = l[1], &saved = l[2], &temp = l[3];
                const bool moved = !QFileInfo::exists(temp); // the new file went to dest
                if (!saved.isEmpty() && QFileInfo::exists(saved)) {
                    if (moved || !QFileInfo::exists(dest)) QFile::remove(dest);
                    QFile::rename(saved, dest);
                } else if (saved.isEmpty() && moved) {
                    QFile::remove(dest);
                }
            }
            for (const QString& f : folders) QDir().rmdir(f);
            ++undone;
        }
        QDir(dir).removeRecursively();
    }
    return undone;
}

} // namespace lorq::archive
