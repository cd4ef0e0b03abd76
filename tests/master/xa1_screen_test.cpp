/*
 * Drives the unit record screen through its own widgets and checks what reaches row 0 of dbf/a1,
 * reading the table back instead of asking the screen. Folders and stored fields are set first and
 * the screen is constructed afterwards, since it is expected to take its layout from them on
 * opening. A text box is stored when the focus leaves it, so such steps type, move the focus and
 * then reopen the table. Where a setting must survive, or must not, a second screen is constructed
 * after the first has gone.
 */
#include "master/screens/xa1_screen.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "support/fixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace lorq;
using master::Xa1Screen;

namespace {
QByteArray readAll(const QString& path) { return test::readFile(path); }
} // namespace

class Xa1ScreenTest : public test::RootFixture {
protected:
    // A failed assertion here makes GoogleTest skip the test body but still call TearDown. The key
    // file path lies in the temporary directory, which keeps the mail key of these tests apart
    // from any other.
    void SetUp() override {
        RootFixture::SetUp();
        ASSERT_TRUE(m_config.isValid());
        password::mail::setKeyFile(m_config.filePath(QStringLiteral("yanheng/mail.key")));
    }
    // The key file path is set through a free function and so outlives the fixture object; it is
    // replaced before m_config, and the directory with it, is destroyed.
    void TearDown() override {
        password::mail::setKeyFile(QString());
        RootFixture::TearDown();
    }

    QString a1File() const { return root::table(QStringLiteral("dbf/a1")); }
    // Opens the table anew on each call, so it returns what has been stored by now, not what a box
    // still holds.
    QString a1Text(const QString& field) const {
        return password::trimBlanks(dbf::Table::open(a1File()).text(0, field));
    }
    void setA1(const QString& field, const dbf::Value& v) {
        dbf::Table a1 = dbf::Table::open(a1File(), dbf::OpenMode::Exclusive);
        a1.setValue(0, field, v);
    }
    void setFolders(bool mail, bool html) {
        for (auto [name, want] : {std::pair{QStringLiteral("mail"), mail}, std::pair{QStringLiteral("html"), html}}) {
            QDir d(root::file(name));
            if (want) QDir().mkpath(d.path());
            else d.removeRecursively();
        }
    }
    // A missing name records a failure without stopping the test, and null is returned; shown()
    // checks for that before using the widget.
    template <class W = QWidget>
    static W* find(QWidget& s, const QString& name) {
        W* w = s.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Asks isHidden() and not isVisible(): a child of a window not yet shown is never visible,
    // while isHidden() tells whether the child itself was hidden. The folder test relies on this,
    // as it never shows its screens.
    static bool shown(QWidget& s, const QString& name) {
        QWidget* w = find(s, name);
        return w && !w->isHidden();
    }
    // Types into a box and leaves it for another, as the clerk does.
    static void type(QWidget& s, const QString& box, const QString& text, const QString& next = QStringLiteral("校名")) {
        auto* e = find<QLineEdit>(s, box);
        e->setFocus();
        QTest::keyClicks(e, text);
        find(s, next)->setFocus();
        QCoreApplication::processEvents();
    }
    // Focus events reach a box only in an active window, so tests that depend on leaving a box
    // wait here. A failed assertion returns from this helper, not from the test.
    static void open(Xa1Screen& s) {
        s.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    }

    QTemporaryDir m_config;
};

// Works through six settings of the two folders and the stored mode. The old group needs the mail
// folder and the old mode; the new group and mm need only the html folder. With both folders and
// mode 0, for example, both groups show.
TEST_F(Xa1ScreenTest, MailSettingsShowByTheFoldersAndTheMode) {
    struct Case {
        bool mail, html, newMode;
        bool oldShown, newShown, paperlessShown;
        const char* why;
    };
    const Case cases[] = {
        {false, false, false, false, false, false, "neither folder: only identity, signatures, contact and Excel"},
        {true, false, false, true, false, false, "the mail-merge folder in the old mode"},
        {true, false, true, false, false, false, "the mail-merge folder, but the new mode chosen"},
        {false, true, false, false, true, true, "the notice template folder"},
        {true, true, true, false, true, true, "both folders, the new mode"},
        {true, true, false, true, true, true, "both folders, the old mode"},
    };
    for (const Case& c : cases) {
        setFolders(c.mail, c.html);
        setA1(QStringLiteral("新版email"), Decimal(c.newMode ? 1 : 0));
        Xa1Screen s;
        for (const char* name : {"校名", "統一編號", "公保", "福利互助", "退撫", "退撫別", "總分處", "地址", "負責人", "印1",
                                 "印9", "姓名", "電", "行動", "傳真", "mail", "excel", "用於保險證明"})
            EXPECT_TRUE(shown(s, QString::fromUtf8(name))) << name << ": " << c.why;
        for (const char* name : {"發信設定", "word", "outlook", "標籤_Word", "標籤_Outlook"})
            EXPECT_EQ(shown(s, QString::fromUtf8(name)), c.oldShown) << name << ": " << c.why;
        for (const char* name : {"新發信設定", "修改E-mail設定", "email帳號", "email密碼", "伺服器位置", "連接埠",
                                 "寄件者名稱", "新版email", "標籤_E-mail密碼"})
            EXPECT_EQ(shown(s, QString::fromUtf8(name)), c.newShown) << name << ": " << c.why;
        EXPECT_EQ(shown(s, QStringLiteral("mm")), c.paperlessShown) << c.why;
    }
}

// The mode is 1 on opening, so the old group starts hidden. Clicking switches the four old-mode
// widgets at once, while 發信設定 stays as opening left it.
TEST_F(Xa1ScreenTest, UncheckingTheNewModeBringsWordAndOutlookBack) {
    setFolders(true, true);
    setA1(QStringLiteral("新版email"), Decimal(1));
    Xa1Screen s;
    open(s);
    auto* mode = find<QCheckBox>(s, QStringLiteral("新版email"));
    ASSERT_TRUE(mode->isChecked());
    EXPECT_FALSE(shown(s, QStringLiteral("word")));
    // Aims near the left edge, where the tick box is; the middle of a wide check box can lie
    // beyond its caption and miss.
    QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(5, mode->height() / 2));
    EXPECT_FALSE(mode->isChecked());
    for (const char* name : {"word", "outlook", "標籤_Word", "標籤_Outlook"}) EXPECT_TRUE(shown(s, QString::fromUtf8(name))) << name;
    EXPECT_FALSE(shown(s, QStringLiteral("發信設定"))) << "the heading keeps its state";
    // Read without moving the focus first: the click itself stores the mode.
    EXPECT_EQ(dbf::Table::open(a1File()).number(0, u"新版email"), Decimal(0));
    QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(5, mode->height() / 2));
    EXPECT_FALSE(shown(s, QStringLiteral("word")));
}

TEST_F(Xa1ScreenTest, SmtpBoxesAreClosedUntilEditingIsTicked) {
    setFolders(false, true);
    const QByteArray before = readAll(a1File());
    const QStringList boxes = {QStringLiteral("email帳號"), QStringLiteral("email密碼"), QStringLiteral("伺服器位置"),
                               QStringLiteral("連接埠"), QStringLiteral("寄件者名稱")};
    {
        Xa1Screen s;
        open(s);
        auto* edit = find<QCheckBox>(s, QStringLiteral("修改E-mail設定"));
        EXPECT_FALSE(edit->isChecked());
        for (const QString& b : boxes) EXPECT_FALSE(find(s, b)->isEnabled()) << b.toStdString();
        edit->click();
        for (const QString& b : boxes) EXPECT_TRUE(find(s, b)->isEnabled()) << b.toStdString();
        edit->click();
        for (const QString& b : boxes) EXPECT_FALSE(find(s, b)->isEnabled()) << b.toStdString();
        // The third click leaves the switch ticked as the screen closes, so finding it clear on
        // reopening shows that its state is not kept.
        edit->click();
        s.release();
    }
    EXPECT_EQ(readAll(a1File()), before) << "the editing switch stores nothing";
    Xa1Screen again;
    EXPECT_FALSE(find<QCheckBox>(again, QStringLiteral("修改E-mail設定"))->isChecked());
    for (const QString& b : boxes) EXPECT_FALSE(find(again, b)->isEnabled()) << "closed again on reopening";
}

// Row 5 of the office table is compared with entry 5 of the list, so the list has to keep the
// table's order, and the table needs at least six rows. Column 0 is the code and column 1 the
// name.
TEST_F(Xa1ScreenTest, TaxOfficeListOffersEveryOfficeAndStoresTheCode) {
    dbf::Table offices = dbf::Table::open(root::table(QStringLiteral("tax/分處")));
    const int count = offices.rowCount();
    ASSERT_GT(count, 5);
    const QString code = password::trimBlanks(dbf::asText(offices.value(5, 0)));
    const QString name = password::trimBlanks(dbf::asText(offices.value(5, 1)));
    offices.close();
    {
        Xa1Screen s;
        open(s);
        auto* list = find<QComboBox>(s, QStringLiteral("總分處"));
        EXPECT_EQ(list->count(), count);
        list->setFocus();
        list->setCurrentIndex(5);
        EXPECT_TRUE(list->currentText().contains(name));
        find(s, QStringLiteral("校名"))->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(a1Text(QStringLiteral("總分處")), code);
    }
    Xa1Screen again;
    EXPECT_TRUE(find<QComboBox>(again, QStringLiteral("總分處"))->currentText().startsWith(code));
}

TEST_F(Xa1ScreenTest, BoxesStoreWhenLeftAndOnReturn) {
    prompt::Script script;
    Xa1Screen s;
    open(s);
    type(s, QStringLiteral("統一編號"), QStringLiteral("ab12cd34"), QStringLiteral("地址"));
    EXPECT_EQ(a1Text(QStringLiteral("統一編號")), QStringLiteral("AB12CD34")) << "stored in upper case when left";

    auto* level = find<QComboBox>(s, QStringLiteral("退撫別"));
    QStringList names;
    for (int i = 0; i < level->count(); ++i) names << level->itemText(i);
    EXPECT_EQ(names, (QStringList{QStringLiteral("中央政府"), QStringLiteral("省政府"), QStringLiteral("縣市政府")}));
    level->setFocus();
    level->setCurrentIndex(2);
    find(s, QStringLiteral("校名"))->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(a1Text(QStringLiteral("退撫別")), QStringLiteral("C"));

    // The last entry is kept when the screen is left straight after typing it.
    auto* name = find<QLineEdit>(s, QStringLiteral("校名"));
    // The focus stays in this box until the return button is clicked, so that click has to store
    // the text as well as release the screen.
    name->setFocus();
    QInputMethodEvent chinese; // Chinese comes in through the input method
    chinese.setCommitString(QStringLiteral("測試國小"));
    QCoreApplication::sendEvent(name, &chinese);
    s.grab().save(test::screensDir() + QStringLiteral("/xa1_unit_record.png"));
    QTest::mouseClick(s.returnButton(), Qt::LeftButton);
    EXPECT_TRUE(s.isReleased());
    EXPECT_EQ(a1Text(QStringLiteral("校名")), QStringLiteral("測試國小"));
    EXPECT_TRUE(script.asked.isEmpty()) << script.lastText().toStdString();
}

// Two visits: the first types a password and checks its stored form, the second walks through the
// box without typing and expects the stored text unchanged.
TEST_F(Xa1ScreenTest, MailPasswordIsStoredProtectedAndOnlyWhenTyped) {
    setFolders(false, true);
    {
        Xa1Screen s;
        open(s);
        find<QCheckBox>(s, QStringLiteral("修改E-mail設定"))->click();
        auto* box = find<QLineEdit>(s, QStringLiteral("email密碼"));
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_EQ(box->maxLength(), 40);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("ab"));
        EXPECT_EQ(box->displayText(), QStringLiteral("**")) << "each character shows as an asterisk";
        box->clear();
        // Typing the trial characters marked the box as modified; the mark is taken off so that
        // the real password starts from an untouched box.
        box->setModified(false);
        type(s, QStringLiteral("email密碼"), QStringLiteral("Mail-S3cret!"), QStringLiteral("伺服器位置"));
        EXPECT_TRUE(box->text().isEmpty()) << "the typed password does not stay in the box";
        s.release();
    }
    const QString stored = a1Text(QStringLiteral("email密碼"));
    EXPECT_TRUE(password::mail::isProtected(stored));
    EXPECT_EQ(password::mail::reveal(stored), QStringLiteral("Mail-S3cret!"));
    EXPECT_FALSE(readAll(a1File()).contains("Mail-S3cret!"));

    // Passing through the box again stores nothing; the box shows that a password is set
    // but not the password.
    {
        Xa1Screen s;
        open(s);
        find<QCheckBox>(s, QStringLiteral("修改E-mail設定"))->click();
        auto* box = find<QLineEdit>(s, QStringLiteral("email密碼"));
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_FALSE(box->placeholderText().isEmpty());
        box->setFocus();
        find(s, QStringLiteral("伺服器位置"))->setFocus();
        QCoreApplication::processEvents();
        s.release();
    }
    EXPECT_EQ(a1Text(QStringLiteral("email密碼")), stored);
}
