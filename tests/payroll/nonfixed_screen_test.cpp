/*
 * Drives the non-fixed pay item screen through simulated mouse and keyboard input, then checks the
 * outcome in the grids, the message prompts and the stored tables. The fixture writes a small set
 * of staff and insurance data, fixes the clock and opens the screen on it. Most tests start by
 * choosing a month and an item and listing the staff, since the amounts they type are stored under
 * that month and item. Scripted prompts, file choices and launches stand in for the dialogs and
 * programs a user would meet, and are in place before the click that needs them.
 */
#include "support/printing.h"
#include "data/schema.h"
#include "payroll/nonfixed_items.h"
#include "payroll/screens/xb2_screen.h"
#include "platform/core/big5.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/report/output.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/grid.h"
#include "platform/ui/lists.h"
#include "platform/ui/pickers.h"
#include "platform/ui/staff_group.h"
#include "support/fixture.h"
#include "support/screen.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

using namespace lorq;
using namespace lorq::payroll;
using dbf::Table;
using dbf::Value;

namespace {

// Serves both as the text typed into the item box and as the key of the later row lookups, so the
// two cannot drift apart.
const QString kItem = QStringLiteral("講座鐘點");

// Sixty staff members 張01 to 張60 (numbers 00001 to 00060) of pay class 1, in a month
// 11403 in which 00002 is health-insured at the unit.
class PayableScreen : public test::RootFixture {
protected:
    // The order matters: the clock and the tables have to be in place before the screen is built
    // on them, and each table handle is closed before the screen opens.
    void SetUp() override {
        RootFixture::SetUp();
        // An ROC year is the Gregorian year less 1911, so this date falls in 114/03, the month
        // written 11403 in the tables.
        roc::Clock::set(QDateTime(QDate(2025, 3, 15), QTime(9, 0))); // years 113 to 115
        Table b1 = Table::create(root::table(QStringLiteral("dbf/b1")), data::schema(u"b1").fields);
        // The padding makes number, name and ID predictable from i: 7 gives 00007, 張07 and
        // A100000007. Tests rely on this to tell which person a grid row holds.
        for (int i = 1; i <= 60; ++i)
            b1.append({{QStringLiteral("no"), Value(QStringLiteral("%1").arg(i, 5, 10, QChar(u'0')))},
                       {QStringLiteral("姓名"), Value(QStringLiteral("張%1").arg(i, 2, 10, QChar(u'0')))},
                       {QStringLiteral("支薪"), Value(QStringLiteral("1"))},
                       {QStringLiteral("身分證"), Value(QStringLiteral("A1%1").arg(i, 8, 10, QChar(u'0')))}});
        b1.close();
        // The table starts empty, so a row found in it later was written by the screen or by the
        // test itself.
        Table::create(root::table(QStringLiteral("dbf/b3")), data::schema(u"b3").fields).close();
        // This single row is what sets 00002 apart: the same amount that costs the others a
        // premium costs this person none.
        Table b4 = Table::create(root::table(QStringLiteral("dbf/b4")), data::schema(u"b4").fields);
        b4.append({{QStringLiteral("年月"), Value(QStringLiteral("11403"))}, {QStringLiteral("no"), Value(QStringLiteral("00002"))},
                   {QStringLiteral("健額"), Value(Decimal(30300))}});
        b4.close();
        screen = std::make_unique<Xb2Screen>();
        // Later steps depend on keyboard focus, which needs an active window, so the setup fails
        // here rather than in a confusing place further on.
        ASSERT_TRUE(test::activate(screen.get()));
    }
    // Undoes the setup in reverse: the screen goes first, while the clock and the root folder it
    // was built on still stand.
    void TearDown() override {
        screen.reset();
        roc::Clock::reset();
        RootFixture::TearDown();
    }

    // Looks a widget up by object name and type, and the pointer stays owned by the screen. The
    // check is an EXPECT because a function that returns a value cannot use ASSERT, so a wrong
    // name is reported here and the caller still receives null.
    template <class W = QWidget>
    W* find(const QString& name) const {
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    ui::Grid* grid(int page) const { return find<ui::Grid>(QStringLiteral("名%1").arg(page)); }
    // Chooses through the open popup with the Return key, as a user would, instead of setting the
    // index from code. A missing text ends this helper alone, not the calling test.
    static void pick(QComboBox* list, const QString& text) {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->showPopup();
        QAbstractItemView* v = list->view();
        v->setCurrentIndex(v->model()->index(i, 0));
        QTest::keyClick(v, Qt::Key_Return);
        QWidget* w = list->window();
        // The popup may have taken the activation, and the focus changes that follow need the
        // window to have it back.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
    }
    // Presses near the left edge because a check box or radio button reacts on its indicator and
    // label, which may not reach the middle of a wide widget. A disabled button ignores the press,
    // which one test below relies on.
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    // Works because the buttons carry their caption as object name.
    void click(const QString& caption) { click(find<QPushButton>(caption)); }
    // The month, then the item typed into its box.
    void chooseMonthAndItem() {
        pick(find<QComboBox>(QStringLiteral("年別")), QStringLiteral("114"));
        pick(find<QComboBox>(QStringLiteral("月份")), QStringLiteral("03"));
        ui::Edit* e = find<ui::Edit>(QStringLiteral("項目"));
        e->setFocus();
        test::type(e, kItem);
        // Moving the focus away ends the edit, and that is when the screen takes up the typed
        // item. Without this step the text would merely stand in the box.
        find<QComboBox>(QStringLiteral("年別"))->setFocus();
        QCoreApplication::processEvents();
    }
    void listEveryone() {
        // This radio button of the group picker fills the grids with all sixty staff, spread over
        // the three pages.
        click(screen->findChild<ui::StaffGroupPicker*>()->findChild<QRadioButton*>(QStringLiteral("姓氏")));
    }
    void clickCell(int page, int row, int column) {
        ui::Grid* g = grid(page);
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the grid itself. The cell has to be scrolled into view; the tests stay on the first two
        // rows.
        const QRect r = g->visualRect(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
    }
    void typeInCell(int page, int row, int column, const QString& text) {
        clickCell(page, row, column);
        // The focus widget is asked for again at every key, since an editor may take the focus
        // once typing begins. The conversion to Latin-1 limits the text to plain characters such
        // as digits.
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        // Tab leaves the cell, which commits the value and lets the screen store and recompute the
        // row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Returns the displayed text, so amounts come back formatted, 5000 as "5,000".
    QString cell(int page, int row, int column) const { return grid(page)->model()->index(row, column).data().toString(); }
    int rows(int page) const { return grid(page)->model()->rowCount(); }
    // The stored row (a fresh handle, as another reader sees it).
    struct Stored {
        int64_t amount, taxable, tax, premium;
        bool operator==(const Stored&) const = default;
    };
    // An empty result means that no row exists, which differs from a row of four zeros. The lookup
    // is fixed to the payable class, so a row of another item class is not found even for the same
    // person, month and item.
    std::optional<Stored> stored(const char* no, const char* month = "11403") const {
        Table b3 = Table::open(root::table(QStringLiteral("dbf/b3")));
        const auto r = findRow(b3, {QString::fromUtf8(month), QString::fromUtf8(no), kItem, ItemClass::Payable});
        if (!r) return std::nullopt;
        return Stored{b3.integer(*r, u"金額"), b3.integer(*r, u"應稅"), b3.integer(*r, u"稅"), b3.integer(*r, u"補保")};
    }

    std::unique_ptr<Xb2Screen> screen;
};

TEST_F(PayableScreen, AmountsTypedOnAnyPageAreTaxedAlikeAndTheExitSweepsEmptyRows) {
    // No answer is queued; the script is there to prove at the end that nothing was asked.
    prompt::Script script;
    chooseMonthAndItem();
    {
        Table a3 = Table::open(root::table(QStringLiteral("dbf/a3")));
        EXPECT_TRUE(findCatalogueRow(a3, kItem, ItemClass::Payable)) << "a typed name joins the catalogue";
    }
    EXPECT_EQ(find<QComboBox>(QStringLiteral("格式"))->currentData().toString(), QStringLiteral("50"));
    listEveryone();
    EXPECT_EQ(rows(1), 26);
    EXPECT_EQ(rows(2), 26);
    EXPECT_EQ(rows(3), 8) << "the third page takes the rest";
    // Pages one and two hold 26 rows each, so the third starts with person 53, just as the second
    // starts with person 27.
    EXPECT_EQ(cell(3, 0, 1).trimmed(), QStringLiteral("張53"));

    typeInCell(1, 0, 2, QStringLiteral("100000"));
    typeInCell(3, 0, 2, QStringLiteral("100000"));
    typeInCell(1, 1, 2, QStringLiteral("100000")); // 00002 is insured here
    // Tax is 5 % of 100000, that is 5000, and the premium 2.11 %, that is 2110. Person 53 has to
    // match, which shows that the third page computes like the first, while the insured 00002 pays
    // the tax but no premium.
    EXPECT_EQ(stored("00001"), (Stored{100000, 100000, 5000, 2110}));
    EXPECT_EQ(stored("00053"), (Stored{100000, 100000, 5000, 2110}));
    EXPECT_EQ(stored("00002"), (Stored{100000, 100000, 5000, 0}));
    EXPECT_EQ(cell(3, 0, 3), QStringLiteral("5,000")) << "the grid shows the new tax";
    EXPECT_EQ(cell(3, 0, 5), QStringLiteral("2,110")) << "and the new premium";
    // Three entries of 100000, made on two different pages, so the total spans the pages.
    EXPECT_EQ(find<QLabel>(QStringLiteral("合計"))->text(), QStringLiteral("300000"));

    clickCell(2, 0, 1); // no default amount: an empty row only
    // The row exists already with all amounts zero, so its absence after the release below is the
    // work of the sweep.
    EXPECT_EQ(stored("00027"), (Stored{0, 0, 0, 0}));
    screen->release();
    EXPECT_FALSE(stored("00027")) << "swept on leaving";
    EXPECT_TRUE(stored("00001"));
    EXPECT_TRUE(script.asked.isEmpty()) << "no message on the way";
}

TEST_F(PayableScreen, DefaultLoadCheckCopyAndImport) {
    chooseMonthAndItem();
    listEveryone();
    find<ui::Edit>(QStringLiteral("預設金額"))->setText(QStringLiteral("1000"));
    {
        prompt::Script script;
        script.then(prompt::Answer::Ok);
        click(QStringLiteral("讀入預設"));
        ASSERT_EQ(script.asked.size(), 1);
        EXPECT_EQ(script.asked[0].text, QStringLiteral("確認每人   1000 元 ??"));
        EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理系統"));
    }
    // The last person of the last page has the amount, so the load reached beyond the first grid.
    // At 1000 neither tax nor premium falls due.
    EXPECT_EQ(stored("00060"), (Stored{1000, 1000, 0, 0}));
    // Zeroing the first person leaves 59 of the 60 with an amount, the count expected after the
    // check.
    typeInCell(1, 0, 2, QStringLiteral("0"));

    click(QStringLiteral("核對已有"));
    EXPECT_EQ(rows(1) + rows(2) + rows(3), 59) << "only rows with an amount";

    // Only a target year: the copy waits for the month and writes nothing.
    pick(find<QComboBox>(QStringLiteral("讀至年")), QStringLiteral("114"));
    {
        prompt::Script script;
        click(QStringLiteral("確認執行讀取"));
        EXPECT_TRUE(script.asked.isEmpty());
        EXPECT_FALSE(stored("00060", "11404"));
    }
    pick(find<QComboBox>(QStringLiteral("讀至月")), QStringLiteral("04"));
    {
        prompt::Script script;
        // One answer is enough for two messages: the first is the question, the second merely
        // reports the end.
        script.then(prompt::Answer::Ok);
        click(QStringLiteral("確認執行讀取"));
        ASSERT_EQ(script.asked.size(), 2);
        EXPECT_EQ(script.asked[0].text, QStringLiteral("將所示項目金額\n讀入 114 年 04 月??"));
        EXPECT_EQ(script.asked[1].text, QStringLiteral("讀取完畢!!"));
    }
    EXPECT_EQ(stored("00060", "11404"), (Stored{1000, 1000, 0, 0})) << "copied without a premium";

    // The import replaces the item's rows of the month.
    const QString csv = file(QStringLiteral("in.csv"));
    {
        // The file closes at the end of this block, so its content is on disk before the screen
        // reads it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The Big5 text covers three cases: a person listed twice, an empty tax field and a name
        // not on the staff. The two lines of 張05 add up to 300 + 200 = 500, hence "2 筆 / 1 人", and
        // the unknown name is the line left unread.
        f.write(big5::encodeOrThrow(QStringLiteral("姓名,金額,稅\n張05,300,\n張05,200,\n無此人,1,\n"), QString()));
    }
    ui::pick::Script files;
    files.then(csv);
    prompt::Script script;
    launcher::Recorder launches;
    click(QStringLiteral("讀入指定檔案"));
    ASSERT_EQ(script.asked.size(), 2);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("共計讀入 2 筆  /  1 人  資料"));
    EXPECT_EQ(stored("00005"), (Stored{500, 500, 0, 0}));
    // Held 1000 from the default load until now; its absence shows that the import removed the old
    // rows instead of adding to them.
    EXPECT_FALSE(stored("00060"));
    EXPECT_EQ(rows(1), 1) << "the list shows the imported rows";
    EXPECT_EQ(launches.launches.size(), 1) << "the unread line opens in the text editor";
}

// Item A listed and checked, item B chosen, the copy pressed: item B's rows of the target
// month stay, and what acts on a list waits until B has one.
TEST_F(PayableScreen, ChoosingAnotherItemLeavesNothingToCopy) {
    const QString other = QStringLiteral("值班費");
    {
        // The block closes the exclusive handle before the screen has to write to the same table.
        Table b3 = Table::open(root::table(QStringLiteral("dbf/b3")), dbf::OpenMode::Exclusive);
        for (const char* no : {"00002", "00003"})
            b3.append({{QStringLiteral("年月"), Value(QStringLiteral("11404"))}, {QStringLiteral("no"), Value(QString::fromUtf8(no))},
                       {QStringLiteral("項"), Value(other)}, {QStringLiteral("發扣"), Value(Decimal(1))},
                       {QStringLiteral("金額"), Value(Decimal(800))}});
    }
    chooseMonthAndItem();
    listEveryone();
    typeInCell(1, 0, 2, QStringLiteral("500"));
    click(QStringLiteral("核對已有"));
    pick(find<QComboBox>(QStringLiteral("讀至年")), QStringLiteral("114"));
    pick(find<QComboBox>(QStringLiteral("讀至月")), QStringLiteral("04"));
    // Establishes that the copy was available for the first item, so that finding it disabled
    // below is due to the change of item.
    ASSERT_TRUE(find<QPushButton>(QStringLiteral("確認執行讀取"))->isEnabled());

    ui::Edit* e = find<ui::Edit>(QStringLiteral("項目"));
    e->setFocus();
    // Selects the old name so that the typing replaces it instead of adding to it.
    e->selectAll();
    test::type(e, other);
    find<QComboBox>(QStringLiteral("年別"))->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(e->text(), other);
    for (const char* caption : {"確認執行讀取", "讀入預設", "刪除所列"})
        EXPECT_FALSE(find<QPushButton>(QString::fromUtf8(caption))->isEnabled()) << caption;
    EXPECT_FALSE(find<QComboBox>(QStringLiteral("讀至年"))->isEnabled());
    EXPECT_FALSE(find<QComboBox>(QStringLiteral("讀至月"))->isEnabled());

    prompt::Script script;
    // Both answers would let a copy run to its end if the click got through, so the table checks
    // below would show the damage and not just an unanswered prompt.
    script.then(prompt::Answer::Ok).then(prompt::Answer::Ok);
    click(QStringLiteral("確認執行讀取"));
    EXPECT_TRUE(script.asked.isEmpty());
    Table b3 = Table::open(root::table(QStringLiteral("dbf/b3")));
    for (const char* no : {"00002", "00003"}) {
        const auto r = findRow(b3, {QStringLiteral("11404"), QString::fromUtf8(no), other, ItemClass::Payable});
        ASSERT_TRUE(r) << no;
        EXPECT_EQ(b3.integer(*r, u"金額"), 800) << no;
    }
    // 00001 is the person with an amount under the first item, so a copy of the old list under the
    // new name would show up as this row.
    EXPECT_FALSE(findRow(b3, {QStringLiteral("11404"), QStringLiteral("00001"), other, ItemClass::Payable}));
}

TEST_F(PayableScreen, AnItemNameInUseIsNotRemoved) {
    chooseMonthAndItem();
    listEveryone();
    typeInCell(1, 0, 2, QStringLiteral("500"));
    auto* items = find<ui::EntryList>(QStringLiteral("項目表"));
    ASSERT_EQ(items->entries(), QStringList{kItem});
    prompt::Script script;
    // The stored amount of 500 still uses the name, so the removal ends in a notice and the list
    // keeps its entry.
    items->offerRemoval(0);
    EXPECT_EQ(script.notices, QStringList{QStringLiteral("本項名稱使用中，不可刪除")});
    EXPECT_EQ(items->entries(), QStringList{kItem});

    // With the row gone the name goes, and the screen is cleared.
    screen->release();
    screen = std::make_unique<Xb2Screen>();
    ASSERT_TRUE(test::activate(screen.get()));
    chooseMonthAndItem();
    listEveryone();
    typeInCell(1, 0, 2, QStringLiteral("0"));
    // Leaving sweeps the row whose amount is now zero, so no stored row uses the name when its
    // removal is offered again.
    screen->release();
    screen = std::make_unique<Xb2Screen>();
    ASSERT_TRUE(test::activate(screen.get()));
    // The earlier pointer belonged to a screen that has since been destroyed, so the list has to
    // be looked up again.
    items = find<ui::EntryList>(QStringLiteral("項目表"));
    items->offerRemoval(0);
    EXPECT_TRUE(items->entries().isEmpty());
    Table a3 = Table::open(root::table(QStringLiteral("dbf/a3")));
    EXPECT_FALSE(findCatalogueRow(a3, kItem, ItemClass::Payable));
}

TEST_F(PayableScreen, SearchListsMatchingNamesAndAddsNothing) {
    chooseMonthAndItem();
    {
        Table a3 = Table::open(root::table(QStringLiteral("dbf/a3")));
        // Gives the catalogue a second name beside the typed one, so the search has one entry to
        // find and one to leave out.
        addCatalogueName(a3, QStringLiteral("Overtime"), ItemClass::Payable);
    }
    click(find<QCheckBox>(QStringLiteral("搜尋")));
    auto* items = find<ui::EntryList>(QStringLiteral("項目表"));
    EXPECT_TRUE(items->entries().isEmpty()) << "ticking the box empties the list";
    ui::Edit* e = find<ui::Edit>(QStringLiteral("項目"));
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("TIME"));
    find<QComboBox>(QStringLiteral("年別"))->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(items->entries(), QStringList{QStringLiteral("Overtime")}) << "letter case ignored";
    EXPECT_TRUE(e->text().isEmpty());
    Table a3 = Table::open(root::table(QStringLiteral("dbf/a3")));
    // With the search box ticked, the text is a search term; the same typing without it would have
    // entered a new name in the catalogue.
    EXPECT_FALSE(findCatalogueRow(a3, u"TIME", ItemClass::Payable));
}

TEST_F(PayableScreen, TheEmployerBurdenVariantWritesItemClassThree) {
    // The screen from the setup is left properly before the variant takes its place.
    screen->release();
    screen = std::make_unique<Xb2Screen>(nullptr, ItemClass::EmployerBurden);
    ASSERT_TRUE(test::activate(screen.get()));
    chooseMonthAndItem();
    listEveryone();
    typeInCell(1, 0, 2, QStringLiteral("100000"));
    // This helper looks for payable rows alone, so an empty result shows that the amount did not
    // land in that class. The row is then read under its own class, and the catalogue keeps the
    // two classes apart in the same way.
    EXPECT_FALSE(stored("00001"));
    Table b3 = Table::open(root::table(QStringLiteral("dbf/b3")));
    const auto r = findRow(b3, {QStringLiteral("11403"), QStringLiteral("00001"), kItem, ItemClass::EmployerBurden});
    ASSERT_TRUE(r);
    EXPECT_EQ(b3.integer(*r, u"稅"), 5000);
    Table a3 = Table::open(root::table(QStringLiteral("dbf/a3")));
    EXPECT_TRUE(findCatalogueRow(a3, kItem, ItemClass::EmployerBurden));
    EXPECT_FALSE(findCatalogueRow(a3, kItem, ItemClass::Payable));
}

TEST_F(PayableScreen, RegisterAndNoticesPrintTheMarkedPersons) {
    chooseMonthAndItem();
    listEveryone();
    typeInCell(1, 0, 2, QStringLiteral("1000"));
    typeInCell(1, 1, 2, QStringLiteral("2000"));
    clickCell(1, 1, 4); // marks 張02
    EXPECT_EQ(cell(1, 1, 4), QStringLiteral("*"));
    click(find<QCheckBox>(QStringLiteral("存底身分證"))); // IDs masked

    QTemporaryDir out;
    int prints = 0;
    // Sends the printing into the folder as numbered PDF files and counts the jobs. The
    // replacement outlives this call and is taken out again below by setting an empty printer
    // factory.
    lorq::test::printIntoFolder(out, prints);
    for (const char* caption : {"列印存底", "列印通知"}) {
        // Has to be armed before the click, because the click does not return while the print
        // dialog is open. It is set anew for each of the two printouts.
        lorq::test::acceptPrintDialogWhenShown();
        prompt::Script answers;
        answers.then(prompt::Answer::No); // the printer
        click(QString::fromUtf8(caption));
        ASSERT_EQ(answers.asked.size(), 1) << caption << answers.lastText().toStdString();
        EXPECT_EQ(answers.asked[0].text, QStringLiteral("是否預覽列印??"));
    }
    report::setPrinterFactory({});
    ASSERT_EQ(prints, 2);
    const dbf::RowSet registered = dbf::RowSet::load(root::table(QStringLiteral("sql/存底_A")));
    ASSERT_EQ(registered.size(), 2) << "the register's selection before the marks";
    // Row 1 is person 00002, whose ID A100000002 keeps its first five characters and has the other
    // five replaced by asterisks.
    EXPECT_EQ(registered.trimmed(1, u"身分證"), QStringLiteral("A1000*****"));
    const dbf::RowSet listed = dbf::RowSet::load(root::table(QStringLiteral("sql/非固")));
    ASSERT_EQ(listed.size(), 1) << "the marked person alone";
    EXPECT_EQ(listed.trimmed(0, u"姓名"), QStringLiteral("張02"));

    // The table checks above have run by now; a machine without the tool skips just the reading of
    // the PDF text.
    if (!test::have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    // The numbers follow the order of the captions: print1 is the register, print2 the notices.
    for (int i = 1; i <= 2; ++i) {
        QByteArray text;
        ASSERT_EQ(test::run(QStringLiteral("pdftotext"),
                            {QStringLiteral("-layout"), out.filePath(QStringLiteral("print%1.pdf").arg(i)), QStringLiteral("-")},
                            &text),
                  0);
        // Text taken from a PDF may hold compatibility forms of characters; the normalization
        // folds them into the ordinary ones so that the searches below can match.
        const QString s = QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(s.contains(QStringLiteral("張02"))) << i;
        EXPECT_FALSE(s.contains(QStringLiteral("張01"))) << i;
        EXPECT_TRUE(s.contains(QStringLiteral("2,000"))) << i;
        if (i == 1) {
            EXPECT_TRUE(s.contains(QStringLiteral("*****"))) << "the register masks the ID";
        }
    }
}

// The item export takes the item's rows of the month the boxes show: none once the screen
// has been cleared and no month is chosen.
TEST_F(PayableScreen, ItemExportTakesTheMonthShown) {
    chooseMonthAndItem();
    listEveryone();
    typeInCell(1, 0, 2, QStringLiteral("500"));
    const QString xls = file(QStringLiteral("item.xls"));
    // Runs one export with its own file choice and prompt script and returns the number of rows it
    // selected. The closing message is the same even when there are none, so the count alone tells
    // the two cases apart.
    auto exported = [&] {
        ui::pick::Script files;
        files.then(xls);
        prompt::Script script;
        click(QStringLiteral("轉為Excel檔"));
        EXPECT_EQ(script.lastText(), QStringLiteral("指定項目「非固定應發資料」已產出於指定路徑!!"));
        return Table::open(root::table(QStringLiteral("sql/非固"))).visibleRows().size();
    };
    EXPECT_EQ(exported(), 1);
    // Clearing also drops the month. The item is then typed again without one, so the second
    // export has an item but no month to select by.
    click(QStringLiteral("清空畫面"));
    ui::Edit* e = find<ui::Edit>(QStringLiteral("項目"));
    e->setFocus();
    test::type(e, kItem);
    find<QComboBox>(QStringLiteral("年別"))->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(exported(), 0) << "no month chosen: not the rows of 11403";
}

TEST_F(PayableScreen, MonthExportWritesTheWorkbookIntoTheRoot) {
    chooseMonthAndItem();
    listEveryone();
    typeInCell(1, 0, 2, QStringLiteral("500"));
    prompt::Script script;
    launcher::Recorder launches;
    click(QStringLiteral("匯出本月資料"));
    EXPECT_TRUE(QFile::exists(root::file(QStringLiteral("非固定發.xls"))));
    // The message with the path is expected when no program was launched for the workbook;
    // otherwise the existence of the file is the check.
    if (launches.launches.isEmpty()) {
        EXPECT_EQ(script.lastText(), QStringLiteral("指定月份「非固定應發資料」產出於 ") +
                                         QDir::toNativeSeparators(root::file(QStringLiteral("非固定發.xls"))) + QStringLiteral("!!"))
            << "the real path of the file";
    }
    test::shoot(screen.get(), QStringLiteral("xb2_month"));
    const bool folders = QDir(root::file(QStringLiteral("mail"))).exists() || QDir(root::file(QStringLiteral("html"))).exists();
    // Asks for visibility relative to the screen, so the result does not depend on whether the
    // window itself is showing. The expected value is worked out from the root folder, so the
    // check holds with or without those folders.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("E-mail 分送通知"))->isVisibleTo(screen.get()), folders)
        << "the mail button shows only with a mail or html folder";
}

} // namespace
