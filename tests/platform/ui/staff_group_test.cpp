/*
 * Tests the grouping of staff by surname, class, unit or title, from the lists offered to the
 * conditions they produce. The fixture builds four small tables whose blanks, stray spaces and
 * unsorted rows each serve some expectation. Entry functions turn those tables into lists, a
 * StaffGroup turns an option and an entry into a record filter, and the picker joins the two. The
 * picker keeps the group in force apart from the option on show, so the tests check both after
 * each click.
 */
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include "platform/ui/staff_group.h"
#include "support/screen.h"
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>

using namespace lorq;
using namespace lorq::ui;
using dbf::FieldDef;

namespace {

class StaffGroups : public test::TempDirFixture {
protected:
    // GoogleTest makes a new fixture object for each test, so the tables are built afresh and no
    // test sees another's changes.
    void SetUp() override {
        staff = dbf::Table::create(file(QStringLiteral("b1")), {
            FieldDef::text(QStringLiteral("no"), 5),
            FieldDef::text(QStringLiteral("姓名"), 40),
            FieldDef::text(QStringLiteral("支薪"), 1),
            FieldDef::text(QStringLiteral("單位"), 40),
            FieldDef::text(QStringLiteral("職稱"), 40),
        });
        auto person = [this](const char* no, const char* name, const char* cls, const char* unit, const char* title) {
            staff.append({{QStringLiteral("no"), QString::fromUtf8(no)},
                          {QStringLiteral("姓名"), QString::fromUtf8(name)},
                          {QStringLiteral("支薪"), QString::fromUtf8(cls)},
                          {QStringLiteral("單位"), QString::fromUtf8(unit)},
                          {QStringLiteral("職稱"), QString::fromUtf8(title)}});
        };
        // The odd records matter: 00004 has no class, unit or title, 00005 has a blank before the
        // name, and 00006 has no name. Changing one of them shifts the expected numbers in several
        // tests.
        person("00001", "陳美玲", "1", "總務處", "主任秘書");
        person("00002", "王小明", "1", "教務處", "主任");
        person("00003", "李大華", "2", "總務處", "幹事");
        person("00004", "王大同", "", "", "");
        person("00005", " 林志強", "A", "教務處", "主任");
        person("00006", "", "1", "總務處", "");

        // Added out of code order, so that a list in table order would fail. B has no name, and
        // neither 3 nor C is carried by a staff record.
        classes = dbf::Table::create(file(QStringLiteral("a9")), {FieldDef::text(QStringLiteral("inx"), 1),
                                                                  FieldDef::text(QStringLiteral("支薪"), 20)});
        for (auto [code, name] : {std::pair{"2", "兼任"}, {"1", "專任"}, {"3", "約僱"}, {"A", "退休"}, {"B", ""}, {"C", "資遣"}})
            classes.append({{QStringLiteral("inx"), QString::fromUtf8(code)}, {QStringLiteral("支薪"), QString::fromUtf8(name)}});

        // The unit with an empty name has a place of its own, 003, and must appear in the list as
        // a blank entry.
        units = dbf::Table::create(file(QStringLiteral("a7")), {FieldDef::text(QStringLiteral("單位"), 40),
                                                                FieldDef::text(QStringLiteral("inx"), 3)});
        for (auto [name, order] : {std::pair{"教務處", "002"}, {"", "003"}, {"總務處", "001"}})
            units.append({{QStringLiteral("單位"), QString::fromUtf8(name)}, {QStringLiteral("inx"), QString::fromUtf8(order)}});

        // The order "10" is deliberately shorter than the others: by text it sorts after "002",
        // because '1' is greater than '0'.
        titles = dbf::Table::create(file(QStringLiteral("a6")), {FieldDef::text(QStringLiteral("職稱"), 40),
                                                                 FieldDef::text(QStringLiteral("inx"), 3)});
        for (auto [name, order] : {std::pair{"主任秘書", "002"}, {"主任", "001"}, {"幹事", "10"}})
            titles.append({{QStringLiteral("職稱"), QString::fromUtf8(name)}, {QStringLiteral("inx"), QString::fromUtf8(order)}});
    }

    // Staff numbers of the records a group selects, both through a loaded row set and
    // straight over the table: the two forms must agree.
    QStringList chosen(const StaffGroup& g) {
        QStringList fromTable;
        auto match = g.tableMatch();
        for (int r : staff.visibleRows())
            if (match(staff, r)) fromTable.append(staff.trimmed(r, u"no"));
        // The second path loads the records first and filters them with predicate(), where the
        // first asks tableMatch() about each row of the open table.
        dbf::RowSet rows = dbf::RowSet::load(staff).filtered(g.predicate());
        QStringList fromRows;
        for (int i = 0; i < rows.size(); ++i) fromRows.append(rows.trimmed(i, u"no"));
        // A mismatch is reported without stopping the test, and the caller then compares the
        // table's result with its own expectation.
        EXPECT_EQ(fromTable, fromRows);
        return fromTable;
    }

    // The picker is given the addresses of these tables, so they must outlive it; as fixture
    // members they outlast a picker local to a test.
    dbf::Table staff, classes, units, titles;
};

TEST_F(StaffGroups, ListsOfferWhatTheTablesHoldInTheirOrder) {
    // First characters in name order (the Big5 order of the names), blank names left out.
    EXPECT_EQ(surnameEntries(staff), QStringList({QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("林"),
                                                  QStringLiteral("陳")}));
    // Code followed by name, in code order; a class without a name never shows.
    EXPECT_EQ(classEntries(classes, &staff, ClassList::Named),
              QStringList({QStringLiteral("1專任"), QStringLiteral("2兼任"), QStringLiteral("3約僱"),
                           QStringLiteral("A退休"), QStringLiteral("C資遣")}));
    // Used keeps the classes that some staff record carries: 1, 2 and A. 3約僱 and C資遣 drop out
    // because nobody has them.
    EXPECT_EQ(classEntries(classes, &staff, ClassList::Used),
              QStringList({QStringLiteral("1專任"), QStringLiteral("2兼任"), QStringLiteral("A退休")}));
    // UsedPaid leaves out A退休 as well, although record 00005 carries that class.
    EXPECT_EQ(classEntries(classes, &staff, ClassList::UsedPaid),
              QStringList({QStringLiteral("1專任"), QStringLiteral("2兼任")}));
    // Report order by the text of inx, the blank entry included: a two-digit "10" (a new
    // entry before the next login pads it) follows "002".
    EXPECT_EQ(orderedEntries(units, u"單位"), QStringList({QStringLiteral("總務處"), QStringLiteral("教務處"), QString()}));
    EXPECT_EQ(orderedEntries(titles, u"職稱"),
              QStringList({QStringLiteral("主任"), QStringLiteral("主任秘書"), QStringLiteral("幹事")}));
}

TEST_F(StaffGroups, GroupIsAConditionOnTheStaffRecord) {
    // The group's members are given in order: option, entry and, where present, the flag that lets
    // an empty class match every class entry.
    struct Case {
        StaffGroup group;
        QStringList numbers;
        const char* why;
    };
    // An empty entry means different things by option. For None and Surname it selects all six
    // records, while for Class and Unit it is a value to match and selects 00004 alone.
    const Case cases[] = {
        {{GroupOption::None, {}}, {"00001", "00002", "00003", "00004", "00005", "00006"}, "no group: everyone"},
        {{GroupOption::Surname, {}}, {"00001", "00002", "00003", "00004", "00005", "00006"}, "the first option alone: everyone"},
        {{GroupOption::Surname, QStringLiteral("王")}, {"00002", "00004"}, "names beginning with the character"},
        {{GroupOption::Surname, QStringLiteral("林")}, {"00005"}, "the name is trimmed first"},
        {{GroupOption::Class, QStringLiteral("1專任")}, {"00001", "00002", "00006"}, "the entry's first character is the code"},
        {{GroupOption::Class, QStringLiteral("1專任"), true}, {"00001", "00002", "00004", "00006"},
         "where an empty class is listed under every class"},
        {{GroupOption::Class, {}}, {"00004"}, "no entry: only an empty class"},
        {{GroupOption::Unit, QStringLiteral("總務處")}, {"00001", "00003", "00006"}, "trimmed unit equal"},
        {{GroupOption::Unit, {}}, {"00004"}, "the blank unit entry"},
        {{GroupOption::Title, QStringLiteral("主任")}, {"00002", "00005"}, "a title that begins another is not it"},
    };
    for (const Case& c : cases) EXPECT_EQ(chosen(c.group), c.numbers) << c.why;
}

TEST_F(StaffGroups, PickerFillsItsListAndSetsTheGroupInForce) {
    StaffGroupPicker picker;
    // Without Rules the picker uses its defaults, which the checks below pin: the caption, the
    // first option's text, and a class list limited to what UsedPaid gives.
    picker.setSources(&staff, &classes, &units, &titles);
    picker.resize(360, 220);
    EXPECT_EQ(picker.captionLabel()->text(), QStringLiteral("範　圍"));
    EXPECT_EQ(picker.optionButton(GroupOption::Surname)->text(), QStringLiteral("全部"));
    ASSERT_TRUE(test::activate(&picker));
    QSignalSpy entries(&picker, &StaffGroupPicker::entryChosen);

    QTest::mouseClick(picker.optionButton(GroupOption::Class), Qt::LeftButton);
    EXPECT_EQ(picker.option(), GroupOption::Class);
    EXPECT_EQ(picker.entries(), QStringList({QStringLiteral("1專任"), QStringLiteral("2兼任")}));
    // Choosing an option fills the list but does not yet put a group in force; that takes a click
    // on an entry.
    EXPECT_TRUE(picker.group().isNone());
    QListWidget* list = picker.list();
    // The click goes to the viewport because item rectangles are in viewport coordinates. Item 1
    // is the second entry, 2兼任.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(entries.count(), 1);
    EXPECT_EQ(picker.group().option, GroupOption::Class);
    EXPECT_EQ(picker.group().entry, QStringLiteral("2兼任"));
    EXPECT_EQ(chosen(picker.group()), QStringList({QStringLiteral("00003")}));
    test::shoot(&picker, QStringLiteral("staff_group_picker"));

    // Another option fills its list; the group stays until an entry of it is chosen.
    QTest::mouseClick(picker.optionButton(GroupOption::Unit), Qt::LeftButton);
    EXPECT_EQ(picker.entries(), QStringList({QStringLiteral("總務處"), QStringLiteral("教務處"), QString()}));
    EXPECT_EQ(picker.group().entry, QStringLiteral("2兼任"));
    EXPECT_EQ(picker.shownGroup().option, GroupOption::Unit);
    // shownGroup() pairs the option on show with no entry, which for units means a blank unit,
    // hence 00004. group() still holds the class chosen before.
    EXPECT_EQ(chosen(picker.shownGroup()), QStringList({QStringLiteral("00004")}));

    // The first option clears it: everyone.
    QTest::mouseClick(picker.optionButton(GroupOption::Surname), Qt::LeftButton);
    // Four surnames come from six records: 王 occurs twice and is listed once, and the record
    // without a name adds none.
    EXPECT_EQ(picker.entries().size(), 4);
    EXPECT_EQ(chosen(picker.group()).size(), 6);

    // After a reset no option is checked, which differs from the first option being chosen, though
    // both select everyone.
    picker.reset();
    EXPECT_EQ(picker.option(), GroupOption::None);
    EXPECT_TRUE(picker.entries().isEmpty());
    EXPECT_EQ(picker.optionButton(GroupOption::Surname)->isChecked(), false);
}

TEST_F(StaffGroups, PickerTakesTheScreensCaptionAndFirstOption) {
    StaffGroupPicker::Rules rules;
    rules.caption = QStringLiteral("顯示選項：");
    rules.firstOption = QStringLiteral("姓氏");
    rules.classes = ClassList::Named;
    rules.emptyClassMatchesAll = true;
    StaffGroupPicker picker(rules);
    picker.setSources(&staff, &classes, &units, &titles);
    EXPECT_EQ(picker.captionLabel()->text(), QStringLiteral("顯示選項："));
    EXPECT_EQ(picker.optionButton(GroupOption::Surname)->text(), QStringLiteral("姓氏"));
    picker.chooseOption(GroupOption::Class);
    // Named lists a class whether or not staff carry it: 1, 2, 3, A and C, leaving out the
    // nameless B.
    EXPECT_EQ(picker.entries().size(), 5);
    ASSERT_TRUE(picker.chooseEntry(QStringLiteral("3約僱")));
    // Nobody has class 3, so the one match comes from emptyClassMatchesAll, which lets 00004 with
    // its empty class through.
    EXPECT_EQ(chosen(picker.group()), QStringList({QStringLiteral("00004")}));
}

} // namespace
