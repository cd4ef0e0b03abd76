/*
 * Turns a choice made with radio buttons and a list into a condition that can be tested against
 * staff records. Choosing an option refills the list from the tables handed over beforehand, and
 * choosing an entry stores the option and entry text as the group in force. That group can then be
 * wrapped as a test on row-set records or on table rows, both ending in the same matching code.
 * The option on display and the group in force are separate state, so they can differ until an
 * entry is chosen.
 */
#include "platform/ui/staff_group.h"
#include "platform/core/big5.h"
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace lorq::ui {

namespace {

// The whole code is compared and case counts: "A" is lettered, "a" and "A1" are not.
bool lettered(QStringView code) {
    return code == u"A" || code == u"B" || code == u"C" || code == u"D";
}

void sortBig5(QStringList& list) {
    // Entries that compare as equal keep the order in which they were collected.
    std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return big5::compare(a, b) < 0; });
}

} // namespace

// Only the argument belonging to the current option is read, which lets callers pass empty views
// for the other three.
bool StaffGroup::matches(QStringView name, QStringView payClass, QStringView unit, QStringView title) const {
    switch (option) {
    case GroupOption::None:
        return true;
    case GroupOption::Surname:
        return text::beginsWith(text::trim(name), entry);
    case GroupOption::Class: {
        QString mine = text::trim(payClass);
        // This must come before the comparison: an empty class would otherwise equal only an entry
        // that is itself blank.
        if (mine.isEmpty() && emptyClassMatchesAll) return true;
        // List entries are code plus name, so an entry such as "3abc" is cut to "3" before
        // comparing.
        return mine == text::trim(entry).left(1);
    }
    case GroupOption::Unit:
        return text::trimmedEqual(unit, entry);
    case GroupOption::Title:
        return text::trimmedEqual(title, entry);
    }
    return false;
}

dbf::RowSet::Predicate StaffGroup::predicate(const StaffFields& f) const {
    // The group and field names are captured by value, so the predicate stays valid and unchanged
    // when the picker moves on to another choice.
    StaffGroup g = *this;
    return [g, f](const dbf::RowSet::Ref& r) {
        // An empty field name reads as empty text instead of being looked up in the record.
        auto get = [&r](const QString& field) { return field.isEmpty() ? QString() : r.text(field); };
        switch (g.option) {
        case GroupOption::None: return true;
        case GroupOption::Surname: return g.matches(get(f.name), {}, {}, {});
        case GroupOption::Class: return g.matches({}, get(f.payClass), {}, {});
        case GroupOption::Unit: return g.matches({}, {}, get(f.unit), {});
        case GroupOption::Title: return g.matches({}, {}, {}, get(f.title));
        }
        return false;
    };
}

// Counterpart of predicate() for code that walks a table by row number; the table is passed on
// each call and is not held.
std::function<bool(const dbf::Table&, int)> StaffGroup::tableMatch(const StaffFields& f) const {
    StaffGroup g = *this;
    return [g, f](const dbf::Table& t, int row) {
        auto get = [&t, row](const QString& field) { return field.isEmpty() ? QString() : t.text(row, field); };
        switch (g.option) {
        case GroupOption::None: return true;
        case GroupOption::Surname: return g.matches(get(f.name), {}, {}, {});
        case GroupOption::Class: return g.matches({}, get(f.payClass), {}, {});
        case GroupOption::Unit: return g.matches({}, {}, get(f.unit), {});
        case GroupOption::Title: return g.matches({}, {}, {}, get(f.title));
        }
        return false;
    };
}

QStringList surnameEntries(const dbf::Table& staff, const StaffFields& fields) {
    QStringList out;
    for (int r : staff.visibleRows()) {
        QString name = staff.trimmed(r, fields.name);
        // Blank names must be skipped before the next step, because at(0) needs at least one
        // character.
        if (name.isEmpty()) continue;
        // A character outside the basic plane is one character of two code units.
        QString first = name.left(name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1);
        if (!out.contains(first)) out.append(first);
    }
    sortBig5(out);
    return out;
}

QStringList classEntries(const dbf::Table& classes, const dbf::Table* staff, ClassList which, const StaffFields& fields) {
    QSet<QString> used;
    // Without a staff table the set stays empty, so the two "used" lists come out empty, while
    // Named needs no staff at all.
    if (staff && which != ClassList::Named)
        for (int r : staff->visibleRows()) used.insert(staff->trimmed(r, fields.payClass));
    struct Entry {
        QString code, text;
    };
    QList<Entry> list;
    for (int r : classes.visibleRows()) {
        QString code = classes.trimmed(r, u"inx");
        QString name = classes.trimmed(r, u"支薪");
        if (code.isEmpty() || name.isEmpty()) continue;
        if (which != ClassList::Named && !used.contains(code)) continue;
        if (which == ClassList::UsedPaid && lettered(code)) continue;
        // When a code occurs twice, the first visible row supplies the name shown.
        if (std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.code == code; })) continue;
        list.append({code, code + name});
    }
    // Sorting is by code alone, so the name appended to it has no influence on the order.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return big5::compare(a.code, b.code) < 0; });
    QStringList out;
    for (const Entry& e : list) out.append(e.text);
    return out;
}

QStringList orderedEntries(const dbf::Table& list, QStringView nameField) {
    struct Entry {
        QString order, name;
    };
    QList<Entry> rows;
    // No row is filtered out or merged here: repeated names remain separate entries.
    for (int r : list.visibleRows()) rows.append({list.trimmed(r, u"inx"), list.trimmed(r, nameField)});
    std::stable_sort(rows.begin(), rows.end(), [](const Entry& a, const Entry& b) { return big5::compare(a.order, b.order) < 0; });
    QStringList out;
    for (const Entry& e : rows) out.append(e.name);
    return out;
}

StaffGroupPicker::StaffGroupPicker(QWidget* parent) : StaffGroupPicker(Rules(), parent) {}

StaffGroupPicker::StaffGroupPicker(const Rules& rules, QWidget* parent) : QWidget(parent), m_rules(rules) {
    build();
}

void StaffGroupPicker::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    m_caption = new QLabel(m_rules.caption, this);
    row->addWidget(m_caption);
    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
    const QList<std::pair<GroupOption, QString>> options = {
        {GroupOption::Surname, m_rules.firstOption},
        {GroupOption::Class, QStringLiteral("類別")},
        {GroupOption::Unit, QStringLiteral("單位")},
        {GroupOption::Title, QStringLiteral("職稱")},
    };
    for (const auto& [o, caption] : options) {
        auto* b = new QRadioButton(caption, this);
        b->setObjectName(caption);
        // The enum value serves as the button id, so ids and options convert by a plain cast. None
        // has no button, and looking it up gives null.
        m_buttons->addButton(b, int(o));
        row->addWidget(b);
    }
    row->addStretch();
    layout->addLayout(row);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list);
    // idClicked and itemClicked report user clicks only. The setChecked and setCurrentRow calls
    // made by the choose methods therefore don't call back into them.
    connect(m_buttons, &QButtonGroup::idClicked, this, [this](int id) { chooseOption(GroupOption(id)); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { chooseEntry(m_list->row(item)); });
}

// Only the pointers are stored, so the tables must outlive their use here. A list already shown is
// not refreshed until an option is chosen again.
void StaffGroupPicker::setSources(const dbf::Table* staff, const dbf::Table* classes, const dbf::Table* units,
                                  const dbf::Table* titles) {
    m_staff = staff;
    m_classes = classes;
    m_units = units;
    m_titles = titles;
}

QRadioButton* StaffGroupPicker::optionButton(GroupOption option) const {
    return qobject_cast<QRadioButton*>(m_buttons->button(int(option)));
}

QString StaffGroupPicker::currentEntry() const {
    QListWidgetItem* i = m_list->currentItem();
    // A current item that is not selected counts as no choice.
    return i && i->isSelected() ? i->text() : QString();
}

QStringList StaffGroupPicker::entries() const {
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i) out.append(m_list->item(i)->text());
    return out;
}

StaffGroup StaffGroupPicker::shownGroup() const {
    return StaffGroup{m_option, currentEntry(), m_rules.emptyClassMatchesAll};
}

// A source that is null gives an empty list. The old entries are dropped in every case, and no row
// is left current.
void StaffGroupPicker::fill() {
    QStringList entries;
    switch (m_option) {
    case GroupOption::Surname:
        if (m_staff) entries = surnameEntries(*m_staff, m_rules.fields);
        break;
    case GroupOption::Class:
        if (m_classes) entries = classEntries(*m_classes, m_staff, m_rules.classes, m_rules.fields);
        break;
    case GroupOption::Unit:
        if (m_units) entries = orderedEntries(*m_units, u"單位");
        break;
    case GroupOption::Title:
        if (m_titles) entries = orderedEntries(*m_titles, u"職稱");
        break;
    case GroupOption::None:
        break;
    }
    m_list->clear();
    m_list->addItems(entries);
    m_list->setCurrentRow(-1);
}

void StaffGroupPicker::chooseOption(GroupOption option) {
    if (option == GroupOption::None) {
        // reset() also clears m_option, so the assignment below has to follow it. For None the
        // group in force is left alone, yet optionChosen is still emitted.
        reset();
    } else if (QAbstractButton* b = m_buttons->button(int(option))) {
        b->setChecked(true);
    }
    m_option = option;
    fill();
    // The first option alone means everyone; the others keep the group in force until an
    // entry of their list is chosen.
    if (option == GroupOption::Surname) m_group = StaffGroup{GroupOption::Surname, QString(), m_rules.emptyClassMatchesAll};
    emit optionChosen(option);
}

void StaffGroupPicker::chooseEntry(int index) {
    // An index outside the list, or a call with no option chosen, changes nothing and emits
    // nothing.
    if (index < 0 || index >= m_list->count() || m_option == GroupOption::None) return;
    m_list->setCurrentRow(index);
    // The group is stored before the signal goes out, so a slot that calls group() sees the new
    // choice.
    m_group = StaffGroup{m_option, m_list->item(index)->text(), m_rules.emptyClassMatchesAll};
    emit entryChosen(m_group);
}

// The text must match exactly; among identical entries the first is chosen. False means nothing
// was changed.
bool StaffGroupPicker::chooseEntry(const QString& entry) {
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->text() == entry) {
            chooseEntry(i);
            return true;
        }
    }
    return false;
}

void StaffGroupPicker::reset() {
    m_option = GroupOption::None;
    if (QAbstractButton* b = m_buttons->checkedButton()) {
        // An exclusive button group refuses to uncheck its checked button, so exclusivity is
        // lifted for the moment of unchecking.
        m_buttons->setExclusive(false);
        b->setChecked(false);
        m_buttons->setExclusive(true);
    }
    m_list->clear();
}

// The default group has option None, which matches everyone; the buttons and the list keep their
// state.
void StaffGroupPicker::clearGroup() { m_group = StaffGroup(); }

// The option stays chosen, so shownGroup() then returns it with an empty entry.
void StaffGroupPicker::clearList() { m_list->clear(); }

} // namespace lorq::ui
