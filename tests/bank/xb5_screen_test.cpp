// The transfer screen driven as the clerk drives it: month, items, kind, institution, the
// file run, the totals and the prints.
#include "bank/screens/xb5_screen.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/decimal.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/pickers.h"
#include "support/printing.h"
#include "support/screen.h"
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

namespace lorq::test::bank {
using namespace lorq::bank;
using dbf::Value;

namespace {

// Narrow literals here hold UTF-8, and table, field, widget and bank names all pass through this
// before they are compared with what the screen or the tables hold.
QString U(const char* s) { return QString::fromUtf8(s); }

// Turns field/value pairs into rows in schema order: each value lands at the index the schema
// gives its field, and a field that is not named keeps a default-constructed Value. The callers
// can therefore list just the columns that matter to them.
void writeRows(const char* name, const QList<QList<std::pair<const char*, Value>>>& rows) {
    const data::TableSchema& t = data::schema(U(name));
    QList<QList<Value>> out;
    for (const auto& values : rows) {
        QList<Value> row(t.fields.size());
        for (const auto& [f, v] : values) row[t.fieldIndex(U(f))] = v;
        out << row;
    }
    dbf::writeTable(root::table(t.path), t.fields, out);
}

// Fixture with three persons, two paid through 台灣銀行 and one through 郵政儲金, and their pay and items
// for month 11312. Every expected total in the tests is worked out from these rows, so changing an
// amount here moves the totals in several tests at once.
class Xb5ScreenTest : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        // The clock stands still at 2024-12-20, which is ROC 113/12/20 (2024 - 1911 = 113). That
        // date comes back as the transfer date in the box and at the head of the written file.
        roc::Clock::set(QDateTime(QDate(2024, 12, 20), QTime(9, 0)));
        m_hidDeleted = dbf::hideDeleted();
        qputenv("LORQ_DRIVE_A", file(QStringLiteral("a")).toUtf8());
        // The preferential bank and account repeat the salary ones, so the same two persons belong
        // to 台灣銀行 whichever kind of transfer is chosen.
        auto person = [](const char* no, const char* name, const char* bank, const char* account) {
            return QList<std::pair<const char*, Value>>{{"no", U(no)},         {"姓名", U(name)},         {"單位", U("")},
                                                        {"職稱", U("")},       {"行庫", U(bank)},         {"帳號", U(account)},
                                                        {"支薪", U("1")},      {"身分證", U("A123456789")}, {"優行", U(bank)},
                                                        {"優惠", U(account)}};
        };
        writeRows("b1", {person("00001", "王一", "台灣銀行", "0012-345678"), person("00002", "李二", "台灣銀行", "98765432"),
                         person("00003", "張三", "郵政儲金", "700123")});
        auto pay = [](const char* no, int amount) {
            return QList<std::pair<const char*, Value>>{{"no", U(no)}, {"年月", U("11312")}, {"月支薪額", Decimal(amount)}};
        };
        writeRows("b4", {pay("00001", 35000), pay("00002", 45678), pay("00003", 30000)});
        // The kind decides the list an item shows up in: 1 goes under 應發項目 as an addition, 2 under
        // 非固定代扣項 as a deduction. 優惠存款 has a row for two persons but is listed once.
        auto item = [](const char* no, const char* name, int kind, int amount) {
            return QList<std::pair<const char*, Value>>{{"no", U(no)}, {"年月", U("11312")}, {"項", U(name)},
                                                        {"發扣", Decimal(kind)}, {"金額", Decimal(amount)}};
        };
        writeRows("b3", {item("00001", "值班費", 1, 500), item("00002", "伙食費", 2, 678), item("00001", "優惠存款", 2, 2000),
                         item("00002", "優惠存款", 2, 3000)});
        dbf::Table a1 = dbf::Table::open(root::table(U("dbf/a1")));
        a1.setText(0, U("行庫"), U("A:\\"));
        a1.setText(0, U("統一編號"), U("12345678"));
        a1.setText(0, U("非扣"), QString());
        a1.setNumber(0, U("非扣"), 1);
    }
    void TearDown() override {
        // The screen is destroyed first, while the clock, the drive folder and the fixture's root
        // it was opened with are still in place. Left to the member's destructor it would outlive
        // all of them.
        screen.reset();
        report::setPrinterFactory({});
        roc::Clock::reset();
        qunsetenv("LORQ_DRIVE_A");
        // Set inside one test but cleared here, so that a failed ASSERT, which returns early from
        // that test, cannot leave it set for the next one.
        qunsetenv("LORQ_TEXT_EDITOR");
        dbf::setHideDeleted(m_hidDeleted);
        RootFixture::TearDown();
    }

    Xb5Screen& open() {
        screen = std::make_unique<Xb5Screen>();
        EXPECT_TRUE(activate(screen.get()));
        return *screen;
    }
    // Looks a widget up by object name. ASSERT_ macros need a void function, so a miss is recorded
    // with EXPECT and null is returned; the default W suits callers that need no more than a
    // QWidget.
    template <class W = QWidget>
    W* find(const QString& name) const {
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Setting the index from code does not make Qt emit activated, which stands for a choice made
    // by the user, so it is emitted by hand. The text must be in the list already; findText gives
    // -1 otherwise and the helper stops there.
    static void pick(QComboBox* list, const QString& text) {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->setCurrentIndex(i);
        emit list->activated(i);
        QCoreApplication::processEvents();
    }
    void pickMonth() {
        pick(find<QComboBox>(U("年")), U("113"));
        pick(find<QComboBox>(U("月")), U("12"));
    }
    void clickEntry(const QString& list, const QString& entry) {
        QListWidget* l = find<QListWidget>(list);
        const auto items = l->findItems(entry, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << entry.toStdString();
        // Item rectangles are in viewport coordinates, so the click has to go to the viewport and
        // not to the list widget itself.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(items.first()).center());
        QCoreApplication::processEvents();
    }
    QStringList entries(const QString& list) const {
        QStringList out;
        QListWidget* l = find<QListWidget>(list);
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    }
    // Takes the object name, which for most buttons equals the caption. The widget must be visible
    // and enabled, since a mouse click sent to a disabled one would do nothing and the failure
    // would surface later.
    void click(const QString& caption) {
        auto* b = find<QAbstractButton>(caption);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << caption.toStdString();
        // The click lands near the left edge because a radio button reacts just on its indicator
        // and label; the centre of a wide one with a short caption can miss both.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    // Selecting everything first makes the typed text replace the old. Moving the focus to the 年
    // list afterwards ends the edit, and the tests look at the stored or refused value after that.
    void typeInto(const QString& name, const QString& text) {
        QLineEdit* e = find<QLineEdit>(name);
        e->setFocus();
        e->selectAll();
        type(e, text);
        find<QComboBox>(U("年"))->setFocus();
        QCoreApplication::processEvents();
    }
    QString shown(const QString& name) const { return find<QLineEdit>(name)->text(); }
    // Opens the table afresh on each call, so it sees what the screen has written so far. An empty
    // result means either a blank field or no row for that bank; a check against an empty string
    // cannot tell the two apart.
    QString profile(const char* table, const char* key, const char* field) const {
        dbf::Table t = dbf::Table::open(root::table(QStringLiteral("bank/") + U(table)));
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.trimmed(r, U("行庫")) == U(key)) return t.trimmed(r, U(field));
        return {};
    }

    std::unique_ptr<Xb5Screen> screen;
    bool m_hidDeleted = false;
};

} // namespace

TEST_F(Xb5ScreenTest, FromTheMonthToTheFile) {
    open();
    // Before a month: nothing below it works.
    EXPECT_FALSE(find<QRadioButton>(U("薪資轉帳"))->isEnabled());
    pickMonth();
    EXPECT_TRUE(find<QPushButton>(U("每月固定薪資"))->isVisible());
    EXPECT_FALSE(find<QPushButton>(U("依小時加班費"))->isVisible());
    EXPECT_EQ(entries(U("應發項目")), QStringList{U("值班費")});
    EXPECT_EQ(entries(U("非固定代扣項")), (QStringList{U("伙食費"), U("優惠存款")}));
    // With 優惠存款 gone, 伙食費 is the one deduction left, and the totals further down depend on that.
    clickEntry(U("非固定代扣項"), U("優惠存款")); // a click takes a deduction off the list
    EXPECT_EQ(entries(U("非固定代扣項")), QStringList{U("伙食費")});

    // Kind 1 is refused while nothing is chosen.
    click(U("薪資轉帳"));
    EXPECT_FALSE(find<QRadioButton>(U("薪資轉帳"))->isChecked());
    EXPECT_FALSE(find<QComboBox>(U("金融單位名稱"))->isEnabled());

    click(U("每月固定薪資"));
    click(U("每月固定薪資")); // the same code once
    clickEntry(U("應發項目"), U("值班費"));
    EXPECT_EQ(entries(U("轉 存 選 入 項 目")), (QStringList{U("每月固定薪資"), U("值班費")}));
    click(U("薪資轉帳"));
    ASSERT_TRUE(find<QRadioButton>(U("薪資轉帳"))->isChecked());
    QComboBox* banks = find<QComboBox>(U("金融單位名稱"));
    EXPECT_EQ(banks->count(), 62);
    EXPECT_EQ(banks->currentIndex(), -1) << "no row is marked yet";
    pick(banks, U("台灣銀行"));
    EXPECT_EQ(profile("e1", "台灣銀行", "m"), U("*"));
    typeInto(U("代號"), U("004"));
    typeInto(U("單位代號"), U("123"));
    EXPECT_EQ(profile("e1", "台灣銀行", "代號"), U("004")) << "kind 1 stores the profile box";

    // The output folder on drive A: the diskette prompt, and the file lands in drive A's folder.
    EXPECT_EQ(shown(U("路徑")), U("A:\\"));
    EXPECT_EQ(shown(U("檔案名稱")), U("A:\\台灣銀行"));
    prompt::Script script;
    // There is no month 13, so the box falls back to the clock's date and one message is shown.
    typeInto(U("轉帳日期"), U("113/13/25"));
    EXPECT_EQ(shown(U("轉帳日期")), U("113/12/20")) << "a date that is none is refused";
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, U("轉帳日期「113/13/25」不是正確的日期（民國年/月/日，例如 113/12/20）"));
    // Emptied so that the indexes below count from the file run and not from the refused date.
    script.asked.clear();
    typeInto(U("轉帳日期"), U("113/12/25"));
    script.then(prompt::Answer::Ok);
    launcher::Recorder launches;
    qputenv("LORQ_TEXT_EDITOR", "sh");
    click(U("產生媒體檔案"));
    ASSERT_GE(script.asked.size(), 2);
    EXPECT_EQ(script.asked[0].text, U("將「轉存磁片」放入 A 槽"));
    EXPECT_EQ(script.asked[1].text, U("「台灣銀行媒體磁片」製作完畢!!\a"));
    const QString written = root::driveA() + U("/台灣銀行");
    const QByteArray bytes = readFile(written);
    ASSERT_FALSE(bytes.isEmpty());
    // The head reads 131220 (today), 131225 (transfer date), 004 (代號), 12345678 (統一編號), 123
    // (單位代號), then zeros and the total 80500. The total is 35000 + 500 for 王一 plus 45678 - 678 for
    // 李二; 張三 banks elsewhere and is left out.
    EXPECT_TRUE(bytes.startsWith("1312201312250041234567812300000000000000000000080500")) << bytes.left(60).constData();
    // One line end more than the two persons paid, the extra one belonging to the leading line.
    EXPECT_EQ(bytes.count("\r\n"), 3);
    EXPECT_EQ(shown(U("總金額")), U("80,500"));
    EXPECT_EQ(shown(U("總筆數")), U("2"));
    ASSERT_EQ(launches.launches.size(), 1);
    EXPECT_EQ(launches.launches[0].program, U("sh")) << "the file opens in the text editor";
    EXPECT_EQ(launches.launches[0].arguments.value(0), written);
    shoot(screen.get(), U("xb5_file"));

    // The scratch tables hold the run.
    EXPECT_EQ(dbf::Table::open(root::table(U("sql/轉存_明細"))).rowCount(), 2);
    EXPECT_EQ(dbf::Table::open(root::table(U("sql/轉存_總額"))).integer(0, U("金")), 80500);
    EXPECT_EQ(dbf::Table::open(root::table(U("dbf/a1"))).trimmed(0, U("年月")), U("113 年 12 月"));

    // Both lists emptied: nothing is written and the clerk is told; the boxes show the
    // totals row of the last build and no check value.
    click(U("重新設定_選入"));
    click(U("清除"));
    // The old file is removed, the totals blanked and a check value planted, so that the
    // expectations after the second run can be met only by what that run does.
    QFile::remove(written);
    script.asked.clear();
    find<QLineEdit>(U("總金額"))->clear();
    find<QLineEdit>(U("總筆數"))->clear();
    find<QLineEdit>(U("驗證號碼"))->setText(U("1234"));
    click(U("產生媒體檔案"));
    EXPECT_FALSE(QFileInfo::exists(written));
    EXPECT_EQ(shown(U("總金額")), U("80,500"));
    EXPECT_EQ(shown(U("總筆數")), U("2"));
    EXPECT_EQ(shown(U("驗證號碼")), QString());
    ASSERT_FALSE(script.asked.isEmpty());
    EXPECT_EQ(script.asked.last().text, U("未選入轉存項目或代扣項目，未製作媒體檔案"));
    EXPECT_EQ(launches.launches.size(), 1);
    // The totals button then shows the totals of the detail as the last build left it.
    find<QLineEdit>(U("總金額"))->clear();
    // Both lists are still empty here, yet the total is 80,500 again: the button adds up the
    // stored detail and does not rebuild it from the lists.
    click(U("計算轉帳總額"));
    EXPECT_EQ(shown(U("總金額")), U("80,500"));
    EXPECT_EQ(shown(U("總筆數")), U("2"));
}

TEST_F(Xb5ScreenTest, FileNamesCarryNoDriveAndTheFolderComesFromThePicker) {
    {
        dbf::Table e1 = dbf::Table::open(root::table(U("bank/e1")));
        for (int r = 0; r < e1.rowCount(); ++r)
            if (e1.trimmed(r, U("行庫")) == U("郵政儲金")) {
                EXPECT_EQ(e1.trimmed(r, U("檔名")), U("psbp-pay-new")) << "as shipped";
            }
        e1.close();
        // What the login writes.
        dbf::Table t = dbf::Table::open(root::table(U("bank/e1")));
        // The drive prefix is put in before the screen is opened, because opening it is what
        // strips "a:" from the stored name, as the profile check after open() shows.
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.trimmed(r, U("行庫")) == U("郵政儲金")) t.setText(r, U("檔名"), U("a:psbp-pay-new"));
    }
    open();
    EXPECT_EQ(profile("e1", "郵政儲金", "檔名"), U("psbp-pay-new"));
    pickMonth();
    click(U("每月固定薪資"));
    click(U("薪資轉帳"));
    pick(find<QComboBox>(U("金融單位名稱")), U("郵政儲金"));
    EXPECT_EQ(shown(U("檔案名稱")), U("A:\\psbp-pay-new"));
    const QString out = file(U("out"));
    QDir().mkpath(out);
    ui::pick::Script folders;
    // Three answers for three clicks on the path box: a real folder, an empty string for a
    // cancelled picker, and a path with a 60-character last part. Only the third brings a message,
    // and neither of the last two changes the folder.
    folders.then(out).then(QString()).then(file(U("x")) + u'/' + QString(60, u'x'));
    prompt::Script script;
    QTest::mouseClick(find<QLineEdit>(U("路徑")), Qt::LeftButton);
    EXPECT_EQ(shown(U("檔案名稱")), out + U("/psbp-pay-new"));
    EXPECT_EQ(dbf::Table::open(root::table(U("dbf/a1"))).trimmed(0, U("行庫")), out + u'/');
    QTest::mouseClick(find<QLineEdit>(U("路徑")), Qt::LeftButton); // cancelled
    QTest::mouseClick(find<QLineEdit>(U("路徑")), Qt::LeftButton); // too long for the unit record
    EXPECT_EQ(shown(U("路徑")), out + u'/');
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_TRUE(script.asked[0].text.contains(U("路徑太長")));
    launcher::Recorder launches;
    click(U("產生媒體檔案"));
    EXPECT_TRUE(QFileInfo::exists(out + U("/psbp-pay-new")));
}

TEST_F(Xb5ScreenTest, ThePreferentialKindKeepsEachInstitutionsMemo) {
    open();
    pickMonth();
    click(U("優惠"));
    ASSERT_TRUE(find<QRadioButton>(U("優惠"))->isChecked()) << "kind 2 needs no list";
    QComboBox* banks = find<QComboBox>(U("金融單位名稱"));
    pick(banks, U("台灣銀行"));
    typeInto(U("轉帳摘要"), U("A1"));
    pick(banks, U("郵政儲金"));
    EXPECT_EQ(shown(U("轉帳摘要")), QString());
    typeInto(U("轉帳摘要"), U("B2"));
    // Going back to the first bank shows A1 again, so each memo was stored under its own
    // institution when the other was picked or the box was left.
    pick(banks, U("台灣銀行"));
    EXPECT_EQ(shown(U("轉帳摘要")), U("A1"));
    EXPECT_EQ(profile("e2", "郵政儲金", "區分"), U("B2"));
    EXPECT_EQ(profile("e1", "台灣銀行", "m"), QString()) << "the salary profiles are untouched";
    // 優惠存款 of 2000 and 3000 for the two persons at 台灣銀行 makes 5,000; pay and the other items do
    // not enter into this kind.
    click(U("計算轉帳總額"));
    EXPECT_EQ(shown(U("總金額")), U("5,000"));
    EXPECT_EQ(shown(U("總筆數")), U("2"));

    // 世華銀行's account box is its weight.
    click(U("清除"));
    // Nothing was chosen in this test, so clearing the deductions leaves both lists empty and the
    // kind is refused. One chosen pay item is then enough for it to be accepted.
    click(U("備用"));
    EXPECT_FALSE(find<QRadioButton>(U("備用"))->isChecked()) << "kind 3 with both lists empty";
    click(U("每月固定薪資"));
    click(U("備用"));
    ASSERT_TRUE(find<QRadioButton>(U("備用"))->isChecked());
    pick(banks, U("世華銀行"));
    const QList<QLabel*> labels = screen->findChildren<QLabel*>();
    bool weight = false;
    for (QLabel* l : labels) weight = weight || l->text() == U("權數：");
    EXPECT_TRUE(weight);
    typeInto(U("代號"), U("999"));
    EXPECT_EQ(profile("e1", "世華銀行", "代號"), QString()) << "kind 3 stores nothing";
}

TEST_F(Xb5ScreenTest, TheDepositSlipPrintsMaskedIds) {
    if (!have(U("pdftotext"))) GTEST_SKIP() << "pdftotext is missing";
    QTemporaryDir prints;
    int count = 0;
    printIntoFolder(prints, count);
    open();
    pickMonth();
    click(U("每月固定薪資"));
    click(U("薪資轉帳"));
    pick(find<QComboBox>(U("金融單位名稱")), U("台灣銀行"));
    // Armed before the click, so that the print dialog the click brings up finds its answer
    // waiting. It is armed again for each print in the loop below.
    acceptPrintDialogWhenShown();
    click(U("列印團體存單"));
    ASSERT_EQ(count, 1);
    QByteArray text;
    ASSERT_EQ(run(U("pdftotext"), {prints.filePath(U("print1.pdf")), U("-")}, &text), 0);
    // NFKC folds compatibility forms, such as full-width digits, into the plain characters that
    // the literals below are written in.
    const QString s = QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
    // The masked number as the layout's table holds it (the PDF's text layer splits it).
    EXPECT_EQ(dbf::Table::open(root::table(U("sql/轉存_明細"))).trimmed(0, U("身分證")), U("A1234*****"));
    EXPECT_TRUE(s.contains(U("*****"))) << s.toStdString();
    EXPECT_TRUE(s.contains(U("團體存單")));
    // Nothing was taken off the deduction list here: 35000 + 45678 - 678 - 2000 - 3000 = 75,000.
    // 值班費 was not chosen and so is not added.
    EXPECT_TRUE(s.contains(U("75,000"))) << s.toStdString() << "the deductions still listed are taken off";
    EXPECT_FALSE(s.contains(U("A123456789")));

    // The other three lists print through their layouts, with no message.
    prompt::Script script;
    for (const char* button : {"轉存明細", "轉存報表", "列印轉帳總額"}) {
        acceptPrintDialogWhenShown();
        click(U(button));
    }
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(script.asked.isEmpty()) << script.lastText().toStdString();
    text.clear();
    // The slip was print 1 and the loop made 2 to 4, so this is the output of 列印轉帳總額, the last
    // button; it must agree with the slip's total.
    ASSERT_EQ(run(U("pdftotext"), {prints.filePath(U("print4.pdf")), U("-")}, &text), 0);
    EXPECT_TRUE(QString::fromUtf8(text).normalized(QString::NormalizationForm_KC).contains(U("75,000")));
}

} // namespace lorq::test::bank
