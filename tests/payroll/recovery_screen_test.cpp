// The salary recovery screen driven as the clerk drives it: picks in the lists, keys, clicks
// and scripted answers to its questions.
#include "support/printing.h"
#include "payroll/recovery_support.h"
#include "payroll/screens/xb8_screen.h"
#include "platform/core/rocdate.h"
#include "shell/function_screens.h"
#include "platform/report/output.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/grid.h"
#include "support/screen.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace lorq::payroll::test {
namespace {

// Runs the real screen on the fixture's tables. The order matters: SetUp closes the fixture's
// tables, open() lets the screen open its own, and close() releases the screen before b4 and b5
// are opened again to check what it stored. The clock and the setting for deleted rows reach
// beyond one test, so TearDown puts both back.
class RecoveryScreenTest : public RecoveryFixture {
protected:
    void SetUp() override {
        RecoveryFixture::SetUp();
        m_hidDeleted = dbf::hideDeleted();
        // The year list then offers 113, 114 and 115.
        roc::Clock::set(QDateTime(QDate(2025, 3, 15), QTime(9, 0)));
        // The screen opens its own tables.
        work.reset();
        for (dbf::Table* t : {&a1, &b1, &b4, &b5}) t->close();
    }
    void TearDown() override {
        // The screen goes first, while the clock and the tables' folder it was working with are
        // still in place; the base class is torn down last.
        screen.reset();
        report::setPrinterFactory({});
        roc::Clock::reset();
        dbf::setHideDeleted(m_hidDeleted);
        RecoveryFixture::TearDown();
    }

    Xb8Screen& open() {
        screen = std::make_unique<Xb8Screen>();
        // Keys and focus changes need an active window, so a screen that does not become active is
        // reported here and not by some later step.
        EXPECT_TRUE(lorq::test::activate(screen.get()));
        return *screen;
    }
    // Leaves the screen and opens the tables again for the checks.
    void close() {
        // The screen is released and destroyed before the tables are opened, as exclusive mode
        // needs them to be let go. a1 and b1 stay closed; a test that reads a1 opens it itself.
        screen->release();
        screen.reset();
        b4 = dbf::Table::open(root::table(QStringLiteral("dbf/b4")), dbf::OpenMode::Exclusive);
        b5 = dbf::Table::open(root::table(QStringLiteral("dbf/b5")), dbf::OpenMode::Exclusive);
    }

    template <class W = QWidget>
    W* find(const QString& name) const {
        // Widgets are looked up by object name. ASSERT cannot be used in a function that returns a
        // value, so a missing widget is reported by name and the caller gets null.
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    ui::Edit* box(const QString& name) const { return find<ui::Edit>(name); }
    ui::Grid* grid() const { return find<ui::Grid>(QStringLiteral("grid")); }

    // Goes through the popup and the Return key because setting the index from code does not emit
    // activated, as a user's choice does. The popup takes the activation away, so the window has
    // to be active again before the next focus change.
    static void pick(QComboBox* list, const QString& text) {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->showPopup();
        QAbstractItemView* v = list->view();
        v->setCurrentIndex(v->model()->index(i, 0));
        QTest::keyClick(v, Qt::Key_Return);
        QWidget* w = list->window();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
    }
    void pickMonth(const QString& year, const QString& month) {
        pick(find<QComboBox>(QStringLiteral("年")), year);
        pick(find<QComboBox>(QStringLiteral("月")), month);
    }
    void clickEntry(const QString& list, const QString& entry) {
        QListWidget* l = find<QListWidget>(list);
        const auto items = l->findItems(entry, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << entry.toStdString();
        // The click goes to the viewport, which receives the list's mouse events and in whose
        // coordinates visualItemRect is given.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(items.first()).center());
        QCoreApplication::processEvents();
    }
    QStringList entries(const QString& list) const {
        QStringList out;
        QListWidget* l = find<QListWidget>(list);
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    }
    void click(const QString& caption) {
        // The buttons carry their captions as object names, so the caption finds them.
        auto* b = find<QPushButton>(caption);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    // Types into a box and leaves it for the year list.
    void typeInto(const QString& name, const QString& text) {
        // The screen takes over a value when its box loses the focus, so the typing ends by moving
        // to the year list. Selecting everything first makes the new text replace the old.
        ui::Edit* e = box(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        find<QComboBox>(QStringLiteral("年"))->setFocus();
        QCoreApplication::processEvents();
    }
    // Gives the text as formatted: amounts have thousands separators and an amount of 0 reads as
    // empty, while days show three decimals and the ratio five.
    QString shown(const QString& name) const { return box(name)->text(); }
    // Column 0 of the grid holds the name; the tests also use column 1 for the days and column 2
    // for the mark.
    QStringList gridNames() const {
        QStringList out;
        for (int r = 0; r < grid()->model()->rowCount(); ++r) out << grid()->model()->index(r, 0).data().toString().trimmed();
        return out;
    }
    void clickCell(int row, int column) {
        ui::Grid* g = grid();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, column)).center());
        QCoreApplication::processEvents();
    }
    void choosePerson(const QString& payClass, const QString& name) {
        // The class has to be clicked first, since that fills the list of names.
        clickEntry(QStringLiteral("同仁支薪類別"), payClass);
        clickEntry(QStringLiteral("姓名選項"), name);
    }

    std::unique_ptr<Xb8Screen> screen;
    bool m_hidDeleted = false;
};

TEST_F(RecoveryScreenTest, ProposesConfirmsAndCancels) {
    open();
    // Without a month the class list offers nobody.
    clickEntry(QStringLiteral("同仁支薪類別"), QStringLiteral("編制內人員"));
    EXPECT_EQ(entries(QStringLiteral("姓名選項")), QStringList());

    // The month is set before the class, as the names offered are those with a fixed-pay row in
    // that month.
    pickMonth(QStringLiteral("114"), QStringLiteral("04"));
    choosePerson(QStringLiteral("編制內人員"), QStringLiteral("王大明"));
    EXPECT_EQ(entries(QStringLiteral("姓名選項")), (QStringList{"王大明", "陳美玲"}));
    EXPECT_EQ(find<QLabel>(QStringLiteral("編號"))->text(), QStringLiteral("00001"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("姓名"))->text(), QStringLiteral("姓名：王大明"));
    // Loading shows the paid amounts and proposes nothing.
    EXPECT_EQ(shown(QStringLiteral("原月支")), QStringLiteral("30,000"));
    EXPECT_EQ(shown(QStringLiteral("原補健")), QStringLiteral("2,500"));
    EXPECT_EQ(shown(QStringLiteral("月支")), QString());

    // 31 days of a 30-day month become 30, with ratio 1; no labour days, no labour items.
    typeInto(QStringLiteral("收回天數"), QStringLiteral("31"));
    EXPECT_EQ(shown(QStringLiteral("收回天數")), QStringLiteral("30.000"));
    EXPECT_EQ(shown(QStringLiteral("收回比例")), QStringLiteral("1.00000"));
    EXPECT_EQ(shown(QStringLiteral("月支")), QStringLiteral("30,000"));
    // Labour items follow the labour days, which are still 0, so 勞 stays empty even at ratio 1.
    EXPECT_EQ(shown(QStringLiteral("勞")), QString());
    EXPECT_EQ(shown(QStringLiteral("健")), QStringLiteral("800"));
    EXPECT_EQ(shown(QStringLiteral("稅")), QString());
    EXPECT_EQ(shown(QStringLiteral("得")), QStringLiteral("51,500")); // 30000+20000+1200+900+1500-2100, no labour days

    // The labour days take effect at the next proposal.
    typeInto(QStringLiteral("勞保收回天數"), QStringLiteral("15"));
    EXPECT_EQ(shown(QStringLiteral("勞")), QString());
    typeInto(QStringLiteral("收回比例"), QStringLiteral("0.5"));
    // The new ratio starts a proposal that now picks up the 15 labour days: 600 x 15 / 30 = 300.
    EXPECT_EQ(shown(QStringLiteral("勞")), QStringLiteral("300"));
    EXPECT_EQ(shown(QStringLiteral("月支")), QStringLiteral("15,000"));

    // Editing a pay item computes the taxable income again; another edit changes nothing else.
    typeInto(QStringLiteral("月支"), QStringLiteral("1000"));
    EXPECT_EQ(shown(QStringLiteral("得")), QStringLiteral("11,500")); // 1000+10000+600+450+750-1050-250
    // 主管 is not part of the taxable income, so 得 must stay at 11,500.
    typeInto(QStringLiteral("主管"), QStringLiteral("7"));
    EXPECT_EQ(shown(QStringLiteral("得")), QStringLiteral("11,500"));

    {
        // One script serves both clicks: the first question gets Cancel, the second Ok.
        prompt::Script answers;
        answers.then(prompt::Answer::Cancel).then(prompt::Answer::Ok);
        click(QStringLiteral("確認收回"));
        EXPECT_TRUE(gridNames().isEmpty()) << "Cancel changes nothing";
        click(QStringLiteral("確認收回"));
        ASSERT_EQ(answers.asked.size(), 2);
        EXPECT_EQ(answers.asked[0].text, QStringLiteral("確認「收回」本筆薪資??"));
        EXPECT_EQ(answers.asked[0].title, QStringLiteral("薪資管理作業"));
        EXPECT_EQ(answers.asked[0].icon, prompt::Icon::Question);
    }
    EXPECT_EQ(gridNames(), QStringList{"王大明"});
    EXPECT_EQ(grid()->model()->index(0, 1).data().toString().trimmed(), QStringLiteral("30.000"));
    lorq::test::shoot(screen.get(), QStringLiteral("xb8_confirmed"));
    // A click on a name of the grid loads that person from the recovery row.
    clickEntry(QStringLiteral("姓名選項"), QStringLiteral("陳美玲"));
    // 陳美玲 has no recovery row, so the days read 0. Loading this person first proves that the click
    // in the grid brings back the stored row of 王大明, with the edited 1,000, and not what was still
    // on the screen.
    EXPECT_EQ(shown(QStringLiteral("收回天數")), QStringLiteral("0.000"));
    clickCell(0, 0);
    EXPECT_EQ(find<QLabel>(QStringLiteral("姓名"))->text(), QStringLiteral("姓名：王大明"));
    EXPECT_EQ(shown(QStringLiteral("收回天數")), QStringLiteral("30.000"));
    EXPECT_EQ(shown(QStringLiteral("月支")), QStringLiteral("1,000"));

    {
        prompt::Script answers;
        answers.then(prompt::Answer::Ok);
        click(QStringLiteral("取銷收回"));
        EXPECT_EQ(answers.lastText(), QStringLiteral("確認「取銷」本筆回收薪資??"));
    }
    EXPECT_TRUE(gridNames().isEmpty());
    EXPECT_EQ(shown(QStringLiteral("收回天數")), QStringLiteral("0.000"));
    EXPECT_EQ(shown(QStringLiteral("月支")), QString()); // the proposal from ratio 0
    // Health is proposed whole even at ratio 0, so 800 shows beside an empty 月支.
    EXPECT_EQ(shown(QStringLiteral("健")), QStringLiteral("800"));
    close();
    // Checked in the tables after the screen has gone: no recovery row is left, and the fixed-pay
    // row has its starting amounts again.
    EXPECT_EQ(b5.rowCount(), 0);
    EXPECT_EQ(fixedRow(QStringLiteral("00001")), recoveryFixedRow(QStringLiteral("00001"), 0));
}

// Two things could be lost between the screen and the table: the decimals that the ratio box does
// not show, and the month a person was loaded for once another month is picked.
TEST_F(RecoveryScreenTest, KeepsTheNineDecimalRatioAndTheMonthTheAmountsCameFrom) {
    open();
    pickMonth(QStringLiteral("114"), QStringLiteral("04"));
    choosePerson(QStringLiteral("約聘僱人員"), QStringLiteral("李小華"));
    // The ratio shows five decimals; leaving its box unchanged keeps nine.
    typeInto(QStringLiteral("收回天數"), QStringLiteral("7"));
    EXPECT_EQ(shown(QStringLiteral("收回比例")), QStringLiteral("0.23333"));
    typeInto(QStringLiteral("收回比例"), QStringLiteral("0.23333"));
    // 30001 x 0.23333 also rounds to 7,000, so this amount cannot tell which ratio was used. The
    // stored 比, checked at the end, can.
    EXPECT_EQ(shown(QStringLiteral("月支")), QStringLiteral("7,000")); // 30001 × 0.233333333
    // Another month picked after the person was loaded: the amounts stay those of April, and
    // days entered then are days of April's 30 (15 of 31 would be 0.48387).
    pickMonth(QStringLiteral("114"), QStringLiteral("05"));
    typeInto(QStringLiteral("收回天數"), QStringLiteral("31"));
    EXPECT_EQ(shown(QStringLiteral("收回天數")), QStringLiteral("30.000"));
    EXPECT_EQ(shown(QStringLiteral("收回比例")), QStringLiteral("1.00000"));
    typeInto(QStringLiteral("收回天數"), QStringLiteral("15"));
    EXPECT_EQ(shown(QStringLiteral("收回比例")), QStringLiteral("0.50000"));
    // Returns to 7 days and types the short ratio once more, so the confirmation has to store
    // 0.233333333.
    typeInto(QStringLiteral("收回天數"), QStringLiteral("7"));
    typeInto(QStringLiteral("收回比例"), QStringLiteral("0.23333"));
    {
        prompt::Script answers;
        answers.then(prompt::Answer::Ok);
        click(QStringLiteral("確認收回"));
    }
    EXPECT_TRUE(gridNames().isEmpty()) << "May has no recovery rows";
    close();
    // Looked up under April, although May was picked when the recovery was confirmed.
    const int row = RecoveryWork(a1, b1, b4, b5).find(month(), u"00002");
    ASSERT_GE(row, 0);
    EXPECT_EQ(b5.number(row, u"比"), Decimal::fromString(u"0.233333333"));
    EXPECT_EQ(fixedRow(QStringLiteral("00002")).月支薪額, 30001 - 7000);
}

TEST_F(RecoveryScreenTest, DaysWithoutAMonthOrNotAboveZeroBecomeZero) {
    open();
    // No month is picked yet, so there is no length to divide by and the 5 is discarded.
    typeInto(QStringLiteral("收回天數"), QStringLiteral("5"));
    EXPECT_EQ(shown(QStringLiteral("收回天數")), QStringLiteral("0.000"));
    pickMonth(QStringLiteral("114"), QStringLiteral("04"));
    choosePerson(QStringLiteral("編制內人員"), QStringLiteral("陳美玲"));
    typeInto(QStringLiteral("收回天數"), QStringLiteral("10"));
    // The ratio for 10 of April's 30 days, kept for comparison. Zero days yield no ratio, so the
    // box holds on to this one while the days go to 0.000.
    const QString ratio = shown(QStringLiteral("收回比例"));
    typeInto(QStringLiteral("收回天數"), QStringLiteral("0"));
    EXPECT_EQ(shown(QStringLiteral("收回天數")), QStringLiteral("0.000"));
    EXPECT_EQ(shown(QStringLiteral("收回比例")), ratio) << "nothing else changes";
    // Confirmation and cancellation without a person ask nothing.
    screen->release();
    screen.reset();
    open();
    // The script has no answers ready; a question asked by one of the three buttons would show up
    // in asked.
    prompt::Script answers;
    click(QStringLiteral("確認收回"));
    click(QStringLiteral("取銷收回"));
    click(QStringLiteral("薪資收回清冊 (A4橫)"));
    EXPECT_TRUE(answers.asked.isEmpty());
}

TEST_F(RecoveryScreenTest, ListingPrintsTheMarkedPersonsWithThePeriod) {
    // Two confirmed persons, one marked in the grid.
    open();
    pickMonth(QStringLiteral("114"), QStringLiteral("04"));
    for (const auto& [payClass, name] : {std::pair{"編制內人員", "王大明"}, std::pair{"約聘僱人員", "李小華"}}) {
        choosePerson(QString::fromUtf8(payClass), QString::fromUtf8(name));
        typeInto(QStringLiteral("收回天數"), QStringLiteral("3"));
        // A new script for each person, so each confirmation finds its own Ok.
        prompt::Script answers;
        answers.then(prompt::Answer::Ok);
        click(QStringLiteral("確認收回"));
    }
    ASSERT_EQ(gridNames(), (QStringList{"王大明", "李小華"}));
    // Row 1 is 李小華 and column 2 the mark, which a click sets. The printouts below must then leave
    // out 王大明.
    clickCell(1, 2);
    EXPECT_EQ(grid()->model()->index(1, 2).data().toString(), QStringLiteral("*"));

    QTemporaryDir out;
    int prints = 0;
    // Sends the prints to numbered PDF files in the folder and counts them in prints. TearDown
    // clears the printer factory so that later tests are not affected.
    lorq::test::printIntoFolder(out, prints);
    for (const char* caption : {"薪資收回清冊 (A4橫)", "薪資收回清冊 (福利)", "薪資收回清冊 (A3橫)"}) {
        // Set up before the click, because the dialog comes up while the click is still being
        // handled.
        lorq::test::acceptPrintDialogWhenShown();
        prompt::Script answers;
        click(QString::fromUtf8(caption));
        EXPECT_TRUE(answers.asked.isEmpty()) << caption << answers.lastText().toStdString();
    }
    ASSERT_EQ(prints, 3);
    // The A3 listing, for a reviewer to look at.
    const QString kept = lorq::test::screensDir() + QStringLiteral("/xb8_listing_a3.pdf");
    // QFile::copy does not overwrite, so the file of an earlier run has to be removed first.
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(out.filePath(QStringLiteral("print3.pdf")), kept));

    // The scratch table holds the marked person alone, with every field.
    const dbf::RowSet listed = dbf::RowSet::load(root::table(QStringLiteral("sql/清冊")));
    // Two persons were confirmed and one was marked, so a single row proves that the mark reached
    // the listing.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.trimmed(0, u"姓名"), QStringLiteral("李小華"));
    EXPECT_EQ(listed.fields().size(), 52);
    close();
    a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")), dbf::OpenMode::Shared);
    // Printing writes the period into the unit record, with month 4 padded to 04, and it stays
    // there after the screen is gone.
    EXPECT_EQ(a1.trimmed(a1.visibleRows().first(), u"年月"), QStringLiteral("114 年 04 月"));

    // The skip comes this late so that the checks on the tables count even without pdftotext.
    if (!lorq::test::have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    for (int i = 1; i <= 3; ++i) {
        QByteArray text;
        ASSERT_EQ(lorq::test::run(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), out.filePath(QStringLiteral("print%1.pdf").arg(i)),
                                   QStringLiteral("-")},
                                  &text),
                  0);
        // Text taken from a PDF can hold compatibility forms of Chinese characters, which do not
        // compare equal to the ordinary ones. Form KC folds them together.
        const QString s = QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(s.contains(QStringLiteral("李小華"))) << i;
        EXPECT_FALSE(s.contains(QStringLiteral("王大明"))) << i;
        // The layout mode turns gaps on the page into blanks, so the pattern accepts any number of
        // them between the parts.
        EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("114\\s*年\\s*04\\s*月")))) << i;
    }
}

TEST_F(RecoveryScreenTest, AmountsWiderThanTheBoxesAreKeptAsShown) {
    // The boxes take five digits as typed; a six-digit amount that the screen shows stands.
    b4 = dbf::Table::open(root::table(QStringLiteral("dbf/b4")), dbf::OpenMode::Exclusive);
    // Stored before the screen opens, and the table is closed again, so the screen loads the large
    // amount itself.
    b4.setNumber(FixedPayTable(b4).find(month(), u"00003"), u"月支薪額", Decimal(123456));
    b4.close();
    open();
    pickMonth(QStringLiteral("114"), QStringLiteral("04"));
    choosePerson(QStringLiteral("編制內人員"), QStringLiteral("陳美玲"));
    typeInto(QStringLiteral("收回天數"), QStringLiteral("30"));
    // 30 of 30 days is ratio 1, so the full six digits are proposed, one more than can be typed.
    EXPECT_EQ(shown(QStringLiteral("月支")), QStringLiteral("123,456"));
    typeInto(QStringLiteral("退"), QStringLiteral("2000")); // the taxable income is computed again
    {
        prompt::Script answers;
        answers.then(prompt::Answer::Ok);
        click(QStringLiteral("確認收回"));
    }
    close();
    const int row = RecoveryWork(a1, b1, b4, b5).find(month(), u"00003");
    ASSERT_GE(row, 0);
    EXPECT_EQ(b5.integer(row, u"月支"), 123456);
    // 退 counts with the 2000 typed and not with the proposal it replaced. 自勞退 is not in the sum
    // because no labour days were entered.
    EXPECT_EQ(b5.integer(row, u"得"), 123456 + 20002 + 1202 + 902 + 1502 - 2000);
    // The whole base pay was reclaimed, 123456 - 123456.
    EXPECT_EQ(fixedRow(QStringLiteral("00003")).月支薪額, 0);
}

TEST_F(RecoveryScreenTest, TheMainScreenButtonOpensIt) {
    // Goes through the lookup by function code, so the entry that leads to the screen is tested
    // along with the screen.
    const shell::FunctionScreen* f = shell::findFunctionScreen(QStringLiteral("A19"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->screen, QStringLiteral("XB8"));
    // The next step calls make, so the test stops here if the entry has none.
    ASSERT_TRUE(bool(f->make));
    // Made without a parent, so the unique_ptr is the only owner and deletes the dialog.
    std::unique_ptr<QDialog> d(f->make(nullptr));
    auto* s = qobject_cast<Xb8Screen*>(d.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("「固定薪資」收回作業"));
    // TearDown knows only the fixture's own screen member, so this one is released here before it
    // is destroyed, as close() does.
    s->release();
}

} // namespace
} // namespace lorq::payroll::test
