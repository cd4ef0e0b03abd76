#pragma once
#include "platform/dbf/table.h"
#include <QByteArray>
#include <functional>

namespace lorq::dbf {

// A pass over a table's rows in stored order, for the key probes and the gatherings of
// many rows: keys are compared on the stored bytes (blank-trimmed Big5, no decoding), and
// only the fields a caller asks for are decoded. Over a path, the file is read in chunks,
// so that memory does not grow with the table; over an open table, its rows in memory.
// Deleted rows follow the run-wide switch.
class Scan {
public:
    explicit Scan(const Table& table);
    // Reads the file as it stands (sharing it with other programs), or the rows of the
    // table where this program has it open.
    explicit Scan(const QString& path);
    ~Scan();
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    const QList<FieldDef>& fields() const;
    int fieldIndex(QStringView name) const; // -1 when missing

    // Only rows whose field, trimmed of blanks, equals `value` trimmed (lorq::Error for a
    // missing field). Several keys must all hold.
    Scan& where(QStringView field, QStringView value);

    class Row {
    public:
        int index() const { return m_index; } // the stored row number
        bool isDeleted() const { return m_rec[0] == '*'; }
        Value value(int field) const;
        QString trimmed(int field) const;
        Decimal number(int field) const;
        QByteArray rawBytes(int field) const;
        const char* record() const { return m_rec; }

    private:
        friend class Scan;
        const Scan* m_scan = nullptr;
        const char* m_rec = nullptr;
        int m_index = 0;
    };
    // Visits every row that the keys take; the visitor returns false to stop.
    void each(const std::function<bool(const Row&)>& visit) const;
    bool any() const;
    int count() const;
    QList<int> rows() const; // the stored row numbers

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace lorq::dbf
