#pragma once
#include <functional>
#include "platform/dbf/value.h"
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace lorq::dbf {

class TableFile; // shared state of one open file (one per path in the process)

enum class OpenMode { Shared, Exclusive };

// Whether rows marked deleted are hidden from every table access. It starts off (deleted
// rows stay visible until the table is packed) and certain screens turn it on for the rest
// of the run.
void setHideDeleted(bool hide);
bool hideDeleted();

// A DBF table (dBase III, FoxPro, Visual FoxPro). Every assignment is written through to the
// file at once. Rows are numbered from 0 in stored order; `rowCount()` counts every stored
// row, deleted or not, and `visibleRows()` lists the rows that the run-wide switch shows.
//
// A field that is not assigned keeps its stored bytes exactly. Text is Big5: a text longer
// than its field is cut at a character boundary, a character outside the code page is
// refused, a number that does not fit N(w,d) is refused: each refusal throws lorq::Error
// naming the table and field, and nothing is written.
//
// Two handles on the same file in one process share one state, so a screen can read the
// tables that another screen holds exclusively. A table that another program holds
// exclusively cannot be opened (lorq::Error).
class Table {
public:
    Table();
    ~Table();
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Opens a table; the ".dbf" extension is optional and the name is found ignoring case.
    static Table open(const QString& path, OpenMode mode = OpenMode::Shared);
    // Writes a new, empty Visual FoxPro table (code page mark 0x78) and opens it exclusively.
    // An existing file is replaced.
    static Table create(const QString& path, const QList<FieldDef>& fields);
    static bool exists(const QString& path);
    // The file a table name resolves to (case-insensitive), or the lower-case .dbf path.
    static QString resolve(const QString& path);

    bool isOpen() const;
    void close();
    QString path() const;
    QString name() const; // the file stem, for messages
    bool isExclusive() const;

    const QList<FieldDef>& fields() const;
    int fieldCount() const;
    int fieldIndex(QStringView name) const; // ignores letter case; -1 when missing
    bool hasField(QStringView name) const { return fieldIndex(name) >= 0; }
    const FieldDef& field(int index) const;

    int rowCount() const;
    bool isDeleted(int row) const;
    QList<int> visibleRows() const;
    int visibleCount() const;

    // Reading. Field by name (throws lorq::Error for an unknown field) or index.
    Value value(int row, int field) const;
    Value value(int row, QStringView field) const;
    QString text(int row, QStringView field) const;        // as stored, not trimmed
    QString trimmed(int row, QStringView field) const;     // blanks trimmed both sides
    Decimal number(int row, QStringView field) const;      // blank reads 0
    int64_t integer(int row, QStringView field) const { return number(row, field).toInt64(); }
    QDate date(int row, QStringView field) const;
    bool logical(int row, QStringView field) const;
    QByteArray rawBytes(int row, int field) const;         // the stored bytes of a field
    QByteArray rawRecord(int row) const;                   // the whole record with its flag

    // Writing.
    void setValue(int row, int field, const Value& v);
    void setValue(int row, QStringView field, const Value& v);
    void setText(int row, QStringView field, const QString& s) { setValue(row, field, Value(s)); }
    void setNumber(int row, QStringView field, const Decimal& d) { setValue(row, field, Value(d)); }
    void setDate(int row, QStringView field, const QDate& d) { setValue(row, field, Value(d)); }
    void setRawBytes(int row, int field, const QByteArray& bytes);
    // Sets several fields of one row at once: either every value fits and all are written,
    // or lorq::Error is thrown and the row is unchanged.
    void setValues(int row, const QList<std::pair<QString, Value>>& values);

    int append(); // a blank row; returns its number
    // Appends a row with the given values; nothing is appended when a value is refused.
    int append(const QList<std::pair<QString, Value>>& values);
    void markDeleted(int row, bool deleted = true);

    // Rows appended together: they are written in one go when the batch is committed, and
    // the record count in the header after them, so a program killed or a disk full on the
    // way leaves the table with all of its old rows and none of the new ones. A batch that
    // goes out of scope uncommitted leaves the table as it was (memos written for its rows
    // stay unused in the memo file). On a table shared with other programs their writes wait
    // while a batch is open.
    class Batch {
    public:
        explicit Batch(Table& table);
        ~Batch();
        Batch(Batch&&) noexcept;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // A row with the given values; a refused value throws lorq::Error and leaves the
        // row out of the batch.
        void append(const QList<std::pair<QString, Value>>& values);
        // The same with fields by number (see Table::fieldIndexes), without name look-ups.
        void append(const QList<int>& fields, const QList<Value>& values);
        void appendRaw(const QByteArray& record); // a whole record with its flag
        // One new row whose fields are set in place, for writers of many rows that hold
        // plain amounts: no value is boxed on the way. A row whose filling throws is not
        // part of the batch.
        class Record {
        public:
            void set(int field, const Value& value);
            void setWhole(int field, int64_t amount); // stored as Decimal(amount) would be
        private:
            friend class Batch;
            Record(TableFile& f, char* rec) : m_file(f), m_rec(rec) {}
            TableFile& m_file;
            char* m_rec;
        };
        void appendWith(const std::function<void(Record&)>& fill);
        int size() const;
        void reserve(int rows); // room for so many rows, to write them without regrowing
        // Writes the rows; returns the number of the first. Throws lorq::Error (and the table
        // keeps its old rows) when they cannot be written.
        int commit();
        void rollback();

    private:
        char* newRecord();
        struct State;
        std::unique_ptr<State> m_state;
    };
    Batch batch();
    // Field numbers for names, resolved once for many rows (lorq::Error for a missing one).
    QList<int> fieldIndexes(const QStringList& names) const;
    int fieldOffset(int field) const; // of a field inside rawRecord()

    // Removes the given rows and every row marked deleted, writing the kept rows to a new
    // file renamed over the old one (all or nothing). Needs the table exclusively.
    void deleteRows(const QList<int>& rows);
    // Removes the rows marked deleted. Needs the table exclusively.
    void pack();
    // Removes every row. Needs the table exclusively.
    void zap();
    // Writes a copy (with its memo file) to another path, replacing a file there.
    void copyTo(const QString& path) const;

    // Structure changes; each needs the table exclusively and writes the whole table anew,
    // replacing the old file (memo included) atomically.
    struct NewField {
        FieldDef def;
        Value start; // monostate: blank
        // When set, every row starts instead with its own value of this existing field.
        QString from = {};
    };
    void addFields(const QList<NewField>& fields);
    // Changes a field's type, width and decimals, keeping its values (numbers to text and
    // back). A value that no longer fits is refused and nothing changes.
    void alterField(QStringView name, const FieldDef& def);
    void renameField(QStringView from, const QString& to);
    // Several structure changes in one rewrite: the table gets exactly these fields, each
    // taking the values of an existing field (converted where its definition changes) or a
    // start value in every row.
    struct Reshaped {
        FieldDef def;
        QString from = {}; // an existing field; empty: `start` in every row
        Value start = {};
    };
    void reshape(const QList<Reshaped>& fields);

    // The header's code page mark and version byte, for checks.
    unsigned char versionByte() const;
    unsigned char codePageMark() const;

private:
    friend class Scan;
    explicit Table(std::shared_ptr<TableFile> file, bool exclusive);
    std::shared_ptr<TableFile> m_file;
    bool m_exclusive = false;
};

// Whether a file name is one of the store's temporary files (a rewrite under way, or left by
// a program killed during one): never part of a backup.
bool isTemporaryFile(const QString& fileName);
// Removes the temporary files left under a folder (at start, when no other program of the
// installation runs). Returns how many were removed.
int removeTemporaryFiles(const QString& folder);

// Writes a new table with the given fields and rows (a scratch result, say), replacing the
// file atomically.
void writeTable(const QString& path, const QList<FieldDef>& fields, const QList<QList<Value>>& rows);

} // namespace lorq::dbf
