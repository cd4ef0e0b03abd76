// The assistant pay and employer-burden reports.
#include "platform/core/rocdate.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/pickers.h"
#include "platform/ui/widgets.h"
#include "reports/assistant.h"
#include "reports/outside_readers.h"
#include "reports/screens/assistant_screen.h"
#include "reports/sheet_support.h"
#include "support/screen.h"
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace lorq::reports::test {
namespace {

// Five people in three units cover the cases the report splits on: a monthly title, a daily title,
// one that is neither, and a person whose pay stands only under the previous standard. The tests
// below rely on these 11305 rows, so changing an amount here changes their expected totals.
class AssistantPay : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        for (auto [title, inx] : {std::pair{"月薪助理", "030"}, std::pair{"日薪助理", "040"}})
            table("dbf/a6").append(pairs({{"職稱", title}, {"inx", inx}}));
        // In the expected report 輔導室 comes before the other two units, in line with its order key
        // 000.
        table("dbf/a7").append(pairs({{"單位", "輔導室"}, {"inx", "000"}}));
        staff("00001", "甲", "總務處", "月薪助理");
        staff("00002", "乙", "總務處", "日薪助理");
        staff("00003", "丙", "教務處", "日薪助理");
        staff("00004", "丁", "教務處", "組長");   // neither 月 nor 日
        staff("00005", "戊", "輔導室", "月薪助理");
        fixedRow("11305", "00001", {{"月支薪額", 30000}, {"專業加給", 2000}});
        fixedRow("11305", "00002", {{"月支薪額", 20000}});
        fixedRow("11305", "00003", {{"月支薪額", 26000}});
        fixedRow("11305", "00004", {{"月支薪額", 40000}, {"主管加給", 5000}});
        // Pay in 原月支薪額 counts like current pay: 輔導室 is expected with 1000 both in the total and in
        // the monthly split.
        fixedRow("11305", "00005", {{"原月支薪額", 1000}});
    }
};

TEST_F(AssistantPay, UnitsInReportOrderWithTheirSplitsAndCapMarks) {
    // The caps are the total first, then the daily pay. Here 教務處 adds 26000 for 丙 to 45000 for 丁,
    // and 71000 is over 60000 while 26000 is over 22000. 總務處 stays under both with 52000 and
    // 20000.
    const dbf::RowSet pay = assistantPay(QStringLiteral("11305"), {60000, 22000});
    struct Expect {
        const char* unit;
        int64_t total, monthly, daily, monthlyHeads, dailyHeads;
        const char* marks;
    };
    const QList<Expect> expect = {
        {"輔導室", 1000, 1000, 0, 1, 0, ""},
        {"總務處", 52000, 32000, 20000, 1, 1, ""},
        // over both caps; a title of neither kind counts in the total alone
        {"教務處", 71000, 0, 26000, 0, 1, "總額超額、日薪超額"},
    };
    // Stops the test on a different row count, because the loop indexes expect by the report's row
    // number.
    ASSERT_EQ(pay.size(), expect.size());
    for (int i = 0; i < pay.size(); ++i) {
        EXPECT_EQ(pay.trimmed(i, u"單位"), QString::fromUtf8(expect[i].unit));
        EXPECT_EQ(pay.number(i, u"應發金額").toInt64(), expect[i].total) << i;
        EXPECT_EQ(pay.number(i, u"月薪總額").toInt64(), expect[i].monthly) << i;
        EXPECT_EQ(pay.number(i, u"日薪總額").toInt64(), expect[i].daily) << i;
        EXPECT_EQ(pay.number(i, u"月薪人數").toInt64(), expect[i].monthlyHeads) << i;
        EXPECT_EQ(pay.number(i, u"日薪人數").toInt64(), expect[i].dailyHeads) << i;
        EXPECT_EQ(pay.trimmed(i, u"備註"), QString::fromUtf8(expect[i].marks)) << i;
    }
    struct Caps {
        AssistantCaps caps;
        QStringList marks;
    };
    // Each set of caps gives one mark per unit, in report order. The total's mark carries its own
    // 、, so it keeps the separator even when no daily mark follows. A cap must be exceeded, not
    // just reached: with caps of 0, 輔導室 has daily pay of 0 and gets only the total's mark.
    for (const Caps& c : QList<Caps>{{{60000, 25000}, {"", "", "總額超額、日薪超額"}},
                                     {{100000, 25000}, {"", "", "日薪超額"}},
                                     {{60000, 30000}, {"", "", "總額超額、"}},
                                     {{0, 0}, {"總額超額、", "總額超額、日薪超額", "總額超額、日薪超額"}}}) {
        const dbf::RowSet p = assistantPay(QStringLiteral("11305"), c.caps);
        QStringList marks;
        for (int i = 0; i < p.size(); ++i) marks << p.trimmed(i, u"備註");
        EXPECT_EQ(marks, c.marks) << c.caps.total << " " << c.caps.daily;
    }
}

TEST_F(AssistantPay, APeriodAcrossTheYearEndHoldsItsMonthsAndItsItems) {
    // The period 11311 to 11402 includes both end months. The fixture's 11305 rows lie before it
    // and carry no employer amounts.
    fixedRow("11311", "00001", {{"補助健保", 1000}, {"公提勞退", 1900}});
    fixedRow("11312", "00001", {{"補助健保", 1000}});
    fixedRow("11401", "00001", {{"補助健保", 1100}, {"補助勞保", 2500}});
    fixedRow("11402", "00002", {{"補助健保", 900}});
    fixedRow("11403", "00001", {{"補助健保", 1100}}); // after the period
    item("11312", "00001", "雇主負擔團體保險費", 3, 450);
    item("", "00001", "伙食費", 3, 300);           // a standing row: in no period
    const dbf::RowSet d = burdenDetails(QStringLiteral("11311"), QStringLiteral("11402"));
    QStringList rows;
    // Lines are grouped by item and then ordered by the two-digit month without its year, so 01
    // and 02 of year 114 come before 11 and 12 of year 113.
    for (int i = 0; i < d.size(); ++i) rows << d.trimmed(i, u"項目") + u' ' + d.trimmed(i, u"月") + u' ' + d.trimmed(i, u"姓名");
    EXPECT_EQ(rows, (QStringList{"健保補助 01 甲", "健保補助 02 乙", "健保補助 11 甲", "健保補助 12 甲", "勞保補助 01 甲",
                                 "勞退補助 11 甲", "雇主負擔團體保險費 12 甲"}));
}

class AssistantScreenTest : public AssistantPay {
protected:
    void SetUp() override {
        AssistantPay::SetUp();
        // The clock is fixed before the screen is built, so a date the screen takes while it is
        // being constructed is already the fixed one. 2024 is ROC year 113, the year of the
        // fixture's rows.
        roc::Clock::set(QDateTime(QDate(2024, 6, 10), QTime(9, 0)));
        screen = std::make_unique<AssistantScreen>();
        ASSERT_TRUE(lorq::test::activate(screen.get()));
    }
    void TearDown() override {
        // The screen goes first, while the fixed clock and the fixture's tables are still in
        // place.
        screen.reset();
        roc::Clock::reset();
        AssistantPay::TearDown();
    }
    template <class W = QWidget>
    W* find(const QString& name) const {
        // A missing widget fails the test by name, but the test goes on and null is returned,
        // which is why click checks the pointer again.
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Chooses through the popup and the Return key as a clerk would, because QComboBox emits
    // activated only for a user's choice, not when the index is set by code.
    static void pick(QComboBox* list, const QString& text) {
        const int i = list->findText(text);
        ASSERT_GE(i, 0);
        list->showPopup();
        QAbstractItemView* v = list->view();
        v->setCurrentIndex(v->model()->index(i, 0));
        QTest::keyClick(v, Qt::Key_Return);
        // The popup took the focus, so the screen's window is made active again before the next
        // step.
        list->window()->activateWindow();
        QCoreApplication::processEvents();
    }
    void click(const QString& name) {
        auto* b = find<QPushButton>(name);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<AssistantScreen> screen;
};

TEST_F(AssistantScreenTest, ChoicesFirstThenBothExportsAsWorkbooks) {
    prompt::Script script;
    // With no year or month chosen, both calculations only prompt, and the print buttons stay
    // disabled.
    click(QStringLiteral("統計所得月份應發金額"));
    EXPECT_EQ(script.lastText(), QStringLiteral("請先選擇年度及月份"));
    EXPECT_EQ(script.asked.last().icon, prompt::Icon::Critical);
    click(QStringLiteral("統計期間補助金額"));
    EXPECT_EQ(script.lastText(), QStringLiteral("請先選擇起訖年度及月份"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("列印助理補助費"))->isEnabled());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("列印雇主負擔明細"))->isEnabled());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("助理費用上限"))->isEnabled());
    // The click goes near the left edge because QTest otherwise aims at the widget's centre, which
    // can miss the part of a wide check box that reacts.
    QTest::mouseClick(find<QCheckBox>(QStringLiteral("修改")), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("助理費用上限"))->isEnabled());

    pick(find<QComboBox>(QStringLiteral("年")), QStringLiteral("113"));
    pick(find<QComboBox>(QStringLiteral("月")), QStringLiteral("05"));
    click(QStringLiteral("統計所得月份應發金額"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("列印助理補助費"))->isEnabled());
    QTemporaryDir out;
    {
        // The answer is queued before the click on the file box, since that click asks for the
        // path. Each export has its own script in its own block.
        ui::pick::Script files;
        files.then(out.filePath(QStringLiteral("助理.xls")));
        QTest::mouseClick(find<QLineEdit>(QStringLiteral("助理清冊檔案")), Qt::LeftButton);
    }
    click(QStringLiteral("印至檔案_助理清冊"));
    EXPECT_EQ(script.lastText(), QStringLiteral("「清冊」印製完成!!"));
    const QStringList pay = readWithLibreOffice(out.filePath(QStringLiteral("助理.xls")));
    // One heading line and the three units.
    ASSERT_EQ(pay.size(), 4);
    EXPECT_EQ(pay[0], QStringLiteral("單位,應發金額,月薪總額,日薪總額,月薪人數,日薪人數,備註"));
    EXPECT_EQ(pay[3], QStringLiteral("教務處,71000,0,26000,0,1,總額超額、日薪超額")) << "caps of 0 in the release";

    // The fixture's rows hold no employer amounts, so this 800 is the only detail line expected
    // below, after the heading.
    fixedRow("11305", "00001", {{"補助健保", 800}});
    for (auto [name, text] : {std::pair{"開始年", "113"}, std::pair{"開始月", "05"}, std::pair{"結束年", "113"}, std::pair{"結束月", "05"}})
        pick(find<QComboBox>(QString::fromUtf8(name)), QString::fromUtf8(text));
    click(QStringLiteral("統計期間補助金額"));
    {
        ui::pick::Script files;
        files.then(out.filePath(QStringLiteral("明細.xls")));
        QTest::mouseClick(find<QLineEdit>(QStringLiteral("負擔明細檔案")), Qt::LeftButton);
    }
    click(QStringLiteral("印至檔案_負擔明細"));
    EXPECT_EQ(script.lastText(), QStringLiteral("「明細檔案印製完成!!"));
    const QStringList details = readWithLibreOffice(out.filePath(QStringLiteral("明細.xls")));
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details[1], QStringLiteral("00001,總務處,05,甲,月薪助理,健保補助,800,001"));

    // Both workbooks byte for byte (LORQ_WRITE_GOLDEN=1 rewrites them).
    for (const char* name : {"助理.xls", "明細.xls"}) {
        const QString written = out.filePath(QString::fromUtf8(name));
        const QString expected = lorq::test::sourceDir() + QStringLiteral("/tests/reports/golden/") + QString::fromUtf8(name);
        if (qEnvironmentVariableIntValue("LORQ_WRITE_GOLDEN") == 1) {
            // QFile::copy does not overwrite an existing file, so the old golden file has to go
            // first.
            QFile::remove(expected);
            ASSERT_TRUE(QFile::copy(written, expected));
        }
        // Compared inside EXPECT_TRUE so that a mismatch names the workbook instead of printing
        // its binary content.
        EXPECT_TRUE(lorq::test::readFile(written) == lorq::test::readFile(expected)) << name;
    }
}

} // namespace
} // namespace lorq::reports::test
