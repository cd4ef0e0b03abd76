// The non-fixed deductions screen driven as the clerk drives it: the deduction mode and the
// working key, items, whom, the grid edits, the list operations, the copy, the exports, the
// import and the exit.
#include "deductions_support.h"
#include "support/printing.h"
#include "payroll/print_conventions.h"
#include "platform/report/output.h"
#include <QTemporaryDir>
#include "payroll/screens/xb3_screen.h"
#include "platform/core/big5.h"
#include "platform/core/rocdate.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/grid.h"
#include "platform/ui/lists.h"
#include "platform/ui/pickers.h"
#include "platform/ui/staff_group.h"
#include "shell/function_screens.h"
#include "support/screen.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace lorq::payroll::test {
namespace {

// Sends real mouse and key events to the widgets of an Xb3Screen and checks both what the widgets
// show and what the tables on disk hold. Each screen test first sets the deduction mode and any
// rows it needs, then calls open(), then acts through the fixture's helpers, which find widgets by
// object name. Prompts, file choices and program launches are answered or recorded by objects that
// live for one scope, so no test waits for a person.
class Xb3Test : public DeductionsTest {
protected:
    void SetUp() override {
        DeductionsTest::SetUp();
        // The clock is held because tests pick 114 from the year lists, the ROC year of 2025;
        // under the real date that entry could be gone.
        roc::Clock::set(QDateTime(QDate(2025, 3, 15), QTime(9, 0))); // years 113, 114, 115
    }
    void TearDown() override {
        // The screen is null if a test never opened it, and already released where the test checks
        // the exit itself. It goes before the clock is reset and the base fixture takes down its
        // data.
        if (screen && !screen->isReleased()) screen->release();
        screen.reset();
        roc::Clock::reset();
        DeductionsTest::TearDown();
    }
    // Writes the mode into the first record of a1: 0 is standing mode, 1 is per-month mode. Tests
    // call it before open(), and the exclusively opened table is local, so it does not outlast the
    // call.
    static void setMode(int mode) {
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")), dbf::OpenMode::Exclusive);
        a1.setNumber(0, u"非扣", Decimal(mode));
    }
    // Uses EXPECT because a function that returns a value cannot contain ASSERT; a failed
    // activation is recorded and the test goes on.
    Xb3Screen& open() {
        screen = std::make_unique<Xb3Screen>();
        EXPECT_TRUE(lorq::test::activate(screen.get()));
        return *screen;
    }

    // A name that is not found is recorded as a failure and comes back as null. W narrows the
    // search, so a widget of another class with the same name does not match.
    template <class W = QWidget>
    W* find(const QString& name) const {
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
    // The list is spread over four grids, 名1 to 名4, so page numbers start at 1 here, while the
    // rows and columns inside a grid start at 0.
    ui::Grid* grid(int page) const { return find<ui::Grid>(QStringLiteral("名%1").arg(page)); }
    ui::StaffGroupPicker* picker() const { return find<ui::StaffGroupPicker>(QStringLiteral("顯現方式")); }

    // Closing a popup can leave the window inactive for a moment. Waiting for it to be active
    // again keeps the next keystrokes from going astray.
    static void settle(QWidget* w) {
        QWidget* win = w->window();
        win->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(win));
        QCoreApplication::processEvents();
    }
    // Chooses through the popup and the Return key, because setting the index in code would not
    // emit the signals that Qt keeps for a choice by the user. An entry that is absent fails the
    // test but leaves only this helper.
    void pick(const QString& list, const QString& text) {
        QComboBox* c = find<QComboBox>(list);
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->showPopup();
        QAbstractItemView* v = c->view();
        v->setCurrentIndex(v->model()->index(i, 0));
        QTest::keyClick(v, Qt::Key_Return);
        settle(c);
    }
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        // Clicks near the left edge, not in the middle: a check box or radio button reacts only on
        // its indicator and caption, which may end well before the middle of a wide widget.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    void click(const QString& name) { click(button(name)); }
    // Types into a box and leaves it for the remark box.
    void typeInto(const QString& name, const QString& text) {
        // Old text is selected first so that typing replaces it. Moving the focus away matters
        // because the screen acts on an entry when its box is left. For 備註 itself the last step
        // changes nothing, so that text is typed but the box is not left.
        ui::Edit* e = find<ui::Edit>(name);
        e->setFocus();
        e->selectAll();
        lorq::test::type(e, text);
        find<ui::Edit>(QStringLiteral("備註"))->setFocus();
        QCoreApplication::processEvents();
    }
    // The radio buttons of the picker carry their caption as object name.
    void chooseOption(const QString& caption) { click(picker()->findChild<QRadioButton*>(caption)); }
    // Needs an option chosen before it, since that fills the list. The click goes to the viewport,
    // where item views receive their mouse events, and the coordinates of visualItemRect are
    // relative to it.
    void chooseEntry(const QString& entry) {
        QListWidget* list = picker()->list();
        const auto items = list->findItems(entry, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << entry.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        QCoreApplication::processEvents();
    }
    void clickItem(const QString& name) {
        auto* list = find<ui::EntryList>(QStringLiteral("項目表"));
        const auto items = list->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << name.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        QCoreApplication::processEvents();
    }
    void clickCell(int page, int row, int column) {
        ui::Grid* g = grid(page);
        // A cell outside the visible part has a rectangle outside the viewport, and a click there
        // would hit nothing, so the cell is scrolled into view first.
        g->scrollTo(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, column)).center());
        QCoreApplication::processEvents();
    }
    // Column 2 is the amount. The click gives the focus to whatever widget edits the cell, so the
    // keys go to the focus widget and not to the grid, and Tab leaves the cell, which completes
    // the entry. The text must be Latin-1, as digits and a minus sign are.
    void typeInCell(int page, int row, const QString& text) {
        clickCell(page, row, 2);
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // The rows of a page: "no name amount-as-shown".
    QStringList page(int p) const {
        // The model is read, not the painted cells, so rows scrolled out of sight count too. The
        // last trim drops the blank before an empty amount: a person without one reads "00003 陳一".
        QStringList out;
        QAbstractItemModel* m = grid(p)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << QStringLiteral("%1 %2 %3").arg(m->index(r, 0).data().toString().trimmed(),
                                                  m->index(r, 1).data().toString().trimmed(),
                                                  m->index(r, 2).data().toString().trimmed())
                       .trimmed();
        return out;
    }
    // The text as shown, with thousands separators; it is empty, not "0", after the listed amounts
    // are deleted.
    QString total() const { return find<ui::Edit>(QStringLiteral("合計"))->text(); }
    int rowOfName(int p, const QString& name) const {
        QAbstractItemModel* m = grid(p)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 1).data().toString().trimmed() == name) return r;
        return -1;
    }

    // Null until open() creates it.
    std::unique_ptr<Xb3Screen> screen;
};

TEST_F(Xb3Test, StandingModeWritesRowsWithAnEmptyKeyThroughTheGridAndTheNameClicks) {
    setMode(0);
    open();
    // Standing rows have no month, so the year and month boxes stay disabled, and whom to list
    // cannot be chosen until there is an item.
    EXPECT_FALSE(find<QComboBox>(QStringLiteral("年別"))->isEnabled());
    EXPECT_FALSE(find<QComboBox>(QStringLiteral("月份"))->isEnabled());
    EXPECT_FALSE(picker()->isEnabled());
    for (const char* b : {"讀入預設", "刪除所列", "核對已有", "讀入指定檔案1", "讀入指定檔案2", "匯出檔案"})
        EXPECT_FALSE(button(QString::fromUtf8(b))->isEnabled()) << b;
    for (const char* b : {"列印存底", "列印扣款證明", "轉為Excel檔", "清空畫面", "回主畫面"})
        EXPECT_TRUE(button(QString::fromUtf8(b))->isEnabled()) << b;

    // A new name is added to the catalogue with its name and class only, and chosen.
    typeInto(QStringLiteral("項目"), QStringLiteral("伙食費"));
    {
        // Read in its own block so that this handle on a3 is gone before the screen is used again.
        dbf::Table a3 = dbf::Table::open(table("a3"));
        ASSERT_EQ(a3.rowCount(), 1);
        EXPECT_EQ(a3.trimmed(0, u"非固"), QStringLiteral("伙食費"));
        EXPECT_EQ(a3.integer(0, u"發扣"), 2);
        EXPECT_EQ(a3.text(0, u"稅_類").trimmed(), QString());
    }
    EXPECT_EQ(find<ui::EntryList>(QStringLiteral("項目表"))->entries(), QStringList({"伙食費"}));
    EXPECT_TRUE(picker()->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("核對已有"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("讀入指定檔案1"))->isEnabled());

    // The surname option lists at once the staff of the monthly classes, in name order.
    chooseOption(QStringLiteral("姓氏"));
    QStringList shown;
    // Keeps only the staff number, the part before the first blank.
    for (const QString& l : page(1)) shown << l.section(u' ', 0, 0);
    // Big5 order: 王 A4FD, 李 A7F5, 林 AA4C, 張 B169, 陳 B3AF; 00004 is of class A.
    EXPECT_EQ(shown, QStringList({"00001", "00002", "00005", "00006", "00003"}));
    EXPECT_TRUE(button(QStringLiteral("讀入預設"))->isEnabled());

    // Row 1 is 00002 in the order just checked. The amount is in b3 as soon as the cell is left;
    // there is no separate save.
    typeInCell(1, 1, QStringLiteral("1500"));
    EXPECT_EQ(rows(), QStringList({"|00002|伙食費|2|1500"}));
    EXPECT_EQ(total(), QStringLiteral("1,500"));

    // A name click with no default amount writes an empty row; with one, the default; a
    // second click takes it back to 0.
    clickCell(1, 0, 1);
    EXPECT_TRUE(rows().contains("|00001|伙食費|2|0"));
    typeInto(QStringLiteral("預設金額"), QStringLiteral("300"));
    clickCell(1, 0, 1);
    EXPECT_TRUE(rows().contains("|00001|伙食費|2|300"));
    // 1500 of 00002 plus the default 300 of 00001.
    EXPECT_EQ(total(), QStringLiteral("1,800"));
    clickCell(1, 0, 1);
    EXPECT_TRUE(rows().contains("|00001|伙食費|2|0"));
    EXPECT_EQ(total(), QStringLiteral("1,500"));
    lorq::test::shoot(screen.get(), QStringLiteral("xb3_standing"));

    // The exit removes the rows of amount 0, of every class.
    addRows({{"11403", "00003", "加班費", 1, 0}});
    // Released here and not in TearDown, so that the effect on the table can still be checked. Of
    // the three rows only the 1500 remains.
    screen->release();
    EXPECT_EQ(rows(), QStringList({"|00002|伙食費|2|1500"}));
}

TEST_F(Xb3Test, PerMonthModeNeedsAMonthBeforeTheItemAndWritesUnderItsKey) {
    setMode(1);
    {
        dbf::Table a3 = dbf::Table::open(table("a3"), dbf::OpenMode::Exclusive);
        a3.append({{QStringLiteral("非固"), dbf::Value(QStringLiteral("互助金"))}, {QStringLiteral("發扣"), dbf::Value(Decimal(2))}});
        // A payable item, class 1, which the list of this screen has to leave out.
        a3.append({{QStringLiteral("非固"), dbf::Value(QStringLiteral("加班費"))}, {QStringLiteral("發扣"), dbf::Value(Decimal(1))}});
    }
    // The same person and item under the month and under the empty key. The 5 must neither be
    // shown for the month nor be changed by what follows.
    addRows({{"11403", "00002", "互助金", 2, 700}, {"", "00002", "互助金", 2, 5}});
    open();
    EXPECT_EQ(find<ui::EntryList>(QStringLiteral("項目表"))->entries(), QStringList({"互助金"})) << "deduction items only";
    clickItem(QStringLiteral("互助金"));
    EXPECT_FALSE(picker()->isEnabled()) << "an item before a month enables nothing";
    EXPECT_FALSE(button(QStringLiteral("核對已有"))->isEnabled());

    pick(QStringLiteral("年別"), QStringLiteral("114"));
    pick(QStringLiteral("月份"), QStringLiteral("03"));
    EXPECT_TRUE(find<ui::Edit>(QStringLiteral("項目"))->text().isEmpty()) << "choosing a month clears the item";
    // The item has to be clicked again, because its name and the working key only count together
    // once the month is known.
    clickItem(QStringLiteral("互助金"));
    EXPECT_TRUE(picker()->isEnabled());

    chooseOption(QStringLiteral("單位"));
    chooseEntry(QStringLiteral("教務處"));
    // 700 comes from the row of 11403. 陳一 has no row yet and is listed without an amount.
    EXPECT_EQ(page(1), QStringList({"00002 李小華 700", "00003 陳一"}));
    typeInCell(1, 1, QStringLiteral("-40"));
    EXPECT_TRUE(rows().contains("11403|00003|互助金|2|-40"));

    // The check lists the non-zero rows of the key and opens the copy.
    click(QStringLiteral("核對已有"));
    EXPECT_EQ(page(1), QStringList({"00002 李小華 700", "00003 陳一 -40"}));
    EXPECT_TRUE(button(QStringLiteral("顯示讀取至指定月份"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("匯出檔案"))->isEnabled());

    {
        // No answer is prepared: the click must stop before any question.
        prompt::Script script;
        pick(QStringLiteral("扣款年"), QStringLiteral("114"));
        click(QStringLiteral("顯示讀取至指定月份"));
        EXPECT_TRUE(script.asked.isEmpty()) << "no target month: nothing is asked or written";
        // The focus moves to the box that still has to be filled.
        EXPECT_EQ(QApplication::focusWidget(), find<QComboBox>(QStringLiteral("扣款月")));
    }
    {
        prompt::Script script;
        // One answer is prepared although two prompts are recorded: the first asks for consent,
        // the second only reports the end.
        script.then(prompt::Answer::Ok);
        pick(QStringLiteral("扣款月"), QStringLiteral("04"));
        click(QStringLiteral("顯示讀取至指定月份"));
        ASSERT_EQ(script.asked.size(), 2);
        EXPECT_EQ(script.asked[0].text, QStringLiteral("將所示項目金額\n讀入 114 年 04 月??"));
        EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理作業"));
        EXPECT_EQ(script.asked[1].text, QStringLiteral("讀取完畢!!"));
    }
    const QStringList after = rows();
    EXPECT_TRUE(after.contains("11404|00002|互助金|2|700"));
    EXPECT_TRUE(after.contains("11404|00003|互助金|2|-40"));
    // Had the copy read the standing row as well, this 5 would have been mixed into the month's
    // amounts.
    EXPECT_TRUE(after.contains("|00002|互助金|2|5")) << "the standing row is no row of a month";

    // Default load, then deletion, ask first and act on the listed persons.
    {
        prompt::Script script;
        // The answers are used in order: the first for the default load, the second for the
        // deletion.
        script.then(prompt::Answer::Ok).then(prompt::Answer::Ok);
        typeInto(QStringLiteral("預設金額"), QStringLiteral("25"));
        click(QStringLiteral("讀入預設"));
        EXPECT_EQ(script.asked[0].text, QStringLiteral("確認每人     25 元 ??"));
        EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理系統"));
        // The default replaces the amounts of both listed persons, the negative one included.
        EXPECT_EQ(page(1), QStringList({"00002 李小華 25", "00003 陳一 25"}));
        click(QStringLiteral("刪除所列"));
        EXPECT_EQ(script.asked[1].text, QStringLiteral("確認去除已輸入金額??"));
        // Deletion takes the rows away but keeps the persons on the page, with blank amounts and
        // an empty total.
        EXPECT_EQ(page(1), QStringList({"00002 李小華", "00003 陳一"}));
        EXPECT_EQ(total(), QString());
    }
    EXPECT_FALSE(rows().contains("11403|00002|互助金|2|25"));
}

// Item A checked, item B chosen, the copy pressed: item B's rows of the target month stay
// and nothing of item A is recorded under item B.
TEST_F(Xb3Test, ChoosingAnotherItemLeavesNothingToCopy) {
    setMode(1);
    {
        dbf::Table a3 = dbf::Table::open(table("a3"), dbf::OpenMode::Exclusive);
        for (const char* name : {"互助金", "伙食費"})
            a3.append({{QStringLiteral("非固"), dbf::Value(QString::fromUtf8(name))}, {QStringLiteral("發扣"), dbf::Value(Decimal(2))}});
    }
    // The 90 is the row at risk: a copy under the newly chosen item would replace that item's rows
    // of 11404.
    addRows({{"11403", "00001", "互助金", 2, 700}, {"11404", "00002", "伙食費", 2, 90}});
    open();
    pick(QStringLiteral("年別"), QStringLiteral("114"));
    pick(QStringLiteral("月份"), QStringLiteral("03"));
    clickItem(QStringLiteral("互助金"));
    // The check of the first item enables the copy, and the target month is then filled in
    // completely, so the change of item is the only thing left that can block it.
    click(QStringLiteral("核對已有"));
    pick(QStringLiteral("扣款年"), QStringLiteral("114"));
    pick(QStringLiteral("扣款月"), QStringLiteral("04"));
    ASSERT_TRUE(button(QStringLiteral("顯示讀取至指定月份"))->isEnabled());

    clickItem(QStringLiteral("伙食費"));
    EXPECT_FALSE(button(QStringLiteral("顯示讀取至指定月份"))->isEnabled());
    EXPECT_FALSE(find<QComboBox>(QStringLiteral("扣款年"))->isEnabled());
    prompt::Script script;
    // Consent is prepared on purpose. If the copy did start it would run to its end, and the
    // comparison of the rows would show the damage.
    script.then(prompt::Answer::Ok).then(prompt::Answer::Ok);
    // Qt sends no click from a disabled button, so no prompt is recorded.
    click(QStringLiteral("顯示讀取至指定月份"));
    EXPECT_TRUE(script.asked.isEmpty());
    EXPECT_EQ(rows(), QStringList({"11403|00001|互助金|2|700", "11404|00002|伙食費|2|90"}));
}

TEST_F(Xb3Test, FourPagesHoldTheListAfterALoadAndAfterTheCheck) {
    setMode(0);
    {
        dbf::Table b1 = dbf::Table::open(table("b1"), dbf::OpenMode::Exclusive);
        // 90 staff of one class, numbered 10000 to 10089 and named 甲00 to 甲89, so that name order
        // and number order agree.
        for (int i = 0; i < 90; ++i)
            b1.append({{QStringLiteral("no"), dbf::Value(QStringLiteral("1%1").arg(i, 4, 10, QLatin1Char('0')))},
                       {QStringLiteral("姓名"), dbf::Value(QStringLiteral("甲%1").arg(i, 2, 10, QLatin1Char('0')))},
                       {QStringLiteral("支薪"), dbf::Value(QStringLiteral("3"))}});
    }
    open();
    typeInto(QStringLiteral("項目"), QStringLiteral("伙食費"));
    chooseOption(QStringLiteral("類別"));
    // Takes the entry that starts with 3 whatever text follows. If there is none, the empty string
    // matches no entry and the helper fails.
    chooseEntry(picker()->entries().filter(QRegularExpression(QStringLiteral("^3"))).value(0));
    // After a load from the picker the pages take 27, 27 and 30 persons and the fourth the rest:
    // 90 − 84 = 6.
    EXPECT_EQ(page(1).size(), 27);
    EXPECT_EQ(page(2).size(), 27);
    EXPECT_EQ(page(3).size(), 30);
    EXPECT_EQ(page(4).size(), 6);
    // A person on the fourth page is written like any other.
    typeInCell(4, 5, QStringLiteral("9"));
    EXPECT_EQ(rows(), QStringList({"|10089|伙食費|2|9"}));
    {
        prompt::Script script;
        script.then(prompt::Answer::Ok);
        // The check lists only persons with a non-zero amount, so each of the 90 needs one before
        // it can fill four pages.
        typeInto(QStringLiteral("預設金額"), QStringLiteral("1"));
        click(QStringLiteral("讀入預設"));
    }
    click(QStringLiteral("核對已有"));
    // The check splits the same 90 persons differently: three pages of 28, and again 6 on the
    // last.
    EXPECT_EQ(page(1).size(), 28);
    EXPECT_EQ(page(2).size(), 28);
    EXPECT_EQ(page(3).size(), 28);
    EXPECT_EQ(page(4).size(), 6);
    // 90 persons at 1 each; the 9 typed earlier was overwritten by the default.
    EXPECT_EQ(total(), QStringLiteral("90"));
}

TEST_F(Xb3Test, AnItemInUseIsNotRemovedAndAFreeOneIs) {
    setMode(0);
    {
        dbf::Table a3 = dbf::Table::open(table("a3"), dbf::OpenMode::Exclusive);
        for (const char* n : {"互助金", "伙食費"})
            a3.append({{QStringLiteral("非固"), dbf::Value(QString::fromUtf8(n))}, {QStringLiteral("發扣"), dbf::Value(Decimal(2))}});
    }
    // The class differs from that of the catalogue entry, so the refusal depends on the name
    // alone.
    addRows({{"11403", "00001", "互助金", 1, 100}}); // a payable row bears the name
    open();
    auto* list = find<ui::EntryList>(QStringLiteral("項目表"));
    prompt::Script script;
    // Index 0 is 互助金 and index 1 is 伙食費, in the order they were appended.
    EXPECT_FALSE(list->offerRemoval(0));
    EXPECT_EQ(script.notices, QStringList({"本項名稱使用中，不可刪除"}));
    EXPECT_TRUE(list->offerRemoval(1));
    // Lets pending events run before the list is read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->entries(), QStringList({"互助金"}));
    dbf::Table a3 = dbf::Table::open(table("a3"));
    EXPECT_EQ(a3.rowCount(), 1) << "deleted and packed";
}

TEST_F(Xb3Test, TheImportReplacesTheItemsRowsAndShowsWhatItRead) {
    setMode(1);
    // A row of the same key and item, there to be replaced by the first import.
    addRows({{"11403", "00003", "互助金", 2, 9}});
    const QString csv = root() + QStringLiteral("/in.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each line can match in one way only. The first has an unknown name and the ID of 00002,
        // the second has the name of 00003 and no ID. Reading by name gives 20 for 00003, reading
        // by ID gives 30 for 00002, and the other line is left unread.
        f.write(big5::encodeOrThrow(QStringLiteral("姓名,金額,身分證\r\n別名,30,B234567890\r\n陳一,20,\r\n"), QStringLiteral("csv")));
    }
    open();
    pick(QStringLiteral("年別"), QStringLiteral("114"));
    pick(QStringLiteral("月份"), QStringLiteral("03"));
    typeInto(QStringLiteral("項目"), QStringLiteral("互助金"));
    // Ticked before both imports, which shows that the first button ignores it.
    find<QCheckBox>(QStringLiteral("身分證"))->setChecked(true);

    struct Case {
        const char* button;
        QStringList listed;
        const char* message;
    };
    const Case cases[] = {
        {"讀入指定檔案1", {"00003 陳一 20"}, "共計讀入 1 筆  /  1 人  資料"}, // the first always matches by name
        {"讀入指定檔案2", {"00002 李小華 30"}, "共計讀入 1 筆  /  1 人  資料"}, // the second by ID when the box is ticked
    };
    for (const Case& c : cases) {
        ui::pick::Script files;
        // The path handed over in place of a choice in the file dialog.
        files.then(csv);
        prompt::Script script;
        // Catches the launch that follows an import with unread lines, so no program is started by
        // the test.
        launcher::Recorder recorder;
        click(QString::fromUtf8(c.button));
        EXPECT_EQ(page(1), c.listed) << c.button;
        ASSERT_FALSE(script.asked.isEmpty());
        EXPECT_EQ(script.asked[0].text, QString::fromUtf8(c.message)) << c.button;
        EXPECT_EQ(recorder.launches.size(), 1) << "one line is unread each time";
    }
    {
        // With no path prepared the choice counts as cancelled.
        ui::pick::Script files; // cancelled: nothing happens
        prompt::Script script;
        click(QStringLiteral("讀入指定檔案1"));
        EXPECT_TRUE(script.asked.isEmpty());
    }
    // Only the second import's row is left: it replaced the 20 that the first one had written for
    // 00003.
    EXPECT_EQ(rows(), QStringList({"11403|00002|互助金|2|30"}));
}

TEST_F(Xb3Test, TheExportsWriteTheirWorkbooks) {
    setMode(1);
    // The 5 of the month before must not reach the workbook, as the mode is per month.
    addRows({{"11403", "00002", "互助金", 2, 700}, {"11402", "00002", "互助金", 2, 5}});
    open();
    pick(QStringLiteral("年別"), QStringLiteral("114"));
    pick(QStringLiteral("月份"), QStringLiteral("03"));
    typeInto(QStringLiteral("項目"), QStringLiteral("互助金"));
    // The check has to come first, since it is what enables 匯出檔案.
    click(QStringLiteral("核對已有"));
    prompt::Script script;
    // This export asks for no path and writes to a fixed file name.
    click(QStringLiteral("匯出檔案"));
    EXPECT_EQ(script.lastText(),
              QStringLiteral("檔案產出於「") + QDir::toNativeSeparators(root::file(QStringLiteral("非固扣.xls"))) + QStringLiteral("」"));
    EXPECT_TRUE(QFile::exists(root::file(QStringLiteral("非固扣.xls"))));

    const QString chosen = root() + QStringLiteral("/out.xls");
    ui::pick::Script files;
    // The second export asks where to write, so its path is prepared before the click.
    files.then(chosen);
    click(QStringLiteral("轉為Excel檔"));
    EXPECT_EQ(script.lastText(), QStringLiteral("指定項目「非固定應發資料」已產出於指定路徑!!"));
    // The workbook as xlrd reads it (cells as JSON, so that no code page of the pipe matters).
    QByteArray out;
    // The workbook is read by a separate library, so an error shared by writing and reading in the
    // program itself could not hide. It needs python3 with xlrd on the machine.
    ASSERT_EQ(lorq::test::run(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import json,sys,xlrd\ns=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                              "print(json.dumps([[str(c.value) for c in s.row(r)] for r in range(s.nrows)]))"),
                               chosen},
                              &out),
              0)
        << out.toStdString();
    const QJsonArray sheet = QJsonDocument::fromJson(out).array();
    QStringList got;
    for (const QJsonValue& row : sheet) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray()) cells << c.toString();
        got << cells.join(u'|');
    }
    // Numeric cells arrive as floating point, hence 700.0. This also shows that the amount was
    // stored as a number and not as text.
    EXPECT_EQ(got, QStringList({"姓名|單位|金額|項|身分證", "李小華|教務處|700.0|互助金|B234567890"}));
}

TEST_F(Xb3Test, StandingModePrintsTheRegisterAndTheCertificateWithTheirPeriodRemarkAndSignature) {
    setMode(0);
    {
        dbf::Table a1 = dbf::Table::open(table("a1"), dbf::OpenMode::Exclusive);
        // All nine captions are emptied first, so that only the two set next can appear in the
        // signature line.
        for (int i = 1; i <= 9; ++i) a1.setText(0, QStringLiteral("印%1").arg(i), QString());
        a1.setText(0, u"印1", QStringLiteral("承辦人"));
        a1.setText(0, u"印3", QStringLiteral("主任"));
    }
    // A standing row and a row that still carries a month key.
    addRows({{"", "00002", "互助金", 2, 700}, {"11402", "00002", "互助金", 2, 50}, {"", "00001", "互助金", 2, 0}});
    open();
    typeInto(QStringLiteral("項目"), QStringLiteral("互助金"));
    // The blanks around the remark show which print trims it.
    typeInto(QStringLiteral("備註"), QStringLiteral("  代扣  "));

    // Seven captions, two of them taken: a = 3 + 2, gap INT((65 - 5) / 6) = 10.
    const QString gap(10, QChar(0x3000));
    // 印2 is empty and is passed over without a gap of its own; each caption that is used is
    // followed by one gap, the last included.
    const QString signature = QStringLiteral("承辦人") + gap + QStringLiteral("主任") + gap;
    struct Case {
        const char* button;
        const char* period; // a1.年月 as the layout reads it
        const char* remark; // $備
        QStringList rows;   // sql/非固: 姓名|身分證|金額
    };
    const Case cases[] = {
        // the empty year and month boxes of standing mode leave only the words; the rows of
        // the empty key alone, the full ID
        {"列印存底", " 年  月", "代扣", {"李小華|B234567890|700"}},
        // no period; the remark as typed; every key summed; the ID masked
        {"列印扣款證明", "", "  代扣  ", {"李小華|B23****890|750"}},
    };
    QTemporaryDir out;
    int prints = 0;
    // Sends the printing into a temporary folder and counts the jobs in prints.
    lorq::test::printIntoFolder(out, prints);
    for (const Case& c : cases) {
        // Has to be arranged before the click, because the dialog opens while the click is still
        // being handled and would hold the test there.
        lorq::test::acceptPrintDialogWhenShown();
        prompt::Script answers;
        // Declining the preview is the way to the printer.
        answers.then(prompt::Answer::No); // the printer
        click(QString::fromUtf8(c.button));
        ASSERT_EQ(answers.asked.size(), 1) << c.button;
        EXPECT_EQ(answers.asked[0].text, QStringLiteral("是否預覽列印??"));
        EXPECT_EQ(answers.asked[0].title, QStringLiteral("薪資管理作業"));
        // Read as raw text, since a full trim would also remove the leading blank that the
        // register's period starts with.
        QString period = dbf::Table::open(table("a1")).text(0, u"年月");
        while (period.endsWith(u' ')) period.chop(1); // the field's padding, not the leading blank
        EXPECT_EQ(period, QString::fromUtf8(c.period)) << c.button;
        EXPECT_EQ(printValues().value(QStringLiteral("備")), QString::fromUtf8(c.remark)) << c.button;
        EXPECT_EQ(printValues().value(QStringLiteral("印")), signature) << c.button;
        // The scratch table still holds the rows that were just printed, so the content can be
        // checked without reading the printed pages.
        const dbf::RowSet printed = dbf::RowSet::load(root::table(QStringLiteral("sql/非固")));
        QStringList got;
        for (int i = 0; i < printed.size(); ++i)
            got << QStringLiteral("%1|%2|%3").arg(printed.trimmed(i, u"姓名"), printed.trimmed(i, u"身分證")).arg(printed.number(i, u"金額").toInt64());
        EXPECT_EQ(got, c.rows) << c.button;
    }
    // The replacement printer is set for the whole process, while the folder and the counter
    // belong to this test, so it is taken out before they go.
    report::setPrinterFactory({});
    // One job for each of the two buttons.
    EXPECT_EQ(prints, 2);
}

TEST_F(Xb3Test, SearchModeFiltersTheItemListAndAddsNothing) {
    setMode(0);
    {
        dbf::Table a3 = dbf::Table::open(table("a3"), dbf::OpenMode::Exclusive);
        // One name contains Latin letters, which the check of letter case needs.
        for (const char* n : {"互助金", "Club費", "伙食費"})
            a3.append({{QStringLiteral("非固"), dbf::Value(QString::fromUtf8(n))}, {QStringLiteral("發扣"), dbf::Value(Decimal(2))}});
    }
    open();
    auto* list = find<ui::EntryList>(QStringLiteral("項目表"));
    click(find<QCheckBox>(QStringLiteral("搜尋")));
    EXPECT_TRUE(list->entries().isEmpty()) << "ticking the box empties the item list";
    // In search mode, leaving the box filters the list by the typed text instead of adding it as a
    // new item.
    typeInto(QStringLiteral("項目"), QStringLiteral("club"));
    EXPECT_EQ(list->entries(), QStringList({"Club費"})) << "letter case ignored";
    EXPECT_TRUE(find<ui::Edit>(QStringLiteral("項目"))->text().isEmpty());
    // A search only narrows the list. No item is chosen yet, so the picker stays disabled until a
    // name is clicked.
    EXPECT_FALSE(picker()->isEnabled());
    EXPECT_EQ(dbf::Table::open(table("a3")).rowCount(), 3) << "nothing is added in search mode";
    clickItem(QStringLiteral("Club費"));
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("搜尋"))->isChecked()) << "choosing a name ends search mode";
    EXPECT_EQ(list->entries(), QStringList({"Club費"})) << "the list keeps what it shows";
    EXPECT_TRUE(picker()->isEnabled());
}

// Looks only at the table of function screens and creates none, so it needs neither the fixture
// nor any data.
TEST(Xb3Button, TheMainScreenOpensTheDeductionsScreen) {
    const shell::FunctionScreen* f = shell::findFunctionScreen(QStringLiteral("A09"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->screen, QStringLiteral("XB3"));
    // The entry must hold a callable maker; an empty one would convert to false.
    EXPECT_TRUE(bool(f->make));
}

} // namespace
} // namespace lorq::payroll::test
