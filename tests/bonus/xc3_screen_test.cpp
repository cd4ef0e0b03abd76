// The assessment screen driven through its widgets: the month, the candidates of a pay
// class, computing them, the combined register printed (read back from the PDF) with its
// workbook (read by xlrd), the write-back and leaving.
#include "bonus/screens/xc3_screen.h"
#include "payroll/mailer_support.h"
#include "platform/core/password.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/report/layout.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "support/printing.h"
#include "support/screen.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace lorq::bonus::test {
namespace {

using dbf::Value;

// Drives the assessment screen as a user would, through mouse clicks and key presses, and checks
// what lands in the tables, the printout, the workbook and the mail. SetUp prepares the unit
// record and two staff members before it opens the screen, and the tests then pick a year, a month
// and a pay class, in that order, before they compute. Results are mostly read by loading the
// tables again from disk, so they show what was stored and not just what is displayed. The clock,
// the mail key file and the printer factory are shared by the whole process and have to be put
// back after use.
class AssessmentScreen : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        // The base fixture comes first because the table paths used below are resolved through the
        // root it prepares.
        RootFixture::SetUp();
        // 1 July 2025 is month 07 of year 114 in the ROC calendar, the period most of the tests
        // pick.
        roc::Clock::set(QDateTime(QDate(2025, 7, 1), QTime(9, 0)));
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        QList<std::pair<QString, Value>> unit;
        // A ratio of 1 for the monthly pay and 0 for the other items below makes the bonus depend
        // on the monthly pay alone, which keeps the expected amounts easy to work out: 61,660 x 2
        // = 123,320.
        for (const char* f : {"考_月比", "考_月稅", "考_獎", "考_額", "考_扣", "考_倍", "序"})
            unit.append({QString::fromUtf8(f), Value(Decimal(1))});
        for (const char* f : {"考_專比", "考_主比", "考_地比", "考_技比", "考_警比", "上", "助", "警", "地", "撫"})
            unit.append({QString::fromUtf8(f), Value(Decimal(0))});
        // Six months of difference: 甲 gains 1,110 a month from 475 to 490, which gives the 6,660
        // expected in the tests.
        unit.append({QStringLiteral("考_差"), Value(Decimal(6))});
        unit.append({QStringLiteral("稅_比"), Value(Decimal::fromString(u"0.05"))});
        unit.append({QStringLiteral("稅_下"), Value(Decimal(2001))});
        a1.setValues(0, unit);
        a1.close();
        dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
        // 甲 can still step up a grade and has a mail address. 乙 is at the top grade, so he gets
        // twice the total and no difference, and he has no address. The tests rely on both
        // contrasts.
        for (const auto& [no, name, grade, mail] :
             {std::tuple{"00001", "甲", "475", "jia@school.example"}, std::tuple{"00002", "乙", "800", ""}})
            b1.append({{QStringLiteral("no"), QString::fromUtf8(no)},
                       {QStringLiteral("mail"), QString::fromUtf8(mail)},
                       {QStringLiteral("姓名"), QString::fromUtf8(name)},
                       {QStringLiteral("支薪"), QStringLiteral("1")},
                       {QStringLiteral("區月"), QStringLiteral("公")},
                       {QStringLiteral("月支"), QString::fromUtf8(grade)},
                       {QStringLiteral("月支比"), Decimal(1)}});
        b1.close();
        // Built last, after the tables are filled and closed, so that the screen opens on finished
        // records.
        screen = std::make_unique<Xc3Screen>();
        // A fatal failure in SetUp keeps the test body from running against a screen that did not
        // open.
        ASSERT_TRUE(lorq::test::activate(screen.get()));
    }
    void TearDown() override {
        // Only the mail test points the key file elsewhere, but resetting it here also covers a
        // test that stops early.
        password::mail::setKeyFile(QString());
        // The screen goes before the clock is reset and the root is taken down, because it works
        // on both.
        screen.reset();
        roc::Clock::reset();
        RootFixture::TearDown();
    }
    // The lookup matches the object name and the widget class together, so a right name with the
    // wrong W also comes back null and is reported.
    template <class W = QWidget>
    W* find(const QString& name) const {
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Qt sends activated only for a choice made by the user, so setCurrentIndex alone would not
    // look like a pick and the signal is emitted by hand. This also lets a test pick the entry
    // that is already current, as the second pick of year 114 does.
    static void pick(QComboBox* list, const QString& text) {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->setCurrentIndex(i);
        emit list->activated(i);
        QCoreApplication::processEvents();
    }
    // Aims near the left edge, at half height, because check boxes and radio buttons react on
    // their indicator and label and the centre of a wide widget can miss both.
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    // Loads the ledger afresh on each call, so the count reflects what the screen has written so
    // far. The month is written as year and month together, such as 11407.
    int ledgerRows(const QString& month) {
        int n = 0;
        const dbf::RowSet c6 = dbf::RowSet::load(root::table(QStringLiteral("dbf/c6")));
        for (int i = 0; i < c6.size(); ++i)
            if (c6.trimmed(i, u"年月") == month) ++n;
        return n;
    }

    std::unique_ptr<Xc3Screen> screen;
};

// One pass through the month's work, where each step needs the one before it: compute, print,
// write back, leave.
TEST_F(AssessmentScreen, ComputesPrintsWritesBackAndSweeps) {
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("報表列印"))->isEnabled());
    pick(find<QComboBox>(QStringLiteral("年")), QStringLiteral("114"));
    pick(find<QComboBox>(QStringLiteral("月")), QStringLiteral("07"));
    click(find<QRadioButton>(QStringLiteral("類別")));
    auto* entries = find<QListWidget>(QStringLiteral("List1"));
    ASSERT_GE(entries->count(), 1);
    ASSERT_EQ(entries->item(0)->text(), QStringLiteral("1編制內人員"));
    // Item views receive mouse events on their viewport, so the click goes there, at the centre of
    // the entry's rectangle.
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(0)).center());
    QCoreApplication::processEvents();
    auto* page1 = find<ui::Grid>(QStringLiteral("Grid1"));
    ASSERT_EQ(page1->model()->rowCount(), 2);
    // Row 1 is 甲 because the list is in name order, with 乙 first.
    EXPECT_EQ(page1->model()->index(1, 3).data().toString(), QStringLiteral("490")) << "甲 steps up";

    click(find<QPushButton>(QStringLiteral("計算畫面顯示同仁")));
    EXPECT_EQ(ledgerRows(QStringLiteral("11407")), 2);
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("報表列印"))->isEnabled());
    lorq::test::shoot(screen.get(), QStringLiteral("xc3_computed"));

    QTemporaryDir out;
    int prints = 0;
    // Installs a printer factory that prints into this folder and counts the jobs. Both are
    // locals, so the factory is cleared below before they go out of scope.
    lorq::test::printIntoFolder(out, prints);
    click(find<QRadioButton>(QStringLiteral("獎金及差額存底")));
    // With the preview off, the print button leads straight to the print dialog.
    find<QCheckBox>(QStringLiteral("預覽"))->setChecked(false);
    {
        // Has to be arranged before the click: the dialog holds up the click until it is closed,
        // so nothing after it could accept the dialog.
        lorq::test::acceptPrintDialogWhenShown();
        prompt::Script answers;
        click(find<QPushButton>(QStringLiteral("報表列印")));
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.lastText().startsWith(QStringLiteral("「考績清冊」檔案產出於 "))) << answers.lastText().toStdString();
    }
    report::setPrinterFactory({});
    ASSERT_EQ(prints, 1);
    // The check of the printed text is skipped on a machine without pdftotext; the count of print
    // jobs above is checked in any case.
    if (lorq::test::have(QStringLiteral("pdftotext"))) {
        QByteArray text;
        ASSERT_EQ(lorq::test::run(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), out.filePath(QStringLiteral("print1.pdf")), QStringLiteral("-")},
                                  &text),
                  0);
        // Text extracted from a PDF can contain compatibility forms of characters. NFKC folds them
        // into the ordinary ones, so that the searches below match.
        const QString s = QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(s.contains(QStringLiteral("甲")));
        EXPECT_TRUE(s.contains(QStringLiteral("36,190"))) << "甲's bonus at 490";
        EXPECT_TRUE(s.contains(QStringLiteral("123,320"))) << "乙 twice the top grade";
        EXPECT_TRUE(s.contains(QStringLiteral("6,660"))) << "甲's difference";
        EXPECT_TRUE(s.contains(QStringLiteral("114 年 07 月")));
    }
    QByteArray sheet;
    // Reads the workbook with an independent library and prints the row count and the sum of the
    // 獎金 column, found by its heading.
    ASSERT_EQ(lorq::test::run(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import sys,xlrd; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                                              "h=s.row_values(0); print(s.nrows, int(sum(s.col_values(h.index('獎金'))[1:])))"),
                               root::file(QStringLiteral("考_存底.xls"))},
                              &sheet),
              0);
    // Three rows are the heading and two people; the sum is 36,190 + 123,320 = 159,510.
    EXPECT_EQ(sheet.trimmed(), QByteArray("3 159510"));

    {
        prompt::Script answers;
        // The write-back asks first and reports afterwards. This answers the question, and the
        // second prompt is the completion message.
        answers.then(prompt::Answer::Ok);
        click(find<QPushButton>(QStringLiteral("考績結果回主檔")));
        ASSERT_EQ(answers.asked.size(), 2);
        EXPECT_EQ(answers.asked[1].text, QStringLiteral("「考績獎金」轉錄完畢!!"));
    }
    const dbf::RowSet staff = dbf::RowSet::load(root::table(QStringLiteral("dbf/b1")));
    // The new grade replaces 475 in the staff record. 乙 has no higher grade to move to and keeps
    // 800.
    EXPECT_EQ(staff.trimmed(0, u"月支"), QStringLiteral("490"));
    EXPECT_EQ(staff.trimmed(1, u"月支"), QStringLiteral("800"));

    click(screen->returnButton());
    EXPECT_TRUE(screen->isReleased());
    // While open, the screen keeps an extra ledger row for its detail panel. Leaving removes it,
    // and the two computed rows remain.
    EXPECT_EQ(dbf::RowSet::load(root::table(QStringLiteral("dbf/c6"))).size(), 2) << "the panel row is gone";
}

} // namespace
} // namespace lorq::bonus::test

namespace lorq::bonus::test {
namespace {

TEST_F(AssessmentScreen, PeriodPicksSetTheButtonsAndTheMonthsRowsSetTheSwitches) {
    auto* computeListed = find<QPushButton>(QStringLiteral("計算畫面顯示同仁"));
    const QStringList monthButtons{"考績結果回主檔", "清除畫面顯示金額", "清除本月全部金額", "顯示本月既有資料", "報表列印",
                                   "E-mail 分送通知"};
    // Checks the six buttons as a group, since they depend on the chosen month having ledger rows.
    auto monthButtonsEnabled = [&](bool on) {
        for (const QString& b : monthButtons) EXPECT_EQ(find<QPushButton>(b)->isEnabled(), on) << b.toStdString();
    };
    auto* bonus = find<QCheckBox>(QStringLiteral("考_獎"));
    auto* difference = find<QCheckBox>(QStringLiteral("考_額"));
    auto* surname = find<QRadioButton>(QStringLiteral("姓氏"));
    EXPECT_FALSE(computeListed->isEnabled());
    EXPECT_FALSE(surname->isEnabled());
    monthButtonsEnabled(false);

    pick(find<QComboBox>(QStringLiteral("年")), QStringLiteral("114"));
    pick(find<QComboBox>(QStringLiteral("月")), QStringLiteral("06"));
    EXPECT_TRUE(computeListed->isEnabled());
    EXPECT_TRUE(surname->isEnabled());
    // A month alone is enough to compute but not to print, clear or send, because 11406 has no
    // rows yet.
    monthButtonsEnabled(false);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("報表月"))->currentText(), QStringLiteral("06"));

    // The difference alone: 甲 steps up 475 -> 490 for six months, 乙 stays at the top grade.
    click(bonus);
    // Fatal, because the rest of the test depends on rows computed without a bonus.
    ASSERT_FALSE(bonus->isChecked());
    click(find<QRadioButton>(QStringLiteral("類別")));
    auto* entries = find<QListWidget>(QStringLiteral("List1"));
    ASSERT_GE(entries->count(), 1);
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(0)).center());
    QCoreApplication::processEvents();
    click(computeListed);
    EXPECT_EQ(ledgerRows(QStringLiteral("11406")), 2);
    monthButtonsEnabled(true);

    // A year pick disables everything that needs the month; the switches stay as set.
    click(bonus);
    // Picks the year that is already shown; it still counts as a new pick and clears the month.
    pick(find<QComboBox>(QStringLiteral("年")), QStringLiteral("114"));
    EXPECT_FALSE(computeListed->isEnabled());
    EXPECT_FALSE(surname->isEnabled());
    monthButtonsEnabled(false);
    // The switch is on at this point, so when it is found off after the next month pick, the
    // change must come from the rows of that month.
    EXPECT_TRUE(bonus->isChecked());
    EXPECT_EQ(find<QComboBox>(QStringLiteral("報表月"))->currentIndex(), -1);

    // Picking the month again: its rows hold no bonus and a difference, so the switches follow.
    pick(find<QComboBox>(QStringLiteral("月")), QStringLiteral("06"));
    monthButtonsEnabled(true);
    EXPECT_FALSE(bonus->isChecked());
    EXPECT_TRUE(difference->isChecked());
    // Read from disk, to show that the switch went into the unit record as well as the check box.
    const dbf::RowSet unit = dbf::RowSet::load(root::table(QStringLiteral("dbf/a1")));
    EXPECT_EQ(unit.number(0, u"考_獎"), Decimal(0)) << "the switch is stored";
    EXPECT_EQ(unit.number(0, u"考_額"), Decimal(1));

    // A month without rows: only the compute button of the month.
    pick(find<QComboBox>(QStringLiteral("月")), QStringLiteral("05"));
    EXPECT_TRUE(computeListed->isEnabled());
    monthButtonsEnabled(false);
}

TEST_F(AssessmentScreen, NoticesGoByMailToThoseWithAnAddress) {
    QTemporaryDir keys;
    // Set before the password is protected below, so that the key goes into a temporary folder;
    // TearDown restores the setting.
    password::mail::setKeyFile(keys.filePath(QStringLiteral("mail.key")));
    // Lives to the end of the test, because the STARTTLS connection to the local server is made
    // with a test certificate.
    lorq::test::TrustTestCertificate trust;
    const QString user = QStringLiteral("pay@school.example"), secret = QStringLiteral("Mail-Pw 2024");
    lorq::test::SmtpServer server(lorq::test::SmtpServer::Mode::StartTls, user, secret);
    ASSERT_GT(server.port(), 0);
    {
        // The screen is already open when these fields are written, so the test also relies on it
        // reading the mail settings later than its opening. The block ends the table's lifetime
        // before the screen is used.
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
        a1.setValues(0, {{QStringLiteral("新版email"), Value(Decimal(1))},
                         {QStringLiteral("伺服器位置"), Value(QStringLiteral("127.0.0.1"))},
                         {QStringLiteral("連接埠"), Value(Decimal(server.port()))},
                         {QStringLiteral("email帳號"), Value(user)},
                         {QStringLiteral("email密碼"), Value(password::mail::protect(secret))},
                         {QStringLiteral("寄件者名稱"), Value(QStringLiteral("人事室"))},
                         {QStringLiteral("校名"), Value(QStringLiteral("晏衡國小"))}});
    }
    pick(find<QComboBox>(QStringLiteral("年")), QStringLiteral("114"));
    pick(find<QComboBox>(QStringLiteral("月")), QStringLiteral("07"));
    click(find<QRadioButton>(QStringLiteral("類別")));
    auto* entries = find<QListWidget>(QStringLiteral("List1"));
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(0)).center());
    click(find<QPushButton>(QStringLiteral("計算畫面顯示同仁")));
    auto* mail = find<QPushButton>(QStringLiteral("E-mail 分送通知"));
    ASSERT_TRUE(mail->isVisible()) << "the installation has its html folder";
    prompt::Script answers;
    click(mail);
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1) << "乙 has no address";
    EXPECT_EQ(got[0][u"rcpt"].toArray()[0].toString(), QStringLiteral("jia@school.example"));
    EXPECT_EQ(got[0][u"subject"].toString(), QStringLiteral("晏衡國小114 年 07 月考績獎金晉級差額通知單"));
    const QString body = got[0][u"body"].toString();
    EXPECT_FALSE(body.contains(QStringLiteral("|+["))) << "every key of the sample template is filled";
    // The multiple is shown with four decimals and the months with five, while the amounts have no
    // thousands separators, unlike in the printed register.
    for (const char* text : {"<td>475</td><td>490</td>", "<td>1.0000</td>", "<td>6.00000</td>", "36190", "6660"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(text))) << text;
    // 實 = 36,190 + 6,660 - (代扣 0 + 扣 0 + 稅 0) with no pension and insurance in this unit.
    EXPECT_TRUE(body.contains(QStringLiteral("<td colspan=\"3\">42850</td>")));
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_EQ(answers.lastText(), QStringLiteral("E-mail發信完成!!"));
    // The data table behind the notices holds one row, for 甲 alone, as 乙 was left out before
    // sending.
    const dbf::RowSet data = dbf::RowSet::load(root::table(QStringLiteral("sql/考_存底")));
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data.trimmed(0, u"A1"), QStringLiteral("考績獎金"));
    EXPECT_EQ(data.trimmed(0, u"月份"), QStringLiteral("114 年 07 月"));
}

// A multiple typed on the second page whose recompute removes a ledger row that lies before
// the chosen person's: the detail panel stays on the chosen person's row, so an advance typed
// there goes into that row alone.
TEST_F(AssessmentScreen, PanelStaysOnTheChosenRowAfterASecondPageEdit) {
    // Closes the screen that SetUp opened, so that the new staff are in the table before a screen
    // opens again.
    screen.reset();
    {
        dbf::Table b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")));
        // The two-digit names make name order agree with number order: 丙01 is 00101 and 丙30 is
        // 00130. All are at the top grade, so none has a difference and the bonus is the only
        // amount that keeps a ledger row.
        for (int i = 1; i <= 30; ++i)
            b1.append({{QStringLiteral("no"), QStringLiteral("%1").arg(100 + i, 5, 10, QLatin1Char('0'))},
                       {QStringLiteral("姓名"), QStringLiteral("丙%1").arg(i, 2, 10, QLatin1Char('0'))},
                       {QStringLiteral("支薪"), QStringLiteral("1")},
                       {QStringLiteral("區月"), QStringLiteral("公")},
                       {QStringLiteral("月支"), QStringLiteral("800")},
                       {QStringLiteral("月支比"), Decimal(1)}});
    }
    screen = std::make_unique<Xc3Screen>();
    ASSERT_TRUE(lorq::test::activate(screen.get()));
    pick(find<QComboBox>(QStringLiteral("年")), QStringLiteral("114"));
    pick(find<QComboBox>(QStringLiteral("月")), QStringLiteral("07"));
    click(find<QRadioButton>(QStringLiteral("類別")));
    auto* entries = find<QListWidget>(QStringLiteral("List1"));
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(0)).center());
    QCoreApplication::processEvents();
    click(find<QPushButton>(QStringLiteral("計算畫面顯示同仁")));
    // Name order 乙, 丙01 ... 丙30, 甲: the second page holds 丙29, 丙30 and 甲.
    auto* page2 = find<ui::Grid>(QStringLiteral("Grid2"));
    // Of 32 people the first page takes 29, which leaves three for this one.
    ASSERT_EQ(page2->model()->rowCount(), 3);
    auto clickCell = [&](int row, int column) {
        QTest::mouseClick(page2->viewport(), Qt::LeftButton, {}, page2->visualRect(page2->model()->index(row, column)).center());
        QCoreApplication::processEvents();
    };
    clickCell(1, 1); // choose 丙30
    ASSERT_EQ(find<QLabel>(QStringLiteral("姓名"))->text(), QStringLiteral("丙30"));
    clickCell(0, 4); // 丙29's multiple typed as 0 with no months: his row goes
    // The click opens an editor in the cell and gives it the focus, so the keys go to whichever
    // widget has the focus. Tab ends the edit and sets off the recompute.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    // 丙29 is gone from the 32 rows. His row lay just before that of 丙30, so a panel that
    // remembered a position would now point at 甲.
    ASSERT_EQ(ledgerRows(QStringLiteral("11407")), 31);

    auto* advance = find<ui::BoundEdit>(QStringLiteral("借"));
    advance->setFocus();
    // Selecting the old content makes the typed digits replace it; otherwise they would be added
    // to it.
    advance->selectAll();
    QTest::keyClicks(advance, QStringLiteral("1000"));
    QTest::keyClick(advance, Qt::Key_Tab);
    QCoreApplication::processEvents();
    const dbf::RowSet c6 = dbf::RowSet::load(root::table(QStringLiteral("dbf/c6")));
    // Looks the person up by number, because row positions have shifted since the removal. A
    // number that is not found is reported as a failure and gives 0.
    auto field = [&](const char* no, const char* f) {
        for (int i = 0; i < c6.size(); ++i)
            if (c6.trimmed(i, u"no") == QString::fromUtf8(no)) return c6.number(i, QString::fromUtf8(f));
        ADD_FAILURE() << no;
        return Decimal();
    };
    EXPECT_EQ(field("00130", "借"), Decimal(1000));
    EXPECT_EQ(field("00130", "應稅_金"), Decimal(123320 - 1000)); // twice 61,660, less the advance
    EXPECT_EQ(field("00001", "借"), Decimal(0)) << "甲's row, next in the ledger, is untouched";
}

// Loads the layouts by name without any data, so a layout that cannot be read is reported here and
// not first when someone prints it. The check does not stop at the first failure, so one run names
// all the unreadable ones.
TEST_F(AssessmentScreen, EveryReportLayoutOfTheScreenReads) {
    for (const char* name : {"考_存底", "考_存獎", "考_存獎A3", "考_存晉", "考_通知", "統計_稅", "考_互助", "考_退撫", "統計_公保", "年終_存底", "年終_通知", "慰問_存底", "慰問_通知"})
        EXPECT_NO_THROW(report::loadLayout(QString::fromUtf8(name))) << name;
}

} // namespace
} // namespace lorq::bonus::test
