#include "payroll/fixed_pay_table.h"
#include "platform/core/error.h"
#include "platform/dbf/table.h"

namespace lorq::payroll {

namespace {

const QString kMonthField = QStringLiteral("年月");
const QString kNoField = QStringLiteral("no");

// Refuses a row whose number does not fit its field, naming the person and the field.
void checkFits(const dbf::Table& b4, const FixedPayRow& row) {
    for (const auto& [name, value] : row.values()) {
        const Decimal* number = std::get_if<Decimal>(&value);
        if (!number) continue;
        const int i = b4.fieldIndex(name);
        if (i < 0) throw Error(QStringLiteral("資料表 %1 沒有欄位 %2").arg(b4.name(), name));
        const dbf::FieldDef& def = b4.field(i);
        if (!def.isNumber() || def.type != dbf::FieldType::Numeric) continue;
        if (number->toString(def.decimals).size() > def.width)
            throw Error(QStringLiteral("資料表 %1 的欄位 %2 容不下 %3（年月 %4，編號 %5），未寫入任何資料")
                            .arg(b4.name(), name, number->toString(), row.年月, row.no));
    }
}

} // namespace

int FixedPayTable::find(QStringView monthKey, QStringView no) const {
    const QString key = monthKey.trimmed().toString();
    const QString person = no.trimmed().toString();
    for (int row : m_table.visibleRows())
        if (m_table.trimmed(row, kMonthField) == key && m_table.trimmed(row, kNoField) == person) return row;
    return -1;
}

bool FixedPayTable::hasMonth(QStringView monthKey) const {
    const QString key = monthKey.trimmed().toString();
    for (int row : m_table.visibleRows())
        if (m_table.trimmed(row, kMonthField) == key) return true;
    return false;
}

QList<int> FixedPayTable::monthRows(QStringView monthKey) const {
    const QString key = monthKey.trimmed().toString();
    QList<int> rows;
    for (int row : m_table.visibleRows())
        if (m_table.trimmed(row, kMonthField) == key) rows.append(row);
    return rows;
}

FixedPayRow FixedPayTable::read(int row) const { return FixedPayRow::fromTable(m_table, row); }

int FixedPayTable::append(const FixedPayRow& row) {
    checkFits(m_table, row);
    return m_table.append(row.values());
}

void FixedPayTable::appendAll(const QList<FixedPayRow>& rows) {
    for (const auto& r : rows) checkFits(m_table, r);
    QList<int> written;
    written.reserve(rows.size());
    try {
        for (const auto& r : rows) written.append(m_table.append(r.values()));
    } catch (...) {
        // Take back what was written, so that no month is left half computed.
        for (int row : written) m_table.markDeleted(row);
        if (m_table.isExclusive()) m_table.pack();
        throw;
    }
}

void FixedPayTable::writeTax(int row, const FixedPayRow& values) {
    m_table.setValues(row, {{QStringLiteral("所得"), Decimal(values.所得)},
                            {QStringLiteral("稅"), Decimal(values.稅)},
                            {QStringLiteral("補充保費"), Decimal(values.補充保費)}});
}

void FixedPayTable::removeMonth(QStringView monthKey) {
    const QList<int> rows = monthRows(monthKey);
    if (rows.isEmpty()) return;
    for (int row : rows) m_table.markDeleted(row);
    m_table.pack();
}

void FixedPayTable::removePerson(QStringView monthKey, QStringView no) {
    const QString key = monthKey.trimmed().toString();
    const QString person = no.trimmed().toString();
    bool any = false;
    for (int row : m_table.visibleRows())
        if (m_table.trimmed(row, kMonthField) == key && m_table.trimmed(row, kNoField) == person) {
            m_table.markDeleted(row);
            any = true;
        }
    if (any) m_table.pack();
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
