/*
 * Turns rows of the unit, staff and insured-override tables into typed records. Each record type
 * has a static list that binds field names to members; resolve turns the names into column numbers
 * for the table at hand, and read fills a record through a callback that fetches one value by
 * column, so the same code serves tables and query results. A bound field that the table lacks
 * stops the load with an error instead of leaving a member at its default. InsuredOverrides then
 * indexes its records by trimmed staff number for lookup.
 */
#include "payroll/records.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include <variant>

namespace lorq::payroll {

namespace {

// How one field of a table fills one member of a record.
template <class Record>
struct Binding {
    // Only the pointer is kept, so the name must outlive the binding; the lists below pass string
    // literals. It is decoded as UTF-8 in resolve.
    const char* field;
    // Exactly one of the three member pointers is set. The read function tests text, then number,
    // and takes date as the remaining case, so a further kind of member needs its own branch
    // there.
    QString Record::*text = nullptr;
    Decimal Record::*number = nullptr;
    QDate Record::*date = nullptr;
};

// These helpers put the member pointer into its slot and leave the others null. The function text
// can share its name with the namespace because a name before :: is never looked up as a function.
template <class R> Binding<R> text(const char* f, QString R::*m) { return {f, m, nullptr, nullptr}; }
template <class R> Binding<R> number(const char* f, Decimal R::*m) { return {f, nullptr, m, nullptr}; }
template <class R> Binding<R> date(const char* f, QDate R::*m) { return {f, nullptr, nullptr, m}; }

// The column of each binding in a table's field list, resolved once per table.
template <class Record>
QList<int> resolve(const QList<Binding<Record>>& bindings, const QList<dbf::FieldDef>& fields,
                   const QString& table) {
    // Holds one column per binding, in the order of the bindings; read pairs the two lists by
    // position.
    QList<int> columns;
    columns.reserve(bindings.size());
    for (const auto& b : bindings) {
        const QString name = QString::fromUtf8(b.field);
        int found = -1;
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                // The first field that matches, ignoring case, wins.
                found = i;
                break;
            }
        if (found < 0) throw Error(QStringLiteral("資料表 %1 沒有欄位 %2").arg(table, name));
        columns.append(found);
    }
    return columns;
}

// A date with time loses its time. A value of another type, text included, gives an invalid QDate
// rather than an error.
QDate asDate(const dbf::Value& v) {
    if (auto d = std::get_if<QDate>(&v)) return *d;
    if (auto t = std::get_if<QDateTime>(&v)) return t->date();
    return QDate();
}

// The callback receives a column number and returns that column's value; it is called once per
// binding. Members without a binding keep the defaults of the record type.
template <class Record, class Get>
Record read(const QList<Binding<Record>>& bindings, const QList<int>& columns, Get&& value) {
    Record r;
    for (int i = 0; i < bindings.size(); ++i) {
        const auto& b = bindings[i];
        const dbf::Value v = value(columns[i]);
        if (b.text)
            r.*b.text = text::trim(dbf::asText(v)); // the blanks and NULs that pad stored text
        else if (b.number)
            r.*b.number = dbf::asNumber(v);
        else
            r.*b.date = asDate(v);
    }
    return r;
}

const QList<Binding<UnitRates>>& unitBindings() {
    using U = UnitRates;
    // Built on the first call and then shared. The order of entries does not matter, since columns
    // are found by name, but each entry added here becomes a field that a1 must have.
    static const QList<Binding<U>> b = {
        text<U>("校名", &U::校名),
        number<U>("上", &U::上), number<U>("警", &U::警), number<U>("警_比", &U::警_比),
        number<U>("助", &U::助), number<U>("助_比", &U::助_比),
        number<U>("地", &U::地), number<U>("地上", &U::地上), number<U>("地2", &U::地2),
        number<U>("地上2", &U::地上2), number<U>("地3", &U::地3), number<U>("地上3", &U::地上3),
        number<U>("撫", &U::撫), number<U>("撫_倍", &U::撫_倍), number<U>("撫_比", &U::撫_比),
        number<U>("撫_自", &U::撫_自), number<U>("勞退", &U::勞退), number<U>("勞退舊", &U::勞退舊),
        number<U>("離儲", &U::離儲),
        number<U>("公_比", &U::公_比), number<U>("公年_比", &U::公年_比),
        number<U>("公年_比A", &U::公年_比A), number<U>("公年_比F", &U::公年_比F),
        number<U>("公年_比L", &U::公年_比L), number<U>("公_自", &U::公_自), number<U>("公_單", &U::公_單),
        number<U>("再自", &U::再自), number<U>("再補", &U::再補),
        number<U>("勞_比", &U::勞_比), number<U>("勞_就", &U::勞_就), number<U>("勞_自", &U::勞_自),
        number<U>("勞_單", &U::勞_單), number<U>("職_比", &U::職_比), number<U>("保下", &U::保下),
        number<U>("健_比率", &U::健_比率), number<U>("健_比", &U::健_比), number<U>("公_健自", &U::公_健自),
        number<U>("公_健單", &U::公_健單), number<U>("勞_健單", &U::勞_健單), number<U>("健_口", &U::健_口),
        number<U>("健_上", &U::健_上), number<U>("補保_比", &U::補保_比),
        number<U>("稅", &U::稅), number<U>("主稅", &U::主稅), number<U>("地稅", &U::地稅),
        number<U>("技稅", &U::技稅), number<U>("警稅", &U::警稅),
        number<U>("稅_免額", &U::稅_免額), number<U>("稅_標準", &U::稅_標準), number<U>("稅_特別", &U::稅_特別),
        number<U>("稅_b1", &U::稅_b1), number<U>("稅_b2", &U::稅_b2), number<U>("稅_b3", &U::稅_b3),
        number<U>("稅_b4", &U::稅_b4), number<U>("稅_a2", &U::稅_a2), number<U>("稅_a3", &U::稅_a3),
        number<U>("稅_a4", &U::稅_a4), number<U>("稅_a5", &U::稅_a5),
        number<U>("稅_c1", &U::稅_c1), number<U>("稅_c2", &U::稅_c2), number<U>("稅_c3", &U::稅_c3),
        number<U>("稅_c4", &U::稅_c4), number<U>("稅_c5", &U::稅_c5),
        number<U>("稅_d1", &U::稅_d1), number<U>("稅_d2", &U::稅_d2), number<U>("稅_d3", &U::稅_d3),
        number<U>("稅_d4", &U::稅_d4), number<U>("稅_d5", &U::稅_d5),
        number<U>("稅_比", &U::稅_比),
    };
    return b;
}

const QList<Binding<StaffRecord>>& staffBindings() {
    using S = StaffRecord;
    // Serves both the b1 table and query results, so a query whose rows go to fromRows must carry
    // each of these fields.
    static const QList<Binding<S>> b = {
        text<S>("no", &S::no), text<S>("姓名", &S::姓名), text<S>("支薪", &S::支薪),
        text<S>("區月", &S::區月), text<S>("月支", &S::月支), text<S>("區專", &S::區專),
        text<S>("專業", &S::專業), text<S>("區主", &S::區主), text<S>("主管", &S::主管),
        text<S>("技術", &S::技術), text<S>("警勤", &S::警勤),
        number<S>("月支比", &S::月支比), number<S>("專業比", &S::專業比), number<S>("主管比", &S::主管比),
        number<S>("地", &S::地), number<S>("地加級別", &S::地加級別), number<S>("警", &S::警),
        number<S>("福", &S::福), date<S>("日", &S::日),
        text<S>("保險", &S::保險), number<S>("保比", &S::保比), number<S>("健保口", &S::健保口),
        number<S>("健免", &S::健免), number<S>("健減", &S::健減), number<S>("免二", &S::免二),
        number<S>("退", &S::退), number<S>("新制退撫", &S::新制退撫), number<S>("私退撫自付", &S::私退撫自付),
        number<S>("勞退", &S::勞退), number<S>("勞退額", &S::勞退額), number<S>("勞退比", &S::勞退比),
        number<S>("離儲", &S::離儲),
        number<S>("抵扣", &S::抵扣), number<S>("免稅比", &S::免稅比), number<S>("扣方", &S::扣方),
        number<S>("扶養", &S::扶養), number<S>("稅", &S::稅),
    };
    return b;
}

const QList<Binding<InsuredOverride>>& overrideBindings() {
    using O = InsuredOverride;
    static const QList<Binding<O>> b = {
        text<O>("no", &O::no), number<O>("保額", &O::保額), number<O>("健額", &O::健額),
    };
    return b;
}

} // namespace

UnitRates UnitRates::fromTable(const dbf::Table& a1) {
    const QList<int> rows = a1.visibleRows();
    if (rows.isEmpty()) throw Error(QStringLiteral("單位資料 %1 沒有資料列").arg(a1.name()));
    const auto& b = unitBindings();
    const QList<int> cols = resolve(b, a1.fields(), a1.name());
    const int row = rows.first();
    return read(b, cols, [&](int c) { return a1.value(row, c); });
}

// The row is the table's own row number, as liveRows returns it. Columns are looked up again on
// each call, so loadAll suits a whole table better.
StaffRecord StaffRecord::fromTable(const dbf::Table& b1, int row) {
    const auto& b = staffBindings();
    const QList<int> cols = resolve(b, b1.fields(), b1.name());
    return read(b, cols, [&](int c) { return b1.value(row, c); });
}

StaffRecord StaffRecord::fromRows(const dbf::RowSet& b1, int row) {
    const auto& b = staffBindings();
    // The name b1 is given here only for the error text about a lacking field.
    const QList<int> cols = resolve(b, b1.fields(), QStringLiteral("b1"));
    const QList<dbf::Value>& values = b1.row(row);
    // QList::value gives a default-constructed value when the row is shorter than the column
    // number asks, instead of failing.
    return read(b, cols, [&](int c) { return values.value(c); });
}

QList<StaffRecord> StaffRecord::loadAll(const dbf::Table& b1) {
    const auto& b = staffBindings();
    // Resolved before the loop, so a lacking field is reported even when the table has no rows.
    const QList<int> cols = resolve(b, b1.fields(), b1.name());
    QList<StaffRecord> all;
    for (int row : liveRows(b1)) all.append(read(b, cols, [&](int c) { return b1.value(row, c); }));
    return all;
}

InsuredOverrides::InsuredOverrides(const QList<InsuredOverride>& rows) {
    for (const auto& r : rows) {
        const QString key = text::trim(r.no);
        // The first row of a staff number wins: with "12" and then "12 " both keys trim to "12",
        // and the second row is ignored.
        if (!m_rows.contains(key)) m_rows.insert(key, r);
    }
}

InsuredOverrides InsuredOverrides::fromTable(const dbf::Table& b2) {
    const auto& b = overrideBindings();
    const QList<int> cols = resolve(b, b2.fields(), b2.name());
    QList<InsuredOverride> rows;
    for (int row : b2.visibleRows()) rows.append(read(b, cols, [&](int c) { return b2.value(row, c); }));
    return InsuredOverrides(rows);
}

// Null means that the person has no override; a row whose amounts are 0 is still returned. The
// pointer refers into this object's own map, so it must not be used after the object is gone or
// replaced.
const InsuredOverride* InsuredOverrides::find(QStringView no) const {
    if (m_rows.isEmpty()) return nullptr;
    auto it = m_rows.constFind(text::trim(no));
    return it == m_rows.constEnd() ? nullptr : &it.value();
}

// A row must be both visible and not deleted. The result holds table row numbers in the order of
// visibleRows, not positions counted from 0.
QList<int> liveRows(const dbf::Table& table) {
    QList<int> rows;
    for (int r : table.visibleRows())
        if (!table.isDeleted(r)) rows.append(r);
    return rows;
}

} // namespace lorq::payroll
