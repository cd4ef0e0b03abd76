/*
 * Keeps two tables in step: the ledger c6, where a person's row is found by month key and staff
 * number, and the candidate list, where proposals are edited before they reach the ledger. Listing
 * fills the candidates from the staff records or from the month's rows. Computing carries a
 * candidate's grades, multiple and months into a ledger row, runs the award calculation on that
 * row and puts the bonus back into the list. The month has to be set first: with an empty month
 * key findRow finds no row, and computeListed and recomputeListed do nothing. The staff copy
 * m_staff is shared state, loaded again by the listing and computing methods before they search
 * it.
 */
#include "bonus/assessment_work.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/core/rocdate.h"
#include "platform/dbf/table.h"
#include <QSet>

namespace lorq::bonus {

namespace {

// Several of these names are fields of more than one table, so that a value passes between c6, the
// candidate list and the staff records under one constant.
const QString kNo = QStringLiteral("no");
const QString kMonthKey = QStringLiteral("年月");
const QString kName = QStringLiteral("姓名");
const QString kBefore = QStringLiteral("考前");
const QString kAfter = QStringLiteral("考後");
const QString kMultiple = QStringLiteral("倍");
const QString kMonths = QStringLiteral("月");
const QString kTaxFree = QStringLiteral("免稅比");
const QString kBonus = QStringLiteral("獎金");
const QString kMark = QStringLiteral("印");

dbf::Value num(const Decimal& d) { return dbf::Value(d); }
dbf::Value txt(const QString& s) { return dbf::Value(s); }

// A grade key or ceiling read as a number, as the step-up rule compares them.
Decimal numeric(const QString& s) { return Decimal::parse(text::trim(s)).value_or(Decimal()); }

} // namespace

AssessmentWork::AssessmentWork(const Tables& tables) : t(tables) {}

dbf::Table AssessmentWork::openLedger() {
    const data::TableSchema& s = data::schema(u"c6");
    const QString path = root::table(s.path);
    if (!dbf::Table::exists(path)) return dbf::Table::create(path, s.fields);
    return dbf::Table::open(path, dbf::OpenMode::Exclusive);
}

QList<dbf::FieldDef> AssessmentWork::candidateFields() {
    using F = dbf::FieldDef;
    // A dBase field width counts the decimal point: width 4 with 2 decimals holds at most 9.99,
    // width 6 with 3 decimals at most 99.999.
    return {F::text(kNo, 5),          F::text(kName, 40),        F::text(kBefore, 10),
            F::text(QStringLiteral("區月"), 10), F::text(QStringLiteral("上限"), 10), F::number(kTaxFree, 4, 2),
            F::text(kAfter, 10),       F::number(kMultiple, 4, 2), F::number(kMonths, 6, 3),
            F::number(kBonus, 8),      F::text(kMark, 1)};
}

// The first undeleted row with this month and staff number wins. An empty number or month gives -1
// at once, so the panel row, which is blank in both, is not taken for a person's row. Skipping
// deleted rows matters in computeListed, which marks the old row deleted before it appends the new
// one.
int AssessmentWork::findRow(const QString& no) const {
    const QString key = text::trim(no);
    if (key.isEmpty() || m_month.isEmpty()) return -1;
    for (int r : t.c6->visibleRows())
        if (!t.c6->isDeleted(r) && t.c6->trimmed(r, kMonthKey) == m_month && t.c6->trimmed(r, kNo) == key) return r;
    return -1;
}

bool AssessmentWork::monthHasRows() const {
    if (m_month.isEmpty()) return false;
    for (int r : t.c6->visibleRows())
        if (!t.c6->isDeleted(r) && t.c6->trimmed(r, kMonthKey) == m_month) return true;
    return false;
}

// One row with a positive amount is enough to turn a switch on. Both switches are written in every
// case, so a month without rows sets both to 0.
void AssessmentWork::takeSwitchesFromMonth() {
    bool bonus = false, difference = false;
    for (int r : t.c6->visibleRows()) {
        if (t.c6->isDeleted(r) || t.c6->trimmed(r, kMonthKey) != m_month) continue;
        if (t.c6->number(r, kBonus) > 0) bonus = true;
        if (t.c6->number(r, u"差額") > 0) difference = true;
    }
    t.a1->setValues(0, {{QStringLiteral("考_獎"), num(bonus ? 1 : 0)}, {QStringLiteral("考_額"), num(difference ? 1 : 0)}});
}

// A row counts only when staff number and month key are both blank. The row does not outlast the
// screen, since sweep removes rows without a staff number.
int AssessmentWork::panelRow() {
    for (int r : t.c6->visibleRows())
        if (!t.c6->isDeleted(r) && t.c6->trimmed(r, kNo).isEmpty() && t.c6->trimmed(r, kMonthKey).isEmpty()) return r;
    return t.c6->append();
}

// Searches m_staff as it was last loaded and does not load it itself, so a caller that needs
// current staff data loads m_staff first. An unknown number gives nullopt.
StaffRef AssessmentWork::staffOf(const QString& no) {
    const QString key = text::trim(no);
    for (int i = 0; i < m_staff.size(); ++i)
        if (m_staff.trimmed(i, kNo) == key) return dbf::RowSet::Ref(m_staff, i);
    return std::nullopt;
}

// ---- Candidate list ---------------------------------------------------------------------

void AssessmentWork::clearCandidates() { t.candidates->zap(); }

QStringList AssessmentWork::entries(DisplayOption option) const {
    QStringList out;
    switch (option) {
    case DisplayOption::Surname: {
        const dbf::RowSet staff = dbf::RowSet::load(*t.b1).ordered({{kName}});
        for (int i = 0; i < staff.size(); ++i) {
            const QString name = staff.trimmed(i, kName);
            if (name.isEmpty()) continue;
            // A character outside the basic plane takes two UTF-16 units; taking only one would
            // cut it in half and give an entry that is no valid character.
            const QString first = name.left(name.at(0).isHighSurrogate() ? 2 : 1);
            if (!out.contains(first)) out << first;
        }
        break;
    }
    case DisplayOption::PayClass: {
        // Code and class name are joined without a separator, so code 2 with name X gives the
        // entry 2X. listCandidates recognises the class by testing whether the entry starts with
        // the staff record's code. Classes without a name are left out.
        const dbf::RowSet classes = dbf::RowSet::load(*t.a9);
        for (int i = 0; i < classes.size(); ++i)
            if (!classes.trimmed(i, u"支薪").isEmpty())
                out << classes.trimmed(i, u"inx") + classes.trimmed(i, u"支薪");
        break;
    }
    case DisplayOption::Unit:
    case DisplayOption::Title: {
        const bool unit = option == DisplayOption::Unit;
        const dbf::RowSet codes = dbf::RowSet::load(unit ? *t.a7 : *t.a6).ordered({{QStringLiteral("inx")}});
        const QString field = unit ? QStringLiteral("單位") : QStringLiteral("職稱");
        // The blank row is an entry too: it lists the staff without a unit or title.
        for (int i = 0; i < codes.size(); ++i) out << codes.trimmed(i, field);
        break;
    }
    }
    return out;
}

void AssessmentWork::listCandidates(DisplayOption option, const QString& entry) {
    clearCandidates();
    m_staff = dbf::RowSet::load(*t.b1);
    const dbf::RowSet staff = m_staff.ordered({{kName}});
    for (int i = 0; i < staff.size(); ++i) {
        // Without a base-pay category applyDefault could not look up the grade in a2, so such
        // staff are not proposed.
        if (staff.trimmed(i, u"區月").isEmpty()) continue;
        bool match = false;
        switch (option) {
        // The test for an empty entry is needed because every string starts with the empty string:
        // without it an empty entry would list everyone. The pay class code below is tested for
        // the same reason.
        case DisplayOption::Surname: match = !entry.isEmpty() && staff.trimmed(i, kName).startsWith(entry); break;
        case DisplayOption::PayClass: {
            const QString code = staff.trimmed(i, u"支薪");
            match = !code.isEmpty() && entry.startsWith(code);
            break;
        }
        // Here a blank entry is meaningful: it equals the blank unit, and in the next case the
        // blank title.
        case DisplayOption::Unit: match = staff.trimmed(i, u"單位") == text::trim(entry); break;
        case DisplayOption::Title: match = staff.trimmed(i, u"職稱") == text::trim(entry); break;
        }
        if (!match) continue;
        // Only what the staff record knows is filled in here. The grade after, multiple, months
        // and bonus come from applyDefault, which also replaces the grade before when the person
        // already has a row of the month.
        const int k = t.candidates->append({{kNo, txt(staff.trimmed(i, kNo))},
                                            {kName, txt(staff.trimmed(i, kName))},
                                            {kBefore, txt(staff.trimmed(i, u"月支"))},
                                            {QStringLiteral("區月"), txt(staff.trimmed(i, u"區月"))},
                                            {QStringLiteral("上限"), txt(staff.trimmed(i, u"上限"))},
                                            {kTaxFree, num(staff.number(i, kTaxFree))}});
        applyDefault(k);
    }
}

// Fills the proposal of one list row from one of two sources: the person's ledger row of the month
// when there is one, otherwise the grade table a2 with the step-up rule.
void AssessmentWork::applyDefault(int k) {
    dbf::Table& c = *t.candidates;
    const int row = findRow(c.trimmed(k, kNo));
    if (row >= 0) {
        // After the write-back the staff record already holds the grade after: the month's
        // row keeps the grade before, so that a recompute keeps the difference.
        c.setValues(k, {{kBefore, txt(t.c6->trimmed(row, kBefore))},
                        {kAfter, txt(t.c6->trimmed(row, kAfter))},
                        {kMultiple, num(t.c6->number(row, kMultiple))},
                        {kMonths, num(t.c6->number(row, kMonths))},
                        {kBonus, num(t.c6->number(row, kBonus))}});
        return;
    }
    const QString before = c.trimmed(k, kBefore);
    const QString category = c.trimmed(k, u"區月");
    const QString ceiling = c.trimmed(k, u"上限");
    const dbf::RowSet a2 = dbf::RowSet::load(*t.a2);
    int g = -1;
    // The category belongs to the search, because the same grade text may occur under several
    // categories. The row position is kept since the next grade is the row directly above.
    for (int i = 0; i < a2.size(); ++i)
        if (a2.trimmed(i, u"區分") == category && a2.trimmed(i, u"薪額") == before) {
            g = i;
            break;
        }
    bool steps = false;
    QString next;
    // This rules out both a grade that was not found (-1) and the first row of the table, which
    // has no row above it.
    if (g > 0) {
        next = a2.trimmed(g - 1, u"薪額");
        // Categories starting with 軍 step up only while the first two characters of the grade stay
        // the same. The others need the row above to be of the same category and the ceiling to be
        // blank or above the present grade: with ceiling 500, grade 475 steps up and grade 500
        // does not. The comparison is numeric because as text 90 would rank above 100.
        if (category.startsWith(QStringLiteral("軍")))
            steps = next.left(2) == before.left(2);
        else
            steps = (ceiling.isEmpty() || numeric(ceiling) > numeric(before)) && a2.trimmed(g - 1, u"區分") == category;
    }
    // With newGrade off, a person who could step up keeps the grade before but still gets the
    // multiple and months of the unit record. A person who cannot step up gets multiple 2 and no
    // months.
    if (steps)
        c.setValues(k, {{kAfter, txt(newGrade ? next : before)},
                        {kMultiple, num(t.a1->number(0, u"考_倍"))},
                        {kMonths, num(t.a1->number(0, u"考_差"))},
                        {kBonus, num(0)}});
    else
        c.setValues(k, {{kAfter, txt(before)}, {kMultiple, num(2)}, {kMonths, num(0)}, {kBonus, num(0)}});
}

void AssessmentWork::listMonth() {
    clearCandidates();
    m_staff = dbf::RowSet::load(*t.b1);
    struct Listed {
        int row;
        int staff;
    };
    QList<Listed> listed;
    // Each ledger row is paired with the first staff record of its number. Rows without a number
    // or without a staff record are not listed.
    for (int r : t.c6->visibleRows()) {
        if (t.c6->isDeleted(r) || t.c6->trimmed(r, kMonthKey) != m_month) continue;
        const QString no = t.c6->trimmed(r, kNo);
        if (no.isEmpty()) continue;
        for (int i = 0; i < m_staff.size(); ++i)
            if (m_staff.trimmed(i, kNo) == no) {
                listed.append({r, i});
                break;
            }
    }
    // Categories ascend in Big5 order, and within one the staff record's present grade descends,
    // compared as text and not as a number. The sort is stable, so equal rows keep their ledger
    // order.
    std::stable_sort(listed.begin(), listed.end(), [this](const Listed& a, const Listed& b) {
        const int byCategory = big5::compare(m_staff.trimmed(a.staff, u"區月"), m_staff.trimmed(b.staff, u"區月"));
        if (byCategory != 0) return byCategory < 0;
        return big5::compare(m_staff.text(a.staff, u"月支"), m_staff.text(b.staff, u"月支")) > 0;
    });
    // Grades, multiple, months and bonus come from the ledger row, while name, category, ceiling
    // and tax-free share come from the staff record.
    for (const Listed& l : listed)
        t.candidates->append({{kNo, txt(t.c6->trimmed(l.row, kNo))},
                              {kName, txt(m_staff.trimmed(l.staff, kName))},
                              {kBefore, txt(t.c6->trimmed(l.row, kBefore))},
                              {QStringLiteral("區月"), txt(m_staff.trimmed(l.staff, u"區月"))},
                              {QStringLiteral("上限"), txt(m_staff.trimmed(l.staff, u"上限"))},
                              {kTaxFree, num(m_staff.number(l.staff, kTaxFree))},
                              {kAfter, txt(t.c6->trimmed(l.row, kAfter))},
                              {kMultiple, num(t.c6->number(l.row, kMultiple))},
                              {kMonths, num(t.c6->number(l.row, kMonths))},
                              {kBonus, num(t.c6->number(l.row, kBonus))}});
}

void AssessmentWork::markAll(bool marked) {
    for (int k : t.candidates->visibleRows()) t.candidates->setText(k, kMark, marked ? QStringLiteral("*") : QString());
}

void AssessmentWork::toggleMark(int k) {
    const bool marked = t.candidates->trimmed(k, kMark) == QStringLiteral("*");
    t.candidates->setText(k, kMark, marked ? QString() : QStringLiteral("*"));
}

int AssessmentWork::candidateOf(const QString& no) const {
    const QString key = text::trim(no);
    for (int k : t.candidates->visibleRows())
        if (t.candidates->trimmed(k, kNo) == key) return k;
    return -1;
}

// ---- Operations ---------------------------------------------------------------------------

int AssessmentWork::appendRow(int k) {
    const dbf::Table& c = *t.candidates;
    // Only the inputs of the calculation are copied; the amounts are left to computeRow.
    return t.c6->append({{kMonthKey, txt(m_month)},
                         {kNo, txt(c.trimmed(k, kNo))},
                         {kBefore, txt(c.trimmed(k, kBefore))},
                         {kAfter, txt(c.trimmed(k, kAfter))},
                         {kMultiple, num(c.number(k, kMultiple))},
                         {kMonths, num(c.number(k, kMonths))},
                         {kTaxFree, num(c.number(k, kTaxFree))}});
}

void AssessmentWork::removeRows(const QList<int>& rows) {
    if (rows.isEmpty()) return;
    t.c6->deleteRows(rows);
}

// Calculates on an Award loaded from the row, so c6 changes only at the store. Only the bonus goes
// back to the list, and only when the person is listed. A negative row, as findRow returns for no
// match, is ignored.
void AssessmentWork::computeRow(int row) {
    if (row < 0) return;
    m_staff = dbf::RowSet::load(*t.b1);
    const dbf::RowSet a2 = dbf::RowSet::load(*t.a2);
    const dbf::RowSet b2 = dbf::RowSet::load(*t.b2);
    Award award = Award::load(*t.c6, row);
    computeAward(award, staffOf(t.c6->trimmed(row, kNo)), AwardSettings::read(*t.a1), {&a2, &b2}, rounding,
                 roc::Clock::today());
    award.store(*t.c6, row);
    const int k = candidateOf(t.c6->trimmed(row, kNo));
    if (k >= 0) t.candidates->setNumber(k, kBonus, award.get(kBonus));
}

// Runs only the totalling step, without the grade tables that computeRow passes to the full
// calculation.
void AssessmentWork::retotal(int row) {
    if (row < 0) return;
    m_staff = dbf::RowSet::load(*t.b1);
    Award award = Award::load(*t.c6, row);
    totalAward(award, AwardSettings::read(*t.a1), deductionOf(staffOf(t.c6->trimmed(row, kNo))), rounding);
    award.store(*t.c6, row);
    copyToList(row);
}

// Unlike computeRow this also copies multiple and months, since a panel edit may have changed them
// in the ledger row while the list still holds the old ones.
void AssessmentWork::copyToList(int row) {
    const int k = candidateOf(t.c6->trimmed(row, kNo));
    if (k < 0) return;
    t.candidates->setValues(k, {{kMultiple, num(t.c6->number(row, kMultiple))},
                                {kMonths, num(t.c6->number(row, kMonths))},
                                {kBonus, num(t.c6->number(row, kBonus))}});
}

void AssessmentWork::computeListed() {
    if (m_month.isEmpty()) return;
    QList<int> old;
    for (int k : t.candidates->visibleRows()) {
        const QString no = t.candidates->trimmed(k, kNo);
        const int existing = findRow(no);
        // Both start at zero, which is what a person without an earlier row gets.
        Decimal advance, deduction;
        if (existing >= 0) {
            advance = t.c6->number(existing, u"借");
            deduction = t.c6->number(existing, u"扣");
            // The old row is only marked, not removed, so row numbers hold during the loop. From
            // here findRow no longer returns it.
            t.c6->markDeleted(existing);
            old << existing;
        }
        // One of the two is enough: multiple 0 with months 0.5 is computed. With both at 0 the old
        // row stays marked deleted, no new one is made and the listed bonus becomes 0.
        if (t.candidates->number(k, kMultiple) > 0 || t.candidates->number(k, kMonths) > 0) {
            const int row = appendRow(k);
            // These must be in the row before computeRow, which loads its Award from it.
            t.c6->setValues(row, {{QStringLiteral("借"), num(advance)}, {QStringLiteral("扣"), num(deduction)}});
            computeRow(row);
        } else {
            t.candidates->setNumber(k, kBonus, 0);
        }
    }
    // Packing renumbers the remaining rows, so it happens once, after the last row number has been
    // used.
    if (!old.isEmpty()) t.c6->pack();
}

int AssessmentWork::choose(int k) {
    const int row = findRow(t.candidates->trimmed(k, kNo));
    return row >= 0 ? row : appendRow(k);
}

void AssessmentWork::keepGrade(int k) {
    t.candidates->setValues(k, {{kAfter, txt(t.candidates->trimmed(k, kBefore))}, {kMultiple, num(2)}, {kMonths, num(0)}});
    recomputeListed(k);
}

// Moves up one grade per call, starting from the grade after, so repeated calls climb further. At
// the top of the category the grade stays. The ceiling and newGrade are not consulted here.
void AssessmentWork::climbGrade(int k) {
    dbf::Table& c = *t.candidates;
    const QString before = c.trimmed(k, kBefore);
    QString after = c.trimmed(k, kAfter);
    if (after.isEmpty()) after = before;
    const QString category = c.trimmed(k, u"區月");
    const dbf::RowSet a2 = dbf::RowSet::load(*t.a2);
    for (int i = 0; i < a2.size(); ++i)
        if (a2.trimmed(i, u"區分") == category && a2.trimmed(i, u"薪額") == after) {
            if (i > 0 && a2.trimmed(i - 1, u"區分") == category) after = a2.trimmed(i - 1, u"薪額");
            break;
        }
    // The multiple and months depend only on whether the grade differs from the grade before, not
    // on how many steps were climbed: equal gives 2 and 0, otherwise the values of the unit
    // record.
    const bool same = after == before;
    c.setValues(k, {{kAfter, txt(after)},
                    {kMultiple, num(same ? Decimal(2) : t.a1->number(0, u"考_倍"))},
                    {kMonths, num(same ? Decimal(0) : t.a1->number(0, u"考_差"))}});
    recomputeListed(k);
}

void AssessmentWork::setMultiple(int k, const Decimal& multiple) {
    t.candidates->setNumber(k, kMultiple, multiple);
    recomputeListed(k);
}

void AssessmentWork::setMonths(int k, const Decimal& months) {
    t.candidates->setNumber(k, kMonths, months);
    recomputeListed(k);
}

void AssessmentWork::recomputeListed(int k) {
    if (m_month.isEmpty()) return;
    const AwardSettings s = AwardSettings::read(*t.a1);
    const QString no = t.candidates->trimmed(k, kNo);
    int row = findRow(no);
    // With the bonus paid, a person is recomputed once computed with a bonus. With the
    // difference alone every listed bonus is 0, so a person is recomputed once he has a row.
    const bool admitted = s.bonus ? t.candidates->number(k, kBonus) > 0 : (s.difference && row >= 0);
    if (!admitted) return;
    // With neither multiple nor months there is nothing to award, so the row goes. With the bonus
    // switch on, the listed bonus of 0 also keeps later edits in the list alone until
    // computeListed runs.
    if (row >= 0 && t.candidates->number(k, kMultiple).isZero() && t.candidates->number(k, kMonths).isZero()) {
        removeRows({row});
        t.candidates->setNumber(k, kBonus, 0);
        return;
    }
    // A new row gets only its keys here, because the list values are written below for new and
    // existing rows alike. An existing row is reused in place and so keeps its 借 and 扣 until the
    // calculation.
    if (row < 0) row = t.c6->append({{kMonthKey, txt(m_month)}, {kNo, txt(no)}});
    const dbf::Table& c = *t.candidates;
    t.c6->setValues(row, {{kBefore, txt(c.trimmed(k, kBefore))},
                          {kAfter, txt(c.trimmed(k, kAfter))},
                          {kMultiple, num(c.number(k, kMultiple))},
                          {kMonths, num(c.number(k, kMonths))},
                          {kTaxFree, num(c.number(k, kTaxFree))}});
    computeRow(row);
}

// The list row is set to zero as well, because otherwise the next computeListed would make the
// person's row again.
void AssessmentWork::removeChosen(const QString& no) {
    const int k = candidateOf(no);
    if (k >= 0) t.candidates->setValues(k, {{kMultiple, num(0)}, {kMonths, num(0)}, {kBonus, num(0)}});
    const int row = findRow(no);
    if (row >= 0) removeRows({row});
}

void AssessmentWork::clearListed() {
    QList<int> rows;
    for (int k : t.candidates->visibleRows()) {
        const int row = findRow(t.candidates->trimmed(k, kNo));
        // Row numbers are gathered first and removed in one call, so no removal can shift a number
        // still to be used. The test for duplicates covers a person listed twice.
        if (row >= 0 && !rows.contains(row)) rows << row;
    }
    removeRows(rows);
    clearCandidates();
}

// Takes every row of the month, including those of persons who are not in the list.
void AssessmentWork::clearMonth() {
    QList<int> rows;
    for (int r : t.c6->visibleRows())
        if (!t.c6->isDeleted(r) && t.c6->trimmed(r, kMonthKey) == m_month) rows << r;
    removeRows(rows);
    clearCandidates();
}

// Stores the grade after as the staff record's present grade, in the first record with that
// number. Rows without a matching record are skipped and not counted.
int AssessmentWork::writeBack() {
    int written = 0;
    const QList<int> staffRows = t.b1->visibleRows();
    for (int r : t.c6->visibleRows()) {
        if (t.c6->isDeleted(r) || t.c6->trimmed(r, kMonthKey) != m_month) continue;
        const QString no = t.c6->trimmed(r, kNo);
        if (no.isEmpty()) continue;
        for (int s : staffRows)
            if (t.b1->trimmed(s, kNo) == no) {
                t.b1->setText(s, u"月支", t.c6->trimmed(r, kAfter));
                ++written;
                break;
            }
    }
    return written;
}

// Looks at all months, not just the current one. The four amounts are added up, so a row with
// bonus 0 and a difference of 1200 stays. deleteRows is called directly, since removeRows would
// return early on an empty list and leave the rows already marked deleted in the ledger.
void AssessmentWork::sweep() {
    QList<int> rows;
    for (int r : t.c6->visibleRows()) {
        const Decimal payable = t.c6->number(r, kBonus) + t.c6->number(r, u"差額") + t.c6->number(r, u"應稅_金") +
                                t.c6->number(r, u"應稅_晉");
        if (t.c6->trimmed(r, kNo).isEmpty() || payable.isZero()) rows << r;
    }
    // Rows already marked deleted go with them.
    t.c6->deleteRows(rows);
}

} // namespace lorq::bonus
