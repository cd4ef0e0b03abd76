// The consolation screen driven through its widgets: the year's retirees, computing them,
// a grid edit of the new-system years that goes into the staff record and recomputes, the
// register read back from the PDF, the statistics and the mail-merge data.
#include "bonus/screens/xc5_screen.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/grid.h"
#include "support/printing.h"
#include "support/screen.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace lorq::bonus::test {
namespace {

using dbf::Value;

// SetUp order matters: the clock and both tables are filled before the screen is built, so
// whatever the screen reads on opening is already in place.
class ConsolationScreen : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // 20 January 2025 lies in ROC year 114 (2025 - 1911), the year the test picks.
        roc::Clock::set(QDateTime(QDate(2025, 1, 20), QTime(9, 0)));
        // One multiple of the monthly pay, taxed at 5% with 2,001 as the lower bound. /bin/true
        // exits successfully without doing anything, so the mail step opens no real mail client or
        // word processor.
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        a1.setValues(0, {{QStringLiteral("問_倍"), Value(Decimal(1))}, {QStringLiteral("問_稅"), Value(Decimal(1))},
                         {QStringLiteral("稅_比"), Value(Decimal::fromString(u"0.05"))},
                         {QStringLiteral("稅_下"), Value(Decimal(2001))}, {QStringLiteral("新版email"), Value(Decimal(0))},
                         {QStringLiteral("outlook"), Value(QStringLiteral("/bin/true"))},
                         {QStringLiteral("word"), Value(QStringLiteral("/bin/true"))}});
        dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
        // Shipped pay standard: 公 800 is 61,660.
        b1.append({{QStringLiteral("no"), QStringLiteral("00001")}, {QStringLiteral("姓名"), QStringLiteral("甲")},
                   {QStringLiteral("支薪"), QStringLiteral("A")}, {QStringLiteral("區月"), QStringLiteral("公")},
                   {QStringLiteral("月支"), QStringLiteral("800")}, {QStringLiteral("退_舊"), Decimal(15)},
                   {QStringLiteral("退_新"), Decimal(5)}, {QStringLiteral("mail"), QStringLiteral("jia@x.example")},
                   {QStringLiteral("退_年"), QDate(2021, 2, 1)}});
        screen = std::make_unique<Xc5Screen>();
        ASSERT_TRUE(lorq::test::activate(screen.get()));
    }
    // The screen goes first, while the fixed clock and the test root it works on still stand.
    void TearDown() override {
        screen.reset();
        roc::Clock::reset();
        RootFixture::TearDown();
    }
    // findChild matches the object name, not the text shown. The lookup works because the buttons
    // carry their caption as object name; an unknown name gives null.
    QPushButton* button(const char* caption) { return screen->findChild<QPushButton*>(QString::fromUtf8(caption)); }
    // Loads c8 from disk on every call, so it sees what the screen has written and not a cached
    // row. An empty ledger gives -1, which can't be mistaken for a stored 0.
    Decimal stored(const char* field) {
        const dbf::RowSet c8 = dbf::RowSet::load(root::table(QStringLiteral("dbf/c8")));
        return c8.isEmpty() ? Decimal(-1) : c8.number(0, QString::fromUtf8(field));
    }
    std::unique_ptr<Xc5Screen> screen;
};

TEST_F(ConsolationScreen, ComputesEditsPrintsAndMerges) {
    auto* year = screen->findChild<QComboBox*>(QStringLiteral("年"));
    year->setCurrentIndex(year->findText(QStringLiteral("114")));
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it by hand.
    emit year->activated(year->currentIndex());
    EXPECT_FALSE(button("列印存底")->isEnabled());
    {
        // One answer is queued though two prompts appear: the second is the completion message
        // checked below.
        prompt::Script answers;
        answers.then(prompt::Answer::Ok);
        QTest::mouseClick(button("計算"), Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 2);
        EXPECT_EQ(answers.asked[1].text, QStringLiteral("全部退休同仁「年終慰問金」計算完畢!!"));
    }
    // 61,660 x (75 + 20 - 15) / 100 = 49,328; tax 2,466.
    EXPECT_EQ(stored("金額"), Decimal(49328));
    // 49,328 x 0.05 = 2,466.4, stored in whole dollars.
    EXPECT_EQ(stored("稅"), Decimal(2466));
    EXPECT_TRUE(button("列印存底")->isEnabled());

    // 新制 30 typed with 15 old is stored as 20 and the amount follows: 0.95 x 61,660 = 58,577.
    ui::Grid* g = screen->findChild<ui::Grid*>(QStringLiteral("Grid1"));
    ASSERT_EQ(g->model()->rowCount(), 1);
    // Column 4 takes the new-system years. visualRect is in viewport coordinates, so the click
    // goes to the viewport and not to the grid itself.
    const QRect r = g->visualRect(g->model()->index(0, 4));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    // The keys go to whichever widget has the focus, since the cell's editor comes up with the
    // click. Tab then ends the edit.
    for (char c : {'3', '0'}) QTest::keyClick(QApplication::focusWidget(), c);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Lets events queued by the edit run before the files are read; the second pass picks up what
    // the first one may have posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(dbf::RowSet::load(root::table(QStringLiteral("dbf/b1"))).number(0, u"退_新"), Decimal(20));
    EXPECT_EQ(stored("金額"), Decimal(58577));

    QTemporaryDir out;
    int prints = 0;
    // Sends the printer output to numbered PDF files in the folder and counts the jobs.
    lorq::test::printIntoFolder(out, prints);
    screen->findChild<QCheckBox*>(QStringLiteral("預覽"))->setChecked(false);
    // Armed before the click, because mouseClick does not return until the handler, with its
    // dialog, has finished. A second print needs it armed again.
    lorq::test::acceptPrintDialogWhenShown();
    QTest::mouseClick(button("列印存底"), Qt::LeftButton);
    lorq::test::acceptPrintDialogWhenShown();
    QTest::mouseClick(button("所得稅統計"), Qt::LeftButton);
    // Dropped before the assertion that could leave the test early: the redirect was set up with
    // out and prints, which are local here.
    report::setPrinterFactory({});
    ASSERT_EQ(prints, 2);
    const dbf::RowSet stats = dbf::RowSet::load(root::table(QStringLiteral("sql/統計_稅")));
    EXPECT_EQ(stats.number(0, u"人1"), Decimal(1));
    EXPECT_EQ(stats.number(0, u"稅1"), Decimal(2929)); // R(58,577 x 0.05)
    if (lorq::test::have(QStringLiteral("pdftotext"))) {
        QByteArray text;
        ASSERT_EQ(lorq::test::run(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), out.filePath(QStringLiteral("print1.pdf")), QStringLiteral("-")},
                                  &text),
                  0);
        // Form KC folds compatibility and full-width characters, which PDF extraction can yield,
        // into the ordinary ones compared below.
        const QString s = QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(s.contains(QStringLiteral("甲")));
        EXPECT_TRUE(s.contains(QStringLiteral("58,577")));
        EXPECT_TRUE(s.contains(QStringLiteral("114 年")));
    }

    // The mail merge writes its data file whatever the mailer mode.
    ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("mail")));
    QFile document(root::file(QStringLiteral("mail/慰.doc"))); // the unit's own merge document
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();
    QTest::mouseClick(button("E-mail 分送通知"), Qt::LeftButton);
    QByteArray sheet;
    // Looks the two columns up by heading, so their position in the sheet doesn't matter.
    ASSERT_EQ(lorq::test::run(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import sys,xlrd; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                                              "h=s.row_values(0); r=s.row_values(1); print(s.nrows, r[h.index('舊比')], r[h.index('新比')])"),
                               root::file(QStringLiteral("mail/慰.xls"))},
                              &sheet),
              0);
    // Two rows are the heading and one person. 75% for the 15 old years and 20% for the 20 new
    // ones add up to the 0.95 used above.
    EXPECT_EQ(QString::fromUtf8(sheet.trimmed()), QStringLiteral("2 75% 20%"));

    {
        // If the clearing went ahead despite Cancel, the empty ledger would make stored return -1.
        prompt::Script answers;
        answers.then(prompt::Answer::Cancel);
        QTest::mouseClick(button("清除"), Qt::LeftButton);
    }
    EXPECT_EQ(stored("金額"), Decimal(58577)) << "Cancel keeps the year";
}

} // namespace
} // namespace lorq::bonus::test
