// The annual income screen driven through its widgets: the year and its records, the
// person lists, a correction written back and recounted, the media file, a print and the mail.
#include "annual/screens/xa6_screen.h"
#include "annual_support.h"
#include "payroll/mailer_support.h"
#include "platform/core/password.h"
#include "platform/core/rocdate.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/pickers.h"
#include "support/printing.h"
#include "support/screen.h"
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::annual;
using dbf::Table;

namespace {

// Drives the annual income screen with mouse and key events against two persons: one with two
// months of pay and a year-end bonus, one with a single month. SetUp fixes the clock and fills the
// tables; open() then creates the screen that the helpers reach through the shared pointer, so it
// must run before them. The tests pick year 113 and compute the year's totals first, because the
// later steps work on the records this writes to d2. Results are read back from the widgets, the
// tables, the files, the PDF text and the mail server.
class Xa6Test : public test::AnnualFixture {
protected:
    void SetUp() override {
        AnnualFixture::SetUp();
        roc::Clock::set(QDateTime(QDate(2025, 3, 15), QTime(9, 0))); // years 112 to 115
        unit({{"校名", t("市立示範國中")}, {"統一編號", t("12345678")}, {"總分處", t("A03")}});
        put("a7", {{"單位", t("總務處")}, {"inx", t("002")}});
        staff("00001", "王小明", "總務處",
              {{"身分證", t("A123456789")}, {"證號別", t("0")}, {"mail", t("wang@school.example")}, {"月支", t("0650")}});
        // Has no mail address, which the mail test relies on, and no tax in b4, so the tax total
        // is 0 and its grid cell stays empty.
        staff("00002", "李大華", "總務處", {{"身分證", t("B223456789")}});
        // The first person's sums come from three rows: 40000 + 41000 + 60000 = 141000 income and
        // 800 + 820 + 1200 = 2820 tax. Changing an amount here shifts the figures expected in the
        // record, grid, print and mail checks.
        put("b4", {{"年月", t("11301")}, {"no", t("00001")}, {"月支薪額", n(40000)}, {"所得", n(40000)}, {"稅", n(800)}});
        put("b4", {{"年月", t("11302")}, {"no", t("00001")}, {"月支薪額", n(41000)}, {"所得", n(41000)}, {"稅", n(820)}});
        put("b4", {{"年月", t("11301")}, {"no", t("00002")}, {"月支薪額", n(30000)}, {"所得", n(30000)}});
        put("c4", {{"年", t("113")}, {"no", t("00001")}, {"年月", t("01")}, {"金額", n(60000)}, {"應稅", n(60000)}, {"稅", n(1200)}});
        closeTables(); // the screen holds the ledgers exclusively
    }
    // A test may already have closed the screen with its return button, hence the isReleased()
    // check. The screen is destroyed before the fixture's own teardown, while the fixture it was
    // opened on still stands.
    void TearDown() override {
        if (screen && !screen->isReleased()) screen->release();
        screen.reset();
        roc::Clock::reset();
        AnnualFixture::TearDown();
    }
    // Activation is checked with EXPECT, not ASSERT, because ASSERT can only return from a void
    // function and this one returns a reference.
    Xa6Screen& open() {
        screen = std::make_unique<Xa6Screen>();
        EXPECT_TRUE(test::activate(screen.get()));
        return *screen;
    }
    template <class W = QWidget>
    W* find(const QString& name) const {
        // Searches the whole widget tree by object name. A missing widget is recorded as a failure
        // but null is still returned, so a caller that goes on to use the pointer needs the name
        // to exist.
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QPushButton* button(const char* name) const { return find<QPushButton>(QString::fromUtf8(name)); }
    // Clicks six pixels from the left edge instead of the centre: check boxes and radio buttons
    // react on their indicator and label, and the centre of a wide one can lie outside both.
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    void click(const char* name) { click(button(name)); }
    // Chooses through the popup, as a user would, so the screen gets the signals of a real choice
    // and not just a changed index. The popup is a window of its own, so the screen is activated
    // again afterwards. A missing text fails and leaves this helper, but the calling test runs on.
    void pick(const char* list, const char* text) {
        QComboBox* c = find<QComboBox>(QString::fromUtf8(list));
        const int i = c->findText(QString::fromUtf8(text));
        ASSERT_GE(i, 0) << text;
        c->showPopup();
        QAbstractItemView* v = c->view();
        v->setCurrentIndex(v->model()->index(i, 0));
        QTest::keyClick(v, Qt::Key_Return);
        screen->activateWindow();
        QCoreApplication::processEvents();
    }
    // The radio button comes first, as it switches the picker to units, and the list is searched
    // after that. The click goes to the viewport because visualItemRect() gives viewport
    // coordinates.
    void chooseUnit(const char* unitName) {
        auto* picker = find<ui::StaffGroupPicker>(QStringLiteral("查詢方式"));
        click(picker->findChild<QRadioButton*>(QStringLiteral("單位")));
        QListWidget* list = picker->list();
        const auto items = list->findItems(QString::fromUtf8(unitName), Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        QCoreApplication::processEvents();
    }
    void clickCell(ui::Grid* g, int row, int column) {
        // A cell scrolled out of sight has a rectangle outside the viewport, and a click there
        // would miss it.
        g->scrollTo(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, column)).center());
        QCoreApplication::processEvents();
    }
    // The focus widget is asked for again at each key, since a key can open an editor that takes
    // the focus. Tab commits the entry. Text must be Latin-1, because toLatin1() gives 0 for other
    // characters.
    void typeInCell(ui::Grid* g, int row, int column, const QString& text) {
        clickCell(g, row, column);
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Gives one string a row from the first columns, with the cell texts trimmed and joined by a
    // blank. The outer trim drops empty cells at the end, so a person without tax reads "00002 李大華
    // 30,000".
    static QStringList rows(ui::Grid* g, int columns) {
        QStringList out;
        QAbstractItemModel* m = g->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) cells << m->index(r, c).data().toString().trimmed();
            out << cells.join(u' ').trimmed();
        }
        return out;
    }
    // Opens d2 afresh at each call, so it shows what has been written to the table and not what
    // the screen displays. A line reads year, person number, format, then income/tax, in table
    // order.
    QStringList records() const {
        Table d2 = Table::open(root::table(QStringLiteral("dbf/d2")));
        QStringList out;
        for (int r : d2.visibleRows())
            out << QStringLiteral("%1 %2 %3 %4/%5").arg(d2.trimmed(r, u"年"), d2.trimmed(r, u"no"), d2.trimmed(r, u"格式"),
                                                      d2.number(r, u"得").toString(), d2.number(r, u"稅").toString());
        return out;
    }

    // Empty until open() has run; the helpers use it without a check.
    std::unique_ptr<Xa6Screen> screen;
};

TEST_F(Xa6Test, YearTotalsPersonsAndACorrectionThatIsRecounted) {
    prompt::Script script;
    open();
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("年度所得稅「媒體申報」"));
    EXPECT_FALSE(button("統計所得")->isEnabled());
    EXPECT_TRUE(button("個人年所得證明")->isEnabled());
    EXPECT_FALSE(find<QComboBox>(QStringLiteral("憑單區分"))->isEnabled());
    // Years 112 to 115 with the clock in ROC year 114: two back, the current one and one ahead.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("年度"))->count(), 4);

    pick("年度", "113");
    EXPECT_TRUE(button("統計所得")->isEnabled());
    EXPECT_TRUE(button("分項統計")->isEnabled());
    EXPECT_FALSE(button("製作媒體檔")->isEnabled()) << "no records yet";

    script.then(prompt::Answer::Cancel);
    click("統計所得");
    EXPECT_TRUE(records().isEmpty()) << "cancel changes nothing";
    script.then(prompt::Answer::Ok);
    click("統計所得");
    EXPECT_EQ(script.asked.last().text, QStringLiteral("「全年所得」計算完畢!!"));
    // asked[0] is the cancelled question and asked[1] the confirmed one; the completion message
    // follows as the last entry.
    EXPECT_TRUE(script.asked[1].text.startsWith(QStringLiteral("確認計算全年「給付、扣繳總額」??\n") + QString(67, u'-')));
    EXPECT_EQ(records(), (QStringList{"113 00001 50 141000/2820", "113 00002 50 30000/0"}));
    EXPECT_TRUE(button("製作媒體檔")->isEnabled());
    EXPECT_TRUE(find<QComboBox>(QStringLiteral("憑單區分"))->isEnabled());

    chooseUnit("總務處");
    ui::Grid* persons = find<ui::Grid>(QStringLiteral("名1"));
    EXPECT_EQ(rows(persons, 4), (QStringList{"00001 王小明 141,000 2,820", "00002 李大華 30,000"}));

    clickCell(persons, 0, 1);
    EXPECT_EQ(find<QLabel>(QStringLiteral("NO"))->text(), QStringLiteral("00001"));
    click(find<QRadioButton>(QStringLiteral("固定所得")));
    ui::Grid* detail = find<ui::Grid>(QStringLiteral("稅B"));
    // The ledger has rows for two months, yet the grid has a line for twelve, so a month without a
    // row can be filled in.
    ASSERT_EQ(detail->model()->rowCount(), 12) << "months 01 to 12";
    typeInCell(detail, 2, 2, QStringLiteral("500")); // month 03 has no fixed-pay row
    {
        Table b4 = Table::open(root::table(QStringLiteral("dbf/b4")));
        // A new row is appended, so the last visible one is the row just typed.
        const int last = b4.visibleRows().last();
        EXPECT_EQ(b4.trimmed(last, u"年月"), QStringLiteral("11303"));
        EXPECT_EQ(b4.number(last, u"所得"), Decimal(500));
        EXPECT_EQ(b4.number(last, u"月支薪額"), Decimal(0)) << "the row holds the keys and the amount only";
    }
    // 141000 + 500; the tax stays at 2820 because the typed row holds no tax.
    EXPECT_TRUE(records().contains(QStringLiteral("113 00001 50 141500/2820"))) << "recounted";
    EXPECT_EQ(rows(persons, 4).value(0), QStringLiteral("00001 王小明 141,500 2,820"));

    // A new non-fixed line without a month goes under December; its item joins the catalogue.
    click(find<QRadioButton>(QStringLiteral("非固定所得")));
    ASSERT_EQ(detail->model()->rowCount(), 2) << "one empty line and the line to add";
    clickCell(detail, 0, 1);
    // The item is typed first and Tab carries the focus on to the amount, so 700 needs no click of
    // its own. The order of the two entries therefore follows the column order of the grid.
    for (QChar c : QStringLiteral("ABC")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    for (QChar c : QStringLiteral("700")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    {
        Table b3 = Table::open(root::table(QStringLiteral("dbf/b3")));
        ASSERT_EQ(b3.visibleCount(), 1);
        EXPECT_EQ(b3.trimmed(0, u"年月"), QStringLiteral("11312"));
        EXPECT_EQ(b3.trimmed(0, u"項"), QStringLiteral("ABC"));
        EXPECT_EQ(b3.number(0, u"應稅"), Decimal(700));
        EXPECT_EQ(b3.trimmed(0, u"格式"), QStringLiteral("50"));
        Table a3 = Table::open(root::table(QStringLiteral("dbf/a3")));
        // Looks for the item in the catalogue with type 50 and factor 1. With several rows of the
        // same name the last one would decide, as the flag is set anew at each match.
        bool listed = false;
        for (int r : a3.visibleRows())
            if (a3.trimmed(r, u"非固") == u"ABC") listed = a3.trimmed(r, u"稅_類") == u"50" && a3.number(r, u"發扣") == Decimal(1);
        EXPECT_TRUE(listed);
    }
    // 141500 + 700 from the new line.
    EXPECT_TRUE(records().contains(QStringLiteral("113 00001 50 142200/2820")));

    // A total typed in the person grid is stored as it is; a zero record goes when the screen closes.
    typeInCell(persons, 1, 3, QStringLiteral("5"));
    EXPECT_TRUE(records().contains(QStringLiteral("113 00002 50 30000/5")));
    {
        Table d2 = Table::open(root::table(QStringLiteral("dbf/d2")));
        // Holds keys but no amounts, which read as 0/0. Its year is not the chosen 113, so the
        // check after closing covers records of other years as well.
        d2.append({{QStringLiteral("年"), t("110")}, {QStringLiteral("no"), t("00009")}, {QStringLiteral("格式"), t("50")}});
    }
    test::shoot(screen.get(), QStringLiteral("xa6_corrections"));
    click(screen->returnButton());
    EXPECT_FALSE(records().contains(QStringLiteral("110 00009 50 0/0")));
}

TEST_F(Xa6Test, MediaFileGoesToTheChosenFolderAndTheCopyIsOpened) {
    prompt::Script script;
    launcher::Recorder launches;
    QTemporaryDir out;
    open();
    pick("年度", "113");
    script.then(prompt::Answer::Ok);
    click("統計所得");
    ui::pick::Script folders;
    // The answer must be waiting before the click, since the click on the path field opens the
    // folder choice.
    folders.then(out.path());
    QTest::mouseClick(find<QLineEdit>(QStringLiteral("媒體路徑")), Qt::LeftButton);
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("媒體路徑"))->text().endsWith(QDir::separator()));
    click("製作媒體檔");
    // The file is named after the unit's business number, with the year as its extension.
    const QString big5 = QDir(out.path()).filePath(QStringLiteral("12345678.113"));
    // One line for each of the two persons' records.
    EXPECT_EQ(test::readFile(big5).count("\r\n"), 2);
    EXPECT_TRUE(script.lastText().contains(QStringLiteral("媒體檔案名稱：") + QDir::toNativeSeparators(big5) + QStringLiteral(".U8")));
    ASSERT_EQ(launches.launches.size(), 1);
    EXPECT_EQ(launches.launches[0].arguments.value(0), big5 + QStringLiteral(".u8"));

    // Without a folder the clerk is asked first; cancel writes nothing.
    find<QLineEdit>(QStringLiteral("媒體路徑"))->clear();
    script.then(prompt::Answer::Cancel);
    click("製作媒體檔");
    EXPECT_EQ(script.asked.last().text, QStringLiteral("將「所得稅媒體磁片」放入 A 槽"));
    // The first file went to the temporary folder, so this looks for a second one in the root
    // folder.
    EXPECT_FALSE(QFile::exists(root::file(QStringLiteral("12345678.113"))));
}

TEST_F(Xa6Test, CertificateAndItemTotalsPrint) {
    if (!test::have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext is missing";
    prompt::Script script;
    QTemporaryDir pdfs;
    int count = 0;
    test::printIntoFolder(pdfs, count);
    open();
    pick("年度", "113");
    script.then(prompt::Answer::Ok);
    click("統計所得");
    chooseUnit("總務處");
    // The certificate is printed for the person selected in this grid.
    clickCell(find<ui::Grid>(QStringLiteral("名1")), 0, 0);
    // Armed before the click, because a modal print dialog holds up the click until it is closed;
    // it is armed again for the second print.
    test::acceptPrintDialogWhenShown();
    click("個人年所得證明");
    test::acceptPrintDialogWhenShown();
    click("分項統計");
    // Taken out before the ASSERT below, which could leave the test early with prints still going
    // into this folder and counter.
    report::setPrinterFactory({});
    ASSERT_EQ(count, 2);
    // Reads a print back as text; "-" makes pdftotext write to standard output. PDF text can hold
    // compatibility forms of Chinese characters, so it is normalised to NFKC, and expected Chinese
    // text has to be normalised the same way before comparing.
    const auto textOf = [&](int i) {
        QByteArray text;
        test::run(QStringLiteral("pdftotext"), {pdfs.filePath(QStringLiteral("print%1.pdf").arg(i)), QStringLiteral("-")}, &text);
        return QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
    };
    const QString certificate = textOf(1);
    // The heading spans months 01 to 02, the months the ledger has for this person.
    EXPECT_TRUE(certificate.contains(QStringLiteral("113 年 01 - 02 月「全年所得證明」").normalized(QString::NormalizationForm_KC)))
        << certificate.toStdString();
    EXPECT_TRUE(certificate.contains(QStringLiteral("81,000"))) << "the year's pay";
    EXPECT_TRUE(certificate.contains(QStringLiteral("60,000"))) << "the year-end bonus";
    const QString totals = textOf(2);
    EXPECT_TRUE(totals.contains(QStringLiteral("01月固定所得").normalized(QString::NormalizationForm_KC)));
    // 40,000 + 30,000.
    EXPECT_TRUE(totals.contains(QStringLiteral("70,000"))) << "both persons' January";
}

TEST_F(Xa6Test, IncomeDetailsAreMailedToThePersonsWithAnAddress) {
    QTemporaryDir keys;
    // Must come before protect() below: the stored password is made with this key, and the screen
    // has to read it back with the same one.
    password::mail::setKeyFile(keys.filePath(QStringLiteral("mail.key")));
    test::TrustTestCertificate trust;
    test::SmtpServer server(test::SmtpServer::Mode::StartTls, QStringLiteral("pay@school.example"), QStringLiteral("s3cret"));
    ASSERT_GT(server.port(), 0);
    {
        // The mail settings go into the unit's row before the screen opens, with the port the test
        // server was given. The block closes the table again.
        Table a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
        a1.setValues(0, {{QStringLiteral("新版email"), n(1)}, {QStringLiteral("伺服器位置"), t("127.0.0.1")},
                         {QStringLiteral("連接埠"), n(server.port())}, {QStringLiteral("email帳號"), t("pay@school.example")},
                         {QStringLiteral("email密碼"), dbf::Value(password::mail::protect(QStringLiteral("s3cret")))},
                         {QStringLiteral("寄件者名稱"), t("人事室")}});
    }
    prompt::Script script;
    open();
    pick("年度", "113");
    script.then(prompt::Answer::Ok);
    click("統計所得");
    ASSERT_TRUE(button("E-mail 分送明細")->isVisible()) << "the release ships the html folder";
    click("E-mail 分送明細");
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1) << "李大華 has no address";
    EXPECT_EQ(got[0][u"rcpt"].toArray()[0].toString(), QStringLiteral("wang@school.example"));
    EXPECT_EQ(got[0][u"subject"].toString(), QStringLiteral("市立示範國中113年「個人所得扣繳明細」"));
    const QString body = got[0][u"body"].toString();
    EXPECT_TRUE(body.contains(QStringLiteral("01月年終工作獎金"))) << body.toStdString();
    // The mail writes the total without the thousands separator that the grid shows.
    EXPECT_TRUE(body.contains(QStringLiteral("141000")));
    // Marks of this form are places in the mail's template; none may be left standing, whether
    // there is an item for the place or not.
    EXPECT_FALSE(body.contains(QStringLiteral("|+[項01]+|")));
    EXPECT_FALSE(body.contains(QStringLiteral("|+[項04]+|"))) << "an empty slot gives empty text";
    EXPECT_EQ(script.lastText(), QStringLiteral("E-mail發信完成!!"));
    password::mail::setKeyFile(QString());
}

} // namespace
