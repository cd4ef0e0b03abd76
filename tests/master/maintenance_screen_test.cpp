/*
 * Drives the maintenance screen as a user would, by filling boxes, choosing options and clicking
 * buttons, then checks the messages shown and the tables changed. A prompt script supplies the
 * answers to questions and records what was asked; a picker script supplies folders and files.
 * Answers and picks are queued before the click that needs them, since the dialog is handled
 * inside that click. Screens are released before a test reads a table they may hold or opens a
 * second screen.
 */
#include "data/schema.h"
#include "master/maintenance.h"
#include "master/screens/xb6_screen.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/pickers.h"
#include "support/screen.h"
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTableView>
#include <gtest/gtest.h>

using namespace lorq;
using namespace Qt::StringLiterals;
using master::Xb6Screen;
using prompt::Answer;

namespace {

class Xb6ScreenTest : public test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        {
            // Gives every test a known password. The block ends the handle on a1 before a screen
            // opens it.
            dbf::Table a1 = dbf::Table::open(table(u"a1"));
            master::maintenance::storePassword(a1, u"pay2024"_s);
        }
        // Two months of year 113 and one of 112 let the clear test tell a month outside the range
        // from another year, and give the export two years to list.
        dbf::Table b4 = dbf::Table::create(table(u"b4"), data::schema(u"b4").fields);
        for (const char* key : {"11302", "11303", "11212"})
            b4.append({{u"年月"_s, QString::fromUtf8(key)}, {u"no"_s, u"00001"_s}, {u"月支薪額"_s, Decimal(100)},
                       {u"所得"_s, Decimal(100)}});
    }
    static QString table(QStringView name) { return root::table(data::schema(name).path); }
    // Looks a widget up by its object name. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value; the missing name goes into the failure text.
    template <class W>
    W* find(Xb6Screen& s, const QString& name) {
        W* w = s.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Setting the text alone does not run the checks tied to leaving a box, so the signal is sent
    // by hand.
    void enter(Xb6Screen& s, const QString& box, const QString& text) {
        auto* e = find<ui::Edit>(s, box);
        e->setText(text);
        emit e->left();
    }
    // Opens b4 afresh on each call, so it shows what is in the file and not what the screen has in
    // memory.
    static QStringList monthKeys() {
        dbf::Table b4 = dbf::Table::open(table(u"b4"));
        QStringList out;
        for (int r = 0; r < b4.rowCount(); ++r) out << b4.trimmed(r, u"年月");
        return out;
    }
    // Reads the stored backup folder with the padding of the fixed-width field cut off.
    static QString back() { return password::trimBlanks(dbf::Table::open(table(u"a1")).text(0, u"back")); }
};

} // namespace

TEST_F(Xb6ScreenTest, ClearNeedsTheExactPasswordAndAYes) {
    Xb6Screen s;
    prompt::Script script;
    auto* clear = find<QPushButton>(s, u"清除設定資料"_s);
    EXPECT_FALSE(clear->isEnabled());
    // Leaving the year box presets the widest range, months 01 to 12, which the test then narrows.
    enter(s, u"年度別"_s, u"113"_s);
    EXPECT_EQ(find<QComboBox>(s, u"月份別"_s)->currentText(), u"01"_s);
    EXPECT_EQ(find<QComboBox>(s, u"至"_s)->currentText(), u"12"_s);
    find<QComboBox>(s, u"月份別"_s)->setCurrentText(u"03"_s);
    find<QComboBox>(s, u"至"_s)->setCurrentText(u"05"_s);

    // One character too many, a mere beginning and an empty entry are all refused. Each time the
    // box is emptied and the clear button stays disabled.
    for (const QString& wrong : {u"pay20245"_s, u"pay"_s, u""_s}) {
        enter(s, u"密碼確認"_s, wrong);
        EXPECT_EQ(script.lastText(), u"密碼錯誤!!"_s);
        EXPECT_EQ(script.asked.last().icon, prompt::Icon::Critical);
        EXPECT_FALSE(clear->isEnabled());
        EXPECT_TRUE(find<ui::Edit>(s, u"密碼確認"_s)->text().isEmpty());
    }
    enter(s, u"密碼確認"_s, u"pay2024"_s);
    ASSERT_TRUE(clear->isEnabled());

    // With No as the answer all three rows must still be there.
    script.then(Answer::No);
    clear->click();
    EXPECT_EQ(script.lastText(), u"確認刪除指定範圍薪資檔案??"_s);
    EXPECT_EQ(monthKeys(), (QStringList{u"11302"_s, u"11303"_s, u"11212"_s}));

    script.then(Answer::Yes);
    clear->click();
    EXPECT_EQ(script.lastText(), u"刪除完畢!!"_s);
    EXPECT_TRUE(clear->isEnabled()); // stays for further clears
    // The screen has to let go of its tables before monthKeys opens b4 again. The range 11303 to
    // 11305 removes one row; 11302 is below it and 11212 belongs to another year.
    s.release();
    EXPECT_EQ(monthKeys(), (QStringList{u"11302"_s, u"11212"_s}));
}

TEST_F(Xb6ScreenTest, PasswordChangeStoresOnlyAfterTheOldPasswordAndOkAndStartsOver) {
    // The old password is judged when the change is confirmed. In the first case the error is
    // therefore the last message, and the queued Ok only closes it.
    struct Case {
        QString oldEntry;
        Answer answer;
        QString expectedText; // the last message
        bool changed;
    } cases[] = {
        {u"pay2024x"_s, Answer::Ok, u"原密碼錯誤!!  請重新輸入"_s, false},
        {u"pay2024"_s, Answer::Cancel, u"是否確定變更系統密碼??"_s, false},
        {u"pay2024"_s, Answer::Ok, u"是否確定變更系統密碼??"_s, true},
    };
    for (const Case& c : cases) {
        Xb6Screen s;
        prompt::Script script;
        script.then(c.answer);
        EXPECT_FALSE(find<ui::Edit>(s, u"變更密碼"_s)->isEnabled());
        enter(s, u"原密碼"_s, c.oldEntry);
        // Any entry in the old password box opens the new one, even the wrong one of the first
        // case, so being enabled says nothing about whether it was right.
        EXPECT_TRUE(find<ui::Edit>(s, u"變更密碼"_s)->isEnabled());
        enter(s, u"變更密碼"_s, u"new2025"_s);
        auto* confirm = find<QPushButton>(s, u"確認變更"_s);
        ASSERT_TRUE(confirm->isEnabled());
        confirm->click();
        EXPECT_EQ(script.lastText(), c.expectedText);
        // The new password must not appear in a message on screen.
        EXPECT_FALSE(script.lastText().contains(u"new2025"_s));
        // Back at the opening state.
        EXPECT_FALSE(confirm->isEnabled());
        EXPECT_FALSE(find<ui::Edit>(s, u"變更密碼"_s)->isEnabled());
        EXPECT_TRUE(find<ui::Edit>(s, u"原密碼"_s)->text().isEmpty());
        // The screen is not shown in this test, so isVisible would be of no use; isVisibleTo tells
        // whether the button would appear together with its screen.
        EXPECT_FALSE(find<QPushButton>(s, u"一次"_s)->isVisibleTo(&s));
        s.release();
        dbf::Table a1 = dbf::Table::open(table(u"a1"));
        // Exactly one of the two passwords may match: the new one after a change, the old one
        // otherwise.
        EXPECT_EQ(master::maintenance::passwordMatches(a1, u"new2025"_s), c.changed);
        EXPECT_EQ(master::maintenance::passwordMatches(a1, u"pay2024"_s), !c.changed);
        // Puts the starting password back, so the cases do not depend on their order.
        if (c.changed) master::maintenance::storePassword(a1, u"pay2024"_s);
    }
}

TEST_F(Xb6ScreenTest, BackupAndRestoreAskForTheFolderAndReportFailures) {
    const QString folder = root() + u"/備份"_s;
    Xb6Screen s;
    prompt::Script script;
    ui::pick::Script picks;
    auto* run = find<QPushButton>(s, u"確認執行"_s);
    // Without a folder the button asks for one first, even with no option chosen.
    run->click();
    EXPECT_EQ(script.lastText(), u"請先設定「備份路徑」!!"_s);
    EXPECT_EQ(script.asked.last().icon, prompt::Icon::Critical);

    ASSERT_TRUE(QDir().mkpath(folder));
    picks.then(folder);
    // The folder box opens the picker on a mouse click. The picked folder is stored at once, with
    // a slash added at the end.
    QTest::mouseClick(find<QLineEdit>(s, u"備份路徑設定"_s), Qt::LeftButton);
    EXPECT_EQ(back(), folder + u"/"_s);
    // With a folder and no option chosen, the button does nothing.
    script.asked.clear();
    // The record was emptied just before, so an empty list proves that this click raised no
    // message.
    run->click();
    EXPECT_TRUE(script.asked.isEmpty());
    // A folder longer than the 50 bytes a1.back keeps is refused, not cut to another folder.
    picks.then(folder + u"/一個很長的資料夾名稱一個很長的資料夾名稱"_s);
    // The added folder name has 20 Chinese characters, 40 bytes at two bytes each. With the 5
    // bytes of "/備份" and two more slashes that makes 47 before the root path is counted, so the
    // limit of 50 is passed.
    QTest::mouseClick(find<QLineEdit>(s, u"備份路徑設定"_s), Qt::LeftButton);
    EXPECT_TRUE(script.lastText().contains(u"路徑太長"_s)) << script.lastText().toStdString();
    // The refused pick leaves the earlier folder in place, both in the table and in the box.
    EXPECT_EQ(back(), folder + u"/"_s);
    EXPECT_EQ(find<QLineEdit>(s, u"備份路徑設定"_s)->text(), folder + u"/"_s);

    // Restore is tried before any backup, while the folder exists but holds no archive.
    find<QRadioButton>(s, u"薪資檔案還原作業"_s)->setChecked(true);
    run->click();
    EXPECT_EQ(script.lastText(), u"指定路徑無「薪資備份檔 lorq.RAR」請確認!!"_s);

    find<QRadioButton>(s, u"薪資檔案備份作業"_s)->setChecked(true);
    run->click();
    EXPECT_EQ(script.lastText(), u"薪資檔案「備份」完成!!"_s);
    // The message alone would not prove the backup, so the archive is looked for on disk. The
    // restore that follows depends on it.
    EXPECT_TRUE(QFileInfo::exists(folder + u"/lorq.rar"_s));

    find<QRadioButton>(s, u"薪資檔案還原作業"_s)->setChecked(true);
    run->click();
    EXPECT_EQ(script.lastText(), u"薪資檔案「還原」完成!!"_s);

    // An archive that cannot be read is reported, never as done.
    QFile broken(folder + u"/lorq.rar"_s);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("broken");
    broken.close();
    // The restore option is still chosen from the run before, so this click restores again, now
    // from the damaged archive.
    run->click();
    // Only the start of the message is compared; what comes after it is left open.
    EXPECT_TRUE(script.lastText().startsWith(u"薪資檔案「還原」未完成"_s)) << script.lastText().toStdString();
    EXPECT_EQ(script.asked.last().icon, prompt::Icon::Critical);

    // A cancelled picker empties the folder.
    QTest::mouseClick(find<QLineEdit>(s, u"備份路徑設定"_s), Qt::LeftButton);
    // Nothing was queued for this click, which the picker script treats as a cancel. The stored
    // folder is emptied along with the box.
    EXPECT_EQ(back(), QString());
    EXPECT_TRUE(find<QLineEdit>(s, u"備份路徑設定"_s)->text().isEmpty());
    run->click(); // and the next restore asks for the folder
    EXPECT_EQ(script.lastText(), u"請先設定「備份路徑」!!"_s);
    test::shoot(&s, u"xb6_maintenance"_s);
}

TEST_F(Xb6ScreenTest, ExportWritesIntoThePickedFolderAndServiceCodeShowsTheConversionButtons) {
    master::maintenance::setServiceCode(u"svc-7"_s);
    const QString folder = root() + u"/上傳"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        Xb6Screen s;
        prompt::Script script;
        ui::pick::Script picks;
        auto* start = find<QComboBox>(s, u"開始年度"_s);
        // Three b4 rows give two entries, because 11302 and 11303 share the year 113, which is
        // listed first as the latest.
        ASSERT_EQ(start->count(), 2);
        EXPECT_EQ(start->itemText(0), u"113"_s);
        find<QPushButton>(s, u"確認檔案上傳"_s)->click(); // no start year: nothing
        EXPECT_TRUE(script.asked.isEmpty());

        picks.then(folder);
        find<QPushButton>(s, u"選路徑"_s)->click();
        start->setCurrentIndex(0);
        find<QPushButton>(s, u"確認檔案上傳"_s)->click();
        EXPECT_EQ(script.lastText(), u"指定檔案上傳完畢!!"_s);
        // The path is given without a file ending here, while the export itself writes ff.dbf.
        EXPECT_TRUE(dbf::Table::exists(folder + u"/ff"_s));

        // A code cut short and one a character too long must both leave the conversion buttons
        // hidden.
        for (const QString& entry : {u"svc-"_s, u"svc-77"_s}) {
            enter(s, u"服務代碼"_s, entry);
            EXPECT_TRUE(find<ui::Edit>(s, u"服務代碼"_s)->text().isEmpty());
            EXPECT_FALSE(find<QPushButton>(s, u"讀入轉換檔"_s)->isVisibleTo(&s));
        }
        enter(s, u"服務代碼"_s, u"svc-7"_s);
        // The box is emptied after the right code as well, so the code does not stay readable on
        // screen.
        EXPECT_TRUE(find<ui::Edit>(s, u"服務代碼"_s)->text().isEmpty());
        for (const QString& b : {u"讀入轉換檔"_s, u"一次"_s, u"二次"_s, u"抵扣額"_s, u"銀行確認執行"_s})
            EXPECT_TRUE(find<QPushButton>(s, b)->isVisibleTo(&s)) << b.toStdString();
        s.release();
    }
    // The picked folder is kept for the next opening.
    Xb6Screen again;
    // A second screen gets the folder from storage, as the first one has been released.
    EXPECT_EQ(find<QLineEdit>(again, u"路徑"_s)->text(), folder + u"/"_s);
    again.release();
}

// The conversion buttons run the staff conversion on the staging grid; the staging table
// starts empty at every opening.
TEST_F(Xb6ScreenTest, ConversionReadsTheFileIntoTheGridAndFillsBankNames) {
    master::maintenance::setServiceCode(u"svc-7"_s);
    {
        // The staff name equals the one in the file below, and the row has an account number but
        // no bank name yet.
        dbf::Table b1 = dbf::Table::open(table(u"b1"));
        b1.append({{u"no"_s, u"00001"_s}, {u"姓名"_s, u"王小明"_s}, {u"帳號"_s, u"0012345"_s}});
    }
    const QString csv = root() + u"/轉換.csv"_s;
    // Only the first two of the 28 columns are filled; the rest are empty but keep their commas.
    QStringList line{u"王小明"_s, u"科員"_s};
    while (line.size() < 28) line << QString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The conversion file is in code page 950, not UTF-8. It has a header line and the same data
    // line twice, so two staged rows show that the header is skipped and the repeated line is
    // kept.
    auto big5 = QStringEncoder("windows-950");
    f.write(big5.encode(u"header\r\n"_s + line.join(u',') + u"\r\n"_s + line.join(u',') + u"\r\n"_s));
    f.close();
    {
        Xb6Screen s;
        prompt::Script script;
        ui::pick::Script picks;
        auto* grid = find<QTableView>(s, u"轉換檔"_s);
        // Column titles start with a letter as in a spreadsheet, so index 2 is column C.
        EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u"C單位"_s);
        // The right code must come first, as it brings up the conversion buttons used below.
        enter(s, u"服務代碼"_s, u"svc-7"_s);
        picks.then(csv);
        find<QPushButton>(s, u"選檔案"_s)->click();
        EXPECT_EQ(find<QLineEdit>(s, u"檔案"_s)->text(), csv);
        find<QPushButton>(s, u"讀入轉換檔"_s)->click();
        EXPECT_EQ(find<QLineEdit>(s, u"轉換檔資料筆數"_s)->text(), u"2"_s);
        EXPECT_EQ(grid->model()->rowCount(), 2);
        // Cut before comparing, since the grid may show the padding of the table field.
        EXPECT_EQ(grid->model()->index(0, 0).data().toString().trimmed(), u"王小明"_s);

        // Each pass asks first: Cancel changes nothing; OK runs it and says so.
        script.then(prompt::Answer::Cancel);
        find<QPushButton>(s, u"一次"_s)->click();
        EXPECT_EQ(script.lastText(), u"確認執行「系統轉換」??"_s);
        EXPECT_EQ(dbf::Table::open(table(u"b1")).trimmed(0, u"姓名"), u"王小明"_s);
        EXPECT_EQ(dbf::Table::open(table(u"b1")).visibleCount(), 1) << "Cancel changes nothing";
        script.then(prompt::Answer::Ok);
        find<QPushButton>(s, u"抵扣額"_s)->click();
        // The last record is the notice that the pass is done, so the question is the one before
        // it. This button runs the third pass, as both texts say.
        EXPECT_EQ(script.asked.value(script.asked.size() - 2).text, u"確認執行「三次系統轉換」??"_s);
        EXPECT_EQ(script.lastText(), u"三次轉換完畢!!"_s);

        find<ui::Edit>(s, u"薪資銀行"_s)->setText(u"臺灣銀行"_s);
        find<QPushButton>(s, u"銀行確認執行"_s)->click();
        // Frees the tables, so that b1 can be read and a new screen opened.
        s.release();
    }
    // The bank name typed on the screen has reached the staff row, whose bank field was empty.
    EXPECT_EQ(dbf::Table::open(table(u"b1")).trimmed(0, u"行庫"), u"臺灣銀行"_s);
    Xb6Screen again;
    // The two rows staged earlier are gone, although nothing was done to remove them.
    EXPECT_EQ(find<QTableView>(again, u"轉換檔"_s)->model()->rowCount(), 0);
    again.release();
}
