/*
 * Turns the rows of the pay standard table a2 into an in-memory, read-only set of lookups for pay
 * amounts, picker lists and insured brackets. The loaders pass each source row through one shared
 * reader and hand the finished list to the constructor, which builds two hash indexes and a
 * running maximum of 健保. Exact lookups by grade or post go through an index to a position in the
 * row list, while prefix searches, reverse searches and lists scan the rows in stored order. Row
 * order matters throughout: it decides which duplicate answers, which grade is one step up and
 * which bracket an amount reaches.
 */
#include "master/standards.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include <algorithm>

namespace lorq::master {

namespace {

// Ties a column name to the member holding its value, so that reading a row, fetching an amount by
// name and listing the names all work from one array and cannot disagree.
struct AmountField {
    const char16_t* name;
    int64_t StandardRow::*member;
};

// Every amount field of a2 in table order, with the member that holds it.
const AmountField kAmounts[] = {
    {u"月支", &StandardRow::basePay},
    {u"專業", &StandardRow::professional},
    {u"專業分", &StandardRow::professionalCredit},
    {u"主管", &StandardRow::supervisory},
    {u"主管免稅", &StandardRow::supervisoryTaxFree},
    {u"公保", &StandardRow::civilInsured},
    {u"勞保", &StandardRow::labourInsured},
    {u"健保", &StandardRow::healthInsured},
    {u"互助", &StandardRow::mutualAid},
    {u"警助", &StandardRow::policeMutualAid},
    {u"技術", &StandardRow::technical},
    {u"警勤", &StandardRow::danger},
    {u"原月支", &StandardRow::prevBasePay},
    {u"原專業", &StandardRow::prevProfessional},
    {u"原專業分", &StandardRow::prevProfessionalCredit},
    {u"原主管", &StandardRow::prevSupervisory},
};

const QString kPolice = QStringLiteral("警");
const QString kTeacher = QStringLiteral("教");
const QString kMilitary = QStringLiteral("軍");

// Reads one row through an accessor that gives trimmed text and numbers by field name;
// fields the source lacks read empty or 0.
template <typename Text, typename Number>
StandardRow readRow(Text text, Number number, const auto& hasField) {
    // The field check comes before each access, so a source without some of the columns still
    // gives a row. Skipped amounts keep the 0 of their member initialisers.
    StandardRow r;
    r.category = hasField(u"區分") ? text(u"區分") : QString();
    r.grade = hasField(u"薪額") ? text(u"薪額") : QString();
    r.post = hasField(u"職務") ? text(u"職務") : QString();
    for (const auto& f : kAmounts)
        if (hasField(f.name)) r.*(f.member) = number(f.name).toInt64();
    return r;
}

} // namespace

// The name must match exactly, without trimming. Key columns such as 區分 or 薪額 are not in the
// array, so they throw as well.
int64_t StandardRow::amount(QStringView field) const {
    for (const auto& f : kAmounts)
        if (field == QStringView(f.name)) return this->*(f.member);
    throw Error(QStringLiteral("資料表 a2 沒有金額欄位 %1").arg(field.toString()));
}

QStringList standardAmountFields() {
    QStringList r;
    for (const auto& f : kAmounts) r.append(QString::fromUtf16(f.name));
    return r;
}

// The header declares m_rows before the two indexes, so it is initialised first and firstRows
// reads the filled member, not the moved-from argument. Keys and categories must arrive trimmed:
// find trims what it is asked for, but compares it with the stored text as it is.
PayStandards::PayStandards(QList<StandardRow> rows)
    : m_rows(std::move(rows)), m_byGrade(firstRows(m_rows, &StandardRow::grade)),
      m_byPost(firstRows(m_rows, &StandardRow::post)) {
    m_healthUpTo.reserve(m_rows.size());
    int64_t highest = 0;
    // A lowest value of 0 means that none has been found yet. With 健保 of 0, 100, 300, 200 the
    // lowest becomes 100 and the running maximum 0, 100, 300, 300, one entry per row and never
    // falling, as the binary search in insuredBracket requires.
    for (const auto& r : m_rows) {
        if (r.healthInsured > 0 && (m_lowestHealth == 0 || r.healthInsured < m_lowestHealth))
            m_lowestHealth = r.healthInsured;
        highest = std::max(highest, r.healthInsured);
        m_healthUpTo.push_back(highest);
    }
}

namespace {
// A plain multiplicative hash of the two keys: they are a few characters each, and this runs
// several times a person.
size_t pairHash(QStringView category, QStringView key) {
    size_t h = 14695981039346656037ull;
    for (QChar c : category) h = (h ^ c.unicode()) * 1099511628211ull;
    // Without a separator, "ab" with "c" and "a" with "bc" would hash alike and share a probe
    // chain.
    h = (h ^ 0x1f) * 1099511628211ull; // between the two keys
    for (QChar c : key) h = (h ^ c.unicode()) * 1099511628211ull;
    return h;
}
} // namespace

// The cell count starts at 16 and doubles until it is at least twice the row count: 20 rows need
// 40, so 64 cells. At most half the cells are ever filled, so each probe is bound to meet a -1 and
// stop. The power of two lets the mask stand in for a remainder.
PayStandards::KeyIndex PayStandards::firstRows(const QList<StandardRow>& rows, QString StandardRow::*key) {
    KeyIndex index;
    size_t count = 16;
    while (count < 2 * size_t(rows.size())) count *= 2;
    index.cells.assign(count, -1);
    index.mask = count - 1;
    for (int i = 0; i < rows.size(); ++i) {
        const QString& k = rows[i].*key;
        // A post-only row stays out of the grade index, and a grade-only row out of the post
        // index.
        if (k.isEmpty()) continue;
        const size_t h = pairHash(rows[i].category, k);
        size_t at = h & index.mask;
        bool seen = false;
        for (; index.cells[at] >= 0; at = (at + 1) & index.mask) {
            const KeyedRow& r = index.rows[index.cells[at]];
            // The stored hash rules out most mismatches cheaply; the two strings decide, since
            // different pairs can share a hash.
            if (r.hash == h && r.category == rows[i].category && r.key == k) {
                seen = true; // a later row with the same keys never answers
                break;
            }
        }
        if (seen) continue;
        // The probe ended on an empty cell, which is where find will look for this pair. The entry
        // keeps a row number and not a pointer, so it stays right when the whole object is copied
        // or moved.
        index.cells[at] = int(index.rows.size());
        index.rows.push_back({h, rows[i].category, k, i});
    }
    return index;
}

// Must hash and step exactly as firstRows does, or stored keys would be missed. The result points
// into m_rows, so it is good only while this object lives and is not assigned to.
const StandardRow* PayStandards::find(const KeyIndex& index, QStringView category, QStringView key) const {
    const QStringView c = text::trimmedView(category), k = text::trimmedView(key);
    // A default-constructed object has no cells at all, and the probe below would read past the
    // empty vector.
    if (k.isEmpty() || index.cells.empty()) return nullptr;
    const size_t h = pairHash(c, k);
    for (size_t at = h & index.mask; index.cells[at] >= 0; at = (at + 1) & index.mask) {
        const KeyedRow& r = index.rows[index.cells[at]];
        if (r.hash == h && r.category == c && r.key == k) return &m_rows[r.row];
    }
    return nullptr;
}

PayStandards PayStandards::fromRows(const dbf::RowSet& rows) {
    QList<StandardRow> out;
    out.reserve(rows.size());
    auto has = [&](QStringView f) { return rows.fieldIndex(f) >= 0; };
    for (int i = 0; i < rows.size(); ++i) {
        StandardRow r = readRow([&](QStringView f) { return rows.trimmed(i, f); },
                                [&](QStringView f) { return rows.number(i, f); }, has);
        r.record = i;
        out.append(std::move(r));
    }
    return PayStandards(std::move(out));
}

// Record numbers come from the table, so they can have gaps where rows are not visible. Positions
// in m_rows have none, and the index and gradeAbove work with positions, not with record.
PayStandards PayStandards::fromTable(const dbf::Table& table) {
    QList<StandardRow> out;
    auto has = [&](QStringView f) { return table.hasField(f); };
    for (int i : table.visibleRows()) {
        StandardRow r = readRow([&](QStringView f) { return table.trimmed(i, f); },
                                [&](QStringView f) { return table.number(i, f); }, has);
        r.record = i;
        out.append(std::move(r));
    }
    return PayStandards(std::move(out));
}

PayStandards PayStandards::load() {
    dbf::Table t = dbf::Table::open(root::table(QStringLiteral("dbf/a2")), dbf::OpenMode::Shared);
    return fromTable(t);
}

const StandardRow* PayStandards::gradeRow(QStringView category, QStringView grade) const {
    return find(m_byGrade, category, grade);
}

const StandardRow* PayStandards::postRow(QStringView category, QStringView post) const {
    return find(m_byPost, category, post);
}

// The index answers whole keys only, so this scans the rows. The category is trimmed here, the
// prefix is not.
const StandardRow* PayStandards::gradeRowBeginning(QStringView category, QStringView prefix) const {
    QString c = text::trim(category);
    for (const auto& r : m_rows)
        if (r.category == c && text::beginsWith(r.grade, prefix)) return &r;
    return nullptr;
}

BasePay PayStandards::basePay(QStringView category, QStringView grade) const {
    BasePay b;
    if (const StandardRow* r = gradeRow(category, grade)) {
        b.found = true;
        b.pay = r->basePay;
        b.previous = r->prevBasePay;
        b.mutualAid = r->mutualAid;
        b.policeMutualAid = r->policeMutualAid;
        b.civilInsured = r->civilInsured;
    }
    return b;
}

// An empty key ends the lookup even for 教, where baseGrade and not the key picks the row. The key
// then only chooses between the two pairs of amounts: one starting with 有 takes 專業分 and 原專業分.
Allowance PayStandards::professional(QStringView category, QStringView key, QStringView baseGrade) const {
    Allowance a;
    const QStringView c = text::trimmedView(category);
    const QStringView k = text::trimmedView(key);
    if (k.isEmpty()) return a;
    const StandardRow* r = nullptr;
    bool credit = false;
    // A category that is empty or longer than one character becomes 0, matches no branch and
    // leaves the result not found.
    const char16_t one = c.size() == 1 ? c[0].unicode() : 0; // every category is one character
    if (one == u'員') {
        r = gradeRow(c, k);
    } else if (one == u'教') {
        r = gradeRow(kTeacher, baseGrade);
        credit = k.startsWith(u'有');
    } else if (one == u'公' || one == u'職' || one == u'工' || one == u'醫' || one == u'軍' || one == u'警') {
        r = postRow(c, k);
    }
    if (!r) return a;
    a.found = true;
    a.amount = credit ? r->professionalCredit : r->professional;
    a.previous = credit ? r->prevProfessionalCredit : r->prevProfessional;
    return a;
}

Supervisory PayStandards::supervisory(QStringView category, QStringView post) const {
    Supervisory s;
    if (const StandardRow* r = postRow(category, post)) {
        s.found = true;
        s.amount = r->supervisory;
        s.previous = r->prevSupervisory;
        s.taxFree = r->supervisoryTaxFree;
    }
    return s;
}

int64_t PayStandards::technical(QStringView post) const {
    const StandardRow* r = postRow(kPolice, post);
    return r ? r->technical : 0;
}

int64_t PayStandards::danger(QStringView post) const {
    const StandardRow* r = postRow(kPolice, post);
    return r ? r->danger : 0;
}

// gradeRow returns a pointer into m_rows, so subtracting the start gives its position. Only the
// category of the row above is compared, so that row may have an empty 薪額.
const StandardRow* PayStandards::gradeAbove(QStringView category, QStringView grade) const {
    const StandardRow* r = gradeRow(category, grade);
    if (!r) return nullptr;
    qsizetype i = r - m_rows.constData();
    if (i == 0) return nullptr;
    const StandardRow& above = m_rows[i - 1];
    return above.category == r->category ? &above : nullptr;
}

// Grades repeated in the table are repeated in the list; the same holds for the post lists below.
QStringList PayStandards::grades(QStringView category) const {
    QString c = text::trim(category);
    QStringList out;
    for (const auto& r : m_rows)
        if (r.category == c && !r.grade.isEmpty()) out.append(r.grade);
    return out;
}

QStringList PayStandards::posts(QStringView category) const {
    QString c = text::trim(category);
    QStringList out;
    for (const auto& r : m_rows)
        if (r.category == c && !r.post.isEmpty()) out.append(r.post);
    return out;
}

QStringList PayStandards::supervisoryPosts(QStringView category) const {
    QString c = text::trim(category);
    QStringList out;
    for (const auto& r : m_rows)
        if (r.category == c && !r.post.isEmpty() && r.supervisory > 0 && r.post != QStringLiteral("導師"))
            out.append(r.post);
    return out;
}

QStringList PayStandards::technicalPosts() const {
    QStringList out;
    for (const auto& r : m_rows)
        if (r.category == kPolice && !r.post.isEmpty() && r.technical > 0) out.append(r.post);
    return out;
}

QStringList PayStandards::dangerPosts() const {
    QStringList out;
    for (const auto& r : m_rows)
        if (r.category == kPolice && !r.post.isEmpty() && r.danger > 0) out.append(r.post);
    return out;
}

// Rows outside the scope are skipped before the duplicate check, so an amount found in both 軍 and
// another category still appears under either scope.
QList<int64_t> PayStandards::civilInsuredAmounts(InsuredScope scope) const {
    QList<int64_t> out;
    for (const auto& r : m_rows) {
        bool military = r.category == kMilitary;
        if ((scope == InsuredScope::Civil && military) || (scope == InsuredScope::Military && !military))
            continue;
        if (r.civilInsured > 0 && !out.contains(r.civilInsured)) out.append(r.civilInsured);
    }
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

QList<int64_t> PayStandards::healthInsuredAmounts() const {
    QList<int64_t> out;
    for (const auto& r : m_rows)
        if (r.healthInsured > 0 && !out.contains(r.healthInsured)) out.append(r.healthInsured);
    std::sort(out.begin(), out.end());
    return out;
}

// The field name is checked only when a row of the category is reached: an unknown name throws
// then, but gives nullptr for a category without rows. An amount of 0 matches the first row where
// that field is not set.
const StandardRow* PayStandards::firstWithAmount(QStringView category, QStringView field, int64_t amount) const {
    QString c = text::trim(category);
    for (const auto& r : m_rows)
        if (r.category == c && r.amount(field) == amount) return &r;
    return nullptr;
}

// With 健保 stored as 100, 300, 200, 500, an amount of 150 gives 300, as that row comes before the
// 200. The two early returns leave only amounts strictly between lowest and highest, so the search
// cannot run off the end. Without any 健保 both bounds are 0 and one of the returns gives 0.
int64_t PayStandards::insuredBracket(int64_t amount) const {
    const int64_t lowest = m_lowestHealth, highest = m_healthUpTo.empty() ? 0 : m_healthUpTo.back();
    if (amount <= lowest) return lowest;
    if (amount >= highest) return highest;
    // The first row whose 健保 reaches the amount is the first at which the greatest value so
    // far reaches it: that row holds the new greatest value.
    auto it = std::lower_bound(m_healthUpTo.begin(), m_healthUpTo.end(), amount);
    return *it;
}

// Stored order and repeats are kept: 100, 300, 0, 200, 500, 400 gives 100, 300, 200, 500. Rows
// after the first greatest value are left out because the lookup never gets that far.
QList<int64_t> PayStandards::bracketList() const {
    int64_t highest = 0;
    for (const auto& r : m_rows) highest = std::max(highest, r.healthInsured);
    QList<int64_t> out;
    if (highest <= 0) return out;
    for (const auto& r : m_rows) {
        if (r.healthInsured <= 0) continue;
        out.append(r.healthInsured);
        if (r.healthInsured == highest) break;
    }
    return out;
}

} // namespace lorq::master
