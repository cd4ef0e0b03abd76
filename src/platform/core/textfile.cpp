#include "platform/core/textfile.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lorq::textfile {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QByteArray encoded(QStringView value, const QString& what) {
    return big5::encodeOrThrow(value, what);
}

} // namespace

QByteArray textField(QStringView value, int width, Align align, const QString& what) {
    if (width <= 0) return {};
    QByteArray b = big5::cutBytes(encoded(value, what), width);
    QByteArray pad(width - b.size(), ' ');
    return align == Align::Left ? b + pad : pad + b;
}

QByteArray numberField(qint64 value, int width, Fill fill, const QString& what) {
    bool negative = value < 0;
    // The magnitude as text, without overflow for the smallest 64-bit value.
    QByteArray digits = QByteArray::number(static_cast<quint64>(negative ? 0 - static_cast<quint64>(value) : value));
    int need = digits.size() + (negative ? 1 : 0);
    if (width <= 0 || need > width)
        throw Error(QStringLiteral("%1：數值 %2 超過欄位寬度 %3 位，無法寫入").arg(what).arg(value).arg(width));
    QByteArray out;
    if (fill == Fill::Zeros) {
        if (negative) out += '-';
        out += QByteArray(width - need, '0');
    } else {
        out += QByteArray(width - need, ' ');
        if (negative) out += '-';
    }
    return out + digits;
}

Writer::Writer(const QString& path) : m_path(path), m_file(path) {
    if (!m_file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("無法寫入檔案「%1」：%2").arg(shown(path), m_file.errorString()));
}

Writer::~Writer() = default;

QString Writer::what() const { return QStringLiteral("檔案「%1」").arg(shown(m_path)); }

void Writer::put(const QByteArray& bytes) {
    if (m_file.write(bytes) != bytes.size())
        throw Error(QStringLiteral("無法寫入檔案「%1」：%2").arg(shown(m_path), m_file.errorString()));
}

Writer& Writer::text(QStringView value, int width, Align align) {
    put(textField(value, width, align, what()));
    return *this;
}

Writer& Writer::number(qint64 value, int width, Fill fill) {
    put(numberField(value, width, fill, what()));
    return *this;
}

Writer& Writer::raw(const QByteArray& bytes) {
    put(bytes);
    return *this;
}

Writer& Writer::plain(QStringView value) {
    put(encoded(value, what()));
    return *this;
}

Writer& Writer::endLine() {
    put(QByteArrayLiteral("\r\n"));
    return *this;
}

void Writer::commit() {
    if (!m_file.commit())
        throw Error(QStringLiteral("無法寫入檔案「%1」：%2").arg(shown(m_path), m_file.errorString()));
}

CsvReader::CsvReader(const QString& path) : m_name(shown(path)) {
    QFile f(path);
    if (!QFileInfo(path).isFile()) throw Error(QStringLiteral("找不到檔案「%1」").arg(shown(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("無法讀取檔案「%1」：%2").arg(shown(path), f.errorString()));
    m_bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("無法讀取檔案「%1」：%2").arg(shown(path), f.errorString()));
}

CsvReader::CsvReader(const QByteArray& bytes, const QString& name) : m_bytes(bytes), m_name(name) {}

bool CsvReader::nextLine(QByteArray& line) {
    if (m_pos >= m_bytes.size()) return false;
    // A line ends with CR LF, LF, or a lone CR (old spreadsheet exports).
    qsizetype stop = m_pos;
    while (stop < m_bytes.size() && m_bytes[stop] != '\n' && m_bytes[stop] != '\r') ++stop;
    line = m_bytes.mid(m_pos, stop - m_pos);
    m_pos = stop;
    if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\r') ++m_pos;
    if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\n' && (m_pos == stop || m_bytes[m_pos - 1] == '\r')) ++m_pos;
    // The end-of-file mark of old DOS tools.
    if (m_pos >= m_bytes.size() && line.endsWith('\x1a')) line.chop(1);
    ++m_line;
    return true;
}

bool CsvReader::next(QStringList& fields) {
    QByteArray bytes;
    if (m_line == 0 && !nextLine(bytes)) return false; // the header, never looked at
    for (;;) {
        if (!nextLine(bytes)) return false;
        if (!bytes.trimmed().isEmpty()) break;
    }
    m_recordLine = m_line;

    // Big5 trail bytes lie above 0x3F, so a byte that reads as a comma, a quote or a line
    // end is always one: each physical line can be decoded on its own.
    auto decode = [this](const QByteArray& b) {
        std::optional<QString> s = big5::decodeStrict(b);
        // A lead byte at the very end has lost its second byte: the decoder would wait
        // for more rather than call it an error.
        qsizetype i = 0;
        while (i < b.size()) i += big5::isLead(static_cast<unsigned char>(b[i])) ? 2 : 1;
        if (i > b.size()) s.reset();
        if (!s)
            throw Error(QStringLiteral("檔案「%1」第 %2 行含有無法辨識的文字（不是 Big5 編碼），無法讀取")
                            .arg(m_name)
                            .arg(m_line));
        return *s;
    };

    fields.clear();
    QString text = decode(bytes);
    QString field;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the field began with a quote
    qsizetype i = 0;
    for (;;) {
        if (i >= text.size()) {
            if (quoted) {
                // A line break inside quotes belongs to the field.
                if (!nextLine(bytes)) break; // unclosed at the end of the file: take what there is
                text = decode(bytes);
                i = 0;
                field += u'\n';
                continue;
            }
            break;
        }
        QChar c = text[i++];
        if (quoted) {
            if (c == u'"') {
                if (i < text.size() && text[i] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u',') {
            fields.append(field);
            field.clear();
            wasQuoted = false;
        } else if (c == u'"' && !wasQuoted && field.trimmed().isEmpty()) {
            // Blanks before an opening quote are not part of the value.
            field.clear();
            quoted = wasQuoted = true;
        } else {
            field += c;
        }
    }
    fields.append(field);
    return true;
}

QList<QStringList> readCsv(const QString& path) {
    CsvReader r(path);
    QList<QStringList> out;
    QStringList fields;
    while (r.next(fields)) out.append(fields);
    return out;
}

} // namespace lorq::textfile
