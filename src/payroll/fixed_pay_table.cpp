#include "payroll/fixed_pay_table.h"
#include "platform/core/error.h"
#include "platform/dbf/scan.h"
#include "platform/dbf/table.h"

namespace lorq::payroll {

namespace {

const QString kMonthField = QStringLiteral("年月");
const QString kNoField = QStringLiteral("no");

// The fields of the row's values, resolved once for all the rows of a month (every row
// lists the same fields in the same order).
struct RowFields {
    QStringList names;
    QList<int> indexes;
};

RowFields rowFields(const dbf::Table& b4, const FixedPayRow& sample) {
    RowFields out;
    for (const auto& v : sample.values()) out.names.append(v.first);
    for (const QString& name : out.names) {
        const int i = b4.fieldIndex(name);
        if (i < 0) throw Error(QStringLiteral("資料表 %1 沒有欄位 %2").arg(b4.name(), name));
        out.indexes.append(i);
    }
    return out;
}

// The length of number->toString(decimals), without building the text where no rounding is
// needed (a month checks hundreds of thousands of amounts).
qsizetype textLength(const Decimal& number, int decimals) {
    if (number.scale() > decimals) return number.toString(decimals).size();
    Decimal::Int m = number.mantissa();
    const bool negative = m < 0;
    if (negative) m = -m;
    for (int i = 0; i < number.scale(); ++i) m /= 10;
    qsizetype digits = 1;
    while (m >= 10) {
        m /= 10;
        ++digits;
    }
    return (negative ? 1 : 0) + digits + (decimals > 0 ? decimals + 1 : 0);
}

// Refuses a row whose number does not fit its field, naming the person and the field.
void checkFits(const dbf::Table& b4, const RowFields& fields, const FixedPayRow& row,
               const QList<std::pair<QString, dbf::Value>>& values) {
    for (int k = 0; k < values.size(); ++k) {
        const Decimal* number = std::get_if<Decimal>(&values[k].second);
        if (!number) continue;
        const dbf::FieldDef& def = b4.field(fields.indexes[k]);
        if (!def.isNumber() || def.type != dbf::FieldType::Numeric) continue;
        if (textLength(*number, def.decimals) > def.width)
            throw Error(QStringLiteral("資料表 %1 的欄位 %2 容不下 %3（年月 %4，編號 %5），未寫入任何資料")
                            .arg(b4.name(), values[k].first, number->toString(), row.年月, row.no));
    }
}

void checkFits(const dbf::Table& b4, const FixedPayRow& row) {
    checkFits(b4, rowFields(b4, row), row, row.values());
}

} // namespace

int FixedPayTable::find(QStringView monthKey, QStringView no) const {
    int found = -1;
    dbf::Scan(m_table).where(kMonthField, monthKey).where(kNoField, no).each([&](const dbf::Scan::Row& r) {
        found = r.index();
        return false;
    });
    return found;
}

bool FixedPayTable::hasMonth(QStringView monthKey) const {
    return dbf::Scan(m_table).where(kMonthField, monthKey).any();
}

QList<int> FixedPayTable::monthRows(QStringView monthKey) const {
    return dbf::Scan(m_table).where(kMonthField, monthKey).rows();
}

FixedPayRow FixedPayTable::read(int row) const { return FixedPayRow::fromTable(m_table, row); }

int FixedPayTable::append(const FixedPayRow& row) {
    checkFits(m_table, row);
    return m_table.append(row.values());
}

void FixedPayTable::appendAll(const QList<FixedPayRow>& rows) {
    if (rows.isEmpty()) return;
    const RowFields fields = rowFields(m_table, rows.first());
    QList<QList<dbf::Value>> values;
    values.reserve(rows.size());
    for (const auto& r : rows) {
        const auto named = r.values();
        bool same = named.size() == fields.names.size();
        for (int k = 0; same && k < named.size(); ++k) same = named[k].first == fields.names[k];
        if (!same) throw Error(QStringLiteral("資料表 %1 的寫入欄位不一致，未寫入任何資料").arg(m_table.name()));
        checkFits(m_table, fields, r, named);
        QList<dbf::Value> v;
        v.reserve(named.size());
        for (const auto& n : named) v.append(n.second);
        values.append(std::move(v));
    }
    // One batch: either the whole month is stored or none of it, even if the program is
    // killed or the disk fills on the way.
    dbf::Table::Batch batch(m_table);
    for (const auto& v : values) batch.append(fields.indexes, v);
    batch.commit();
}

void FixedPayTable::writeTax(int row, const FixedPayRow& values) {
    m_table.setValues(row, {{QStringLiteral("所得"), Decimal(values.所得)},
                            {QStringLiteral("稅"), Decimal(values.稅)},
                            {QStringLiteral("補充保費"), Decimal(values.補充保費)}});
}

void FixedPayTable::removeMonth(QStringView monthKey) {
    const QList<int> rows = monthRows(monthKey);
    if (rows.isEmpty()) return;
    m_table.deleteRows(rows);
}

void FixedPayTable::removePerson(QStringView monthKey, QStringView no) {
    const QList<int> rows = dbf::Scan(m_table).where(kMonthField, monthKey).where(kNoField, no).rows();
    if (!rows.isEmpty()) m_table.deleteRows(rows);
}

bool takenByMonthComputation(const StaffRecord& s) {
    if (s.姓名.isEmpty()) return false;
    if (s.支薪 == u"A" || s.支薪 == u"B" || s.支薪 == u"C" || s.支薪 == u"D") return false;
    return !s.月支.isEmpty() || !s.主管.isEmpty();
}

QList<FixedPayRow> computeMonth(const UnitRates& unit, const master::PayStandards& standards,
                                const QList<StaffRecord>& staff, const InsuredOverrides& overrides,
                                const PayMonth& month) {
    QList<FixedPayRow> rows;
    rows.reserve(staff.size());
    for (const StaffRecord& s : staff) {
        if (!takenByMonthComputation(s)) continue;
        rows.append(computeFixedPay({unit, standards, s, overrides.find(s.no)}, month));
    }
    return rows;
}

int writeMonth(dbf::Table& b4, const UnitRates& unit, const master::PayStandards& standards,
               const QList<StaffRecord>& staff, const InsuredOverrides& overrides, const PayMonth& month) {
    FixedPayTable table(b4);
    if (table.hasMonth(month.key()))
        throw Error(QStringLiteral("本月份已有資料，應先「刪除當月固定薪資」後方可再計算!!"));
    const QList<FixedPayRow> rows = computeMonth(unit, standards, staff, overrides, month);
    table.appendAll(rows);
    return int(rows.size());
}

FixedPayRow recomputePerson(dbf::Table& b4, const PersonInputs& in, const PayMonth& month,
                            const DayCounts& days) {
    FixedPayRow row = computeFixedPay(in, month);
    prorate(row, in, days);
    FixedPayTable table(b4);
    checkFits(b4, row);
    table.removePerson(month.key(), in.staff.no);
    table.append(row);
    return row;
}

FixedPayRow recomputeTax(dbf::Table& b4, int row, const StaffRecord& staff, const UnitRates& unit) {
    FixedPayTable table(b4);
    FixedPayRow values = table.read(row);
    computeTax(values, staff, unit);
    table.writeTax(row, values);
    return values;
}

} // namespace lorq::payroll
