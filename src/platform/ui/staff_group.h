#pragma once
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include <QWidget>
#include <functional>

class QButtonGroup;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

namespace lorq::ui {

// The options of the staff group picker. The first option is captioned "全部" on some
// screens and "姓氏" on others; it lists the first characters of the staff names.
enum class GroupOption { None, Surname, Class, Unit, Title };

// Which pay classes the "類別" list offers (classes with an empty name never show).
enum class ClassList {
    Named,    // every class of `a9` with a name
    Used,     // those that at least one staff record has
    UsedPaid, // those that at least one staff record has, without the lettered classes A to D
};

// The field names of the record a group is matched against (the staff record `b1` unless
// a screen matches the rows of another table carrying the same data).
struct StaffFields {
    QString name = QStringLiteral("姓名");
    QString payClass = QStringLiteral("支薪");
    QString unit = QStringLiteral("單位");
    QString title = QStringLiteral("職稱");
};

// A chosen group: an option and a list entry. It is a condition on a staff record, applied
// in C++ to each record and never turned into query text.
//   Surname: the trimmed name begins with the entry (an empty entry: everyone);
//   Class:   the trimmed pay class equals the entry's first character (the class code), and,
//            when `emptyClassMatchesAll`, a record with an empty pay class matches every entry;
//   Unit, Title: the trimmed unit (title) equals the trimmed entry;
//   None:    everyone.
struct StaffGroup {
    GroupOption option = GroupOption::None;
    QString entry;
    bool emptyClassMatchesAll = false;

    bool isNone() const { return option == GroupOption::None; }
    bool matches(QStringView name, QStringView payClass, QStringView unit, QStringView title) const;
    dbf::RowSet::Predicate predicate(const StaffFields& fields = {}) const;
    std::function<bool(const dbf::Table&, int row)> tableMatch(const StaffFields& fields = {}) const;
};

// The lists the picker offers, from the tables: the distinct first characters of the staff
// names in name order; the pay classes as code followed by name, in code order; the units
// (`a7.單位`) or titles (`a6.職稱`) in their report order `inx`, the blank entry included.
QStringList surnameEntries(const dbf::Table& staff, const StaffFields& fields = {});
QStringList classEntries(const dbf::Table& classes, const dbf::Table* staff, ClassList which,
                         const StaffFields& fields = {});
QStringList orderedEntries(const dbf::Table& list, QStringView nameField);

// The staff group picker: a caption ("範　圍" unless the screen names another), the four
// options and one list. Choosing an option fills the list; choosing a list entry sets the
// group in force, which stays until another entry is chosen or the first option is chosen
// again (the first option alone means everyone).
class StaffGroupPicker : public QWidget {
    Q_OBJECT
public:
    struct Rules {
        QString caption = QStringLiteral("範　圍");
        QString firstOption = QStringLiteral("全部"); // or "姓氏"
        ClassList classes = ClassList::UsedPaid;
        bool emptyClassMatchesAll = false;
        StaffFields fields;
    };
    explicit StaffGroupPicker(QWidget* parent = nullptr);
    explicit StaffGroupPicker(const Rules& rules, QWidget* parent = nullptr);

    // The tables the lists are filled from (not owned): staff `b1`, pay classes `a9`,
    // units `a7`, titles `a6`.
    void setSources(const dbf::Table* staff, const dbf::Table* classes, const dbf::Table* units,
                    const dbf::Table* titles);

    GroupOption option() const { return m_option; }
    // The group in force.
    StaffGroup group() const { return m_group; }
    // The option shown with the list's current entry (empty when none is current).
    StaffGroup shownGroup() const;
    QString currentEntry() const;
    QStringList entries() const;

    // As the clerk's choices.
    void chooseOption(GroupOption option);
    void chooseEntry(int index);
    bool chooseEntry(const QString& entry);
    // No option and an empty list; the group in force stays (see clearGroup).
    void reset();
    void clearGroup();
    // Empties the list only.
    void clearList();

    QLabel* captionLabel() const { return m_caption; }
    QRadioButton* optionButton(GroupOption option) const;
    QListWidget* list() const { return m_list; }
    const Rules& rules() const { return m_rules; }

signals:
    void optionChosen(lorq::ui::GroupOption option);
    void entryChosen(const lorq::ui::StaffGroup& group);

private:
    void build();
    void fill();
    Rules m_rules;
    const dbf::Table* m_staff = nullptr;
    const dbf::Table* m_classes = nullptr;
    const dbf::Table* m_units = nullptr;
    const dbf::Table* m_titles = nullptr;
    GroupOption m_option = GroupOption::None;
    StaffGroup m_group;
    QLabel* m_caption = nullptr;
    QButtonGroup* m_buttons = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace lorq::ui
