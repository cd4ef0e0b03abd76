// The monthly report screen driven through its widgets.
#include "support/printing.h"
#include "platform/core/rocdate.h"
#include "platform/services/prompt.h"
#include "platform/ui/pickers.h"
#include "platform/ui/widgets.h"
#include "reports/outside_readers.h"
#include "reports/screens/xb4_screen.h"
#include "reports/sheet_support.h"
#include "support/screen.h"
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

namespace lorq::reports::test {
namespace {

// Thirty staff of 教務處 (教01..教30) and two of 總務處, all paid in 11305.
class Xb4ScreenTest : public SheetFixture {
protected:
    // Staff, month rows and the clock are set before the screen is created, so it starts from
    // finished data. The two people of the 總務 units go in first, which puts 王總 in row 0 of both b1
    // and b4; one test relies on that.
    void SetUp() override {
        SheetFixture::SetUp();
        // The years on offer depend on the current date, so a fixed clock keeps 113 in the list
        // whenever the test runs.
        roc::Clock::set(QDateTime(QDate(2024, 6, 10), QTime(9, 0))); // years 112 to 114
        staff("00901", "王總", "總務處", "組長", "1");
        staff("00902", "林總", "總務組", "幹事", "1");
        fixedRow("11305", "00901", {{"月支薪額", 40000}, {"公自", 1000}});
        fixedRow("11305", "00902", {{"月支薪額", 30000}, {"公自", 800}});
        for (int i = 1; i <= 30; ++i) {
            // The bytes are kept in named variables because staff and fixedRow take plain
            // pointers, and no is used by both calls.
            const QByteArray no = QStringLiteral("%1").arg(i, 5, 10, QChar(u'0')).toUtf8();
            const QByteArray name = QStringLiteral("教%1").arg(i, 2, 10, QChar(u'0')).toUtf8();
            staff(no.constData(), name.constData(), "教務處", "幹事", "1");
            // The amounts differ from person to person, from 20,001 to 20,030.
            fixedRow("11305", no.constData(), {{"月支薪額", 20000 + i}});
        }
        a7Unit("總務組", "003");
        // Sends printing into the folder as numbered PDFs and counts the prints, so no printer is
        // needed.
        lorq::test::printIntoFolder(pdfs, prints);
        screen = std::make_unique<Xb4Screen>();
        ASSERT_TRUE(lorq::test::activate(screen.get()));
    }
    // The screen goes first, while the clock and printer it was working with are still in place.
    // The global settings are then put back so that they do not leak into the next test.
    void TearDown() override {
        screen.reset();
        report::setPrinterFactory({});
        roc::Clock::reset();
        SheetFixture::TearDown();
    }
    void a7Unit(const char* name, const char* inx) { table("dbf/a7").append(pairs({{"單位", name}, {"inx", inx}})); }

    // A missing widget is recorded as a failure under its name, and null is returned. ASSERT
    // macros cannot be used here because the function returns a value.
    template <class W = QWidget>
    W* find(const QString& name) const {
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Chooses as a user would, through the open list and the Return key. Setting the index from
    // code would not emit the combo box's activated signal.
    static void pick(QComboBox* list, const QString& text) {
        const int i = list->findText(text);
        // findText gives -1 for an entry that is not offered, and the test stops here instead of
        // choosing nothing.
        ASSERT_GE(i, 0) << text.toStdString();
        list->showPopup();
        QAbstractItemView* v = list->view();
        v->setCurrentIndex(v->model()->index(i, 0));
        QTest::keyClick(v, Qt::Key_Return);
        QWidget* w = list->window();
        // The popup took the activation. Waiting for the window to be active again keeps later key
        // presses and clicks from being lost.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
    }
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        // Clicks near the left edge at half height, where check boxes and radio buttons have their
        // indicator. The middle of a wide one may lie outside the part that reacts.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    // Takes the first entry with exactly this text.
    void clickEntry(const QString& listName, const QString& text) {
        auto* l = find<QListWidget>(listName);
        const auto items = l->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << listName.toStdString() << " " << text.toStdString();
        // An entry scrolled out of sight has a rectangle outside the viewport, and a click there
        // would miss it.
        l->scrollToItem(items.first());
        // The viewport receives a list's mouse events, and visualItemRect is given in its
        // coordinates.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(items.first()).center());
        QCoreApplication::processEvents();
    }
    void chooseMonth() {
        pick(find<QComboBox>(QStringLiteral("Combo1")), QStringLiteral("113"));
        pick(find<QComboBox>(QStringLiteral("Combo2")), QStringLiteral("05"));
    }
    // The register, printed after the printer dialog; the names it printed.
    QString printRegister() {
        click(find<QRadioButton>(QStringLiteral("薪資存底報表")));
        // Has to be arranged before the click: the printer dialog appears during it and would
        // otherwise wait for an answer.
        lorq::test::acceptPrintDialogWhenShown();
        const int before = prints;
        click(find<QPushButton>(QStringLiteral("報表列印")));
        // Exactly one print per click. The counter also names the file, so the text returned is
        // that of the latest print.
        EXPECT_EQ(prints, before + 1);
        return pdfText(pdfs.filePath(QStringLiteral("print%1.pdf").arg(prints)));
    }
    // Reads the table the register was printed from, in its order, which is more exact than
    // searching the PDF text for names.
    QStringList registerNames() {
        const dbf::RowSet t = dbf::RowSet::load(root::table(QStringLiteral("sql/存底")));
        QStringList out;
        for (int i = 0; i < t.size(); ++i) out << t.trimmed(i, u"姓名");
        return out;
    }

    QTemporaryDir pdfs;
    // Raised with each print; the first file is print1.pdf.
    int prints = 0;
    // Held by pointer so that it can be created after the tables are filled and destroyed before
    // the settings are reset.
    std::unique_ptr<Xb4Screen> screen;
};

TEST_F(Xb4ScreenTest, TheMonthTheLayoutAndAUnitRangeGiveTheRegisterOfThoseStaffUnderTheDisplayPeriod) {
    chooseMonth();
    // The display period follows the pay month when that is chosen; further down it is changed on
    // its own.
    EXPECT_EQ(ui::chosen(find<QComboBox>(QStringLiteral("Combo4"))), QStringLiteral("113"));
    EXPECT_EQ(ui::chosen(find<QComboBox>(QStringLiteral("Combo7"))), QStringLiteral("05"));
    clickEntry(QStringLiteral("List1"), kFixedPayable);
    clickEntry(QStringLiteral("List2"), kFixedDeductions);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txt發1"))->text(), QStringLiteral("月支薪額"));
    // The click on the list fills the slots one after another, so 應扣勞保 first lands in slot 2.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txt扣2"))->text(), QStringLiteral("應扣勞保"));
    // A click on a deduction box lays the side out again: 應扣勞保 takes its slot 4.
    QTest::mouseClick(find<QLineEdit>(QStringLiteral("txt扣12")), Qt::LeftButton);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txt扣4"))->text(), QStringLiteral("應扣勞保"));
    // The new arrangement is in d1 at once, without a separate save.
    EXPECT_EQ(readLayout(table("d1")).slot(Side::Deduction, 4).name, QStringLiteral("應扣勞保"));

    // Group mode, unit entry 總務: 總務處 and 總務組 both.
    click(find<QRadioButton>(QStringLiteral("單位")));
    auto* groups = find<QListWidget>(QStringLiteral("List3"));
    groups->addItem(QStringLiteral("總務")); // a clerk's shorter entry stands for every unit that begins with it
    clickEntry(QStringLiteral("List3"), QStringLiteral("總務"));
    const QString text = printRegister();
    // Both units whose names begin with 總務 are printed, and the thirty people of 教務處 are not.
    EXPECT_EQ(registerNames(), (QStringList{"王總", "林總"}));
    dbf::Table a1 = table("dbf/a1");
    // Printing also stores the display period in a1 as the text the titles show.
    EXPECT_EQ(a1.trimmed(0, u"年月"), QStringLiteral("113 年 05 月"));
    EXPECT_TRUE(text.contains(QStringLiteral("113 年 05 月")));
    EXPECT_TRUE(text.contains(QStringLiteral("王總")));
    // The two month amounts together: 40,000 + 30,000.
    EXPECT_TRUE(text.contains(QStringLiteral("70,000")));

    // Another display period: the titles change, the data stay those of the pay month.
    pick(find<QComboBox>(QStringLiteral("Combo7")), QStringLiteral("06"));
    const QString june = printRegister();
    EXPECT_TRUE(june.contains(QStringLiteral("113 年 06 月")));
    // 11306 has no rows here, so an unchanged total shows that the data still come from 11305.
    EXPECT_TRUE(june.contains(QStringLiteral("70,000")));
    lorq::test::shoot(screen.get(), QStringLiteral("xb4_register"));
}

TEST_F(Xb4ScreenTest, APersonChosenTwiceFromTheSecondListIsPrintedOnce) {
    chooseMonth();
    clickEntry(QStringLiteral("List1"), kFixedPayable);
    click(find<QCheckBox>(QStringLiteral("列印個人")));
    click(find<QRadioButton>(QStringLiteral("單位")));
    clickEntry(QStringLiteral("List3"), QStringLiteral("教務處"));
    // The thirty people are split over two lists: 28 here and the last two, 教29 and 教30, in List5.
    EXPECT_EQ(find<QListWidget>(QStringLiteral("List4"))->count(), 28);
    EXPECT_EQ(find<QListWidget>(QStringLiteral("List5"))->count(), 2);
    clickEntry(QStringLiteral("List5"), QStringLiteral("教29"));
    clickEntry(QStringLiteral("List5"), QStringLiteral("教29"));
    clickEntry(QStringLiteral("List4"), QStringLiteral("教01"));
    clickEntry(QStringLiteral("List4"), QStringLiteral("教01"));
    EXPECT_EQ(find<QListWidget>(QStringLiteral("List7"))->count(), 3) << "List5 takes a person twice, List4 once";
    printRegister();
    // Three entries but two people: the double entry of 教29 gives one row, and the rows follow the
    // names and not the order of the clicks.
    EXPECT_EQ(registerNames(), (QStringList{"教01", "教29"}));

    // The personal remark goes to the listed persons' rows of the month.
    prompt::Script script;
    find<QLineEdit>(QStringLiteral("Text16"))->setText(QStringLiteral("六月調薪"));
    click(find<QPushButton>(QStringLiteral("個人備註存檔")));
    EXPECT_EQ(script.lastText(), QStringLiteral("存檔完成!!"));
    // Opened after the save, so it reads what the button wrote.
    dbf::Table b4 = table("dbf/b4");
    int remarked = 0;
    for (int r : b4.visibleRows())
        if (b4.trimmed(r, u"註") == QStringLiteral("六月調薪")) ++remarked;
    // One row each for 教01 and 教29; the other thirty rows of the month have no such remark.
    EXPECT_EQ(remarked, 2);
}

TEST_F(Xb4ScreenTest, TheWageArrearsBoxShowsTheValueUsedAndKeepsOnlyATypedOne) {
    // Row 0 is 王總, the first person SetUp appended. The labour insurance code and the premiums
    // below make him count for arrears; 林總 has neither.
    table("dbf/b1").setText(0, u"保險", QStringLiteral("勞保"));
    table("dbf/b4").setValues(0, pairs({{"勞自", 900}, {"補助勞保", 3000}, {"保額", 40000}})); // 王總 of 11305
    // A second month with a higher insured amount, so a carried-over result would show as 12
    // instead of 15.
    fixedRow("11306", "00901", {{"月支薪額", 40000}, {"勞自", 900}, {"補助勞保", 3000}, {"保額", 50000}});
    chooseMonth();
    clickEntry(QStringLiteral("List1"), kFixedPayable);
    auto* box = find<QLineEdit>(QStringLiteral("Text17"));
    printRegister();
    EXPECT_EQ(box->text(), QStringLiteral("12")) << "40,000 x 0.03%";
    pick(find<QComboBox>(QStringLiteral("Combo2")), QStringLiteral("06"));
    printRegister();
    // 50,000 x 0.03%. The 12 shown after the first print was a result and is not taken for a typed
    // amount.
    EXPECT_EQ(box->text(), QStringLiteral("15")) << "computed afresh for the next month, not carried";
    // With the text selected, typing replaces the 15 instead of adding to it.
    box->selectAll();
    box->setFocus();
    // Real key presses are needed: setText would not emit textEdited, the signal by which Qt tells
    // typing from a value set by code.
    QTest::keyClicks(box, QStringLiteral("800"));
    printRegister();
    EXPECT_EQ(box->text(), QStringLiteral("800"));
}

TEST_F(Xb4ScreenTest, OptionsOfAMonthWithoutRowsDoNothingAndUnbuiltReportsSaySo) {
    pick(find<QComboBox>(QStringLiteral("Combo1")), QStringLiteral("113"));
    // Month 07 has no rows in b4.
    pick(find<QComboBox>(QStringLiteral("Combo2")), QStringLiteral("07"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("Command11"))->isEnabled());
    prompt::Script script;
    click(find<QRadioButton>(QStringLiteral("薪資存底報表")));
    click(find<QPushButton>(QStringLiteral("報表列印")));
    EXPECT_TRUE(script.asked.isEmpty());
    // No dialog was arranged for these clicks, and none is needed, since the report stops before
    // printing.
    EXPECT_EQ(prints, 0);
    // The display period is stored even though nothing was printed.
    EXPECT_EQ(table("dbf/a1").trimmed(0, u"年月"), QStringLiteral("113 年 07 月"));
    click(find<QRadioButton>(QStringLiteral("薪資分項統計")));
    click(find<QPushButton>(QStringLiteral("報表列印")));
    EXPECT_EQ(prints, 0);
    // The staff master list runs whatever the month.
    click(find<QRadioButton>(QStringLiteral("員工基本資料")));
    lorq::test::acceptPrintDialogWhenShown();
    click(find<QPushButton>(QStringLiteral("報表列印")));
    EXPECT_TRUE(script.asked.isEmpty());
    // This is the first print of the test, hence print1.pdf below.
    ASSERT_EQ(prints, 1);
    EXPECT_TRUE(pdfText(pdfs.filePath(QStringLiteral("print1.pdf"))).contains(QStringLiteral("教30")));
}

TEST_F(Xb4ScreenTest, ThePaySheetWorkbookHoldsEveryStaffMemberWhateverTheRange) {
    chooseMonth();
    clickEntry(QStringLiteral("List1"), kFixedPayable);
    clickEntry(QStringLiteral("List2"), kFixedDeductions);
    click(find<QRadioButton>(QStringLiteral("單位")));
    // A range of one unit is chosen on purpose; the workbook must ignore it.
    clickEntry(QStringLiteral("List3"), QStringLiteral("總務處"));
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("薪資.xls"));
    auto* button = find<QPushButton>(QStringLiteral("Command9"));
    // The button stays off until a file has been chosen.
    EXPECT_FALSE(button->isEnabled());
    {
        ui::pick::Script files;
        // Supplies the path as the answer to the file dialog that the click on Text15 opens. The
        // script lives just for this block.
        files.then(path);
        QTest::mouseClick(find<QLineEdit>(QStringLiteral("Text15")), Qt::LeftButton);
    }
    ASSERT_TRUE(button->isEnabled());
    prompt::Script script;
    click(button);
    EXPECT_EQ(script.lastText(), QStringLiteral("「個人薪資」檔案印製完成!!"));
    const QStringList lines = readWithLibreOffice(path);
    // 32 staff plus the heading line, although the chosen unit has one person.
    ASSERT_EQ(lines.size(), 33);
    // The headings alternate with columns such as A1 and a2, which hold a label beside its value,
    // as the row checked below shows.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("mail,年月,通知,A1,姓名,郵號,地址,a2,單位")));
    // Ordered by class, unit order, title order and name: 總務處 (001) before 教務處 (002).
    EXPECT_TRUE(lines[1].contains(QStringLiteral("113 年 05 月,,姓名,王總"))) << lines[1].toStdString();
    // Net pay is 40,000 - 1,000 = 39,000, and the laid-out slots follow the totals as pairs of
    // name and amount.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("應發金額,40000,應稅金額,0,應扣金額,1000,實發金額,39000,月支薪額,40000")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("所得稅,0,應扣公保,1000"))) << lines[1].toStdString();
}

} // namespace
} // namespace lorq::reports::test
