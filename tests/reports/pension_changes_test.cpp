// The pension-fund change records and their editor, driven through its widgets.
#include "pension_fixture.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "reports/pension_changes.h"
#include "reports/screens/pension_changes_editor.h"
#include "support/screen.h"
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace lorq;
using namespace lorq::reports;
using namespace lorq::reports::test;

namespace {

// The editor works on the same d3 and b1 objects the tests hold, so a test presses a button and
// then reads d3 directly to see what was stored.
class ChangesEditor : public PensionFixture {
protected:
    void SetUp() override {
        PensionFixture::SetUp();
        d3 = Table::open(table("d3"), dbf::OpenMode::Exclusive);
        // The base fixture puts three change records into d3. They are removed before the editor
        // is built, so its grid starts empty and the counts below start from 0.
        changes::removeAll(d3);
        b1 = Table::open(table("b1"));
        editor = std::make_unique<PensionChangesEditor>(d3, b1);
        editor->resize(1000, 400);
    }
    // The editor goes first because it was built on d3 and b1. Both are closed before the base
    // class tears down the installation they live in.
    void TearDown() override {
        editor.reset();
        d3.close();
        b1.close();
        PensionFixture::TearDown();
    }
    // A name that is not found fails the expectation but still comes back as null, and callers use
    // the result at once, so the name must be that of a real widget of type T.
    template <class T> T* find(const char* name) {
        T* w = editor->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { find<QAbstractButton>(name)->click(); }
    // Qt sends activated only when a user chooses an entry, not on setCurrentIndex, so the signal
    // is emitted by hand to make the editor react as it would to a click.
    void pick(const char* combo, const char* text) {
        QComboBox* c = find<QComboBox>(combo);
        const int i = c->findText(QString::fromUtf8(text));
        ASSERT_GE(i, 0) << text;
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    QStringList names() const {
        QStringList out;
        auto* c = editor->findChild<QComboBox*>(QStringLiteral("Combo3"));
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
    QString box(const char* name) { return find<QLineEdit>(name)->text(); }
    // Turns each grid row into one string with its cells joined by "|", so a whole grid compares
    // as a list. Every cell must hold an item.
    QStringList grid() {
        auto* g = find<QTableWidget>("異動資料");
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->columnCount(); ++c) cells << g->item(r, c)->text();
            out << cells.join(u'|');
        }
        return out;
    }

    Table d3, b1;
    std::unique_ptr<PensionChangesEditor> editor;
};

TEST_F(ChangesEditor, AGroupListsItsStaffAndANameFillsIdAndPayPoint) {
    struct Case {
        const char* group;
        QStringList names;
        const char* person;
        const char* id;
        const char* payPoint;
    };
    // The pay point is the stored grade with a "0" in front: 0600 gives 00600 and 625 gives 0625.
    // The military grade A2 gives an empty box.
    const Case cases[] = {
        {"公務人員", {"己公務", "甲公務"}, "甲公務", "A123456789", "00600"},
        {"教育人員", {"丁教師", "丙教師", "庚教師"}, "丙教師", "C123456789", "00800"},
        {"教育人員", {"丁教師", "丙教師", "庚教師"}, "庚教師", "G123456789", "0625"}, // grade 625: pay point 0625
        {"軍職人員", {"戊軍人"}, "戊軍人", "E123456789", ""}, // no pay point for the military
    };
    // This teacher is added after the editor was built and still appears in the list, so the names
    // cannot have been fixed at construction.
    b1.append({{QStringLiteral("no"), t("00007")}, {QStringLiteral("姓名"), t("庚教師")}, {QStringLiteral("區月"), t("教")},
               {QStringLiteral("月支"), t("625")}, {QStringLiteral("身分證"), t("G123456789")}});
    for (const Case& c : cases) {
        // Puts something in the box first; otherwise the check that choosing a group empties it
        // could pass on a box that was never filled.
        find<QLineEdit>("身分證")->setText(QStringLiteral("X"));
        click(c.group);
        EXPECT_EQ(names(), c.names) << c.group << ": by the bytes of the name";
        EXPECT_EQ(box("身分證"), QString()) << "choosing a group empties the boxes";
        pick("Combo3", c.person);
        EXPECT_EQ(box("身分證"), QString::fromUtf8(c.id));
        EXPECT_EQ(box("薪俸點"), QString::fromUtf8(c.payPoint));
    }
}

TEST_F(ChangesEditor, SavingTwiceKeepsOneRecordWithTheSecondChange) {
    click("教育人員");
    pick("Combo3", "丙教師");
    find<QLineEdit>("出生年月日")->setText(QStringLiteral("070/03/15"));
    find<QLineEdit>("生效日期")->setText(QStringLiteral("114/05/01"));
    find<ui::Edit>("補(退)金額")->setNumber(Decimal(12500));
    pick("Combo5", "加入");
    // Combo6 is filled according to the choice in Combo5, so Combo5 has to be picked first, here
    // and for the second change.
    EXPECT_EQ(find<QComboBox>("Combo6")->count(), 5);
    pick("Combo6", "新加入");
    click("正確存檔");
    EXPECT_EQ(grid(), QStringList({"教育人員|丙教師|加入|114/05/01|12,500"}));

    // The person is not picked again: saving leaves the name in the boxes, and the second save
    // therefore replaces the record of the same person instead of adding one.
    pick("Combo5", "俸點變更");
    pick("Combo6", "考績晉級");
    find<ui::Edit>("補(退)金額")->setNumber(Decimal(-800));
    click("正確存檔");
    ASSERT_EQ(d3.visibleCount(), 1);
    EXPECT_EQ(d3.trimmed(0, u"類別"), QStringLiteral("俸點變更"));
    EXPECT_EQ(d3.trimmed(0, u"原因"), QStringLiteral("考績晉級"));
    EXPECT_EQ(d3.trimmed(0, u"姓名"), QStringLiteral("丙教師"));
    EXPECT_EQ(d3.trimmed(0, u"薪俸"), QStringLiteral("00800"));
    // The group is stored as a number, 2 for teachers.
    EXPECT_EQ(d3.integer(0, u"身分"), 2);
    EXPECT_EQ(d3.integer(0, u"金額"), -800);
    // Years are typed in the Republic of China calendar: 70 + 1911 = 1981.
    EXPECT_EQ(d3.date(0, u"出生"), QDate(1981, 3, 15));

    // A click on the name in the grid brings the record back into the boxes.
    click("清空畫面");
    EXPECT_EQ(find<QComboBox>("Combo3")->count(), 0);
    // Clearing emptied the name list, so loading has to select the group and refill the list
    // before it can show the name.
    editor->loadFromGrid(0);
    EXPECT_TRUE(find<QRadioButton>("教育人員")->isChecked());
    EXPECT_EQ(find<QComboBox>("Combo3")->currentText(), QStringLiteral("丙教師"));
    // The box is written from the stored date, not from what was typed, so 070 comes back as 70.
    EXPECT_EQ(box("出生年月日"), QStringLiteral("70/03/15"));
    EXPECT_EQ(find<QComboBox>("Combo6")->currentText(), QStringLiteral("考績晉級"));
    EXPECT_EQ(find<ui::Edit>("補(退)金額")->number(), Decimal(-800));
    lorq::test::shoot(editor.get(), QStringLiteral("pension_changes_editor"));
}

TEST_F(ChangesEditor, ADateBoxThatHoldsNoDateSavesNothingAndSaysWhich) {
    click("公務人員");
    pick("Combo3", "甲公務");
    struct Case {
        const char* birth;
        const char* effective;
        const char* refused; // the box named in the message, "" when the record is saved
    };
    // The saving case must stay last: the refused ones expect d3 to hold no record at all.
    const Case cases[] = {
        {"070/02/30", "114/05/01", "出生年月日"}, // no 30th of February
        {"", "114/13/01", "生效日期"},
        {"", "五月一日", "生效日期"},
        {"", "", ""}, // empty boxes are empty dates
    };
    for (const Case& c : cases) {
        // A new script for each case starts with an empty list of prompts, so the count below
        // covers this case alone.
        prompt::Script script;
        find<QLineEdit>("出生年月日")->setText(QString::fromUtf8(c.birth));
        find<QLineEdit>("生效日期")->setText(QString::fromUtf8(c.effective));
        click("正確存檔");
        if (*c.refused) {
            ASSERT_EQ(script.asked.size(), 1) << c.refused;
            EXPECT_TRUE(script.lastText().startsWith(QStringLiteral("「%1」").arg(QString::fromUtf8(c.refused))))
                << script.lastText().toStdString();
            EXPECT_EQ(d3.visibleCount(), 0) << "nothing saved";
        } else {
            EXPECT_TRUE(script.asked.isEmpty());
            ASSERT_EQ(d3.visibleCount(), 1);
            // An empty box is stored as an empty date, which reads back as an invalid QDate.
            EXPECT_FALSE(d3.date(0, u"生效").isValid());
        }
    }
}

TEST_F(ChangesEditor, RemovalsAskFirstAndCancelKeepsEverything) {
    click("公務人員");
    pick("Combo3", "甲公務");
    click("正確存檔");
    click("軍職人員");
    pick("Combo3", "戊軍人");
    click("正確存檔");
    ASSERT_EQ(grid().size(), 2);
    EXPECT_TRUE(grid()[0].startsWith(QStringLiteral("公務人員|甲公務"))) << "ordered by group";

    prompt::Script script;
    // The answers are used up in order, one for each question: clear all, delete one, clear all,
    // clear all. Another question anywhere in between would shift every later answer.
    script.then(prompt::Answer::Cancel).then(prompt::Answer::Ok).then(prompt::Answer::Cancel).then(prompt::Answer::Ok);
    click("清除全部資料");
    EXPECT_EQ(d3.visibleCount(), 2) << "Cancel removes nothing";
    click("刪除本筆"); // the chosen 戊軍人
    EXPECT_EQ(d3.visibleCount(), 1);
    // visibleCount leaves out rows marked as deleted, while rowCount would still include them.
    // Both being 1 shows that the row is gone from the table.
    EXPECT_EQ(d3.rowCount(), 1) << "removed and packed";
    EXPECT_EQ(find<QComboBox>("Combo3")->count(), 0) << "the boxes are emptied";
    click("清除全部資料");
    EXPECT_EQ(d3.visibleCount(), 1);
    click("清除全部資料");
    EXPECT_EQ(d3.visibleCount(), 0);
    EXPECT_EQ(grid(), QStringList());
    ASSERT_EQ(script.asked.size(), 4);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("確認刪除「退撫基金異動資料」??"));
    EXPECT_EQ(script.asked[1].text, QStringLiteral("確認刪除本筆??"));
    EXPECT_EQ(script.asked[1].title, QStringLiteral("薪資管理作業"));
    EXPECT_EQ(script.asked[1].icon, prompt::Icon::Question);

    // Without a chosen name, saving and deleting do nothing and ask nothing.
    click("刪除本筆");
    click("正確存檔");
    // Still the four questions from above; a prompt from either button would have made it more.
    EXPECT_EQ(script.asked.size(), 4);
    EXPECT_EQ(d3.visibleCount(), 0);
}

} // namespace

#include "reports/screens/xb4_screen.h"
#include "shell/function_screens.h"
#include <QCheckBox>

namespace {

// Built on the plain pension fixture, not on ChangesEditor, so d3 keeps its three records for the
// screen to show.
class ChangesOnReportScreen : public lorq::reports::test::PensionFixture {};

TEST_F(ChangesOnReportScreen, TheBoxShowsAndHidesTheEditorOverTheScreensRecords) {
    // The screen needs these tables as well and the fixture does not create them. Existing ones
    // are kept, and each new one is closed at once so that the screen can open it.
    for (const char* name : {"b3", "a7", "a9"})
        if (!Table::exists(table(name))) Table::create(table(name), data::schema(QString::fromUtf8(name)).fields).close();
    const shell::FunctionScreen* f = shell::findFunctionScreen(QStringLiteral("A10"));
    ASSERT_NE(f, nullptr);
    // The dialog is made without a parent, so this pointer owns it; screen below is only a typed
    // view of the same object.
    std::unique_ptr<QDialog> made(f->make(nullptr));
    auto* screen = dynamic_cast<Xb4Screen*>(made.get());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(lorq::test::activate(screen));
    auto* box = screen->findChild<QCheckBox*>(QStringLiteral("輸入「退撫基金」異動資料"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(screen->findChild<PensionChangesEditor*>(), nullptr) << "hidden when the screen opens";
    box->click();
    // The editor comes into being at the first tick of the box. Unticking hides it without
    // destroying it, so this pointer stays good for the checks that follow.
    auto* editor = screen->findChild<PensionChangesEditor*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    auto* grid = editor->findChild<QTableWidget*>(QStringLiteral("異動資料"));
    EXPECT_EQ(grid->rowCount(), 3) << "the records already kept";
    box->click();
    EXPECT_FALSE(editor->isVisible());
    box->click();
    EXPECT_TRUE(editor->isVisible());
    // This is the screen's own release, not that of the unique_ptr, so made still deletes the
    // dialog.
    screen->release();
}

} // namespace
