/*
 * Applies the bonus calculation to the ledger c4 for the chosen year: find or append the person's
 * row, load it, compute, store it. setPeriod() has to come first, because the year selects the
 * rows, the month stamps new ones and the insured list feeds the premium. The computing methods
 * reload m_staff at the start, as the staff references they pass on are made from it. sweep()
 * tidies the ledger afterwards.
 */
#include "bonus/yearend_work.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"

namespace lorq::bonus {

namespace {
dbf::Value num(const Decimal& d) { return dbf::Value(d); }
dbf::Value txt(const QString& s) { return dbf::Value(s); }
} // namespace

YearEndWork::YearEndWork(const Tables& tables) : t(tables) {}

// A missing ledger is created empty from its schema; an existing one is opened for exclusive use.
dbf::Table YearEndWork::openLedger() {
    const data::TableSchema& s = data::schema(u"c4");
    const QString path = root::table(s.path);
    if (!dbf::Table::exists(path)) return dbf::Table::create(path, s.fields);
    return dbf::Table::open(path, dbf::OpenMode::Exclusive);
}

void YearEndWork::setPeriod(const QString& year, const QString& month) {
    m_year = text::trim(year);
    m_month = text::trim(month);
    // This also rewrites the list sql/xx1. Without b4 the insured list is empty, and premiums then
    // stay as stored.
    m_insured = t.b4 ? buildInsuredHere(*t.b4, m_year, m_month) : InsuredHere();
}

// Matches the chosen year and the trimmed staff number, skips deleted rows, and gives -1 when
// there is none.
int YearEndWork::findRow(const QString& no) const {
    const QString key = text::trim(no);
    for (int r : t.c4->visibleRows())
        if (!t.c4->isDeleted(r) && t.c4->trimmed(r, u"年") == m_year && t.c4->trimmed(r, u"no") == key) return r;
    return -1;
}

bool YearEndWork::yearHasRows() const {
    for (int r : t.c4->visibleRows())
        if (!t.c4->isDeleted(r) && t.c4->trimmed(r, u"年") == m_year) return true;
    return false;
}

// The first row found speaks for the whole year; a year without rows gives an empty string.
QString YearEndWork::storedMonth() const {
    for (int r : t.c4->visibleRows())
        if (!t.c4->isDeleted(r) && t.c4->trimmed(r, u"年") == m_year) return t.c4->trimmed(r, u"年月");
    return QString();
}

// Searches the copy in m_staff, so the caller must have loaded it. With nullopt the bonus is still
// computed, without exemption or deduction.
StaffRef YearEndWork::staffOf(const QString& no) {
    const QString key = text::trim(no);
    for (int i = 0; i < m_staff.size(); ++i)
        if (m_staff.trimmed(i, u"no") == key) return dbf::RowSet::Ref(m_staff, i);
    return std::nullopt;
}

int YearEndWork::addRow(const QString& no, bool withMonths, bool supervisoryTwelve, bool withPaymentMonth) {
    QList<std::pair<QString, dbf::Value>> v{{QStringLiteral("年"), txt(m_year)},
                                            {QStringLiteral("no"), txt(text::trim(no))}};
    if (withPaymentMonth) v.append({QStringLiteral("年月"), txt(m_month)});
    // Callers that set the months themselves right after leave these out.
    if (withMonths) {
        v.append({QStringLiteral("月數"), num(12)});
        v.append({QStringLiteral("主月"), num(supervisoryTwelve ? 12 : 0)});
    }
    return t.c4->append(v);
}

void YearEndWork::computeAll() {
    // Rows are rebuilt from nothing, so no part left from an earlier run takes its share a second
    // time. Deductions typed into 扣 go with the old rows.
    clearYear();
    m_staff = dbf::RowSet::load(*t.b1);
    const dbf::RowSet a2 = dbf::RowSet::load(*t.a2);
    const YearEndSettings s = YearEndSettings::read(*t.a1);
    for (int i = 0; i < m_staff.size(); ++i) {
        const QString cls = m_staff.trimmed(i, u"支薪");
        if (m_staff.trimmed(i, u"姓名").isEmpty() || m_staff.trimmed(i, u"月支").isEmpty()) continue;
        // Staff of these pay classes get no row from the full run; the methods that take staff
        // numbers do not apply this test.
        if (cls == QStringLiteral("A") || cls == QStringLiteral("B") || cls == QStringLiteral("C") ||
            cls == QStringLiteral("D"))
            continue;
        const QString no = m_staff.trimmed(i, u"no");
        // The year was just cleared, so a row found here comes from an earlier staff record with
        // the same number; it is reused and no second one is added.
        int row = findRow(no);
        if (row < 0) {
            row = addRow(no, true, !m_staff.trimmed(i, u"主管").isEmpty());
            // Must be written before the row is loaded below, since the bonus step takes the
            // multiple from the loaded row.
            t.c4->setNumber(row, u"倍", s.multiple);
        }
        const StaffRef staff = dbf::RowSet::Ref(m_staff, i);
        YearEndRow r = YearEndRow::load(*t.c4, row);
        yearEndParts(r, staff, s, a2);
        yearEndBonus(r, staff, s, true, m_insured);
        r.store(*t.c4, row);
    }
}

void YearEndWork::clearYear() {
    // Row numbers are collected first and deleted in one call, so the rows do not change while
    // they are walked.
    QList<int> rows;
    for (int r : t.c4->visibleRows())
        if (!t.c4->isDeleted(r) && t.c4->trimmed(r, u"年") == m_year) rows << r;
    if (!rows.isEmpty()) t.c4->deleteRows(rows);
}

void YearEndWork::computeDisplayed(const QStringList& staffNumbers) {
    m_staff = dbf::RowSet::load(*t.b1);
    const dbf::RowSet a2 = dbf::RowSet::load(*t.a2);
    const YearEndSettings s = YearEndSettings::read(*t.a1);
    for (const QString& no : staffNumbers) {
        int row = findRow(no);
        // New rows start with 12 supervisory months whether or not the person has a post; without
        // one 主 is 0 and the months add nothing. Existing rows keep their months and get only the
        // multiple renewed.
        if (row < 0) row = addRow(no, true, true);
        t.c4->setNumber(row, u"倍", s.multiple);
        const StaffRef staff = staffOf(no);
        YearEndRow r = YearEndRow::load(*t.c4, row);
        yearEndParts(r, staff, s, a2);
        yearEndBonus(r, staff, s, true, m_insured);
        r.store(*t.c4, row);
    }
}

void YearEndWork::computePerson(const QString& no) {
    if (text::trim(no).isEmpty()) return;
    m_staff = dbf::RowSet::load(*t.b1);
    const dbf::RowSet a2 = dbf::RowSet::load(*t.a2);
    const YearEndSettings s = YearEndSettings::read(*t.a1);
    int row = findRow(no);
    // Made with year and staff number only: the payment month ("01") is given when the screen
    // is left, whatever month is picked.
    if (row < 0) row = addRow(no, false, false, false);
    const StaffRef staff = staffOf(no);
    YearEndRow r = YearEndRow::load(*t.c4, row);
    yearEndParts(r, staff, s, a2);
    // Unlike computeDisplayed(), this resets the months of an existing row to a full year. The
    // values must be in the row before yearEndBonus() reads them.
    r[QStringLiteral("主月")] = 12;
    r[QStringLiteral("月數")] = 12;
    r[QStringLiteral("倍")] = s.multiple;
    yearEndBonus(r, staff, s, true, m_insured);
    r.store(*t.c4, row);
}

// The typed figures replace those of the row and everything that follows from them is computed
// again. The standard is not looked up, so a2 is not needed.
void YearEndWork::editPerson(const QString& no, const Typed& typed) {
    if (text::trim(no).isEmpty()) return;
    m_staff = dbf::RowSet::load(*t.b1);
    const YearEndSettings s = YearEndSettings::read(*t.a1);
    int row = findRow(no);
    if (row < 0) row = addRow(no, false, false);
    YearEndRow r = YearEndRow::load(*t.c4, row);
    r[QStringLiteral("月")] = typed.base;
    r[QStringLiteral("專")] = typed.professional;
    r[QStringLiteral("主")] = typed.supervisory;
    r[QStringLiteral("主月")] = typed.supervisoryMonths;
    r[QStringLiteral("倍")] = typed.multiple;
    r[QStringLiteral("扣")] = typed.deduction;
    r[QStringLiteral("月數")] = typed.months;
    // The typed parts as they stand: no ratio, the previous-standard parts as stored.
    yearEndBonus(r, staffOf(no), s, false, m_insured);
    r.store(*t.c4, row);
}

// Writes the one field and recomputes nothing. A person without a row gets none, and false is
// returned.
bool YearEndWork::storeOnly(const QString& no, const QString& field, const Decimal& value) {
    const int row = findRow(no);
    if (row < 0) return false;
    t.c4->setNumber(row, field, value);
    return true;
}

// Goes through the visible rows of all years, not just the chosen one. A row with 金額 0, 應稅 0 and
// 金上 30000 is removed; rows that stay get the month "01" if they have none.
void YearEndWork::sweep() {
    QList<int> rows;
    for (int r : t.c4->visibleRows()) {
        // 金上 does not count: a bonus wholly on the previous standard with nothing taxable goes.
        if ((t.c4->number(r, u"金額") + t.c4->number(r, u"應稅")).isZero()) rows << r;
        else if (t.c4->trimmed(r, u"年月").isEmpty()) t.c4->setText(r, u"年月", QStringLiteral("01"));
    }
    // Deleting waits until the walk is over, so the collected row numbers still hold.
    t.c4->deleteRows(rows);
}

} // namespace lorq::bonus
