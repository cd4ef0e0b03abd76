// The supplementary premium screen driven through its widgets.
#include "annual/screens/xd1_screen.h"
#include "annual_support.h"
#include "platform/core/rocdate.h"
#include "platform/report/layout.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "support/screen.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::annual;

namespace {

// Drives the supplementary premium screen for one insured employee and one lecturer without
// insurance, both with income in month 11302. SetUp fixes the clock and fills the tables; the test
// creates the screen itself, and the helpers work on it from then on. Choosing year and month
// starts a computation, whose totals are checked before and after a typed adjustment, through both
// file exports and again after a recomputation. A separate test at the end needs no screen: it
// parses the shipped print layouts.
class Xd1Test : public test::AnnualFixture {
protected:
    void SetUp() override {
        AnnualFixture::SetUp();
        roc::Clock::set(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
        // The rate is 2.11%. The spreadsheet path does not exist, which sends the export down its
        // CSV branch.
        unit({{"統一編號", t("12345678")}, {"補保_比", d("0.0211")}, {"excel", t("/nonexistent/excel")}});
        staff("00001", "王小明", "總務處", {{"保險", t("公保")}, {"身分證", t("A123456789")}});
        staff("00003", "陳講師", "教務處", {{"身分證", t("C123456789")}});
        put("b4", {{"年月", t("11302")}, {"no", t("00001")}, {"所得", n(50000)}, {"健額", n(45800)}});
        put("b4", {{"年月", t("10112")}, {"no", t("00001")}, {"所得", n(1)}}); // a year before 102 is not offered
        // 633 is the premium on this fee: 30000 x 0.0211. The row also counts as the month's one
        // part-time income.
        put("b3", {{"年月", t("11302")}, {"no", t("00003")}, {"項", t("講座鐘點")}, {"發扣", n(1)}, {"應稅", n(30000)},
                   {"格式", t("50")}, {"補保", n(633)}});
        closeTables();
    }
    // Releases the screen first if it is still open, then destroys it before the fixture beneath
    // it is torn down.
    void TearDown() override {
        if (screen && !screen->isReleased()) screen->release();
        screen.reset();
        roc::Clock::reset();
        AnnualFixture::TearDown();
    }
    template <class W = QWidget>
    W* find(const QString& name) const {
        // Null is returned after the recorded failure, so the caller must not count on a widget
        // whose name has changed.
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Goes through the popup and the Return key so that the screen reacts as to a user's choice;
    // setting the index alone would skip that path. The screen is activated again because the
    // popup took over as the active window.
    void pick(const char* list, const char* text) {
        QComboBox* c = find<QComboBox>(QString::fromUtf8(list));
        const int i = c->findText(QString::fromUtf8(text));
        ASSERT_GE(i, 0) << text;
        c->showPopup();
        c->view()->setCurrentIndex(c->view()->model()->index(i, 0));
        QTest::keyClick(c->view(), Qt::Key_Return);
        screen->activateWindow();
        QCoreApplication::processEvents();
    }
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        // Aims at the left edge, where the indicator of a check box lies; the middle of a wide box
        // may not react.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    QString value(const char* box) const { return find<ui::Edit>(QString::fromUtf8(box))->text(); }
    std::unique_ptr<Xd1Screen> screen;
};

TEST_F(Xd1Test, MonthComputationAdjustmentsAndFiles) {
    prompt::Script script;
    launcher::Recorder launches;
    screen = std::make_unique<Xd1Screen>();
    ASSERT_TRUE(test::activate(screen.get()));
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("補充健保費相關作業"));
    // The ledger also has a row of year 101, so a count of 1 shows that it was left out.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("年"))->count(), 1);
    auto* upload = find<QPushButton>(QStringLiteral("產出補充保費申報媒體文字檔 (供網路上傳)"));
    EXPECT_FALSE(upload->isEnabled());

    // The upload needs a computed month, so it stays disabled until both lists have been set.
    pick("年", "113");
    pick("月", "02");
    // 50000 pay and 30000 lecture fee; the insured amount of 45800 comes from the employee alone.
    EXPECT_EQ(value("薪資總額公"), QStringLiteral("80000"));
    EXPECT_EQ(value("投保總額公"), QStringLiteral("45800"));
    EXPECT_EQ(value("補充保費公"), QStringLiteral("722")) << "(80000 - 45800) x 2.11%, rounded";
    // The count is padded with blanks to three characters.
    EXPECT_EQ(find<QLabel>(QStringLiteral("本月兼職所得筆數"))->text(), QStringLiteral("  1"));
    EXPECT_TRUE(upload->isEnabled());

    // An adjusted item amount changes the totals until the next computation.
    auto* grid = find<ui::Grid>(QStringLiteral("x4"));
    grid->scrollTo(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    // The keys replace the 50000 in the cell: 60000 + 30000 gives the 90000 below. Tab commits the
    // amount.
    for (QChar c : QStringLiteral("60000")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("60,000"));
    EXPECT_EQ(value("薪資總額公"), QStringLiteral("90000"));

    click(find<QPushButton>(QStringLiteral("匯出扣繳補充保費明細檔")));
    EXPECT_TRUE(script.lastText().startsWith(QStringLiteral("「扣繳補充保險費資料」檔案產出於 "))) << "no spreadsheet program";
    EXPECT_TRUE(QFile::exists(root::file(QStringLiteral("扣繳補充保險費.csv"))));
    click(upload);
    ASSERT_FALSE(launches.launches.isEmpty());
    // The name carries the business number 12345678 and the clock's date, 2025-03-01, as 1140301;
    // another clock setting in SetUp changes it.
    EXPECT_TRUE(launches.launches.last().arguments.value(0).endsWith(QStringLiteral("DPR123456781140301001.txt")));

    // Ticking the box computes the month afresh from the tables, so the typed 60000 is lost and
    // the total falls back from 90000 to 80000.
    click(find<QCheckBox>(QStringLiteral("「公、勞」合併計算")));
    EXPECT_EQ(value("薪資總額公"), QStringLiteral("80000")) << "a new computation drops the adjustment";
    EXPECT_EQ(value("補充保費勞"), QStringLiteral("0"));

    // No ledger row exists for 11303, so the screen reports it and closes the upload again.
    pick("月", "03");
    EXPECT_EQ(script.lastText(), QStringLiteral("本月無個人補充保費!!"));
    EXPECT_FALSE(upload->isEnabled());
    test::shoot(screen.get(), QStringLiteral("xd1_month"));
}

// Catches a layout that no longer parses before a user tries to print with it. The files are read
// from the source tree, not from the fixture's folder, and a layout added to the release has to be
// added to this list by hand.
TEST(AnnualLayouts, EveryShippedLayoutReads) {
    for (const char* name : {"稅_明細通知", "稅_統計", "稅_明細存底", "稅_憑單存底", "全年所得", "保_存底", "保_證明a", "補保明", "補保單"}) {
        SCOPED_TRACE(name);
        const QString path = test::sourceDir() + QStringLiteral("/release/root/paper/") + QString::fromUtf8(name) + QStringLiteral(".layout");
        EXPECT_NO_THROW(report::parseLayout(QString::fromUtf8(test::readFile(path)), QString::fromUtf8(name)));
    }
}

} // namespace
