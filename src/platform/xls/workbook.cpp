#include "platform/xls/workbook.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/xls/compound.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>
#include <optional>

namespace lorq::xls {

namespace {

// Record types of the BIFF5 workbook stream.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodepage = 0x0042,
    kWindow1 = 0x003D,
    kDatemode = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundsheet = 0x0085,
    kDimensions = 0x0200,
    kLabel = 0x0204,
    kNumber = 0x0203,
    kRk = 0x027E,
    kBoolerr = 0x0205,
    kWindow2 = 0x023E,
};

constexpr quint16 kBiff5 = 0x0500;
constexpr quint16 kBuild = 0x096C;
constexpr quint16 kYear = 1993;
constexpr quint16 kBig5CodePage = 950;

// Cell formats: the default cell format, then ours for dates and date-times.
constexpr quint16 kXfGeneral = 15;
constexpr quint16 kXfDate = 16;
constexpr quint16 kXfDateTime = 17;
constexpr quint16 kFmtDate = 164; // the first number not taken by a built-in format
constexpr quint16 kFmtDateTime = 165;

void put8(QByteArray& b, quint8 v) { b.append(char(v)); }
void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void putDouble(QByteArray& b, double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char c[8];
    qToLittleEndian(bits, c);
    b.append(c, 8);
}

void record(QByteArray& out, quint16 type, const QByteArray& body) {
    put16(out, type);
    put16(out, quint16(body.size()));
    out.append(body);
}

QByteArray bof(quint16 substream) {
    QByteArray b;
    put16(b, kBiff5);
    put16(b, substream);
    put16(b, kBuild);
    put16(b, kYear);
    return b;
}

QByteArray font(const QByteArray& name) {
    QByteArray b;
    put16(b, 240);    // 12 points, in twentieths
    put16(b, 0);      // not italic, not struck out
    put16(b, 0x7FFF); // the window text colour
    put16(b, 400);    // normal weight
    put16(b, 0);      // no super- or subscript
    put8(b, 0);       // not underlined
    put8(b, 0);       // no family
    put8(b, 136);     // Chinese Big5 character set
    put8(b, 0);
    put8(b, quint8(name.size()));
    b.append(name);
    return b;
}

QByteArray format(quint16 index, const QByteArray& code) {
    QByteArray b;
    put16(b, index);
    put8(b, quint8(code.size()));
    b.append(code);
    return b;
}

// 16-byte extended format: font 0, bottom-aligned, no borders, the default pattern colours.
QByteArray xf(quint16 numberFormat, quint16 typeAndParent, quint8 usedAttributes) {
    QByteArray b;
    put16(b, 0);
    put16(b, numberFormat);
    put16(b, typeAndParent);
    put8(b, 0x20); // general horizontal, bottom vertical alignment
    put8(b, quint8(usedAttributes << 2));
    put32(b, 0x000020C0); // pattern colours 64 and 65 (system), no pattern, no bottom line
    put32(b, 0);          // no top, left or right lines
    return b;
}

// Excel's day number in the 1900 calendar, which counts a 29 February 1900 that never was.
std::optional<qint64> dayNumber(const QDate& d) {
    if (d < QDate(1900, 1, 1) || d > QDate(9999, 12, 31)) return std::nullopt;
    qint64 n = QDate(1899, 12, 31).daysTo(d);
    if (d >= QDate(1900, 3, 1)) ++n;
    return n;
}

// The compact RK form: a 30-bit whole number, or a 30-bit number of hundredths.
std::optional<quint32> rkValue(const Decimal& value) {
    const Decimal d = value.normalized();
    if (d.scale() > 2) return std::nullopt;
    constexpr Decimal::Int lo = -(Decimal::Int(1) << 29), hi = Decimal::Int(1) << 29;
    Decimal::Int m = d.mantissa();
    if (d.scale() == 0 && m >= lo && m < hi) return (quint32(qint32(m)) << 2) | 0x2;
    for (int s = d.scale(); s < 2; ++s) m *= 10;
    if (m >= lo && m < hi) return (quint32(qint32(m)) << 2) | 0x3;
    return std::nullopt;
}

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

// Sheet names have at most 31 characters and none of : \ / ? * [ ].
QByteArray sheetName(const QString& path) {
    QString name = QFileInfo(path).completeBaseName().left(31);
    for (QChar& c : name)
        if (QStringView(u":\\/?*[]").contains(c)) c = u'_';
    auto bytes = big5::encode(name);
    if (name.isEmpty() || !bytes || name.startsWith(u'\'') || name.endsWith(u'\''))
        return QByteArrayLiteral("Sheet1");
    return *bytes;
}

class SheetWriter {
public:
    SheetWriter(const QString& path, const QStringList& headings) : m_path(path), m_headings(headings) {}

    void cell(int row, int col, const dbf::Value& v) {
        if (auto s = std::get_if<QString>(&v)) {
            if (!s->isEmpty()) label(row, col, *s);
        } else if (auto d = std::get_if<Decimal>(&v)) {
            number(row, col, *d, kXfGeneral);
        } else if (auto date = std::get_if<QDate>(&v)) {
            if (date->isValid()) number(row, col, Decimal(qint64(days(row, col, *date))), kXfDate);
        } else if (auto b = std::get_if<bool>(&v)) {
            QByteArray body = head(row, col, kXfGeneral);
            put8(body, *b ? 1 : 0);
            put8(body, 0); // a logical, not an error code
            record(m_cells, kBoolerr, body);
        } else if (auto dt = std::get_if<QDateTime>(&v)) {
            if (dt->isValid()) {
                QByteArray body = head(row, col, kXfDateTime);
                putDouble(body, double(days(row, col, dt->date())) + dt->time().msecsSinceStartOfDay() / 86400000.0);
                record(m_cells, kNumber, body);
            }
        }
    }

    void label(int row, int col, const QString& text) {
        const QByteArray bytes = big5::encodeOrThrow(text, where(row, col));
        if (bytes.size() > Workbook::kMaxTextBytes)
            throw Error(QStringLiteral("%1的文字「%2」長 %3 個位元組，超過 Excel 5.0 每格 %4 個位元組的上限")
                            .arg(where(row, col), text)
                            .arg(bytes.size())
                            .arg(Workbook::kMaxTextBytes));
        QByteArray body = head(row, col, kXfGeneral);
        put16(body, quint16(bytes.size()));
        body.append(bytes);
        record(m_cells, kLabel, body);
    }

    const QByteArray& cells() const { return m_cells; }

private:
    QByteArray head(int row, int col, quint16 xfIndex) {
        QByteArray b;
        put16(b, quint16(row));
        put16(b, quint16(col));
        put16(b, xfIndex);
        return b;
    }

    void number(int row, int col, const Decimal& d, quint16 xfIndex) {
        QByteArray body = head(row, col, xfIndex);
        if (auto rk = rkValue(d)) {
            put32(body, *rk);
            record(m_cells, kRk, body);
        } else {
            putDouble(body, d.toDouble());
            record(m_cells, kNumber, body);
        }
    }

    qint64 days(int row, int col, const QDate& d) const {
        auto n = dayNumber(d);
        if (!n)
            throw Error(QStringLiteral("%1的日期 %2 不在 Excel 5.0 可表示的 1900 年至 9999 年之間")
                            .arg(where(row, col), d.toString(QStringLiteral("yyyy/MM/dd"))));
        return *n;
    }

    // "試算表 X 第 3 列「姓名」欄", as a clerk would find the cell.
    QString where(int row, int col) const {
        const QString heading = col < m_headings.size() ? m_headings[col] : QString();
        const QString column = heading.isEmpty() || row == 0 ? QStringLiteral("第 %1 欄").arg(col + 1)
                                                             : QStringLiteral("「%1」欄").arg(heading);
        return QStringLiteral("試算表 %1 第 %2 列%3").arg(nativePath(m_path)).arg(row + 1).arg(column);
    }

    QString m_path;
    QStringList m_headings;
    QByteArray m_cells;
};

QByteArray bookStream(const QString& path, const QStringList& headings, const QList<QList<dbf::Value>>& rows) {
    const int first = headings.isEmpty() ? 0 : 1;
    const qint64 rowCount = first + rows.size();
    if (rowCount > Workbook::kMaxRows)
        throw Error(QStringLiteral("試算表 %1 有 %2 列，超過 Excel 5.0 每頁 %3 列的上限，無法產出")
                        .arg(nativePath(path))
                        .arg(rowCount)
                        .arg(Workbook::kMaxRows));
    qsizetype columns = headings.size();
    for (const auto& r : rows) columns = std::max(columns, r.size());
    if (columns > Workbook::kMaxColumns)
        throw Error(QStringLiteral("試算表 %1 有 %2 欄，超過 Excel 5.0 每頁 %3 欄的上限，無法產出")
                        .arg(nativePath(path))
                        .arg(columns)
                        .arg(Workbook::kMaxColumns));

    SheetWriter sheet(path, headings);
    for (int c = 0; c < headings.size(); ++c)
        if (!headings[c].isEmpty()) sheet.label(0, c, headings[c]);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) sheet.cell(first + r, c, rows[r][c]);

    // Workbook globals.
    QByteArray book;
    record(book, kBof, bof(0x0005));
    {
        QByteArray b;
        put16(b, kBig5CodePage);
        record(book, kCodepage, b);
    }
    {
        QByteArray b;
        put16(b, 0);      // window position and size, in twips
        put16(b, 0);
        put16(b, 0x3A00);
        put16(b, 0x2300);
        put16(b, 0x0038); // scroll bars and sheet tabs shown
        put16(b, 0);      // active sheet
        put16(b, 0);      // first visible tab
        put16(b, 1);      // selected sheets
        put16(b, 600);    // tab bar width, per mille
        record(book, kWindow1, b);
    }
    {
        QByteArray b;
        put16(b, 0); // the 1900 calendar
        record(book, kDatemode, b);
    }
    const QByteArray fontName = big5::encode(u"新細明體").value_or(QByteArrayLiteral("PMingLiU"));
    for (int i = 0; i < 4; ++i) record(book, kFont, font(fontName));
    record(book, kFormat, format(kFmtDate, QByteArrayLiteral("yyyy/mm/dd")));
    record(book, kFormat, format(kFmtDateTime, QByteArrayLiteral("yyyy/mm/dd hh:mm:ss")));
    // Fifteen style formats (the first is the Normal style), then the cell formats.
    record(book, kXf, xf(0, 0xFFF5, 0x00));
    for (int i = 1; i < 15; ++i) record(book, kXf, xf(0, 0xFFF5, 0x3D));
    record(book, kXf, xf(0, 0x0001, 0x00));
    record(book, kXf, xf(kFmtDate, 0x0001, 0x01));
    record(book, kXf, xf(kFmtDateTime, 0x0001, 0x01));
    {
        QByteArray b;
        put16(b, 0x8000); // built-in style on format 0
        put8(b, 0);       // Normal
        put8(b, 0xFF);
        record(book, kStyle, b);
    }
    qsizetype sheetOffsetAt = 0;
    {
        const QByteArray name = sheetName(path);
        QByteArray b;
        put32(b, 0); // where the sheet's BOF stands, filled in below
        put8(b, 0);  // visible
        put8(b, 0);  // worksheet
        put8(b, quint8(name.size()));
        b.append(name);
        sheetOffsetAt = book.size() + 4;
        record(book, kBoundsheet, b);
    }
    record(book, kEof, {});
    qToLittleEndian(quint32(book.size()), book.data() + sheetOffsetAt);

    // The sheet.
    record(book, kBof, bof(0x0010));
    {
        QByteArray b;
        put16(b, 0);
        put16(b, quint16(columns ? rowCount : 0)); // one past the last row
        put16(b, 0);
        put16(b, quint16(columns)); // one past the last column
        put16(b, 0);
        record(book, kDimensions, b);
    }
    book.append(sheet.cells());
    {
        QByteArray b;
        put16(b, 0x06B6); // grid, headers, zeros, outline symbols; selected and shown
        put16(b, 0);      // first visible row
        put16(b, 0);      // first visible column
        put32(b, 0);      // grid line colour (automatic)
        record(book, kWindow2, b);
    }
    record(book, kEof, {});

    // Short streams would go to the compound file's mini stream; zeros after the last
    // record keep the stream in ordinary sectors.
    if (book.size() < kMinStreamSize) book.append(QByteArray(kMinStreamSize - book.size(), '\0'));
    return book;
}

} // namespace

void Workbook::save(const QString& path) const {
    const QByteArray bytes = compoundFile(QStringLiteral("Book"), bookStream(path, m_headings, m_rows));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("無法寫入試算表 %1：%2").arg(nativePath(path), file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("寫入試算表 %1 失敗：%2").arg(nativePath(path), file.errorString()));
}

Workbook Workbook::fromRows(const dbf::RowSet& rows, const QStringList& omit) {
    QList<int> keep;
    QStringList headings;
    const auto& fields = rows.fields();
    for (int i = 0; i < fields.size(); ++i) {
        if (omit.contains(fields[i].name, Qt::CaseInsensitive)) continue;
        keep.append(i);
        headings.append(fields[i].name);
    }
    Workbook book;
    book.setHeadings(headings);
    for (const auto& source : rows.rows()) {
        QList<dbf::Value> row;
        row.reserve(keep.size());
        for (int i : keep) {
            const dbf::Value& v = i < source.size() ? source[i] : dbf::Value();
            const QString* s = std::get_if<QString>(&v);
            row.append(s && fields[i].isText() ? dbf::Value(text::rtrim(*s)) : v);
        }
        book.addRow(std::move(row));
    }
    return book;
}

void exportRows(const dbf::RowSet& rows, const QString& path, const QStringList& omit) {
    Workbook::fromRows(rows, omit).save(path);
}

} // namespace lorq::xls
