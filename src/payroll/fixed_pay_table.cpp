#include "payroll/fixed_pay_table.h"
#include "platform/core/error.h"
#include "platform/dbf/scan.h"
#include "platform/dbf/table.h"
#include <cstdint>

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
    // The fields are resolved once for the month, and each row's values are written into one
    // list of the same shape, reused: a month is hundreds of thousands of values.
    const RowFields fields = rowFields(m_table, rows.first());
    const auto& amounts = FixedPayRow::amountFields();
    if (fields.names.size() != amounts.size() + 4)
        throw Error(QStringLiteral("資料表 %1 的寫入欄位不一致，未寫入任何資料").arg(m_table.name()));
    struct Number {
        const dbf::FieldDef* def; // checked only where the field stores digits
        const QString* name;
        // The whole amounts whose text fits the field (its length as textLength counts it).
        int64_t most = INT64_MAX, least = INT64_MIN;
    };
    QList<Number> numbers;
    numbers.reserve(amounts.size() + 1);
    for (int k = 0; k < amounts.size() + 1; ++k) {
        const dbf::FieldDef& def = m_table.field(fields.indexes[k + 2]);
        const bool digits = def.isNumber() && def.type == dbf::FieldType::Numeric;
        Number n{digits ? &def : nullptr, &fields.names[k + 2]};
        if (digits) {
            const int room = def.width - (def.decimals > 0 ? def.decimals + 1 : 0); // for the digits
            auto largest = [](int count) -> int64_t { // the largest of `count` digits, 0 for none
                if (count >= 19) return INT64_MAX;
                int64_t v = 0;
                for (int i = 0; i < count; ++i) v = v * 10 + 9;
                return v;
            };
            if (room < 1) {
                n.most = -1; // not even 0 fits
                n.least = 0;
            } else {
                n.most = largest(room);
                n.least = room - 1 >= 19 ? INT64_MIN : -largest(room - 1);
            }
        }
        numbers.append(n);
    }
    auto refuse = [&](const FixedPayRow& r, int k, const Decimal& number) {
        throw Error(QStringLiteral("資料表 %1 的欄位 %2 容不下 %3（年月 %4，編號 %5），未寫入任何資料")
                        .arg(m_table.name(), *numbers[k].name, number.toString(), r.年月, r.no));
    };
    // Every row is checked before any is written, so that the message names the first row
    // refused in stored order.
    for (const auto& r : rows) {
        for (int k = 0; k < amounts.size(); ++k) {
            const int64_t amount = r.*amounts[k].member;
            if (amount > numbers[k].most || amount < numbers[k].least) refuse(r, k, Decimal(amount));
        }
        if (const dbf::FieldDef* def = numbers[amounts.size()].def) {
            const Decimal days = r.天.roundHalfAway(3);
            if (textLength(days, def->decimals) > def->width) refuse(r, int(amounts.size()), days);
        }
    }
    const QList<int>& at = fields.indexes;
    const qsizetype last = at.size() - 1;
    // One batch: either the whole month is stored or none of it, even if the program is
    // killed or the disk fills on the way. The amounts go straight into each record.
    dbf::Table::Batch batch(m_table);
    batch.reserve(int(rows.size()));
    for (const auto& r : rows) {
        batch.appendWith([&](dbf::Table::Batch::Record& rec) {
            rec.set(at[0], r.年月);
            rec.set(at[1], r.no);
            for (int k = 0; k < amounts.size(); ++k) rec.setWhole(at[k + 2], r.*amounts[k].member);
            rec.set(at[last - 1], r.天.roundHalfAway(3));
            rec.set(at[last], r.註);
        });
    }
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
    const QString& pay = s.支薪; // the classes "A" to "D" are left out
    if (pay.size() == 1 && pay[0] >= u'A' && pay[0] <= u'D') return false;
    return !s.月支.isEmpty() || !s.主管.isEmpty();
}

QList<FixedPayRow> computeMonth(const UnitRates& unit, const master::PayStandards& standards,
                                const QList<StaffRecord>& staff, const InsuredOverrides& overrides,
                                const PayMonth& month) {
    QList<FixedPayRow> rows;
    rows.reserve(staff.size());
    const QString key = month.key();
    for (const StaffRecord& s : staff) {
        if (!takenByMonthComputation(s)) continue;
        rows.append(computeFixedPay({unit, standards, s, overrides.find(s.no)}, month, key));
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
