#pragma once
#include "platform/dbf/table.h"
#include <QHash>
#include <functional>

namespace lorq::dbf {

// Rows loaded into memory for the queries of the screens and reports: filter, join, group
// with sums and stable ordering in C++, then written out as a scratch table under `sql`.
class RowSet {
public:
    RowSet() = default;
    explicit RowSet(QList<FieldDef> fields) : m_fields(std::move(fields)) {}
    // The visible rows of a table (deleted rows per the run-wide switch).
    static RowSet load(const Table& table);
    static RowSet load(const QString& path);

    const QList<FieldDef>& fields() const { return m_fields; }
    int fieldIndex(QStringView name) const;
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QList<Value>& row(int i) const { return m_rows[i]; }
    QList<Value>& row(int i) { return m_rows[i]; }
    const QList<QList<Value>>& rows() const { return m_rows; }

    Value value(int row, QStringView field) const;
    QString text(int row, QStringView field) const;
    QString trimmed(int row, QStringView field) const;
    Decimal number(int row, QStringView field) const;
    void set(int row, QStringView field, const Value& v);

    void addField(const FieldDef& def, const Value& start = Value());
    void append(QList<Value> row) { m_rows.append(std::move(row)); }

    // A row accessor for predicates.
    class Ref {
    public:
        Ref(const RowSet& s, int r) : m_set(&s), m_row(r) {}
        Value value(QStringView f) const { return m_set->value(m_row, f); }
        QString text(QStringView f) const { return m_set->text(m_row, f); }
        QString trimmed(QStringView f) const { return m_set->trimmed(m_row, f); }
        Decimal number(QStringView f) const { return m_set->number(m_row, f); }
        int index() const { return m_row; }

    private:
        const RowSet* m_set;
        int m_row;
    };
    using Predicate = std::function<bool(const Ref&)>;

    RowSet filtered(const Predicate& keep) const;
    // Keeps the named fields, in that order.
    RowSet selected(const QStringList& fields) const;
    // Inner join on trimmed keys: every pair of rows whose key fields are equal after
    // trimming. The result carries this set's fields, then the other's fields except its key
    // and any whose name this set already has.
    RowSet joined(const RowSet& other, QStringView key, QStringView otherKey) const;
    // Groups by the key fields (trimmed text equality), summing the numeric fields named in
    // `sums`; other fields take the first row's value. Groups keep the order of their first row.
    RowSet grouped(const QStringList& keys, const QStringList& sums) const;

    struct SortKey {
        QString field;
        bool descending = false;
    };
    // Stable ordering; text compares by the bytes of its Big5 form, numbers by value.
    RowSet ordered(const QList<SortKey>& keys) const;
    void sortBy(const QList<SortKey>& keys) { *this = ordered(keys); }

    Decimal sum(QStringView field) const;

    // Writes the rows as a new table (replacing the file).
    void writeTo(const QString& path) const;

private:
    QList<FieldDef> m_fields;
    QList<QList<Value>> m_rows;
};

} // namespace lorq::dbf
