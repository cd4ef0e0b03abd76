#pragma once
#include "platform/dbf/value.h"
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <memory>

// The bytes of DBF headers, records and memo files. Internal to the table store.
namespace lorq::dbf::detail {

struct Layout {
    unsigned char version = 0x30;
    unsigned char flags = 0;     // byte 28: 0x02 has memo (Visual FoxPro)
    unsigned char codePage = 0x78;
    QList<FieldDef> fields;
    QList<int> offsets;          // of each field inside a record (the flag byte is 0)
    QList<QByteArray> descriptorTails; // bytes 18..31 of each field descriptor, kept as read
    int headerLength = 0;
    int recordLength = 1;
    int recordCount = 0;
    QByteArray backlink;         // Visual FoxPro's 263 bytes after the field list

    int indexOf(QStringView name) const;
    bool hasMemo() const;
    bool isVisualFoxPro() const { return version == 0x30 || version == 0x31 || version == 0x32; }
    bool dbtMemo() const { return version == 0x83; }
};

Layout parseHeader(const QByteArray& file, const QString& path);
QByteArray headerBytes(const Layout& layout);
QByteArray countAndDate(const Layout& layout); // bytes 1..7 of the header
Layout newLayout(const QList<FieldDef>& fields, const QString& table);
// The layout of the same kind of table with other fields (a memo field in a table kind
// without memo support turns it into a Visual FoxPro table).
Layout relayout(const Layout& old, const QList<FieldDef>& fields);
QByteArray blankRecord(const Layout& layout);
void checkFieldName(const QString& name, const QString& table);

// Memo file (.fpt of FoxPro, .dbt of dBase III). Only ever appended to.
class Memo {
public:
    Memo() = default;
    Memo(Memo&& o) noexcept;
    Memo& operator=(Memo&& o) noexcept;
    ~Memo();
    static void create(const QString& path);
    void open(const QString& path, const Layout& layout);
    void close();
    bool isOpen() const { return m_file && m_file->isOpen(); }
    QString path() const { return m_path; }
    QByteArray read(quint32 block) const;
    quint32 append(const QByteArray& bytes); // returns the block number
    void sync(); // forces the written memos to the disk

private:
    void checkNextFree(const QByteArray& head) const;
    QString m_path;
    std::unique_ptr<QFile> m_file;
    int m_blockSize = 64;
    bool m_dbt = false;
};

QString memoPathFor(const QString& tablePath, const Layout& layout);
QString findCaseInsensitive(const QString& path);

Value decodeValue(const FieldDef& field, const char* raw, const Memo* memo);
inline Value decodeValue(const FieldDef& field, const QByteArray& raw, const Memo* memo) {
    return decodeValue(field, raw.constData(), memo);
}
// The bytes of `value` for the field; throws lorq::Error naming the table and field when
// it does not fit or cannot be encoded. `current` is the field's present bytes (for memo).
QByteArray encodeValue(const FieldDef& field, const Value& value, const QString& table, Memo* memo,
                       const char* current);
// The same, written straight into the field's bytes at `dst` (left as they were when refused).
void encodeInto(const FieldDef& field, const Value& value, const QString& table, Memo* memo, char* dst);
void encodeNumber(const FieldDef& field, const Decimal& value, const QString& table, char* dst);
// The same for a whole amount into a numeric field, without building a decimal for it.
void encodeWhole(const FieldDef& field, int64_t amount, const QString& table, char* dst);

} // namespace lorq::dbf::detail
