/*
 * Translates between the bytes of a dBase or Visual FoxPro table and the program's own types, in
 * both directions. parseHeader turns the head of a file into a Layout whose offsets and widths
 * then steer decodeValue and encodeInto over a raw record, while headerBytes writes a Layout back.
 * newLayout and relayout build a Layout from a list of fields and recompute its offsets and
 * lengths. Memo text lives in a second file: the record holds just a block number, which
 * Memo::append hands out and Memo::read follows. A damaged header or a number too wide for its
 * field throws before the field's bytes are written or used, whereas a damaged value inside a
 * record mostly reads as empty or zero.
 */
#include "platform/dbf/format.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/dbf/io.h"
#include <cerrno>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace lorq::dbf::detail {

namespace {
[[noreturn]] void fail(const QString& m) { throw Error(m); }

// Built byte by byte, so neither the alignment of p nor the byte order of the machine matters. The
// cast to unsigned comes first because a plain char of 0x80 or more would extend its sign over the
// higher bytes.
quint32 le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
quint16 le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | u[1] << 8);
}
// Big-endian counterpart, for the header and the block heads of .fpt memo files; the table itself
// and .dbt files are little-endian.
quint32 be32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[3]) | quint32(u[2]) << 8 | quint32(u[1]) << 16 | quint32(u[0]) << 24;
}
void putLe32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
void putLe16(char* p, quint16 v) {
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
void putBe32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i) p[3 - i] = char((v >> (8 * i)) & 0xFF);
}

bool knownVersion(unsigned char v) {
    return v == 0x03 || v == 0x30 || v == 0x31 || v == 0x32 || v == 0x83 || v == 0xF5;
}

// These letters are also the values of FieldType: parseHeader casts the byte straight to the enum
// and headerBytes casts it back, so a letter added here needs an enumerator and a case in each
// switch below.
bool knownType(char t) { return t != '\0' && QByteArray("CNFDLMIYTB").contains(t); }

// The widths that the decoders and encoders can use safely. N and F hold at most 38 digits
// (the range of the money type).
bool widthAllowed(const FieldDef& f) {
    // Decimals must stay below the width, which leaves a byte for the point: N(4,3) passes and
    // N(3,3) does not. A memo pointer is either 4 binary bytes or 10 digits, and decodeValue tells
    // the two apart by this width alone.
    switch (f.type) {
    case FieldType::Character: return true;
    case FieldType::Numeric:
    case FieldType::Float: return f.width <= 38 && f.decimals < 38 && (f.decimals == 0 || f.decimals < f.width);
    case FieldType::Date: return f.width == 8;
    case FieldType::Logical: return f.width == 1;
    case FieldType::Memo: return f.width == 4 || f.width == 10;
    case FieldType::Integer: return f.width == 4;
    case FieldType::Currency:
    case FieldType::DateTime:
    case FieldType::Double: return f.width == 8 && f.decimals <= 18;
    }
    return false;
}

QString fieldWhat(const QString& table, const FieldDef& f) {
    return QStringLiteral("資料表 %1 欄位 %2").arg(table, f.name);
}

int memoWidth(const Layout& l) { return l.isVisualFoxPro() ? 4 : 10; }

// Overrides whatever width the caller gave for types whose size the format dictates. The memo
// width depends on the version, so the version must be settled first, and computeOffsets must run
// afterwards because it adds these widths up.
void fixedWidths(Layout& l) {
    for (auto& f : l.fields) {
        switch (f.type) {
        case FieldType::Date: f.width = 8; f.decimals = 0; break;
        case FieldType::Logical: f.width = 1; f.decimals = 0; break;
        case FieldType::Memo: f.width = memoWidth(l); f.decimals = 0; break;
        case FieldType::Integer: f.width = 4; f.decimals = 0; break;
        case FieldType::Currency: f.width = 8; f.decimals = 4; break;
        case FieldType::DateTime: f.width = 8; f.decimals = 0; break;
        case FieldType::Double: f.width = 8; break;
        default: break;
        }
    }
}

// Offsets count from the start of the record, whose byte 0 is the deletion mark, so the first
// field starts at 1. Fields C(10) and N(5) get offsets 1 and 11 and a record length of 16; with
// two fields the header takes 32 + 64 + 1 = 97 bytes, or 360 with the 263 bytes that Visual FoxPro
// adds.
void computeOffsets(Layout& l) {
    l.offsets.clear();
    int at = 1;
    for (const auto& f : l.fields) {
        l.offsets.append(at);
        at += f.width;
    }
    l.recordLength = at;
    int n = int(l.fields.size());
    l.headerLength = 32 + 32 * n + 1 + (l.isVisualFoxPro() ? 263 : 0);
    if (l.isVisualFoxPro()) {
        if (l.backlink.size() != 263) l.backlink = QByteArray(263, '\0');
        // The memo bit follows the fields both ways, so dropping the last memo field clears it as
        // well.
        l.flags = l.hasMemo() ? (l.flags | 0x02) : (l.flags & ~0x02);
    }
    while (l.descriptorTails.size() < n) l.descriptorTails.append(QByteArray(14, '\0'));
    while (l.descriptorTails.size() > n) l.descriptorTails.removeLast();
}

// Checks fields about to be laid out in a new or changed table; the limits are tighter than those
// of widthAllowed, which judges tables that already exist (N up to 20 here, 38 there). Types other
// than C, N and F are not measured, because fixedWidths has just set them.
void validate(const Layout& l, const QString& table) {
    QStringList seen;
    for (const auto& f : l.fields) {
        checkFieldName(f.name, table);
        for (const auto& s : seen)
            if (s.compare(f.name, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("資料表 %1 的欄位 %2 重複").arg(table, f.name));
        seen.append(f.name);
        bool ok = true;
        if (f.type == FieldType::Character) ok = f.width >= 1 && f.width <= 254;
        if (f.type == FieldType::Numeric || f.type == FieldType::Float)
            ok = f.width >= 1 && f.width <= 20 && f.decimals >= 0 && (f.decimals == 0 || f.decimals < f.width);
        if (!ok) fail(QStringLiteral("資料表 %1 的欄位 %2 寬度不合").arg(table, f.name));
    }
}

} // namespace

int Layout::indexOf(QStringView name) const {
    // Names are nearly always written as stored: the exact test is far cheaper than folding
    // letter case, and this runs for every field of every row written.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return i;
    // Runs after the exact pass has failed for all fields, so an exact match late in the list wins
    // over an earlier name that differs in letter case.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool Layout::hasMemo() const {
    for (const auto& f : fields)
        if (f.type == FieldType::Memo) return true;
    return false;
}

// The limit counts Big5 bytes, not characters: five Chinese characters fill it. Ten bytes leave a
// closing zero in the 11 bytes that a descriptor keeps for the name.
void checkFieldName(const QString& name, const QString& table) {
    auto b = big5::encode(name);
    if (name.isEmpty() || !b || b->size() > 10)
        fail(QStringLiteral("資料表 %1 的欄位名稱「%2」不合（最多 10 個位元組）").arg(table, name));
}

// Reads the 32 fixed bytes, then one 32-byte descriptor per field up to the 0x0D mark, and throws
// on anything inconsistent. `file` must hold at least the whole header; the records need not be
// there. The smallest size accepted, 33, is the fixed part plus the mark.
Layout parseHeader(const QByteArray& file, const QString& path) {
    QString name = QFileInfo(path).completeBaseName();
    if (file.size() < 33) fail(QStringLiteral("資料表 %1 的檔頭不完整").arg(name));
    Layout l;
    l.version = static_cast<unsigned char>(file[0]);
    if (!knownVersion(l.version))
        fail(QStringLiteral("%1 不是可讀取的資料表（版本位元組 0x%2）").arg(name).arg(l.version, 2, 16, QChar(u'0')));
    // A count above 2147483647 turns negative in this cast and is refused by the test for
    // recordCount < 0 below.
    l.recordCount = int(le32(file.constData() + 4));
    l.headerLength = le16(file.constData() + 8);
    l.recordLength = le16(file.constData() + 10);
    l.flags = static_cast<unsigned char>(file[28]);
    l.codePage = static_cast<unsigned char>(file[29]);
    // Once headerLength is known to lie within the file, the loop below can index up to it without
    // running past the buffer.
    if (l.headerLength > file.size() || l.headerLength < 33 || l.recordLength < 1 || l.recordCount < 0)
        fail(QStringLiteral("資料表 %1 的檔頭損壞").arg(name));
    int at = 32, offset = 1;
    bool terminated = false;
    while (at < l.headerLength) {
        if (file[at] == '\x0D') {
            terminated = true;
            break;
        }
        // A descriptor that would cross the end of the header is not read; `terminated` stays
        // false, so the table is refused after the loop.
        if (at + 32 > l.headerLength) break;
        const char* d = file.constData() + at;
        // The name ends at the first zero or after 11 bytes, since a full name may have no zero
        // behind it.
        int n = 0;
        while (n < 11 && d[n] != '\0') ++n;
        FieldDef f;
        f.name = big5::decode(QByteArray(d, n)).trimmed();
        char t = d[11];
        if (!knownType(t))
            fail(QStringLiteral("資料表 %1 的欄位 %2 型態 %3 無法讀取").arg(name, f.name, QString(QChar(t))));
        f.type = FieldType(t);
        f.width = static_cast<unsigned char>(d[16]);
        f.decimals = static_cast<unsigned char>(d[17]);
        // Here the decimals byte is the high byte of the width: 44 with decimals 1 means 44 + 256
        // = 300. It must be folded in before the width tests, which would otherwise judge the low
        // byte alone and refuse a width of 256, stored as 0 and 1.
        if (f.type == FieldType::Character && !l.isVisualFoxPro() && f.decimals) {
            f.width += f.decimals * 256; // Clipper-style long text fields
            f.decimals = 0;
        }
        if (f.width < 1) fail(QStringLiteral("資料表 %1 的欄位 %2 寬度為零").arg(name, f.name));
        // Every reader and writer relies on these widths: a table that declares another one
        // is damaged, and is refused before any of its bytes are used.
        if (!widthAllowed(f))
            fail(QStringLiteral("資料表 %1 的欄位 %2 寬度 %3 不合型態 %4，檔頭損壞")
                     .arg(name, f.name)
                     .arg(f.width)
                     .arg(QChar(t)));
        l.fields.append(f);
        l.offsets.append(offset);
        // The last 14 bytes of the descriptor are not interpreted, just kept so that headerBytes
        // can write them back unchanged.
        l.descriptorTails.append(QByteArray(d + 18, 14));
        offset += f.width;
        at += 32;
    }
    if (!terminated || l.fields.isEmpty())
        fail(QStringLiteral("資料表 %1 的檔頭不完整（欄位清單沒有結尾）").arg(name));
    // offset started at 1 for the deletion mark, so it now equals that byte plus all the widths. A
    // mismatch would shift each record read after the first.
    if (offset != l.recordLength) fail(QStringLiteral("資料表 %1 的記錄長度與欄位不符").arg(name));
    if (l.isVisualFoxPro()) {
        // The loop stopped on the 0x0D mark, so the extra Visual FoxPro bytes begin one further
        // on. They are padded or cut to 263, the size that headerBytes writes.
        int term = at + 1;
        l.backlink = file.mid(term, std::max(0, l.headerLength - term));
        if (l.backlink.size() != 263) l.backlink = l.backlink.leftJustified(263, '\0', true);
    }
    return l;
}

// The seven bytes that belong at offset 1 of the header: year less 1900, month, day, then the
// record count. The year 2024 is stored as 124. The date is that of the call, not one kept in the
// Layout.
QByteArray countAndDate(const Layout& l) {
    QByteArray h(7, '\0');
    QDate d = QDate::currentDate();
    h[0] = char(d.year() - 1900);
    h[1] = char(d.month());
    h[2] = char(d.day());
    putLe32(h.data() + 3, quint32(l.recordCount));
    return h;
}

// Inverse of parseHeader. It trusts headerLength, recordLength and offsets as they stand, so a
// Layout whose fields were changed must go through relayout first.
QByteArray headerBytes(const Layout& in) {
    Layout l = in;
    int n = int(l.fields.size());
    QByteArray h(32, '\0');
    h[0] = char(l.version);
    QByteArray cd = countAndDate(l);
    std::memcpy(h.data() + 1, cd.constData(), 7);
    putLe16(h.data() + 8, quint16(l.headerLength));
    putLe16(h.data() + 10, quint16(l.recordLength));
    h[28] = char(l.flags);
    h[29] = char(l.codePage);
    for (int i = 0; i < n; ++i) {
        const FieldDef& f = l.fields[i];
        QByteArray d(32, '\0');
        // The cut to 10 bytes leaves at least one zero in the 11-byte name slot, which is where
        // parseHeader stops reading the name.
        QByteArray nm = big5::encode(f.name).value_or(f.name.toLatin1()).left(10);
        std::memcpy(d.data(), nm.constData(), nm.size());
        d[11] = char(f.type);
        // Visual FoxPro descriptors carry the field's offset in the record; in the other versions
        // these four bytes stay zero.
        putLe32(d.data() + 12, l.isVisualFoxPro() ? quint32(l.offsets[i]) : 0);
        int w = f.width, dec = f.decimals;
        // Splits a long text field the way parseHeader joins it: 300 becomes decimals 1 and width
        // 44. Layouts from newLayout and relayout never come here, because validate stops text at
        // 254.
        if (f.type == FieldType::Character && w > 255) {
            dec = w / 256;
            w = w % 256;
        }
        d[16] = char(w);
        d[17] = char(dec);
        if (i < l.descriptorTails.size()) std::memcpy(d.data() + 18, l.descriptorTails[i].constData(), 14);
        h += d;
    }
    h += '\x0D';
    if (l.isVisualFoxPro()) h += l.backlink.leftJustified(263, '\0', true);
    // A header read from a file may be longer than its parts add up to. Filling it to headerLength
    // keeps the records at the position that the header announces.
    if (h.size() < l.headerLength) h += QByteArray(l.headerLength - h.size(), '\0');
    return h;
}

Layout newLayout(const QList<FieldDef>& fields, const QString& table) {
    Layout l;
    l.version = 0x30;
    l.codePage = 0x78;
    l.fields = fields;
    // The order matters: validate leaves the fixed-size types to fixedWidths, and computeOffsets
    // needs the final widths.
    fixedWidths(l);
    validate(l, table);
    computeOffsets(l);
    return l;
}

// Lays out a changed field list for an existing table, keeping its version, code page, flags and
// record count. Descriptor tails follow the field by name, without regard to letter case, so a
// moved field keeps its own and a new or renamed one starts with zeros. It computes a Layout and
// moves no records.
Layout relayout(const Layout& old, const QList<FieldDef>& fields) {
    Layout l = old;
    QList<QByteArray> tails;
    for (const auto& f : fields) {
        int i = old.indexOf(f.name);
        tails.append(i >= 0 ? old.descriptorTails.value(i, QByteArray(14, '\0')) : QByteArray(14, '\0'));
    }
    l.fields = fields;
    l.descriptorTails = tails;
    bool wantsMemo = l.hasMemo();
    if (wantsMemo && !old.hasMemo() && !l.isVisualFoxPro() && l.version != 0xF5) {
        // dBase III without memo: becomes a Visual FoxPro table, which keeps memos in .fpt.
        l.version = 0x30;
        l.backlink = QByteArray(263, '\0');
        // Tails gathered under the former version are not carried into the new one.
        for (auto& t : l.descriptorTails) t = QByteArray(14, '\0');
    }
    // Must follow the change of version above: a memo field that would have been 10 digits wide
    // becomes a 4-byte pointer, and the offsets depend on it.
    fixedWidths(l);
    validate(l, QString());
    computeOffsets(l);
    return l;
}

// A record with no values in it. Fields stored as text are blank, fields stored in binary are
// zero, because a blank there would read as 0x20202020 rather than nothing. A zero memo pointer
// means no memo, and the blank in byte 0 marks the record as not deleted.
QByteArray blankRecord(const Layout& l) {
    QByteArray r(l.recordLength, ' ');
    for (int i = 0; i < l.fields.size(); ++i) {
        const auto& f = l.fields[i];
        char fill = ' ';
        if (f.type == FieldType::Integer || f.type == FieldType::Currency || f.type == FieldType::Double ||
            f.type == FieldType::DateTime || (f.type == FieldType::Memo && f.width == 4))
            fill = '\0';
        std::memset(r.data() + l.offsets[i], fill, f.width);
    }
    return r;
}

// ---- memo files ----

Memo::Memo(Memo&& o) noexcept
    : m_path(std::move(o.m_path)), m_file(std::move(o.m_file)), m_blockSize(o.m_blockSize), m_dbt(o.m_dbt) {}
// Taking over m_file destroys the QFile held until now, which closes the memo file this object had
// open.
Memo& Memo::operator=(Memo&& o) noexcept {
    m_path = std::move(o.m_path);
    m_file = std::move(o.m_file);
    m_blockSize = o.m_blockSize;
    m_dbt = o.m_dbt;
    return *this;
}
Memo::~Memo() { close(); }

// Writes a 512-byte header and empties any file already at `path`. The kind is taken from the
// suffix here, while open() takes it from the layout, so the path should come from memoPathFor,
// which matches the two.
void Memo::create(const QString& path) {
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        failIo(QStringLiteral("無法建立備註檔 %1").arg(path));
    QByteArray h(512, '\0');
    bool dbt = path.endsWith(QStringLiteral(".dbt"), Qt::CaseInsensitive);
    if (dbt) {
        // In a .dbt file the next free block is number 1, since the header fills block 0.
        putLe32(h.data(), 1);
    } else {
        // The next free block is 8: with blocks of 64 bytes the 512-byte header covers blocks 0 to
        // 7. Bytes 6 and 7 hold the block size, high byte first.
        putBe32(h.data(), 512 / 64);
        h[6] = 0;
        h[7] = 64;
    }
    writeAt(f, 0, h, QStringLiteral("無法建立備註檔 %1").arg(path));
}

// Binds the object to a memo file, closing the one before. When the file is missing m_path is
// still kept, and the first append() creates it there.
void Memo::open(const QString& path, const Layout& layout) {
    close();
    m_path = path;
    m_dbt = layout.dbtMemo();
    m_file = std::make_unique<QFile>(path);
    if (!m_file->exists()) {
        m_file.reset();
        return; // a table whose memo file is missing reads its memos as empty
    }
    // Falls back to reading alone when the file may not be written; append() then refuses by its
    // isWritable test instead of failing halfway.
    if (!m_file->open(QIODevice::ReadWrite | QIODevice::Unbuffered) &&
        !m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        fail(QStringLiteral("無法開啟備註檔 %1").arg(path));
    QByteArray h = m_file->read(8);
    if (m_dbt) {
        m_blockSize = 512;
    } else if (h.size() == 8) {
        int bs = (static_cast<unsigned char>(h[6]) << 8) | static_cast<unsigned char>(h[7]);
        // A block size of zero would divide by zero in checkNextFree and append, so it is taken as
        // 64.
        m_blockSize = bs > 0 ? bs : 64;
    }
    checkNextFree(h);
}

// The next free block lies at most at the end of the file: a pointer beyond it would make
// the next memo written a huge sparse file.
void Memo::checkNextFree(const QByteArray& head) const {
    // A file too short to hold the pointer passes; append() then begins at the first block after
    // the header.
    if (head.size() < 4) return;
    quint64 next = m_dbt ? le32(head.constData()) : be32(head.constData());
    // Rounded up, since the last block may be cut short: 1000 bytes in blocks of 64 make 16
    // blocks, and a pointer up to 17 is accepted.
    quint64 blocks = (quint64(m_file->size()) + quint64(m_blockSize) - 1) / quint64(m_blockSize);
    if (next > blocks + 1)
        fail(QStringLiteral("備註檔 %1 的檔頭損壞（下一個空區塊 %2 超出檔案）").arg(m_path).arg(next));
}

void Memo::close() {
    if (m_file) m_file->close();
    m_file.reset();
}

// Returns the raw Big5 bytes of one memo. No file, block 0, a failed seek or a damaged block head
// gives empty bytes rather than an error, so one bad memo does not stop the reading of a table.
QByteArray Memo::read(quint32 block) const {
    if (!m_file || !m_file->isOpen() || block == 0) return QByteArray();
    if (!m_file->seek(qint64(block) * m_blockSize)) return QByteArray();
    if (m_dbt) {
        QByteArray out;
        while (true) {
            QByteArray chunk = m_file->read(512);
            if (chunk.isEmpty()) break;
            int end = chunk.indexOf("\x1A\x1A");
            if (end >= 0) {
                out += chunk.left(end);
                break;
            }
            out += chunk;
        }
        return out;
    }
    QByteArray h = m_file->read(8);
    if (h.size() < 8) return QByteArray();
    // An .fpt block begins with four bytes of type and four of length, both big-endian, and the
    // text follows.
    quint32 len = be32(h.constData() + 4);
    // A length above 64 MB is taken as damage, before it can ask for that much memory.
    if (len > 64u * 1024 * 1024) return QByteArray();
    return m_file->read(len);
}

// Puts the text into fresh blocks at the free pointer and returns the number of the first, for the
// caller to store in the record. Blocks already in use are not touched, so a changed memo gets a
// new number and its old text stays in the file.
quint32 Memo::append(const QByteArray& bytes) {
    if (!m_file) {
        create(m_path);
        m_file = std::make_unique<QFile>(m_path);
    }
    if (!m_file->isOpen() && !m_file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        fail(QStringLiteral("無法開啟備註檔 %1").arg(m_path));
    if (!m_file->isWritable()) fail(QStringLiteral("備註檔 %1 是唯讀檔案").arg(m_path));
    m_file->seek(0);
    QByteArray h = m_file->read(4);
    checkNextFree(h);
    quint32 next = h.size() == 4 ? (m_dbt ? le32(h.constData()) : be32(h.constData())) : 0;
    // Number of blocks that the 512-byte header occupies: 8 for blocks of 64, 1 for 512 or more. A
    // smaller pointer would let the memo overwrite the header.
    quint32 minBlock = quint32((512 + m_blockSize - 1) / m_blockSize);
    if (next < minBlock) next = minBlock;
    QByteArray data;
    if (m_dbt) {
        data = bytes + "\x1A\x1A";
    } else {
        data = QByteArray(8, '\0');
        putBe32(data.data(), 1);
        putBe32(data.data() + 4, quint32(bytes.size()));
        data += bytes;
    }
    // The length is rounded up to whole blocks: 100 bytes of text plus the 8-byte head make 108,
    // which takes two blocks of 64 and is padded to 128.
    int blocks = int((data.size() + m_blockSize - 1) / m_blockSize);
    data = data.leftJustified(qsizetype(blocks) * m_blockSize, '\0');
    const QString what = QStringLiteral("寫入備註檔 %1 失敗").arg(m_path);
    // The text goes in before the pointer moves. Stopped between the two writes, the file still
    // names the same free block and the next append uses it again; the other order would leave the
    // pointer beyond blocks that were never filled.
    writeAt(*m_file, qint64(next) * m_blockSize, data, what);
    QByteArray nh(4, '\0');
    if (m_dbt)
        putLe32(nh.data(), next + blocks);
    else
        putBe32(nh.data(), next + blocks);
    writeAt(*m_file, 0, nh, what);
    return next;
}

void Memo::sync() {
    if (m_file && m_file->isOpen() && m_file->isWritable()) syncFile(*m_file, QStringLiteral("寫入備註檔 %1 失敗").arg(m_path));
}

// Finds a path whose letter case may differ from the disk's, for names written on systems that
// ignore case. The path as given is tried first; failing that, the parent is resolved the same
// way, up to the root, and its entries are compared. Returns the spelling on disk, or an empty
// string when some part does not exist.
QString findCaseInsensitive(const QString& path) {
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QFileInfo fi(p);
    if (fi.exists()) return fi.absoluteFilePath();
    QString parent = fi.absolutePath();
    // The root is its own parent: without this test the recursion would not end.
    if (parent == p) return QString();
    QString realParent = QFileInfo(parent).exists() ? parent : findCaseInsensitive(parent);
    if (realParent.isEmpty()) return QString();
    const auto names = QDir(realParent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& n : names)
        if (n.compare(fi.fileName(), Qt::CaseInsensitive) == 0) return realParent + u'/' + n;
    return QString();
}

// Gives the memo file that exists beside the table, in whatever letter case, or else the name
// under which append() will create it.
QString memoPathFor(const QString& tablePath, const Layout& layout) {
    QFileInfo fi(tablePath);
    QString ext = layout.dbtMemo() ? QStringLiteral(".dbt") : QStringLiteral(".fpt");
    QString want = fi.absolutePath() + u'/' + fi.completeBaseName() + ext;
    QString found = findCaseInsensitive(want);
    if (!found.isEmpty()) return found;
    return fi.absolutePath() + u'/' + fi.completeBaseName() + ext;
}

// ---- values ----

namespace {
// Numbers are stored as ASCII digits padded with blanks: parsed without building strings,
// because a scan reads millions of them.
Decimal parseNumber(const char* p, int n) {
    int i = 0;
    while (i < n && p[i] == ' ') ++i;
    while (n > i && p[n - 1] == ' ') --n;
    // A blank field reads as zero, the same as one that holds 0.
    if (i == n) return Decimal();
    bool neg = false;
    if (p[i] == '-' || p[i] == '+') {
        neg = p[i] == '-';
        ++i;
    }
    // The digits gather in one integer and the scale counts those after the point: "-12.50" gives
    // 1250, scale 2 and neg set. Tables read by parseHeader have at most 38 digits here, which a
    // signed 128-bit integer holds.
    Decimal::Int m = 0;
    int scale = 0;
    bool point = false, digits = false;
    for (; i < n; ++i) {
        char c = p[i];
        if (c >= '0' && c <= '9') {
            m = m * 10 + (c - '0');
            digits = true;
            if (point) ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return Decimal(); // asterisks or other damage read as zero
        }
    }
    // A lone sign or point has no digits and reads as zero.
    if (!digits) return Decimal();
    return Decimal::fromRaw(neg ? -m : m, scale);
}
} // namespace

// Reads one field from its f.width bytes at `raw`, which need no closing zero. Numbers come back
// as Decimal whatever their storage, and empty dates as null dates, so callers need not know the
// type on disk.
Value decodeValue(const FieldDef& f, const char* raw, const Memo* memo) {
    switch (f.type) {
    case FieldType::Character: {
        int n = f.width;
        // Each double-byte Big5 character starts with a byte of 0x80 or more, so text without one
        // is plain ASCII and skips the decoder. Trailing blanks are kept either way.
        bool ascii = true;
        for (int i = 0; i < n; ++i)
            if (static_cast<unsigned char>(raw[i]) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) return QString::fromLatin1(raw, n);
        return big5::decode(QByteArray(raw, n));
    }
    case FieldType::Numeric:
    case FieldType::Float:
        return parseNumber(raw, f.width);
    case FieldType::Date: {
        QByteArray t = QByteArray(raw, f.width).trimmed();
        // A blank date trims to nothing and becomes a null date.
        if (t.size() != 8) return QDate();
        return QDate::fromString(QString::fromLatin1(t), QStringLiteral("yyyyMMdd"));
    }
    case FieldType::Logical: {
        char c = raw[0];
        return c == 'T' || c == 't' || c == 'Y' || c == 'y';
    }
    case FieldType::Memo: {
        quint32 block = 0;
        // Four bytes hold the block number in binary; the 10-byte form holds digits, and blanks
        // there fail to convert and become block 0, which reads as empty.
        if (f.width == 4) {
            block = le32(raw);
        } else {
            bool ok = false;
            block = QByteArray(raw, f.width).trimmed().toUInt(&ok);
            if (!ok) block = 0;
        }
        return memo ? big5::decode(memo->read(block)) : QString();
    }
    case FieldType::Integer:
        // The cast to qint32 restores the sign: 0xFFFFFFFF is -1, not 4294967295.
        return Decimal(qint32(le32(raw)));
    case FieldType::Currency: {
        qint64 v = 0;
        // Copied rather than cast, since a field may start at any address. The integer counts
        // ten-thousandths: 12345 is 1.2345.
        std::memcpy(&v, raw, 8);
        return Decimal::fromRaw(v, 4);
    }
    case FieldType::Double: {
        double v = 0;
        std::memcpy(&v, raw, 8);
        // At least six decimals are taken, even when the field declares fewer, and normalized()
        // then drops the zeros at the end: 12.5 goes through "12.500000" and comes back as 12.5.
        auto d = Decimal::parse(QString::number(v, 'f', std::max(f.decimals, 6)));
        return d ? d->normalized() : Decimal();
    }
    case FieldType::DateTime: {
        qint32 jd = qint32(le32(raw));
        qint32 ms = qint32(le32(raw + 4));
        // Day number zero is how encodeValue stores an empty date and time.
        if (jd == 0) return QDateTime();
        return QDateTime(QDate::fromJulianDay(jd), QTime(0, 0).addMSecs(ms));
    }
    }
    return Value();
}

// Digits written straight into the field: writing a month's rows formats millions.
namespace {
// "00" to "99", for writing two digits at a time.
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";
} // namespace

[[noreturn]] static void refuseNumber(const FieldDef& f, const Decimal& d, const QString& table) {
    fail(QStringLiteral("%1：數值 %2 超出欄位寬度 N(%3,%4)，未存入")
             .arg(fieldWhat(table, f), d.normalized().toString())
             .arg(f.width)
             .arg(f.decimals));
}

// Writes exactly f.width bytes at dst, blanks first. A number too wide throws before dst is
// touched.
void encodeWhole(const FieldDef& f, int64_t amount, const QString& table, char* dst) {
    // Whole amounts into fields without decimals, nearly every number a month writes: the
    // digits go straight to the field's right end, two at a time. The amount stays in a
    // register: a decimal built for it would pass through memory for every field.
    if (f.decimals != 0 || amount == INT64_MIN) return encodeNumber(f, Decimal(amount), table, dst);
    const bool neg = amount < 0;
    quint64 v = quint64(neg ? -amount : amount);
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    // Builds the digits from the right: 12345 gives "45", then "23", and the 1 left over is
    // written alone below.
    while (v >= 100) {
        const unsigned pair = unsigned(v % 100) * 2;
        v /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (v >= 10) {
        *--p = kDigitPairs[v * 2 + 1];
        *--p = kDigitPairs[v * 2];
    } else {
        *--p = char('0' + v);
    }
    if (neg) *--p = '-';
    const int len = int(end - p);
    if (len > f.width) refuseNumber(f, Decimal(amount), table);
    // A few bytes each: copied by hand rather than through two library calls.
    char* out = dst + f.width;
    while (p < end) *--out = *--end;
    while (out > dst) *--out = ' ';
}

// Rounds halves away from zero to the field's decimals, then writes right-aligned. The width is
// tested after rounding, which can add a digit: 999.95 in N(5,1) becomes 1000.0, six characters,
// and is refused rather than cut.
void encodeNumber(const FieldDef& f, const Decimal& d, const QString& table, char* dst) {
    if (f.decimals == 0 && d.scale() == 0) {
        const Decimal::Int m = d.mantissa();
        if (m <= Decimal::Int(INT64_MAX) && m >= -Decimal::Int(INT64_MAX)) return encodeWhole(f, int64_t(m), table, dst);
    }
    Decimal r = d.scale() == f.decimals ? d : d.roundHalfAway(f.decimals).withScale(f.decimals);
    Decimal::Int m = r.mantissa();
    bool neg = m < 0;
    if (neg) m = -m;
    char buf[48];
    int at = int(sizeof buf);
    // Nearly every amount fits 64 bits, whose division is far cheaper than 128 bits'.
    auto digits = [&](auto v) {
        // Runs once per decimal even when the value is used up, which supplies the zeros after the
        // point: 0.05 with two decimals has mantissa 5 and comes out as "0.05".
        for (int i = 0; i < f.decimals; ++i) {
            buf[--at] = char('0' + int(v % 10));
            v /= 10;
        }
        if (f.decimals > 0) buf[--at] = '.';
        do {
            buf[--at] = char('0' + int(v % 10));
            v /= 10;
        } while (v > 0 && at > 1);
    };
    if (m <= Decimal::Int(UINT64_MAX))
        digits(quint64(m));
    else
        digits(m);
    // A fraction whose leading zero does not fit is written without it, as dBase does:
    // N(4,3) holds ".500".
    if (f.decimals > 0 && buf[at] == '0' && int(sizeof buf) - at + (neg ? 1 : 0) > f.width) ++at;
    if (neg) buf[--at] = '-';
    int len = int(sizeof buf) - at;
    if (len > f.width) refuseNumber(f, d, table);
    std::memset(dst, ' ', f.width - len);
    std::memcpy(dst + (f.width - len), buf + at, len);
}

// Stores a value straight into a record, filling f.width bytes at dst. Decimals for N and F and
// strings for C avoid a temporary array; the rest goes through encodeValue. When encodeFitted
// returns false the text goes there too, and a character outside Big5 then throws with the field
// named.
void encodeInto(const FieldDef& f, const Value& v, const QString& table, Memo* memo, char* dst) {
    if (f.type == FieldType::Numeric || f.type == FieldType::Float) {
        if (auto d = std::get_if<Decimal>(&v)) return encodeNumber(f, *d, table, dst);
    } else if (f.type == FieldType::Character) {
        if (auto s = std::get_if<QString>(&v))
            if (big5::encodeFitted(*s, dst, f.width)) return;
    }
    QByteArray b = encodeValue(f, v, table, memo, dst);
    const qsizetype n = std::min<qsizetype>(b.size(), f.width);
    std::memcpy(dst, b.constData(), n);
    if (n < f.width) std::memset(dst + n, ' ', f.width - n);
}

// Converts any kind of value to the bytes of the field's type. Nothing is written to the table,
// but a memo that is not empty is appended to the memo file at once, so each call for it uses new
// blocks.
QByteArray encodeValue(const FieldDef& f, const Value& v, const QString& table, Memo* memo, const char* current) {
    QByteArray out;
    switch (f.type) {
    case FieldType::Character: {
        QString s = std::holds_alternative<Decimal>(v) ? std::get<Decimal>(v).toString() : asText(v);
        auto b = big5::encode(s);
        // The next line dereferences b, so it relies on this call to throw when the encoding has
        // failed.
        if (!b) big5::encodeOrThrow(s, fieldWhat(table, f)); // throws with the field named
        return big5::fit(*b, f.width);
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        // A missing value leaves the field blank, while an empty string below is written as zero;
        // parseNumber reads both as zero.
        if (std::holds_alternative<std::monostate>(v)) return QByteArray(f.width, ' ');
        Decimal d;
        if (auto s = std::get_if<QString>(&v)) {
            if (s->trimmed().isEmpty()) {
                d = Decimal();
            } else {
                auto p = Decimal::parse(*s);
                if (!p) fail(QStringLiteral("%1：「%2」不是數字").arg(fieldWhat(table, f), *s));
                d = *p;
            }
        } else {
            d = asNumber(v);
        }
        QByteArray out(f.width, ' ');
        encodeNumber(f, d, table, out.data());
        return out;
    }
    case FieldType::Date: {
        QDate d;
        if (auto p = std::get_if<QDate>(&v)) d = *p;
        else if (auto t = std::get_if<QDateTime>(&v)) d = t->date();
        else if (auto s = std::get_if<QString>(&v)) d = QDate::fromString(s->trimmed(), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
    }
    case FieldType::Logical: {
        if (std::holds_alternative<std::monostate>(v)) return QByteArray(1, ' ');
        bool b = false;
        // Text counts as true when it starts with T or Y in either case. The test for emptiness is
        // needed because contains() finds an empty string in any string; a value that is neither
        // bool nor text is true when its number is not zero.
        if (auto p = std::get_if<bool>(&v)) b = *p;
        else if (auto s = std::get_if<QString>(&v)) b = QStringLiteral("TtYy").contains(s->trimmed().left(1)) && !s->trimmed().isEmpty();
        else b = !asNumber(v).isZero();
        return QByteArray(1, b ? 'T' : 'F');
    }
    case FieldType::Memo: {
        QString s = asText(v);
        auto encoded = big5::encode(s);
        if (!encoded) big5::encodeOrThrow(s, fieldWhat(table, f));
        QByteArray b = *encoded;
        // An empty memo takes no block and needs no memo file: zeros or blanks stand for block 0,
        // as in blankRecord.
        if (b.isEmpty()) return f.width == 4 ? QByteArray(4, '\0') : QByteArray(f.width, ' ');
        if (!memo) fail(QStringLiteral("%1：沒有備註檔").arg(fieldWhat(table, f)));
        quint32 block = memo->append(b);
        if (f.width == 4) {
            out = QByteArray(4, '\0');
            putLe32(out.data(), block);
            return out;
        }
        return QByteArray::number(block).rightJustified(f.width, ' ');
    }
    case FieldType::Integer: {
        Decimal d = asNumber(v).roundHalfAway(0);
        // Tested after rounding: 2147483647.4 is stored, while 2147483647.5 rounds up to
        // 2147483648 and is refused.
        if (d > Decimal(2147483647LL) || d < Decimal(-2147483648LL))
            fail(QStringLiteral("%1：數值 %2 超出整數範圍，未存入").arg(fieldWhat(table, f), d.toString()));
        out = QByteArray(4, '\0');
        putLe32(out.data(), quint32(qint32(d.toInt64())));
        return out;
    }
    case FieldType::Currency: {
        // Stored as a count of ten-thousandths: 1.23456 rounds to 1.2346 and is written as 12346.
        Decimal d = asNumber(v).roundHalfAway(4);
        qint64 m = qint64(d.withScale(4).mantissa());
        out = QByteArray(8, '\0');
        std::memcpy(out.data(), &m, 8);
        return out;
    }
    case FieldType::Double: {
        double x = asNumber(v).toDouble();
        out = QByteArray(8, '\0');
        std::memcpy(out.data(), &x, 8);
        return out;
    }
    case FieldType::DateTime: {
        // A plain date is stored as midnight of that day. Values of other kinds leave t invalid
        // and the field all zeros, which decodeValue reads as empty.
        QDateTime t;
        if (auto p = std::get_if<QDateTime>(&v)) t = *p;
        else if (auto d = std::get_if<QDate>(&v)) t = QDateTime(*d, QTime(0, 0));
        out = QByteArray(8, '\0');
        if (t.isValid()) {
            putLe32(out.data(), quint32(t.date().toJulianDay()));
            putLe32(out.data() + 4, quint32(t.time().msecsSinceStartOfDay()));
        }
        return out;
    }
    }
    (void)current;
    return QByteArray(f.width, ' ');
}

} // namespace lorq::dbf::detail
