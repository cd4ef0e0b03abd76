/*
 * Drives the pay standards screen by clicking year, category and view and typing into the grid,
 * then checks the dbf/a2 row behind a cell through a second table handle in the same process. A
 * choice goes in the order year, category, view, because switching the year clears the category.
 * An edit is stored when its cell is left, so typing is followed by Tab or a move of the focus.
 * Leaving the screen removes rows without pay and packs the table, and several tests look at the
 * table or the pay lookups only after that.
 */
#include "master/screens/xa2_screen.h"
#include "master/standards.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/grid.h"
#include "support/fixture.h"
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QTest>
#include "support/screen.h"

using namespace lorq;
using master::Xa2Screen;

namespace {

QByteArray readAll(const QString& path) { return test::readFile(path); }

// Like key() below, takes no target widget, so the caller first moves the focus to the cell or
// editor meant.
void keys(const QString& text) { test::typeIntoFocus(text); }

void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { test::pressKey(k, m); }

// The a2 rows as (區分, 薪額, 職務) texts, in stored order.
QStringList keysOf(const dbf::Table& a2) {
    // Only visible rows are listed. A post without a grade gives an empty middle part, as in
    // 教||組長.
    QStringList out;
    for (int r : a2.visibleRows())
        out.append(a2.trimmed(r, u"區分") + u'|' + a2.trimmed(r, u"薪額") + u'|' + a2.trimmed(r, u"職務"));
    return out;
}

} // namespace

class Xa2ScreenTest : public test::RootFixture {
protected:
    QString a2File() const { return root::table(QStringLiteral("dbf/a2")); }

    static void open(Xa2Screen& s) {
        s.show();
        s.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    }
    static QAbstractButton* button(Xa2Screen& s, const QString& name) {
        auto* b = s.findChild<QAbstractButton*>(name);
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b;
    }
    // Clicks near the left edge, at the mark of a radio button or check box, where a click in the
    // middle could fall beyond the caption.
    static void click(Xa2Screen& s, const QString& name) {
        if (QAbstractButton* b = button(s, name)) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // Year 本 or 上, a category caption, and a view 1 or 2 (0: the category has one view).
    static void choose(Xa2Screen& s, const QString& year, const QString& category, int view = 0) {
        // The year has to come first, since switching it clears the category. Left at 0 for a
        // category of two views, view leaves the grid empty.
        click(s, QStringLiteral("年度_") + year);
        click(s, QStringLiteral("身分_") + category);
        if (view > 0) click(s, QStringLiteral("顯示_%1").arg(view));
    }
    static ui::Grid* grid(Xa2Screen& s) { return s.findChild<ui::Grid*>(QStringLiteral("標準")); }
    static QStringList headers(ui::Grid* g) {
        QStringList out;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            out.append(g->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        return out;
    }
    static QString shown(ui::Grid* g, int row, int column) { return g->model()->index(row, column).data().toString(); }
    // Goes to a cell as the clerk's arrow keys do (the cell left before is left).
    static void go(ui::Grid* g, int row, int column) {
        g->setFocus();
        g->setCurrentIndex(g->model()->index(row, column));
    }
    // Types over a cell's value and leaves the cell with Tab.
    static void enter(ui::Grid* g, int row, int column, const QString& text) {
        // F2 opens the editor, and Ctrl+A with Delete empties it so that the text replaces the old
        // value and is not added to it. Tab then ends the edit and stores it.
        go(g, row, column);
        key(Qt::Key_F2);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        keys(text);
        key(Qt::Key_Tab);
    }
    static int rowOf(const dbf::Table& a2, QStringView category, QStringView field, QStringView key) {
        for (int r : a2.visibleRows())
            if (a2.trimmed(r, u"區分") == category && a2.trimmed(r, field) == key) return r;
        return -1;
    }
    // Without keyField all visible rows of the category count; with it only those where that field
    // is not blank, which is how a post view picks its rows.
    static int count(const dbf::Table& a2, QStringView category, QStringView keyField = {}) {
        int n = 0;
        for (int r : a2.visibleRows())
            if (a2.trimmed(r, u"區分") == category && (keyField.isEmpty() || !a2.trimmed(r, keyField).isEmpty())) ++n;
        return n;
    }
    void addRow(const QList<std::pair<QString, dbf::Value>>& values) {
        dbf::Table a2 = dbf::Table::open(a2File(), dbf::OpenMode::Exclusive);
        a2.append(values);
    }
};

// One screen serves all the cases, so each choice must also clear what the one before left in the
// grid.
TEST_F(Xa2ScreenTest, ChoicesShowTheViewOfTheYearAndCategory) {
    struct Case {
        const char* year;
        const char* category;
        int view;
        QStringList headers;
        const char* rowsOf;   // the a2 category the view lists
        const char* keyField; // rows listed: all of the category when null, else those with this key
        bool adds;            // the key column is typed into and a blank row follows
        const char* why;
    };
    // Pads to eight, because the grid keeps eight columns and heads the unused ones with blanks.
    auto h = [](std::initializer_list<const char*> names) {
        QStringList out;
        for (const char* n : names) out.append(QString::fromUtf8(n));
        while (out.size() < 8) out.append(QString());
        return out;
    };
    const Case cases[] = {
        {"本", "公", 1, h({"薪點", "月支薪額", "公保保額", "健保保額", "福利互助額"}), "公", nullptr, false,
         "the grade view lists every 公 row, the post rows with a blank grade"},
        {"本", "公", 2, h({"職等", "專業加給", "職務加給", "職加免稅額"}), "公", "職務", false, "only the rows with a post"},
        {"上", "公", 1, h({"薪點", "月支薪額"}), "公", nullptr, false, "the previous standard's columns"},
        {"本", "教", 1, h({"薪額", "月支薪額", "專業有教分", "專業加給"}), "教", nullptr, false, "teachers' grades"},
        {"本", "教", 2, h({"職務", "職務加給", "職加免稅額"}), "教", "職務", true, "teachers' posts take new rows"},
        {"上", "教", 2, h({"職務", "職務加給"}), "教", "職務", false, "no view adds rows under 上"},
        {"本", "職", 0, h({"職務", "月支薪額", "專業加給", "職務加給", "職加免稅額", "公保保額", "勞保保額", "健保保額"}),
         "職", nullptr, true, "all eight columns"},
        {"本", "保", 0, h({"級別", "月支薪額"}), "保", nullptr, true, "preschool levels take new rows"},
        {"本", "警消", 2, h({"職等", "專業加給", "職務加給", "職加免稅額", "技術加給", "危險加給"}), "警", "職務", false,
         "police posts"},
        {"上", "警消", 2, h({"職等", "專業加給", "職務加給"}), "警", "職務", false, "police posts, previous standard"},
    };
    Xa2Screen s;
    open(s);
    ui::Grid* g = grid(s);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->model()->rowCount(), 0) << "nothing is shown before a category is chosen";
    dbf::Table a2 = dbf::Table::open(a2File());
    for (const Case& c : cases) {
        choose(s, QString::fromUtf8(c.year), QString::fromUtf8(c.category), c.view);
        // Counted from the table as it stands. A view that takes new rows has one more, the blank
        // row: teachers' posts show their count plus one. The button 警消 lists rows stored under 警.
        const int listed = count(a2, QString::fromUtf8(c.rowsOf), c.keyField ? QString::fromUtf8(c.keyField) : QString());
        EXPECT_EQ(headers(g), c.headers) << c.why;
        EXPECT_EQ(g->model()->rowCount(), listed + (c.adds ? 1 : 0)) << c.why;
        EXPECT_EQ(bool(g->model()->flags(g->model()->index(0, 0)) & Qt::ItemIsEditable), c.adds) << c.why;
        EXPECT_EQ(g->columns()[0].inputMethod, c.adds) << c.why;
    }

    // The view choice shows only for the categories with two views, with their captions.
    auto* views = s.findChild<QGroupBox*>(QStringLiteral("顯示"));
    choose(s, QStringLiteral("本"), QStringLiteral("公"));
    EXPECT_TRUE(views->isVisible());
    EXPECT_EQ(button(s, QStringLiteral("顯示_1"))->text(), QStringLiteral("俸點有關"));
    EXPECT_EQ(button(s, QStringLiteral("顯示_2"))->text(), QStringLiteral("職等有關"));
    EXPECT_EQ(g->model()->rowCount(), 0) << "a category of two views waits for the view";
    choose(s, QStringLiteral("本"), QStringLiteral("工"));
    EXPECT_EQ(button(s, QStringLiteral("顯示_1"))->text(), QStringLiteral("薪點有關"));
    EXPECT_FALSE(button(s, QStringLiteral("顯示_1"))->isChecked()) << "a new category clears the view";
    choose(s, QStringLiteral("本"), QStringLiteral("醫"));
    EXPECT_FALSE(views->isVisible());

    // The grid shows the rows as stored, 0 as nothing.
    choose(s, QStringLiteral("本"), QStringLiteral("公"), 1);
    // rowOf finds the first 公 row with the grade of table row 0; the result 0 confirms that table
    // row 0 belongs to 公, so it can stand for grid row 0 below.
    const int first = rowOf(a2, u"公", u"薪額", a2.trimmed(0, u"薪額"));
    ASSERT_EQ(first, 0);
    EXPECT_EQ(shown(g, 0, 0), a2.trimmed(0, u"薪額"));
    EXPECT_EQ(shown(g, 0, 1), ui::NumberMask::of(u"###,###").format(a2.number(0, u"月支")));
    EXPECT_EQ(shown(g, 0, 4), QString()) << "a mutual-aid amount of 0";
    s.grab().save(test::screensDir() + QStringLiteral("/xa2_pay_standards.png"));
}

TEST_F(Xa2ScreenTest, SwitchingTheYearLeavesNoCategoryAndAnEmptyGrid) {
    Xa2Screen s;
    open(s);
    ui::Grid* g = grid(s);
    choose(s, QStringLiteral("本"), QStringLiteral("教"), 2);
    ASSERT_GT(g->model()->rowCount(), 0);
    click(s, QStringLiteral("年度_上"));
    EXPECT_EQ(s.category(), QString());
    for (const char* c : {"軍", "公", "警消", "員", "工", "醫", "職", "教", "保"})
        EXPECT_FALSE(button(s, QStringLiteral("身分_") + QString::fromUtf8(c))->isChecked()) << c;
    EXPECT_FALSE(s.findChild<QGroupBox*>(QStringLiteral("顯示"))->isVisible());
    EXPECT_EQ(g->model()->rowCount(), 0);
    // Eight empty strings, not an empty list: the columns remain.
    EXPECT_EQ(headers(g), QStringList(8));
    EXPECT_EQ(s.year(), master::standards_edit::Year::Previous);
}

// Held for the screen alone: another program gets not even a shared hold of it.
TEST_F(Xa2ScreenTest, AnotherProgramCannotOpenThePayStandardsWhileTheScreenIsOpen) {
    // flock runs the command true once it gets the lock, and so gives 0; with --nonblock it gives
    // 1 at once when the lock is held elsewhere.
    auto sharedHold = [this] {
        return test::run(QStringLiteral("/usr/bin/flock"),
                         {QStringLiteral("--shared"), QStringLiteral("--nonblock"), a2File(), QStringLiteral("true")});
    };
    {
        Xa2Screen s;
        EXPECT_EQ(sharedHold(), 1);
        s.release();
    }
    EXPECT_EQ(sharedHold(), 0) << "free again once the screen is left";
}

// Every grid row writes into the a2 row it shows. The post rows of a grade view all show a
// blank grade key; were they written into the first row with a blank grade, merely passing
// through them would copy each one's 健保 bracket over that row's.
TEST_F(Xa2ScreenTest, EachGridRowWritesIntoTheRowItShows) {
    const QByteArray before = readAll(a2File());
    dbf::Table a2 = dbf::Table::open(a2File());
    // The count of graded 公 rows serves as a row number. The table begins with those rows, so with
    // 40 of them, numbered 0 to 39, row 40 is the first post. The assertions below check that this
    // row and the next have no grade.
    const int firstPost = rowOf(a2, u"公", u"職務", a2.trimmed(count(a2, u"公", u"薪額"), u"職務"));
    ASSERT_GT(firstPost, 0);
    ASSERT_TRUE(a2.trimmed(firstPost, u"薪額").isEmpty());
    const int secondPost = firstPost + 1;
    ASSERT_TRUE(a2.trimmed(secondPost, u"薪額").isEmpty());
    // With equal brackets, one row written over the other would not show.
    ASSERT_NE(a2.integer(firstPost, u"健保"), a2.integer(secondPost, u"健保"));

    Xa2Screen s;
    open(s);
    ui::Grid* g = grid(s);
    choose(s, QStringLiteral("本"), QStringLiteral("公"), 1);
    // Passing through every cell without typing writes every row back as it stands.
    for (int r = 0; r < g->model()->rowCount(); ++r)
        for (int c = 0; c < 5; ++c) go(g, r, c);
    // Takes the focus out of the grid so that the last cell is left too and its row written like
    // the others.
    button(s, QStringLiteral("年度_本"))->setFocus();
    EXPECT_EQ(readAll(a2File()), before);

    const int firstHealth = int(a2.integer(firstPost, u"健保"));
    // Table row numbers serve as grid rows here, as this view lists the 公 rows in stored order
    // from table row 0. Column 3 is 健保保額.
    enter(g, secondPost, 3, QStringLiteral("123456"));
    EXPECT_EQ(a2.integer(secondPost, u"健保"), 123456);
    EXPECT_EQ(a2.integer(firstPost, u"健保"), firstHealth) << "the first post row is not the one edited";

    // The mask takes six digits; under 上 the previous standard's column is written.
    enter(g, 1, 2, QStringLiteral("1234567"));
    // The seventh digit is dropped: 1234567 is stored as 123456.
    EXPECT_EQ(a2.integer(1, u"公保"), 123456);
    // Kept because column 1 edits 月支 under 本 but 原月支 under 上; the edit below must leave the
    // current figure alone.
    const int64_t pay = a2.integer(1, u"月支");
    choose(s, QStringLiteral("上"), QStringLiteral("公"), 1);
    enter(g, 1, 1, QStringLiteral("54321"));
    EXPECT_EQ(a2.integer(1, u"原月支"), 54321);
    EXPECT_EQ(a2.integer(1, u"月支"), pay);
}

// Follows one new post through blank, paid, unpaid and paid again. While 月支 is not 0 the post's
// name also stands in 薪額, the grade field. At the end basePay finds the post under that name.
TEST_F(Xa2ScreenTest, PostOfTheZhiCategoryCarriesItsGradeWhileItHasAMonthlyPay) {
    Xa2Screen s;
    open(s);
    ui::Grid* g = grid(s);
    choose(s, QStringLiteral("本"), QStringLiteral("職"));
    ASSERT_EQ(g->model()->rowCount(), 1) << "only the blank row";
    dbf::Table a2 = dbf::Table::open(a2File());
    const int stored = a2.rowCount();

    enter(g, 0, 0, QStringLiteral("組員"));
    ASSERT_EQ(a2.rowCount(), stored + 1) << "a new post is appended at the end";
    const int r = stored;
    EXPECT_EQ(a2.trimmed(r, u"區分"), QStringLiteral("職"));
    EXPECT_EQ(a2.trimmed(r, u"職務"), QStringLiteral("組員"));
    EXPECT_EQ(a2.trimmed(r, u"薪額"), QString());
    EXPECT_EQ(g->model()->rowCount(), 2) << "a blank row follows the new one";

    struct Step {
        const char* pay;
        const char* grade;
        const char* why;
    };
    const Step steps[] = {
        {"30000", "組員", "a monthly pay makes the post a base-pay grade"},
        {"0", "", "without one it loses the grade"},
        {"31000", "組員", "and regains it"},
    };
    for (const Step& st : steps) {
        enter(g, 0, 1, QString::fromUtf8(st.pay));
        EXPECT_EQ(a2.number(r, u"月支"), Decimal::fromString(QString::fromUtf8(st.pay))) << st.why;
        EXPECT_EQ(a2.trimmed(r, u"薪額"), QString::fromUtf8(st.grade)) << st.why;
    }
    enter(g, 0, 3, QStringLiteral("2000"));
    EXPECT_EQ(a2.integer(r, u"主管"), 2000);
    EXPECT_EQ(a2.integer(r, u"月支"), 31000) << "the whole row is written";

    // The same post typed again in the blank row is refused: its zeros would go over the post.
    prompt::Script script;
    // Grid row 1 is the blank row. The refusal shows as one recorded prompt, no added row and
    // unchanged amounts in the first.
    enter(g, 1, 0, QStringLiteral("組員"));
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_TRUE(script.asked[0].text.contains(QStringLiteral("組員")));
    EXPECT_EQ(a2.rowCount(), stored + 1);
    EXPECT_EQ(a2.integer(r, u"月支"), 31000);
    EXPECT_EQ(a2.integer(r, u"主管"), 2000);
    EXPECT_EQ(shown(g, 1, 0), QString()) << "the typed key is taken back";
    // Closed before the release, which packs the table and can renumber its rows.
    a2.close();

    s.release();
    master::PayStandards after = master::PayStandards::load();
    master::BasePay base = after.basePay(u"職", u"組員");
    EXPECT_TRUE(base.found);
    EXPECT_EQ(base.pay, 31000);
}

// Three rows without pay must go: 員 999, which has only a 健保 of 1, the level 一級 and the post 幹事.
// 組長 stays because of its 5000.
TEST_F(Xa2ScreenTest, LeavingRemovesTheRowsWithoutPay) {
    // A row whose only amount is outside 月支, 專業 and 主管.
    addRow({{QStringLiteral("區分"), QStringLiteral("員")}, {QStringLiteral("薪額"), QStringLiteral("999")},
            {QStringLiteral("健保"), Decimal(1)}});
    QStringList shipped;
    {
        dbf::Table a2 = dbf::Table::open(a2File());
        shipped = keysOf(a2);
        // The added 員 row was appended last, so taking off the last key gives the list as it was
        // before.
        shipped.removeLast();
    }
    {
        Xa2Screen s;
        open(s);
        ui::Grid* g = grid(s);
        choose(s, QStringLiteral("本"), QStringLiteral("保"));
        enter(g, 0, 0, QStringLiteral("一級")); // a new level left without amounts
        choose(s, QStringLiteral("本"), QStringLiteral("教"), 2);
        // The blank row is the last one. Once 組長 fills it a new blank follows, which is why 幹事
        // goes to blank + 1.
        const int blank = g->model()->rowCount() - 1;
        enter(g, blank, 0, QStringLiteral("組長"));
        enter(g, blank, 1, QStringLiteral("5000"));
        // A post typed and left at once by the return button.
        go(g, blank + 1, 0);
        key(Qt::Key_F2);
        keys(QStringLiteral("幹事"));
        // The editor is still open here, so leaving must end the edit before it removes rows, or
        // 幹事 could stay behind.
        click(s, QStringLiteral("回主畫面"));
        EXPECT_TRUE(s.isReleased());
    }
    dbf::Table a2 = dbf::Table::open(a2File());
    EXPECT_EQ(keysOf(a2), shipped + QStringList{QStringLiteral("教||組長")})
        << "the shipped rows keep their order, the added post with pay stays at the end";
    EXPECT_EQ(a2.rowCount(), a2.visibleCount()) << "the table is packed";
    EXPECT_EQ(a2.integer(a2.rowCount() - 1, u"主管"), 5000);
}

// Sets up three neighbouring 工 rows: 250 and 230 without a post and 240 holding 技工. Only 技工 has a
// 專業, 13, so its copying can be followed. The view lists just 技工 and the blank row at first.
TEST_F(Xa2ScreenTest, NewWorkerPostsGoIntoTheFirstWorkerRowWithoutAPost) {
    auto worker = [](const char* grade, const char* post, int pay, int professional) {
        return QList<std::pair<QString, dbf::Value>>{
            {QStringLiteral("區分"), QStringLiteral("工")}, {QStringLiteral("薪額"), QString::fromUtf8(grade)},
            {QStringLiteral("職務"), QString::fromUtf8(post)}, {QStringLiteral("月支"), Decimal(pay)},
            {QStringLiteral("專業"), Decimal(professional)}};
    };
    addRow(worker("250", "", 11, 0));
    addRow(worker("240", "技工", 12, 13));
    addRow(worker("230", "", 14, 0));
    prompt::Script script;
    Xa2Screen s;
    open(s);
    ui::Grid* g = grid(s);
    choose(s, QStringLiteral("本"), QStringLiteral("工"), 2);
    ASSERT_EQ(g->model()->rowCount(), 2);
    dbf::Table a2 = dbf::Table::open(a2File());
    const int stored = a2.rowCount();
    const int r250 = rowOf(a2, u"工", u"薪額", u"250");
    const int r240 = r250 + 1, r230 = r250 + 2;

    // A listed post renamed: the new name takes the first 工 row without a post and the row's
    // amounts; the old post keeps its own.
    enter(g, 0, 0, QStringLiteral("工友"));
    EXPECT_EQ(a2.trimmed(r250, u"職務"), QStringLiteral("工友"));
    EXPECT_EQ(a2.integer(r250, u"專業"), 13);
    EXPECT_EQ(a2.trimmed(r240, u"職務"), QStringLiteral("技工"));
    EXPECT_EQ(a2.integer(r240, u"專業"), 13);
    enter(g, 0, 1, QStringLiteral("21"));
    EXPECT_EQ(a2.integer(r250, u"專業"), 21) << "the grid row now writes under its new name";
    EXPECT_EQ(a2.integer(r240, u"專業"), 13);

    // Grid row 1 is still the blank row, for the rename added none. Row 250 is taken now and 240
    // holds 技工, so 230 is the first one free.
    enter(g, 1, 0, QStringLiteral("司機"));
    EXPECT_EQ(a2.trimmed(r230, u"職務"), QStringLiteral("司機"));
    EXPECT_TRUE(script.asked.isEmpty());

    // Every 工 row holds a post now: the next new post is not stored, and the clerk is told.
    enter(g, 2, 0, QStringLiteral("廚工"));
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理作業"));
    EXPECT_TRUE(script.asked[0].text.contains(QStringLiteral("廚工")));
    EXPECT_EQ(a2.rowCount(), stored) << "no 工 row is appended";
    EXPECT_EQ(rowOf(a2, u"工", u"職務", u"廚工"), -1);
    EXPECT_EQ(shown(g, 2, 0), QString()) << "the typed post is taken back";

    // A post renamed to another post that has a row: refused, both rows as they were.
    enter(g, 1, 0, QStringLiteral("技工"));
    ASSERT_EQ(script.asked.size(), 2);
    EXPECT_TRUE(script.asked[1].text.contains(QStringLiteral("技工")));
    EXPECT_EQ(shown(g, 1, 0), QStringLiteral("司機"));
    EXPECT_EQ(a2.trimmed(r230, u"職務"), QStringLiteral("司機"));
    EXPECT_EQ(a2.integer(r240, u"專業"), 13);

    // Choosing again lists the posts anew from the table. Until now the grid showed only 工友 and
    // 司機, as its first row moved from 技工 to 工友; 技工 comes back between them in stored order.
    choose(s, QStringLiteral("本"), QStringLiteral("工"), 2);
    QStringList posts;
    for (int i = 0; i + 1 < g->model()->rowCount(); ++i) posts.append(shown(g, i, 0));
    EXPECT_EQ(posts, (QStringList{QStringLiteral("工友"), QStringLiteral("技工"), QStringLiteral("司機")}));
}

// The shipped table's rows all carry pay, so walking both 公 views and leaving keeps every
// bracket: the lookups answer as before, and an outside reader sees the same 健保 column.
TEST_F(Xa2ScreenTest, BracketLookupAnswersTheSameAfterTheScreenIsLeft) {
    const master::PayStandards before = master::PayStandards::load();
    const QList<int64_t> brackets = before.bracketList();
    ASSERT_GT(brackets.size(), 10);
    QList<int64_t> amounts{0, 1, brackets.last() + 1};
    // Tries each bracket and its neighbours, so 30000 would add 29999, 30000 and 30001: a bracket
    // that moved by one or vanished would show near its edge. 0, 1 and an amount above the last
    // bracket cover the ends.
    for (int64_t b : brackets) amounts << b - 1 << b << b + 1;

    {
        Xa2Screen s;
        open(s);
        ui::Grid* g = grid(s);
        for (int view : {1, 2}) {
            choose(s, QStringLiteral("本"), QStringLiteral("公"), view);
            // Stops on 健保保額 in the first view and 專業加給 in the second; each move leaves a cell and
            // writes its row back. The last cell of the second view is left only by the release.
            for (int r = 0; r < g->model()->rowCount(); ++r) go(g, r, view == 1 ? 3 : 1);
        }
        s.release();
    }
    const master::PayStandards after = master::PayStandards::load();
    EXPECT_EQ(after.bracketList(), brackets);
    for (int64_t a : amounts) EXPECT_EQ(after.insuredBracket(a), before.insuredBracket(a)) << a;
    EXPECT_EQ(after.rows().size(), before.rows().size());

    QByteArray out;
    // dbfread skips records marked deleted and yields the rest in file order, so both content and
    // order are compared. The assertion needs python3 with dbfread installed; a failed import
    // gives a nonzero exit.
    ASSERT_EQ(test::run(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import dbfread,sys\n"
                                        "print(' '.join(str(int(r['健保'])) for r in dbfread.DBF(sys.argv[1],encoding='cp950')))"),
                         a2File()},
                        &out),
              0);
    QStringList health;
    for (const master::StandardRow& r : before.rows()) health.append(QString::number(r.healthInsured));
    EXPECT_EQ(QString::fromUtf8(out).trimmed(), health.join(u' '));
}
