/*
 * Runs filters, joins, groupings and sorts over rows held in memory. A RowSet is filled from a
 * table by load() or row by row, and the query methods leave their source alone and return a new
 * set, so calls can be chained before writeTo() stores the result. Field names are looked up
 * through need(), which throws for an unknown one. A row may hold fewer values than there are
 * fields; the missing ones read as empty values.
 */
#include "platform/dbf/query.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include <algorithm>

namespace lorq::dbf {

RowSet RowSet::load(const Table& table) {
    RowSet s(table.fields());
    const QList<int> rows = table.visibleRows();
    s.m_rows.reserve(rows.size());
    const int n = table.fieldCount();
    for (int r : rows) {
        QList<Value> row;
        row.reserve(n);
        for (int f = 0; f < n; ++f) row.append(table.value(r, f));
        s.m_rows.append(std::move(row));
    }
    return s;
}

RowSet RowSet::load(const QString& path) {
    Table t = Table::open(path);
    return load(t);
}

int RowSet::fieldIndex(QStringView name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

static int need(const RowSet& s, QStringView name) {
    int i = s.fieldIndex(name);
    if (i < 0) throw Error(QStringLiteral("查詢結果沒有欄位 %1").arg(name.toString()));
    return i;
}

// The row number is not checked and must lie in 0..size()-1. QList::value() gives an empty Value
// where the row is shorter than the field list.
Value RowSet::value(int row, QStringView field) const { return m_rows[row].value(need(*this, field)); }
QString RowSet::text(int row, QStringView field) const { return asText(value(row, field)); }
QString RowSet::trimmed(int row, QStringView field) const { return text::trim(text(row, field)); }
Decimal RowSet::number(int row, QStringView field) const { return asNumber(value(row, field)); }

void RowSet::set(int row, QStringView field, const Value& v) {
    int i = need(*this, field);
    auto& r = m_rows[row];
    while (r.size() <= i) r.append(Value());
    r[i] = v;
}

// Short rows are filled up first so that the new value lands under its own field. With 3 old
// fields and a row of 2 values, one empty value is added and `start` goes to index 3.
void RowSet::addField(const FieldDef& def, const Value& start) {
    m_fields.append(def);
    for (auto& r : m_rows) {
        while (r.size() < m_fields.size() - 1) r.append(Value());
        r.append(start);
    }
}

RowSet RowSet::filtered(const Predicate& keep) const {
    RowSet out(m_fields);
    // The Ref points into this set and is valid only during the call.
    for (int i = 0; i < size(); ++i)
        if (keep(Ref(*this, i))) out.m_rows.append(m_rows[i]);
    return out;
}

RowSet RowSet::selected(const QStringList& names) const {
    QList<int> idx;
    QList<FieldDef> fields;
    for (const auto& n : names) {
        int i = need(*this, n);
        idx.append(i);
        fields.append(m_fields[i]);
    }
    RowSet out(fields);
    out.m_rows.reserve(m_rows.size());
    for (const auto& r : m_rows) {
        QList<Value> row;
        for (int i : idx) row.append(r.value(i));
        out.m_rows.append(std::move(row));
    }
    return out;
}

RowSet RowSet::joined(const RowSet& other, QStringView key, QStringView otherKey) const {
    int k = need(*this, key), ok = need(other, otherKey);
    QList<int> take;
    QList<FieldDef> fields = m_fields;
    for (int i = 0; i < other.m_fields.size(); ++i) {
        if (i == ok || fieldIndex(other.m_fields[i].name) >= 0) continue;
        take.append(i);
        fields.append(other.m_fields[i]);
    }
    QMultiHash<QString, int> index;
    // Indexing the other set makes each lookup a hash probe instead of a pass over its rows. Blank
    // keys are keys like any others, so a blank here pairs with each blank there.
    for (int i = other.size() - 1; i >= 0; --i) index.insert(text::trim(asText(other.m_rows[i].value(ok))), i);
    RowSet out(fields);
    for (const auto& r : m_rows) {
        QString kv = text::trim(asText(r.value(k)));
        QList<int> matches = index.values(kv);
        std::sort(matches.begin(), matches.end()); // stored order of the other set
        for (int m : matches) {
            QList<Value> row = r;
            while (row.size() < m_fields.size()) row.append(Value());
            for (int i : take) row.append(other.m_rows[m].value(i));
            out.m_rows.append(std::move(row));
        }
    }
    return out;
}

RowSet RowSet::grouped(const QStringList& keys, const QStringList& sums) const {
    QList<int> kidx, sidx;
    for (const auto& k : keys) kidx.append(need(*this, k));
    for (const auto& s : sums) sidx.append(need(*this, s));
    RowSet out(m_fields);
    // Maps the trimmed key texts to a row number in `out`; a pointer would dangle when m_rows
    // grows. Rows A 2, B 5, A 3 give A 5, B 5. With no key fields, all rows fall into one group.
    QHash<QStringList, int> at;
    for (const auto& r : m_rows) {
        QStringList kv;
        for (int i : kidx) kv.append(text::trim(asText(r.value(i))));
        auto it = at.find(kv);
        if (it == at.end()) {
            at.insert(kv, out.size());
            QList<Value> row = r;
            while (row.size() < m_fields.size()) row.append(Value());
            // The first row's sums become numbers at once, so a group of one row holds the same
            // kind of value as a larger one.
            for (int i : sidx) row[i] = asNumber(row[i]);
            out.m_rows.append(std::move(row));
        } else {
            auto& row = out.m_rows[*it];
            for (int i : sidx) row[i] = asNumber(row[i]) + asNumber(r.value(i));
        }
    }
    return out;
}

static int compareValues(const Value& a, const Value& b, bool numeric) {
    if (numeric) {
        auto c = asNumber(a) <=> asNumber(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (auto x = std::get_if<QDate>(&a)) {
        // A value that is no date counts as an invalid QDate, which sorts before valid dates.
        QDate y = std::holds_alternative<QDate>(b) ? std::get<QDate>(b) : QDate();
        return *x < y ? -1 : (y < *x ? 1 : 0);
    }
    return big5::compare(asText(a), asText(b));
}

RowSet RowSet::ordered(const QList<SortKey>& keys) const {
    struct K {
        int idx;
        bool desc;
        bool numeric;
    };
    QList<K> ks;
    for (const auto& k : keys) {
        int i = need(*this, k.field);
        ks.append({i, k.descending, m_fields[i].isNumber()});
    }
    QList<int> order(size());
    for (int i = 0; i < size(); ++i) order[i] = i;
    // Row numbers are sorted instead of the rows, which are copied once at the end. The first key
    // that differs decides. A descending key flips the comparison and does not reverse the result,
    // so equal rows keep their order either way.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const auto& k : ks) {
            int c = compareValues(m_rows[a].value(k.idx), m_rows[b].value(k.idx), k.numeric);
            if (c != 0) return k.desc ? c > 0 : c < 0;
        }
        return false;
    });
    RowSet out(m_fields);
    out.m_rows.reserve(size());
    for (int i : order) out.m_rows.append(m_rows[i]);
    return out;
}

Decimal RowSet::sum(QStringView field) const {
    int i = need(*this, field);
    Decimal s;
    for (const auto& r : m_rows) s += asNumber(r.value(i));
    return s;
}

void RowSet::writeTo(const QString& path) const { writeTable(path, m_fields, m_rows); }

} // namespace lorq::dbf
