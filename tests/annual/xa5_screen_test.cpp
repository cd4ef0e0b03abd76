// The premium certificate screen driven through its widgets: the year summary, the person
// list and its pages, a loaded person's edits, the marks, the certificates and the mail.
#include "annual/premium_outputs.h"
#include "annual/screens/xa5_screen.h"
#include "annual_support.h"
#include "payroll/mailer_support.h"
#include "platform/core/password.h"
#include "platform/core/rocdate.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "support/printing.h"
#include "support/screen.h"
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::annual;
using dbf::RowSet;
using dbf::Table;

namespace {

// Each test opens the screen itself after the fixture has written its data, and works it by mouse
// and keyboard so that the screen's own signal handling runs.
class Xa5Test : public test::AnnualFixture {
protected:
    void SetUp() override {
        AnnualFixture::SetUp();
        // A fixed clock, so that no result depends on the day of the run. It is shared by the
        // whole process, hence the reset in TearDown.
        roc::Clock::set(QDateTime(QDate(2025, 3, 15), QTime(9, 0)));
        unit({{"校名", t("市立示範國中")}, {"健_上", n(4)}, {"負責人", t("林校長")}});
        staff("00001", "王小明", "總務處",
              {{"保險", t("公保")}, {"保比", n(1)}, {"健保口", d("3")}, {"健免", d("0.5")}, {"身分證", t("A123456789")},
               {"眷1", t("王太太")}, {"身1", t("A223456789")}, {"mail", t("wang@school.example")}});
        staff("00002", "李大華", "總務處", {{"保險", t("勞保")}, {"保比", n(1)}, {"健保口", n(1)}});
        // Adds 58 persons to the two above. The 60 names fill two list pages of 27 and leave 6 for
        // the third.
        for (int i = 3; i <= 60; ++i)
            staff(QStringLiteral("%1").arg(i, 5, 10, QChar(u'0')).toUtf8().constData(),
                  QStringLiteral("員工%1").arg(i, 2, 10, QChar(u'0')).toUtf8().constData(), "總務處",
                  {{"保險", t("勞保")}, {"健保口", n(1)}});
        for (int m = 1; m <= 12; ++m)
            put("b4", {{"年月", dbf::Value(QStringLiteral("113%1").arg(m, 2, 10, QChar(u'0')))}, {"no", t("00001")},
                       {"公自", n(1000)}, {"健自", n(750)}});
        // 李大華 and the others have no mail address; 王小明 is the only person who can receive a
        // message.
        put("b4", {{"年月", t("11301")}, {"no", t("00002")}, {"勞自", n(400)}, {"健自", n(300)}});
        put("c9", {{"no", t("00001")}, {"年月", t("11302")}, {"公自", n(-8)}});
        closeTables();
    }
    // The screen is released and destroyed before the base class cleans up, so it no longer holds
    // tables by then. A test that failed before open() leaves the pointer null.
    void TearDown() override {
        if (screen && !screen->isReleased()) screen->release();
        screen.reset();
        roc::Clock::reset();
        AnnualFixture::TearDown();
    }
    void open() {
        screen = std::make_unique<Xa5Screen>();
        EXPECT_TRUE(test::activate(screen.get()));
    }
    // Returns a value, so it can only use the non-fatal check; a wrong name is reported here and
    // the null pointer is handed on.
    template <class W = QWidget>
    W* find(const QString& name) const {
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QPushButton* button(const char* name) const { return find<QPushButton>(QString::fromUtf8(name)); }
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        // Clicks near the left edge, because a radio button or check box reacts only on its mark
        // and text, and the middle of a wide one can miss both.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    // Picks through the popup list as a user would, since QComboBox emits activated only for user
    // choices and not for setCurrentIndex. The popup takes the focus, so the window is activated
    // again.
    void pickYear(const char* text) {
        QComboBox* c = find<QComboBox>(QStringLiteral("年度"));
        c->showPopup();
        c->view()->setCurrentIndex(c->view()->model()->index(c->findText(QString::fromUtf8(text)), 0));
        QTest::keyClick(c->view(), Qt::Key_Return);
        screen->activateWindow();
        QCoreApplication::processEvents();
    }
    void clickCell(int grid, int row, int column) {
        auto* g = find<ui::Grid>(QStringLiteral("名%1").arg(grid));
        // The cells are drawn in the viewport, and visualRect gives its coordinates, so the click
        // has to go there and not to the grid itself.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, column)).center());
        QCoreApplication::processEvents();
    }
    // Selecting everything first makes the typed text replace the old value. Moving the focus to
    // 眷1 ends the edit, which is when the screen takes the value over, so this can't be used on 眷1
    // itself.
    void typeInto(const QString& box, const QString& value) {
        auto* e = find<ui::Edit>(box);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, value);
        find<ui::Edit>(QStringLiteral("眷1"))->setFocus();
        QCoreApplication::processEvents();
    }
    int rowsIn(int grid) const { return find<ui::Grid>(QStringLiteral("名%1").arg(grid))->model()->rowCount(); }
    std::unique_ptr<Xa5Screen> screen;
};

// Follows one person through the screen. The steps build on each other: the summary fills the
// list, the list loads the person, and the edits change amounts that the later totals include.
TEST_F(Xa5Test, YearSummaryListsLoadsAndEditsAPerson) {
    prompt::Script script;
    open();
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("查詢列印「個人年度保險證明」"));
    QStringList texts;
    for (const QLabel* l : screen->findChildren<QLabel*>()) texts << l->text();
    for (const char* fixed : {"月份", "當月", "已繳納明細　可直接修改"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(fixed))) << fixed;
    EXPECT_FALSE(button("統計本年保費")->isEnabled());
    pickYear("113");
    EXPECT_TRUE(button("統計本年保費")->isEnabled());
    EXPECT_FALSE(button("存底")->isEnabled()) << "no summary rows yet";
    // The answer is queued before the click, because the message appears while the click is still
    // being handled.
    script.then(prompt::Answer::Ok);
    click(button("統計本年保費"));
    EXPECT_EQ(script.lastText(), QStringLiteral("「全年度保險費」計算完畢!!"));
    EXPECT_TRUE(button("存底")->isEnabled());
    EXPECT_TRUE(find<ui::Edit>(QStringLiteral("調薪差額"))->isVisible()) << "the year has a pay-adjustment row";

    auto* picker = find<ui::StaffGroupPicker>(QStringLiteral("查詢方式"));
    // The name list is filled by choosing how to group the staff.
    click(picker->findChild<QRadioButton*>(QStringLiteral("姓氏")));
    EXPECT_EQ(rowsIn(1), 27);
    EXPECT_EQ(rowsIn(2), 27);
    EXPECT_EQ(rowsIn(3), 6);

    // By the Big5 bytes of the names 王 (A4FD) comes before 員 (ADFB).
    auto* first = find<ui::Grid>(QStringLiteral("名1"));
    EXPECT_EQ(first->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("王小明"));
    // A click in column 3 loads the person; column 2 sets the mark, as the certificate test does.
    clickCell(1, 0, 3);
    EXPECT_EQ(find<QLabel>(QStringLiteral("姓名："))->text(), QStringLiteral("王小明\u3000公保"));
    // 12 x 1000 less the 8 from c9.
    EXPECT_EQ(find<ui::Edit>(QStringLiteral("合計a"))->text(), QStringLiteral("11,992"));
    EXPECT_EQ(RowSet::load(root::table(QStringLiteral("sql/保c"))).number(0, u"aa"), Decimal(11992)) << "the edit buffer";
    EXPECT_EQ(RowSet::load(root::table(QStringLiteral("sql/保c"))).number(0, u"ab"), Decimal(-8));
    // 9000 over 2.5 heads (3 less 0.5) is 3600.
    EXPECT_EQ(find<ui::Edit>(QStringLiteral("本人"))->text(), QStringLiteral("3,600"));
    EXPECT_EQ(find<ui::Edit>(QStringLiteral("身1"))->text(), QStringLiteral("A223456789"));

    // a5 is May. The person's months were the first ledger rows written, so May is row 4 of b4.
    typeInto(QStringLiteral("a5"), QStringLiteral("1200"));
    {
        Table b4 = Table::open(root::table(QStringLiteral("dbf/b4")));
        EXPECT_EQ(b4.number(4, u"公自"), Decimal(1200));
    }
    // 11992 plus the 200 added to May.
    EXPECT_EQ(find<ui::Edit>(QStringLiteral("保險費"))->text(), QStringLiteral("12,192"));

    typeInto(QStringLiteral("健2"), QStringLiteral("3000"));
    // 3600 + 3000 + 1800: the changed slot is kept and only the sum follows.
    EXPECT_EQ(find<ui::Edit>(QStringLiteral("健保"))->text(), QStringLiteral("8,400"));
    // The list shows the new total at once, 12192 + 8400, without another summary run.
    EXPECT_EQ(first->model()->index(0, 1).data().toString(), QStringLiteral("20,592")) << "保 + 健";

    // A year pick unloads the person.
    pickYear("112");
    EXPECT_TRUE(find<QLabel>(QStringLiteral("姓名："))->text().isEmpty());
    EXPECT_TRUE(find<ui::Edit>(QStringLiteral("本人"))->text().isEmpty());
    test::shoot(screen.get(), QStringLiteral("xa5_person"));
}

TEST_F(Xa5Test, CertificatesOfTheMarkedPersonsPrintWithMaskedIds) {
    if (!test::have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext is missing";
    prompt::Script script;
    QTemporaryDir pdfs;
    int count = 0;
    // Sends print jobs to numbered PDF files and counts them, by way of a printer factory that has
    // to be taken out again below.
    test::printIntoFolder(pdfs, count);
    open();
    pickYear("113");
    script.then(prompt::Answer::Ok);
    click(button("統計本年保費"));
    click(find<ui::StaffGroupPicker>(QStringLiteral("查詢方式"))->findChild<QRadioButton*>(QStringLiteral("姓氏")));
    clickCell(1, 1, 2); // mark 李大華
    // Arranged before the click, because the print dialog is modal and the click returns only
    // after it has closed.
    test::acceptPrintDialogWhenShown();
    click(button("保費證明"));
    // Restored before the fatal check, so that a failure here doesn't leave the factory in place
    // for later tests.
    report::setPrinterFactory({});
    ASSERT_EQ(count, 1);
    QByteArray text;
    test::run(QStringLiteral("pdftotext"), {pdfs.filePath(QStringLiteral("print1.pdf")), QStringLiteral("-")}, &text);
    // Text taken from a PDF can hold compatibility forms of Chinese characters that look the same
    // but compare as different. Both sides are normalized to the same form.
    const QString pdf = QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
    EXPECT_TRUE(pdf.contains(QStringLiteral("李大華").normalized(QString::NormalizationForm_KC))) << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QStringLiteral("王小明").normalized(QString::NormalizationForm_KC))) << "not marked";
}

TEST_F(Xa5Test, CertificatesAreMailedWithRoundedHeadsAndNoDependantIds) {
    QTemporaryDir keys;
    // The key file has to be set before protect() is called: the password stored below is
    // encrypted with this key, and the screen reads it back with the same one.
    password::mail::setKeyFile(keys.filePath(QStringLiteral("mail.key")));
    test::TrustTestCertificate trust;
    test::SmtpServer server(test::SmtpServer::Mode::StartTls, QStringLiteral("pay@school.example"), QStringLiteral("s3cret"));
    ASSERT_GT(server.port(), 0);
    {
        Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
        // Points the mail settings at the local test server, whose port is known only after it has
        // started. The table is closed at the end of the block, before the screen opens.
        a1.setValues(0, {{QStringLiteral("新版email"), n(1)}, {QStringLiteral("伺服器位置"), t("127.0.0.1")},
                         {QStringLiteral("連接埠"), n(server.port())}, {QStringLiteral("email帳號"), t("pay@school.example")},
                         {QStringLiteral("email密碼"), dbf::Value(password::mail::protect(QStringLiteral("s3cret")))},
                         {QStringLiteral("寄件者名稱"), t("人事室")}});
    }
    prompt::Script script;
    open();
    pickYear("113");
    script.then(prompt::Answer::Ok);
    click(button("統計本年保費"));
    click(button("E-mail 分送通知"));
    const QList<QJsonObject> got = server.messages();
    // No one is marked here, and of 60 persons the one with an address gets a message.
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0][u"subject"].toString(), QStringLiteral("市立示範國中113 年「繳納保險費」證明書"));
    const QString body = got[0][u"body"].toString();
    // The summary holds 2.500 heads for this person; the message gives them as 3.0000.
    EXPECT_TRUE(body.contains(QStringLiteral("3.0000"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("A12****789")));
    // A223456789 is the dependant's number. Masking keeps the first three characters, so this
    // finds a masked one too.
    EXPECT_FALSE(body.contains(QStringLiteral("A22"))) << "no dependants' IDs";
    EXPECT_TRUE(body.contains(QStringLiteral("11992")));
    password::mail::setKeyFile(QString());
}

TEST(PremiumIds, MaskingKeepsTheLengthAndLeavesEmptyAlone) {
    // The first three and last three characters stay, and each one between becomes a star: ten
    // characters give four stars.
    EXPECT_EQ(maskId(QStringLiteral("A123456789")), QStringLiteral("A12****789"));
    EXPECT_EQ(maskId(QString()), QString());
}

} // namespace
