#pragma once
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <memory>

// Text files exchanged with outside parties: fixed-width records in Big5 with CR LF line
// ends, and Big5 comma-separated imports.
namespace lorq::textfile {

enum class Align { Left, Right };
enum class Fill { Zeros, Blanks };

// A text field of exactly `width` bytes of Big5: padded with blanks (after the text when
// aligned left, before it when aligned right) or cut at a character boundary. A character
// outside Big5 throws lorq::Error naming `what` (the file).
QByteArray textField(QStringView value, int width, Align align, const QString& what);
// A whole number right-aligned in exactly `width` bytes, filled with zeros or blanks; a
// minus sign goes before the zeros, or after the blanks. A number that does not fit throws
// lorq::Error naming `what`: it is never cut.
QByteArray numberField(qint64 value, int width, Fill fill, const QString& what);

// Writes one outside file record by record. Nothing reaches `path` until commit(): the
// lines go to a temporary file beside it, which takes the file's name only when complete,
// so a failure never leaves half a file (nor spoils the previous one).
class Writer {
public:
    explicit Writer(const QString& path); // throws lorq::Error when the file cannot be written
    ~Writer();                            // without commit() the file stays as it was
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Writer& text(QStringView value, int width, Align align = Align::Left);
    Writer& number(qint64 value, int width, Fill fill = Fill::Zeros);
    // Bytes as they are (record marks, fillers that a format fixes).
    Writer& raw(const QByteArray& bytes);
    // Text of no fixed width, encoded in Big5 as it stands.
    Writer& plain(QStringView value);
    Writer& endLine(); // CR LF
    void commit();

    const QString& path() const { return m_path; }
    // The file's name as messages show it.
    QString what() const;

private:
    void put(const QByteArray& bytes);
    QString m_path;
    QSaveFile m_file;
};

// Reads a comma-separated Big5 file: the first line is a header and is skipped; fields may
// stand in double quotes, with a doubled quote for a quote inside and line breaks inside
// quotes kept; CR LF or LF line ends; blank lines are skipped. A line that is not Big5
// throws lorq::Error naming the file and the line number.
class CsvReader {
public:
    explicit CsvReader(const QString& path); // throws lorq::Error when the file cannot be read
    // Reads bytes held in memory; `name` is what messages call the file.
    CsvReader(const QByteArray& bytes, const QString& name);
    // The next record's fields; false at the end.
    bool next(QStringList& fields);
    // The line number (1 is the header) where the last record returned began.
    int lineNumber() const { return m_recordLine; }

private:
    bool nextLine(QByteArray& line);
    QByteArray m_bytes;
    QString m_name;
    qsizetype m_pos = 0;
    int m_line = 0;
    int m_recordLine = 0;
};

// Every record of a CSV file, the header left out.
QList<QStringList> readCsv(const QString& path);

} // namespace lorq::textfile
