/*
 * Carries out the month screen's work on tables that the caller has opened; MonthWork keeps only
 * references, so the tables must outlive it. Computations read the rates, standards, staff and
 * overrides they need afresh on each call, so an edit there counts from the next call. Results go
 * into the monthly table, and query joins its rows to the staff for the grid. addPersons then
 * extends a grid table without touching the monthly rows.
 */
#include "payroll/month_work.h"
#include "payroll/fixed_pay_table.h"
#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include <QSet>

namespace lorq::payroll {

namespace {
const QString kNo = QStringLiteral("no");
const QString kName = QStringLiteral("姓名");
const QString kMonth = QStringLiteral("年月");
} // namespace

QString chosenMonthKey(QStringView year, QStringView month) {
    return year.trimmed().toString() + month.trimmed().toString();
}

// Texts that do not parse as integers, empty ones included, give nullopt; "113" and "01" give year
// 113, month 1.
std::optional<PayMonth> chosenPayMonth(QStringView year, QStringView month) {
    bool yearOk = false, monthOk = false;
    const int y = year.trimmed().toInt(&yearOk);
    const int m = month.trimmed().toInt(&monthOk);
    if (!yearOk || !monthOk || m < 1 || m > 12) return std::nullopt;
    return PayMonth{y, m};
}

int chosenMonthDays(QStringView year, QStringView month) {
    bool ok = false;
    const int m = month.trimmed().toInt(&ok);
    if (!ok || m < 1 || m > 12) return 0;
    return PayMonth{year.trimmed().toInt(), m}.days();
}

void writeEmptyGrid(const QString& path) { dbf::writeTable(path, {dbf::FieldDef::text(kNo, 5)}, {}); }

MonthWork::MonthWork(const dbf::Table& a1, const dbf::Table& a2, const dbf::Table& b1, const dbf::Table& b2,
                     dbf::Table& b4)
    : m_a1(a1), m_a2(a2), m_b1(b1), m_b2(b2), m_b4(b4) {}

bool MonthWork::hasRows(QStringView key) const { return FixedPayTable(m_b4).hasMonth(key); }

// The inputs are loaded before writeMonth is entered, so a failure while reading one of them
// leaves b4 unchanged.
int MonthWork::computeMonth(const PayMonth& month) {
    return writeMonth(m_b4, UnitRates::fromTable(m_a1), master::PayStandards::fromTable(m_a2),
                      StaffRecord::loadAll(m_b1), InsuredOverrides::fromTable(m_b2), month);
}

void MonthWork::deleteMonth(QStringView key) { FixedPayTable(m_b4).removeMonth(key); }

void MonthWork::deletePerson(QStringView key, QStringView no) { FixedPayTable(m_b4).removePerson(key, no); }

std::optional<StaffRecord> MonthWork::staff(QStringView no) const {
    const QString person = no.trimmed().toString();
    for (int r : m_b1.visibleRows())
        if (m_b1.trimmed(r, kNo) == person) return StaffRecord::fromTable(m_b1, r);
    return std::nullopt;
}

FixedPayRow MonthWork::recomputePerson(const PayMonth& month, QStringView no, const DayCounts& days) {
    const std::optional<StaffRecord> person = staff(no);
    // Checked before b4 is touched, so an unknown number throws with the old row still in place.
    if (!person) throw Error(QStringLiteral("找不到編號 %1 的同仁資料").arg(no.trimmed()));
    const UnitRates unit = UnitRates::fromTable(m_a1);
    const master::PayStandards standards = master::PayStandards::fromTable(m_a2);
    const InsuredOverrides overrides = InsuredOverrides::fromTable(m_b2);
    // The override is looked up by the number in the staff record, not by the text passed in.
    const PersonInputs in{unit, standards, *person, overrides.find(person->no)};
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    return payroll::recomputePerson(m_b4, in, month, days);
}

std::optional<FixedPayRow> MonthWork::recomputeTax(int b4Row) {
    const std::optional<StaffRecord> person = staff(m_b4.trimmed(b4Row, kNo));
    if (!person) return std::nullopt;
    return payroll::recomputeTax(m_b4, b4Row, *person, UnitRates::fromTable(m_a1));
}

bool MonthWork::setSupplementaryPremium(QStringView key, QStringView no, int64_t premium) {
    const int row = FixedPayTable(m_b4).find(key, no);
    // A negative index means that the person has no row in this month.
    if (row < 0) return false;
    m_b4.setNumber(row, u"補充保費", Decimal(premium));
    return true;
}

bool MonthWork::setPremiumBase(QStringView key, QStringView no, int64_t base) {
    const int row = FixedPayTable(m_b4).find(key, no);
    if (row < 0) return false;
    m_b4.setNumber(row, u"健額", Decimal(base));
    return true;
}

dbf::RowSet MonthWork::query(QStringView key, MonthView view, const dbf::RowSet::Predicate& inGroup) const {
    const QString month = key.trimmed().toString();
    const dbf::RowSet rows =
        dbf::RowSet::load(m_b4).filtered([&](const dbf::RowSet::Ref& r) { return r.trimmed(kMonth) == month; });
    dbf::RowSet staff = dbf::RowSet::load(m_b1);
    // Filtering comes before the cut to number and name, so the predicate can test any staff
    // field. An empty predicate takes the whole staff.
    if (inGroup) staff = staff.filtered(inGroup);
    QStringList fields{kNo, kName};
    fields += shownFields(view);
    // The last selection fixes the column order: number, name, then the view's fields as
    // shownFields lists them.
    return rows.joined(staff.selected({kNo, kName}), kNo, kNo).ordered({{kName}}).selected(fields);
}

int addPersons(dbf::Table& grid, const dbf::Table& b1, const dbf::RowSet::Predicate& inGroup) {
    QSet<QString> shown;
    for (int r : grid.visibleRows()) shown.insert(grid.trimmed(r, kNo));
    const dbf::RowSet staff = dbf::RowSet::load(b1);
    int added = 0;
    for (int i = 0; i < staff.size(); ++i) {
        if (inGroup && !inGroup(dbf::RowSet::Ref(staff, i))) continue;
        const QString no = staff.trimmed(i, kNo);
        if (shown.contains(no)) continue;
        // The stored values are copied untrimmed, while the comparison with the grid uses trimmed
        // numbers.
        grid.append({{kNo, staff.value(i, kNo)}, {kName, staff.value(i, kName)}});
        // Of two staff records with the same number, only the first is appended.
        shown.insert(no);
        ++added;
    }
    return added;
}

} // namespace lorq::payroll
