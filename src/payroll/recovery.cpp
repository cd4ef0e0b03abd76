/*
 * Works a salary recovery from one ordered item list: recoveryItems() gives every item's recovery
 * field, fixed-pay field, proposal rule and treatment on confirmation, and loading, proposing,
 * confirming and cancelling loop over it. A Recovery value carries one person's month between the
 * steps. load() fills it from the stored recovery row or else from the fixed-pay row, propose()
 * fills in reclaimed amounts in memory, and confirm() and cancel() write to b4 and b5. The paid
 * amounts stay those from before the recovery, so confirming again sets the net anew instead of
 * subtracting a second time.
 */
#include "payroll/recovery.h"
#include "payroll/records.h"
#include "payroll/fixed_pay_table.h"
#include "payroll/print_conventions.h"
#include "platform/dbf/table.h"
#include <QSet>

namespace lorq::payroll {

namespace {

const QString kKey = QStringLiteral("年月");
const QString kNo = QStringLiteral("no");
const QString kName = QStringLiteral("姓名");
const QString kClass = QStringLiteral("支薪");
const QString kPaid = QStringLiteral("原");
// The recovery row has no fields for the previous-standard parts of the paid amounts; the
// template's three spare text fields keep them, in the order of previousStandardParts().
const QStringList kPreviousFields = {QStringLiteral("備用1"), QStringLiteral("備用2"), QStringLiteral("備用3")};

QString paidField(const QString& field) { return kPaid + field; }

// An a1 without a live row counts as not apart; load() then adds no previous-standard part to the
// paid amounts.
bool previousApart(const dbf::Table& a1) {
    const QList<int> rows = liveRows(a1);
    return !rows.isEmpty() && a1.number(rows.first(), u"上") == Decimal(1);
}

// The fixed-pay amounts of an item with a previous-standard part, paid minus reclaimed:
// the previous part lowered in the item's proportion, the current part the rest, so that
// the two add up to the net exactly.
std::pair<int64_t, int64_t> loweredParts(int64_t paid, int64_t previous, int64_t reclaimed) {
    // Without a previous part, or with nothing paid, there is no proportion to split by: the whole
    // reclaim falls on the current part, and a division by zero is avoided.
    if (previous == 0 || paid == 0) return {paid - reclaimed, previous};
    // Example: paid 1000, of which 300 previous, and 333 reclaimed: 300 × 333 / 1000 = 99.9,
    // stored as 100. The previous part becomes 200 and the current part 1000 − 333 − 200 = 467,
    // together the net of 667. Rounding both parts separately could miss that sum by a dollar.
    const int64_t previousReclaimed =
        store((Decimal(previous) * Decimal(reclaimed)).divided(Decimal(paid), 16));
    const int64_t previousNet = previous - previousReclaimed;
    return {paid - reclaimed - previousNet, previousNet};
}

// An empty result means that the item has no previous-standard field; confirm() and cancel() take
// it as the sign to write a single amount.
QString previousFieldOf(const QString& item) {
    for (const auto& [i, field] : previousStandardParts())
        if (i == item) return field;
    return QString();
}

// The first visible staff record of a number (trimmed), -1 when none.
int staffRow(const dbf::Table& b1, QStringView no) {
    const QString wanted = no.trimmed().toString();
    for (int r : liveRows(b1))
        if (b1.trimmed(r, kNo) == wanted) return r;
    return -1;
}

} // namespace

// The set names the same seven items that reclaimedTaxable() adds or subtracts. The two lists are
// written out separately, so a change to one has to be made in the other.
bool RecoveryItem::taxable() const {
    static const QSet<QString> fields = {QStringLiteral("月支"), QStringLiteral("專業"), QStringLiteral("技術"),
                                         QStringLiteral("警勤"), QStringLiteral("地加"), QStringLiteral("退"),
                                         QStringLiteral("自勞退")};
    return fields.contains(field);
}

const QList<RecoveryItem>& recoveryItems() {
    using R = ReclaimRule;
    // Each entry gives, in order, field, fixedField, rule, employer and lowers. The list is built
    // on the first call and lives until the program ends, which keeps the pointers from
    // findRecoveryItem() valid.
    static const QList<RecoveryItem> items = {
        {QStringLiteral("月支"), QStringLiteral("月支薪額"), R::Ratio, false, true},
        {QStringLiteral("專業"), QStringLiteral("專業加給"), R::Ratio, false, true},
        {QStringLiteral("主管"), QStringLiteral("主管加給"), R::Ratio, false, true},
        {QStringLiteral("地加"), QStringLiteral("地域加給"), R::Ratio, false, true},
        {QStringLiteral("技術"), QStringLiteral("技術"), R::Ratio, false, true},
        {QStringLiteral("警勤"), QStringLiteral("警勤"), R::Ratio, false, true},
        {QStringLiteral("得"), QStringLiteral("所得"), R::Taxable, false, true},
        {QStringLiteral("稅"), QStringLiteral("稅"), R::Zero, false, true},
        {QStringLiteral("公"), QStringLiteral("公自"), R::Ratio, false, true},
        {QStringLiteral("勞"), QStringLiteral("勞自"), R::Labour, false, true},
        {QStringLiteral("健"), QStringLiteral("健自"), R::Whole, false, true},
        {QStringLiteral("退"), QStringLiteral("退自"), R::Ratio, false, true},
        {QStringLiteral("自勞退"), QStringLiteral("自提勞退"), R::Labour, false, true},
        {QStringLiteral("自提"), QStringLiteral("自提儲金"), R::Ratio, false, false},
        {QStringLiteral("補公"), QStringLiteral("補助公保"), R::Ratio, true, true},
        {QStringLiteral("補勞"), QStringLiteral("補助勞保"), R::Labour, true, true},
        {QStringLiteral("補健"), QStringLiteral("補助健保"), R::Whole, true, true},
        {QStringLiteral("補退"), QStringLiteral("補助退撫"), R::Ratio, true, true},
        {QStringLiteral("勞退"), QStringLiteral("公提勞退"), R::Labour, true, true},
        {QStringLiteral("公提"), QStringLiteral("公提儲金"), R::Ratio, true, false},
    };
    return items;
}

const RecoveryItem* findRecoveryItem(QStringView field) {
    for (const RecoveryItem& i : recoveryItems())
        if (i.field == field) return &i;
    return nullptr;
}

const QList<std::pair<QString, QString>>& previousStandardParts() {
    // The position counts: part k is stored in entry k of kPreviousFields, so reordering these
    // pairs would attach the amounts of stored recovery rows to other items.
    static const QList<std::pair<QString, QString>> parts = {{QStringLiteral("月支"), QStringLiteral("原月支薪額")},
                                                             {QStringLiteral("專業"), QStringLiteral("原專業加給")},
                                                             {QStringLiteral("主管"), QStringLiteral("原主管加給")}};
    return parts;
}

// A hidden employer item still gets an entry, with 0, so the result has a value for each item of
// the list.
QHash<QString, int64_t> paidFromFixedPay(const FixedPayRow& row, bool employerShown) {
    QHash<QString, int64_t> paid;
    for (const RecoveryItem& i : recoveryItems())
        paid.insert(i.field, i.employer && !employerShown ? 0 : row.amount(i.fixedField));
    return paid;
}

// An item missing from the hash counts 0. Example: 月支 3000 + 專業 2000 − 退 150 = 4850.
int64_t reclaimedTaxable(const QHash<QString, int64_t>& r) {
    return r.value(QStringLiteral("月支")) + r.value(QStringLiteral("專業")) + r.value(QStringLiteral("技術")) +
           r.value(QStringLiteral("警勤")) + r.value(QStringLiteral("地加")) - r.value(QStringLiteral("退")) -
           r.value(QStringLiteral("自勞退"));
}

// Overwrites the reclaimed amount of every item, including amounts entered before; the paid
// amounts, days and ratio stay as they are.
void propose(Recovery& r) {
    const Decimal thirty(30);
    for (const RecoveryItem& i : recoveryItems()) {
        const Decimal paid(r.paidOf(i.field));
        int64_t value = 0;
        switch (i.rule) {
        case ReclaimRule::Ratio: value = store(paid * r.ratio); break;
        // Multiplied before dividing, so that a fraction of 30 is not cut off early: 900 paid and
        // 10 labour days give 9000 / 30 = 300.
        case ReclaimRule::Labour: value = store((paid * r.labourDays).divided(thirty, 16)); break;
        case ReclaimRule::Whole: value = r.paidOf(i.field); break;
        case ReclaimRule::Zero:
        // For 得 this 0 is a placeholder, replaced after the loop.
        case ReclaimRule::Taxable: value = 0; break;
        }
        r.reclaimed.insert(i.field, value);
    }
    // Has to follow the loop, because the sum reads the reclaimed amounts of the other items just
    // proposed.
    r.reclaimed.insert(QStringLiteral("得"), reclaimedTaxable(r.reclaimed));
}

// Examples for a month of 31 days: 10 days give the ratio 0.322580645; 40 days are cut to 31 and
// give 1, so the ratio cannot exceed 1.
DaysEntry reclaimDays(const Decimal& days, const std::optional<PayMonth>& month) {
    if (!month || days <= Decimal()) return {Decimal(), std::nullopt};
    const Decimal n(month->days());
    const Decimal d = days > n ? n : days;
    return {d, d.divided(n, 9)};
}

bool employerShown(const dbf::Table& a1) {
    const QList<int> rows = liveRows(a1);
    return !rows.isEmpty() && a1.number(rows.first(), u"政") == Decimal(1);
}

// The tables are held by reference and must outlive this object.
RecoveryWork::RecoveryWork(const dbf::Table& a1, const dbf::Table& b1, dbf::Table& b4, dbf::Table& b5)
    : m_a1(a1), m_b1(b1), m_b4(b4), m_b5(b5) {}

int RecoveryWork::find(QStringView monthKey, QStringView no) const {
    const QString key = monthKey.trimmed().toString();
    const QString person = no.trimmed().toString();
    for (int r : liveRows(m_b5))
        if (m_b5.trimmed(r, kKey) == key && m_b5.trimmed(r, kNo) == person) return r;
    return -1;
}

Recovery RecoveryWork::load(QStringView monthKey, QStringView no) const {
    Recovery r;
    const int row = find(monthKey, no);
    // A stored recovery row takes precedence over b4, whose amounts confirmation has already
    // lowered; reading those as paid would reclaim from the net.
    if (row >= 0) {
        r.days = m_b5.number(row, u"天");
        r.labourDays = m_b5.number(row, u"勞天");
        r.ratio = m_b5.number(row, u"比");
        for (const RecoveryItem& i : recoveryItems()) {
            r.paid.insert(i.field, m_b5.integer(row, paidField(i.field)));
            r.reclaimed.insert(i.field, m_b5.integer(row, i.field));
        }
        for (int k = 0; k < kPreviousFields.size(); ++k) {
            const int64_t part = m_b5.trimmed(row, kPreviousFields[k]).toLongLong();
            // Blank text converts to 0 and is left out, so that an entry in `previous` means there
            // is a part to split off.
            if (part != 0) r.previous.insert(previousStandardParts()[k].first, part);
        }
        return r;
    }
    const int fixed = FixedPayTable(m_b4).find(monthKey, no);
    const FixedPayRow source = fixed >= 0 ? FixedPayTable(m_b4).read(fixed) : FixedPayRow();
    r.paid = paidFromFixedPay(source, employerShown(m_a1));
    if (previousApart(m_a1)) {
        // b4 keeps the two parts in separate fields, while the paid amount is their sum: 月支薪額
        // 30000 and 原月支薪額 10000 load as 40000 paid, 10000 of it previous.
        for (const auto& [item, field] : previousStandardParts()) {
            const int64_t part = source.amount(field);
            if (part == 0) continue;
            r.paid[item] += part;
            r.previous.insert(item, part);
        }
    }
    // Explicit zeros, since no reclaim has been entered yet for this person.
    for (const RecoveryItem& i : recoveryItems()) r.reclaimed.insert(i.field, 0);
    return r;
}

void RecoveryWork::confirm(QStringView monthKey, QStringView no, const Recovery& r) {
    const bool employer = employerShown(m_a1);
    QList<std::pair<QString, dbf::Value>> values = {
        {QStringLiteral("天"), r.days}, {QStringLiteral("勞天"), r.labourDays}, {QStringLiteral("比"), r.ratio}};
    for (const RecoveryItem& i : recoveryItems()) {
        values.append({paidField(i.field), Decimal(r.paidOf(i.field))});
        values.append({i.field, Decimal(r.reclaimedOf(i.field))});
    }
    for (int k = 0; k < kPreviousFields.size(); ++k) {
        const int64_t part = r.previous.value(previousStandardParts()[k].first);
        // A zero part is written as empty text, which also clears what an earlier confirmation
        // left there; load() reads it back as no part.
        values.append({kPreviousFields[k], part == 0 ? QString() : QString::number(part)});
    }
    QList<std::pair<QString, dbf::Value>> lowered;
    for (const RecoveryItem& i : recoveryItems()) {
        // Employer items that the unit does not show were loaded as 0, so lowering them would
        // replace the real b4 amount with a wrong one.
        if (!i.lowers || (i.employer && !employer)) continue;
        const QString previousField = previousFieldOf(i.field);
        if (previousField.isEmpty() || !r.previous.contains(i.field)) {
            lowered.append({i.fixedField, Decimal(r.paidOf(i.field) - r.reclaimedOf(i.field))});
            continue;
        }
        // Both parts are written, each to its own b4 field, because paid holds their sum.
        const auto [current, previous] = loweredParts(r.paidOf(i.field), r.previous.value(i.field), r.reclaimedOf(i.field));
        lowered.append({i.fixedField, Decimal(current)});
        lowered.append({previousField, Decimal(previous)});
    }
    const int fixed = FixedPayTable(m_b4).find(monthKey, no);

    // The fixed-pay row first, so that a refusal of the recovery row can put it back: the
    // two tables change together or not at all.
    QList<std::pair<QString, dbf::Value>> before;
    if (fixed >= 0) {
        // Takes the stored values of exactly the fields about to change, before setValues()
        // overwrites them.
        for (const auto& [field, value] : lowered) before.append({field, m_b4.value(fixed, field)});
        m_b4.setValues(fixed, lowered);
    }
    try {
        // Works without a fixed-pay row too: the recovery row is then written alone.
        writeRecoveryRow(monthKey, no, values);
    } catch (...) {
        // Any exception leads here; b4 gets its old values and the caller still sees the original
        // error.
        if (fixed >= 0) m_b4.setValues(fixed, before);
        throw;
    }
}

void RecoveryWork::writeRecoveryRow(QStringView monthKey, QStringView no,
                                    const QList<std::pair<QString, dbf::Value>>& values) {
    const int row = find(monthKey, no);
    if (row < 0) {
        QList<std::pair<QString, dbf::Value>> created = {{kKey, monthKey.trimmed().toString()},
                                                        {kNo, no.trimmed().toString()}};
        // A number without a live staff record still gets its recovery row, with these three
        // fields empty.
        const int staff = staffRow(m_b1, no);
        for (const QString& f : {kClass, kName, QStringLiteral("職稱")})
            created.append({f, staff >= 0 ? m_b1.trimmed(staff, f) : QString()});
        // The new row with its amounts at once: a value that does not fit leaves no half row.
        m_b5.append(created + values);
    } else {
        // An existing row gets new amounts; its stored 支薪, 姓名 and 職稱 are left alone.
        m_b5.setValues(row, values);
    }
}

// The amounts put back come from `r`, so it has to be loaded before this call: once the row is
// packed away, b5 no longer holds them.
void RecoveryWork::cancel(QStringView monthKey, QStringView no, const Recovery& r) {
    const bool employer = employerShown(m_a1);
    const int row = find(monthKey, no);
    if (row >= 0) {
        m_b5.markDeleted(row);
        // Packing removes the marked row for good and can shift the rows behind it, so row numbers
        // found earlier must not be used afterwards.
        m_b5.pack();
    }
    const int fixed = FixedPayTable(m_b4).find(monthKey, no);
    if (fixed < 0) return;
    QList<std::pair<QString, dbf::Value>> restored;
    for (const RecoveryItem& i : recoveryItems()) {
        if (!i.lowers || (i.employer && !employer)) continue;
        const QString previousField = previousFieldOf(i.field);
        if (previousField.isEmpty() || !r.previous.contains(i.field)) {
            restored.append({i.fixedField, Decimal(r.paidOf(i.field))});
            continue;
        }
        // Reverses the addition made in load(): 40000 paid with 10000 previous goes back as 30000
        // and 10000.
        restored.append({i.fixedField, Decimal(r.paidOf(i.field) - r.previous.value(i.field))});
        restored.append({previousField, Decimal(r.previous.value(i.field))});
    }
    m_b4.setValues(fixed, restored);
}

dbf::RowSet RecoveryWork::monthRows(QStringView monthKey) const {
    const QString key = monthKey.trimmed().toString();
    return dbf::RowSet::load(m_b5)
        .filtered([&key](const dbf::RowSet::Ref& r) { return r.trimmed(kKey) == key; })
        .ordered({{kName}});
}

dbf::RowSet RecoveryWork::listing(QStringView monthKey, const dbf::RowSet& grid) const {
    const QString key = monthKey.trimmed().toString();
    const dbf::RowSet rows = dbf::RowSet::load(m_b5)
                                 .filtered([&key](const dbf::RowSet::Ref& r) { return r.trimmed(kKey) == key; })
                                 .ordered({{kClass}, {kName}});
    return keepMarked(rows, grid);
}

QList<RecoveryWork::Person> RecoveryWork::classStaff(QStringView monthKey, QStringView payClass) const {
    const QString wanted = payClass.trimmed().toString();
    const FixedPayTable fixed(m_b4);
    const dbf::RowSet staff =
        dbf::RowSet::load(m_b1)
            .filtered([&](const dbf::RowSet::Ref& r) {
                // The class is compared first, so b4 is searched just for the people of that
                // class.
                return r.trimmed(kClass) == wanted && fixed.find(monthKey, r.trimmed(kNo)) >= 0;
            })
            .ordered({{kName}});
    QList<Person> persons;
    for (int i = 0; i < staff.size(); ++i) persons.append({staff.trimmed(i, kNo), staff.trimmed(i, kName)});
    return persons;
}

} // namespace lorq::payroll
