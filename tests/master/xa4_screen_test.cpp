/*
 * Drives the staff master screen through its boxes, lists and buttons, then checks what it shows
 * and what it leaves in the DBF tables. A typical test seeds people, opens the screen, acts as a
 * clerk would, calls release and reopens a table to compare the stored row. Seeded people are
 * numbered from 00001 in the order given, so expected numbers follow from the seed list. Tests
 * that expect a message or a save create a prompt::Script before acting; it supplies queued
 * answers and records the questions and notices that appear.
 */
#include "master/staff.h"
#include "master/xa4_support.h"
#include "platform/core/big5.h"
#include "platform/dbf/query.h"
#include <QFile>

using namespace lorq;
using Answer = prompt::Answer;

namespace {

// Adds direct access to the stored files on top of the shared fixture, so a test can check the
// disk independently of what the screen displays.
class Xa4ScreenTest : public test::Xa4Fixture {
protected:
    dbf::Table table(const QString& name) const { return dbf::Table::open(root::table(name)); }
    // Returns the raw file content for byte-for-byte comparison before and after an action. A file
    // that can't be opened gives an empty array, the same result as an empty file.
    QByteArray bytes(const QString& name) const {
        QFile f(root::table(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// Three people share two surnames, so the surname list must hold 2 entries while the count label
// says 3: 王 is listed once for both of its people.
TEST_F(Xa4ScreenTest, OpensEmptyWithTheSurnamesAndTheCount) {
    seed({person(QStringLiteral("王大明")), person(QStringLiteral("李四")), person(QStringLiteral("王小華"))});
    auto s = open();
    EXPECT_EQ(s->windowTitle(), QStringLiteral("設定同仁基本資料"));
    EXPECT_EQ(s->currentNumber(), QString());
    EXPECT_EQ(listCaption(1), QStringLiteral("姓氏："));
    EXPECT_EQ(entries(list(1)).size(), 2);
    EXPECT_TRUE(entries(list(1)).contains(QStringLiteral("王")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("筆數"))->text(), QStringLiteral("3"));
    // The ratio boxes rest at 1 and not blank on an empty screen. Comparing as numbers keeps the
    // check independent of how many decimals the box displays.
    for (const char* f : {"月支比", "專業比", "主管比", "保比"}) EXPECT_EQ(text(QString::fromUtf8(f)).toDouble(), 1.0) << f;
    EXPECT_TRUE(find<QLabel>(QStringLiteral("標籤_單位"))->font().underline()) << "highlighted while empty";
    EXPECT_EQ(find<QLabel>(QStringLiteral("證號標籤"))->text(), QStringLiteral("身分證號"));
}

// Twelve people make a two-digit number available, which shows that typed digits are padded to
// five places: 12 becomes 00012 and finds the twelfth person seeded.
TEST_F(Xa4ScreenTest, FindingByTheNumberBox) {
    QList<QList<std::pair<QString, dbf::Value>>> people;
    for (int i = 1; i <= 12; ++i) people << person(QStringLiteral("同仁%1").arg(i));
    seed(people);
    auto s = open();
    type(QStringLiteral("no"), QStringLiteral("12"));
    EXPECT_EQ(text(QStringLiteral("no")), QStringLiteral("00012"));
    EXPECT_EQ(s->currentNumber(), QStringLiteral("00012"));
    EXPECT_EQ(text(QStringLiteral("姓名")), QStringLiteral("同仁12"));
    EXPECT_FALSE(find<QLabel>(QStringLiteral("標籤_單位"))->font().underline()) << "back to normal once loaded";

    // 99 lies above the twelve numbers in use, so the lookup fails. The screen must then drop the
    // person loaded before, including the number just typed, and put the ratios back to 1.
    type(QStringLiteral("no"), QStringLiteral("99"));
    EXPECT_EQ(s->currentNumber(), QString()) << "a number that nobody has empties the screen";
    EXPECT_EQ(text(QStringLiteral("姓名")), QString());
    EXPECT_EQ(text(QStringLiteral("no")), QString());
    EXPECT_EQ(text(QStringLiteral("月支比")).toDouble(), 1.0);
}

// Covers number issuing after a delete. With 00001 to 00003 issued and 00003 deleted, taking the
// highest remaining number plus one would give 00003 again; the expected 00004 shows that the
// number must come from a record of what was issued.
TEST_F(Xa4ScreenTest, ANewPersonGetsANumberAboveEveryNumberIssued) {
    seed({person(QStringLiteral("甲")), person(QStringLiteral("乙")), person(QStringLiteral("丙"))});
    prompt::Script script;
    auto s = open();
    // Delete the person with the highest number.
    type(QStringLiteral("no"), QStringLiteral("3"));
    ASSERT_EQ(text(QStringLiteral("姓名")), QStringLiteral("丙"));
    // The answer has to be queued before the click, because the confirmation is asked while the
    // click is being handled.
    script.then(Answer::Ok);
    click(QStringLiteral("刪除本筆"));
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("確認刪除「丙」??"));
    EXPECT_EQ(script.asked[0].buttons, prompt::Buttons::OkCancel);
    EXPECT_EQ(s->currentNumber(), QString());
    EXPECT_EQ(find<QLabel>(QStringLiteral("筆數"))->text(), QStringLiteral("2"));

    // A name that nobody has keeps the name and empties the other boxes.
    type(QStringLiteral("身分證"), QStringLiteral("A123456789")); // no name yet: a search that finds nobody
    type(QStringLiteral("姓名"), QStringLiteral("丁"));
    EXPECT_EQ(text(QStringLiteral("姓名")), QStringLiteral("丁"));
    EXPECT_EQ(text(QStringLiteral("身分證")), QString());
    EXPECT_EQ(text(QStringLiteral("月支比")).toDouble(), 1.0);
    click(QStringLiteral("正確存檔"));
    EXPECT_EQ(s->currentNumber(), QStringLiteral("00004")) << "00003 was issued before and is never issued again";
    EXPECT_EQ(script.notices, QStringList{QStringLiteral("存檔完成")});
    EXPECT_EQ(text(QStringLiteral("no")), QStringLiteral("00004"));
    s->release();
    dbf::Table b1 = table(QStringLiteral("dbf/b1"));
    // 甲, 乙 and 丁 remain. rowCount also covers rows marked as deleted, so without packing it would
    // be 4: three seeded rows plus the new one.
    EXPECT_EQ(b1.visibleCount(), 3);
    EXPECT_EQ(b1.rowCount(), 3) << "the deleted row was packed away";
}

// The name box has two roles once a person is loaded. Unticked, a changed name is treated as a
// lookup and the stored name returns; ticked, it is an edit of the same record, which the save
// writes under the same number.
TEST_F(Xa4ScreenTest, TheNameBoxReloadsUnlessTheCorrectionBoxIsTicked) {
    const QString no = seed({{{QStringLiteral("姓名"), QStringLiteral("陳一")}, {QStringLiteral("單位"), QStringLiteral("人事室")}}})[0];
    prompt::Script script;
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("陳一"));
    ASSERT_EQ(s->currentNumber(), no);
    EXPECT_EQ(text(QStringLiteral("單位")), QStringLiteral("人事室"));

    // 陳二 belongs to nobody, yet the screen isn't emptied as it is for an unknown number: the
    // loaded person stays and is read again.
    type(QStringLiteral("姓名"), QStringLiteral("陳二"));
    EXPECT_EQ(text(QStringLiteral("姓名")), QStringLiteral("陳一")) << "without the correction box the stored name comes back";

    find<QCheckBox>(QStringLiteral("更正"))->setChecked(true);
    type(QStringLiteral("姓名"), QStringLiteral("陳一一"));
    EXPECT_EQ(text(QStringLiteral("姓名")), QStringLiteral("陳一一"));
    click(QStringLiteral("正確存檔"));
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("更正"))->isChecked()) << "a save unticks it";
    EXPECT_EQ(s->currentNumber(), no);
    s->release();
    dbf::Table b1 = table(QStringLiteral("dbf/b1"));
    // A single visible row is the proof of renaming, since saving 陳一一 as a new person would leave
    // two. The unit is checked as well, to show that the rest of the record survives the rename.
    ASSERT_EQ(b1.visibleCount(), 1);
    EXPECT_EQ(b1.trimmed(0, u"姓名"), QStringLiteral("陳一一")) << "renamed, not a second person";
    EXPECT_EQ(b1.trimmed(0, u"單位"), QStringLiteral("人事室"));
}

TEST_F(Xa4ScreenTest, TheCorrectionBoxLetsASecondPersonOfTheSameNameBeSaved) {
    seed({person(QStringLiteral("林同"))});
    prompt::Script script;
    auto s = open();
    // The tick must come before the name. Otherwise typing 林同 would load person 00001, and the
    // save would update that record instead of issuing 00002.
    find<QCheckBox>(QStringLiteral("更正"))->setChecked(true);
    type(QStringLiteral("姓名"), QStringLiteral("林同"));
    EXPECT_EQ(s->currentNumber(), QString()) << "nothing loaded";
    click(QStringLiteral("正確存檔"));
    EXPECT_EQ(s->currentNumber(), QStringLiteral("00002"));
    s->release();
    EXPECT_EQ(table(QStringLiteral("dbf/b1")).visibleCount(), 2);
}

// Entering and leaving a lookup box without changing it must not trigger a reload, which would
// replace the unsaved account number with the stored one. Both lookup boxes, name and number, are
// passed through.
TEST_F(Xa4ScreenTest, PassingThroughALoadedPersonsBoxesLosesNoEdit) {
    seed({person(QStringLiteral("張三"))});
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("張三"));
    type(QStringLiteral("帳號a"), QStringLiteral("12345"));
    enter(QStringLiteral("姓名"));
    leave();
    enter(QStringLiteral("no"));
    leave();
    EXPECT_EQ(text(QStringLiteral("帳號a")), QStringLiteral("12345"));
}

TEST_F(Xa4ScreenTest, NationalIdAndBusinessNumberChecks) {
    // One row of the table below: the kind of number chosen, the text typed, the answers queued
    // for the prompts, the messages expected in order, and finally what the ID box and the error
    // note must show.
    struct Case {
        const char* why;
        const char16_t* kind; // 證號別 caption, empty: left empty
        const char16_t* typed;
        QList<Answer> answers;
        QStringList asked;
        const char16_t* box;
        const char16_t* note;
    };
    // For A123456789 the letter A counts as 10 and gives 1 + 0×9 = 1, the next eight digits
    // weighted 8 down to 1 give 120, and 121 needs a final 9 to reach a multiple of 10; hence the
    // correction of A123456780. Business numbers use the weights 1,2,1,2,1,2,4,1 and add the
    // digits of each product: 12469530 gives 25, which passes. Both 40361073 and 14060452 give 24,
    // but the allowance for one more applies only when the seventh digit is 7, so the second
    // fails.
    const Case cases[] = {
        {"a valid national ID asks nothing", u"", u"A123456789", {}, {}, u"A123456789", u"無錯誤"},
        {"a wrong check digit asks with the corrected ID; Yes takes it", u"本國個人", u"A123456780", {Answer::Yes},
         {QStringLiteral("正確之身分證碼應為「A123456789」")}, u"A123456789", u"無錯誤"},
        {"No keeps the number and notes A", u"本國個人", u"A123456780", {Answer::No},
         {QStringLiteral("正確之身分證碼應為「A123456789」")}, u"A123456780", u"原始碼錯誤"},
        {"Cancel empties the box", u"本國個人", u"A123456780", {Answer::Cancel},
         {QStringLiteral("正確之身分證碼應為「A123456789」")}, u"", u"無錯誤"},
        {"a small letter is typed as a capital", u"", u"a123456789", {}, {}, u"A123456789", u"無錯誤"},
        {"nine characters", u"", u"A12345678", {}, {QStringLiteral("身分證位數應為 10 碼")}, u"", u"無錯誤"},
        {"no letter first", u"", u"1123456789", {}, {QStringLiteral("身分證首碼應為「英文字母」")}, u"", u"無錯誤"},
        {"a foreign resident's number is not checked", u"住滿183天之外僑", u"AB12345678", {}, {}, u"AB12345678", u"無錯誤"},
        {"a valid business number", u"事業團體", u"12469530", {}, {}, u"12469530", u"無錯誤"},
        {"seventh digit 7 and sum 24 passes", u"事業團體", u"40361073", {}, {}, u"40361073", u"無錯誤"},
        {"a wrong business number is kept with note A", u"事業團體", u"14060452", {},
         {QStringLiteral("統一編號檢查有錯誤")}, u"14060452", u"原始碼錯誤"},
        {"a business number of seven digits", u"事業團體", u"1234567", {}, {QStringLiteral("統一編號位數應為 8 碼")}, u"",
         u"無錯誤"},
    };
    seed({person(QStringLiteral("周五"))});
    auto s = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh script for each case keeps its recorded questions and queued answers apart from
        // those of the case before.
        prompt::Script script;
        for (Answer a : c.answers) script.then(a);
        // Loading a person first matters: with the name box empty, the ID box searches for a
        // person and checks nothing.
        type(QStringLiteral("姓名"), QStringLiteral("周五"));
        // Index -1 leaves the kind unchosen, and the rows without a kind show that the number is
        // then checked as a national ID. The kind has to be settled before the number is typed,
        // because leaving the ID box runs the check that depends on it.
        if (QStringView(c.kind).isEmpty()) combo(QStringLiteral("證號別"))->setCurrentIndex(-1);
        else choose(QStringLiteral("證號別"), QString::fromUtf16(c.kind));
        type(QStringLiteral("身分證"), QString::fromUtf16(c.typed));
        QStringList asked;
        for (const auto& r : script.asked) {
            asked << r.text;
            EXPECT_EQ(r.title, QStringLiteral("薪資管理作業"));
            // The correction offer is the one message here with a choice of Yes, No and Cancel, so
            // it carries the question icon; the other messages report an error and carry the
            // critical icon.
            EXPECT_EQ(r.icon, r.buttons == prompt::Buttons::YesNoCancel ? prompt::Icon::Question : prompt::Icon::Critical);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(text(QStringLiteral("身分證")), QString::fromUtf16(c.box));
        EXPECT_EQ(combo(QStringLiteral("錯誤"))->currentText(), QString::fromUtf16(c.note));
        EXPECT_EQ(find<QLabel>(QStringLiteral("證號標籤"))->text(),
                  QStringView(c.kind) == u"事業團體" ? QStringLiteral("統一編號") : QStringLiteral("身分證號"));
        if (QStringView(c.box).isEmpty()) {
            // Running the event loop for a moment lets a focus change that was put off until after
            // the box was left take effect before it is checked.
            QTest::qWait(20);
            EXPECT_EQ(QApplication::focusWidget(), box(QStringLiteral("身分證"))) << "the cursor returns to the box";
        }
        // The person of the next case starts from the stored record again.
        type(QStringLiteral("no"), QStringLiteral("99"));
    }
}

// With no name on the screen the ID box is a search key. A match loads its person, and a miss
// clears the box, in both cases without a message.
TEST_F(Xa4ScreenTest, AnIdWithNoNameFindsThePerson) {
    seed({{{QStringLiteral("姓名"), QStringLiteral("吳六")}, {QStringLiteral("身分證"), QStringLiteral("A123456789")}}});
    prompt::Script script;
    auto s = open();
    type(QStringLiteral("身分證"), QStringLiteral("A123456789"));
    EXPECT_EQ(text(QStringLiteral("姓名")), QStringLiteral("吳六"));
    EXPECT_EQ(s->currentNumber(), QStringLiteral("00001"));
    EXPECT_TRUE(script.asked.isEmpty());
    // The screen must be cleared first. With 吳六 still loaded, a new ID would count as an edit of
    // that person and not as a search.
    click(QStringLiteral("清空畫面"));
    type(QStringLiteral("身分證"), QStringLiteral("B123456780"));
    EXPECT_EQ(text(QStringLiteral("身分證")), QString()) << "an ID that nobody has empties the screen";
    EXPECT_TRUE(script.asked.isEmpty()) << "no check without a name";
}

TEST_F(Xa4ScreenTest, AddressIsRewrittenOnLeavingAndStoredInFullWidth) {
    prompt::Script script;
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("鄭七"));
    // On leaving the box, 3-2F is rewritten piece by piece: the digits become 三 and 二, the hyphen
    // 之 and the F 樓. The second address shows that a letter elsewhere, the a of a棟, is left alone
    // on the screen.
    type(QStringLiteral("地址"), QStringLiteral("中山路3-2F"));
    EXPECT_EQ(text(QStringLiteral("地址")), QStringLiteral("中山路三之二樓"));
    type(QStringLiteral("地址"), QStringLiteral("a棟3-2F"));
    EXPECT_EQ(text(QStringLiteral("地址")), QStringLiteral("a棟三之二樓"));
    click(QStringLiteral("正確存檔"));
    s->release();
    // The stored form differs from the displayed one: the half-width a becomes the full-width
    // capital Ａ at the save, while the Chinese characters stay as they are.
    EXPECT_EQ(table(QStringLiteral("dbf/b1")).trimmed(0, u"地址"), QStringLiteral("Ａ棟三之二樓"));
}

// The save must fail as a whole. The staff table and the number counter are compared byte for
// byte, so even a number issued and then abandoned, or a row appended and then deleted, would be
// noticed.
TEST_F(Xa4ScreenTest, ANameOutsideBig5IsRefusedAndNothingIsStored) {
    seed({person(QStringLiteral("甲"))});
    const QByteArray b1Before = bytes(QStringLiteral("dbf/b1"));
    const QByteArray counterBefore = bytes(QStringLiteral("dbf/編號"));
    // Guards the premise of the test: if the encoder accepted 堃, the save would have no reason to
    // refuse the name.
    ASSERT_FALSE(big5::encode(u"堃"));
    prompt::Script script;
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("王堃"));
    click(QStringLiteral("正確存檔"));
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Critical);
    EXPECT_TRUE(script.asked[0].text.contains(QStringLiteral("姓名"))) << script.asked[0].text.toStdString();
    EXPECT_TRUE(script.asked[0].text.contains(QStringLiteral("堃"))) << script.asked[0].text.toStdString();
    EXPECT_TRUE(script.notices.isEmpty()) << "no 存檔完成";
    EXPECT_EQ(s->currentNumber(), QString());
    EXPECT_EQ(text(QStringLiteral("姓名")), QStringLiteral("王堃")) << "the clerk can correct it";
    s->release();
    EXPECT_EQ(bytes(QStringLiteral("dbf/b1")), b1Before);
    EXPECT_EQ(bytes(QStringLiteral("dbf/編號")), counterBefore) << "no number issued";
    EXPECT_EQ(table(QStringLiteral("dbf/b2")).visibleCount(), 0);
}

TEST_F(Xa4ScreenTest, SavingWritesTheBoxesAndTheOverride) {
    prompt::Script script;
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("許八"));
    // Choosing 軍 decides two later results: the first list then offers ranks such as 上尉, and the
    // insurance code chosen further down is left out of the stored record.
    choose(QStringLiteral("區月"), QStringLiteral("軍"));
    pick(1, QStringLiteral("上尉"));
    choose(QStringLiteral("保險"), QStringLiteral("公保"));
    // This box turns the letter into a capital but doesn't correct the number. The check digit for
    // B12345678 would be 0, since 10 + 120 is already a multiple of 10, and yet B123456789 is what
    // gets stored.
    type(QStringLiteral("身1"), QStringLiteral("b123456789"));
    // click() acts as the clerk does and emits the clicked signal, which setChecked() doesn't.
    find<QCheckBox>(QStringLiteral("保費設定"))->click();
    type(QStringLiteral("保險額"), QStringLiteral("43000"));
    type(QStringLiteral("健保額"), QStringLiteral("45800"));
    click(QStringLiteral("正確存檔"));
    ASSERT_EQ(s->currentNumber(), QStringLiteral("00001"));
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("保費設定"))->isChecked()) << "reloaded with its override";
    // The thousands separator belongs to the display; the table holds the plain integer 43000, as
    // checked below.
    EXPECT_EQ(text(QStringLiteral("保險額")), QStringLiteral("43,000"));
    s->release();
    dbf::Table b1 = table(QStringLiteral("dbf/b1"));
    EXPECT_EQ(b1.trimmed(0, u"區月"), QStringLiteral("軍"));
    EXPECT_EQ(b1.trimmed(0, u"月支"), QStringLiteral("上尉"));
    EXPECT_EQ(b1.trimmed(0, u"保險"), QString()) << "military staff store no insurance code";
    EXPECT_EQ(b1.trimmed(0, u"身1"), QStringLiteral("B123456789"));
    // No kind of number was chosen in this test, and the record still gets the code 0 and not a
    // blank.
    EXPECT_EQ(b1.trimmed(0, u"證號別"), QStringLiteral("0"));
    // The overriding amounts live in their own table, tied to the person by the number just
    // issued, so the row's no must match the one in the staff table.
    dbf::Table b2 = table(QStringLiteral("dbf/b2"));
    ASSERT_EQ(b2.visibleCount(), 1);
    EXPECT_EQ(b2.trimmed(0, u"no"), QStringLiteral("00001"));
    EXPECT_EQ(b2.integer(0, u"保額"), 43000);
    EXPECT_EQ(b2.integer(0, u"健額"), 45800);
    dbf::Table a4 = table(QStringLiteral("dbf/a4"));
    EXPECT_EQ(a4.visibleCount(), 1) << "the empty grade joined the grade list";
}

// Picking a surname narrows the second list to its people, and picking a name there loads the
// person. 王小華 was seeded third, hence 00003.
TEST_F(Xa4ScreenTest, SurnameAndNameListsLoadAPerson) {
    seed({person(QStringLiteral("王大明")), person(QStringLiteral("李四")), person(QStringLiteral("王小華"))});
    auto s = open();
    pick(1, QStringLiteral("王"));
    EXPECT_EQ(listCaption(2), QStringLiteral("姓名："));
    QStringList names = entries(list(2));
    ASSERT_EQ(names.size(), 2);
    // Names are ordered by their Big5 codes, so the test uses the same comparison; QString's own
    // operator would compare Unicode values, which can give another order.
    EXPECT_LT(big5::compare(names[0], names[1]), 0) << "ordered by name";
    pick(2, QStringLiteral("王小華"));
    EXPECT_EQ(s->currentNumber(), QStringLiteral("00003"));
    EXPECT_EQ(text(QStringLiteral("姓名")), QStringLiteral("王小華"));
}

// On an empty screen the pay class acts as a filter: choosing class 2 lists 甲 and 丙 and leaves out
// 乙, who is in class 1.
TEST_F(Xa4ScreenTest, PayClassPickOnAnEmptyScreenListsTheClass) {
    seed({{{QStringLiteral("姓名"), QStringLiteral("甲")}, {QStringLiteral("支薪"), QStringLiteral("2")}},
          {{QStringLiteral("姓名"), QStringLiteral("乙")}, {QStringLiteral("支薪"), QStringLiteral("1")}},
          {{QStringLiteral("姓名"), QStringLiteral("丙")}, {QStringLiteral("支薪"), QStringLiteral("2")}}});
    auto s = open();
    QComboBox* c = combo(QStringLiteral("支薪"));
    // The entry is looked up by its stored code because the test doesn't rely on the caption. The
    // assertion stops the test before an index of -1 could reach itemText.
    const int i = c->findData(QStringLiteral("2"));
    ASSERT_GE(i, 0);
    choose(QStringLiteral("支薪"), c->itemText(i));
    EXPECT_EQ(listCaption(2), QStringLiteral("姓名："));
    QStringList names = entries(list(2));
    // Sorting removes the list's own order from the comparison, since this test is about who is
    // listed.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("丙"), QStringLiteral("甲")}));
}

TEST_F(Xa4ScreenTest, BrowsingInTheThreeOrders) {
    seed({{{QStringLiteral("姓名"), QStringLiteral("丙")}, {QStringLiteral("支薪"), QStringLiteral("1")}},
          {{QStringLiteral("姓名"), QStringLiteral("甲")}, {QStringLiteral("支薪"), QStringLiteral("2")}},
          {{QStringLiteral("姓名"), QStringLiteral("乙")}, {QStringLiteral("支薪"), QStringLiteral("1")}}});
    auto s = open();
    // Goes to the first person and records four names while stepping forward. With three people
    // the fourth step meets the end, so a last name that repeats shows that moving past the end
    // has no effect.
    auto walk = [&] {
        QStringList seen;
        click(QStringLiteral("第一筆"));
        for (int i = 0; i < 4; ++i) {
            seen << text(QStringLiteral("姓名"));
            click(QStringLiteral("下一筆"));
        }
        return seen;
    };
    EXPECT_EQ(walk(), (QStringList{QStringLiteral("丙"), QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("乙")}))
        << "stored order; next at the last stays";
    click(QStringLiteral("姓名排序"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("姓名排序"))->font().underline());
    QStringList byName = {QStringLiteral("丙"), QStringLiteral("甲"), QStringLiteral("乙")};
    // The expected order is computed with the Big5 comparison instead of being written out, and
    // just the first three names are compared because the fourth repeats the last.
    std::sort(byName.begin(), byName.end(), [](const QString& a, const QString& b) { return big5::compare(a, b) < 0; });
    QStringList walked = walk();
    EXPECT_EQ(walked.mid(0, 3), byName);
    click(QStringLiteral("類別排序"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("姓名排序"))->font().underline());
    click(QStringLiteral("最後一筆"));
    EXPECT_EQ(text(QStringLiteral("姓名")), QStringLiteral("甲")) << "class 2 comes last";
    // From 甲, two steps back reach the first person of class 1 and the third must stay there. The
    // class is checked and not the name, so the test leaves the order within a class open.
    click(QStringLiteral("上一筆"));
    click(QStringLiteral("上一筆"));
    click(QStringLiteral("上一筆"));
    EXPECT_EQ(combo(QStringLiteral("支薪"))->currentData().toString(), QStringLiteral("1"))
        << "previous at the first stays in class 1";
}

// Follows entries from typing to storage. A title or unit typed into its box joins the reorder
// list once the box is left; a left click takes an entry and a right click asks to delete it,
// unless it is in use.
TEST_F(Xa4ScreenTest, UnitsAndTitlesAreAddedReorderedAndDeleted) {
    seed({{{QStringLiteral("姓名"), QStringLiteral("甲")}, {QStringLiteral("職稱"), QStringLiteral("主任秘書")}}});
    prompt::Script script;
    auto s = open();
    // A name is needed here, because on a screen without one a click on a title lists the staff
    // who hold it instead of filling the box.
    type(QStringLiteral("姓名"), QStringLiteral("乙"));
    enter(QStringLiteral("職稱"));
    auto* order = find<ui::EntryList>(QStringLiteral("排序清單"));
    EXPECT_TRUE(order->isVisible());
    EXPECT_FALSE(list(1)->isVisible()) << "the reorder list takes the place of the first";
    EXPECT_EQ(listCaption(1), QStringLiteral("職稱："));
    keys(QStringLiteral("主任"));
    leave();
    enter(QStringLiteral("職稱"));
    // The list comes from the title table and not from the staff records: 主任秘書 is held by 甲 but
    // was not added as an entry, so it is absent. The empty entry keeps the first place.
    EXPECT_EQ(entries(order), (QStringList{QString(), QStringLiteral("主任")}));
    // A right click on 主任, which begins the title 主任秘書 in use, deletes nothing.
    clickEntry(order, QStringLiteral("主任"), Qt::RightButton);
    EXPECT_TRUE(script.asked.isEmpty());
    // A click renumbers all entries in the order shown and takes the entry.
    clickEntry(order, QStringLiteral("主任"));
    EXPECT_EQ(text(QStringLiteral("職稱")), QStringLiteral("主任"));
    EXPECT_EQ(QApplication::focusWidget(), box(QStringLiteral("單位"))) << "on to the unit box";
    EXPECT_EQ(listCaption(1), QStringLiteral("單位："));
    keys(QStringLiteral("總務處"));
    leave();
    enter(QStringLiteral("單位"));
    EXPECT_EQ(entries(order), (QStringList{QString(), QStringLiteral("總務處")}));
    // No stored person belongs to 總務處, and the text in the unsaved record on screen doesn't count
    // as use, so this deletion gets as far as the question.
    script.then(Answer::Ok);
    clickEntry(order, QStringLiteral("總務處"), Qt::RightButton);
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("確認刪除「總務處」選項??"));
    EXPECT_EQ(entries(order), QStringList{QString()});
    s->release();
    dbf::Table a6 = table(QStringLiteral("dbf/a6"));
    QStringList titles;
    // Joins each visible title to its position, so one comparison covers both. The empty title has
    // 001 and 主任 has 002, the order in which they were shown when clicked.
    for (int r : a6.visibleRows()) titles << a6.trimmed(r, u"職稱") + u':' + a6.trimmed(r, u"inx");
    EXPECT_EQ(titles, (QStringList{QStringLiteral(":001"), QStringLiteral("主任:002")}));
    EXPECT_EQ(table(QStringLiteral("dbf/a7")).visibleCount(), 1);
}

TEST_F(Xa4ScreenTest, ATitleClickOnAnEmptyScreenListsItsStaff) {
    seed({{{QStringLiteral("姓名"), QStringLiteral("甲")}, {QStringLiteral("職稱"), QStringLiteral("科員")}},
          {{QStringLiteral("姓名"), QStringLiteral("乙")}, {QStringLiteral("職稱"), QStringLiteral("科員")}}});
    {
        // The enclosing block ends the life of this exclusively opened table before the screen is
        // opened.
        dbf::Table a6 = dbf::Table::open(root::table(QStringLiteral("dbf/a6")), dbf::OpenMode::Exclusive);
        a6.append({{QStringLiteral("職稱"), QStringLiteral("科員")}, {QStringLiteral("inx"), QStringLiteral("002")}});
    }
    auto s = open();
    enter(QStringLiteral("職稱"));
    clickEntry(find<ui::EntryList>(QStringLiteral("排序清單")), QStringLiteral("科員"));
    EXPECT_EQ(listCaption(2), QStringLiteral("姓名："));
    EXPECT_EQ(entries(list(2)).size(), 2);
    EXPECT_EQ(text(QStringLiteral("職稱")), QString()) << "without a name nothing is taken";
}

// The lists depend on one another: a county fills the township list, and a township fills the
// postal code. Streets are snippets that are remembered when typed, added to the address when
// picked and forgotten on a right click.
TEST_F(Xa4ScreenTest, CountyTownshipAndStreets) {
    prompt::Script script;
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("馮九"));
    enter(QStringLiteral("縣市"));
    EXPECT_EQ(listCaption(1), QStringLiteral("縣市："));
    EXPECT_EQ(listCaption(2), QStringLiteral("鄉鎮："));
    EXPECT_EQ(listCaption(3), QStringLiteral("門牌："));
    EXPECT_EQ(listCaption(4), QStringLiteral("街道："));
    ASSERT_TRUE(entries(list(1)).contains(QStringLiteral("臺北市")));
    pick(1, QStringLiteral("臺北市"));
    EXPECT_EQ(text(QStringLiteral("縣市")), QStringLiteral("臺北市"));
    EXPECT_TRUE(entries(list(2)).contains(QStringLiteral("中正區")));
    pick(2, QStringLiteral("中正區"));
    EXPECT_EQ(text(QStringLiteral("鄉鎮")), QStringLiteral("中正區"));
    EXPECT_EQ(text(QStringLiteral("郵號")), QStringLiteral("100"));
    // A remembered street joins the address and the street list.
    type(QStringLiteral("街道"), QStringLiteral("重慶南路"));
    EXPECT_EQ(text(QStringLiteral("地址")), QStringLiteral("重慶南路"));
    EXPECT_EQ(text(QStringLiteral("街道")), QString());
    EXPECT_EQ(entries(list(4)), QStringList{QStringLiteral("重慶南路")});
    enter(QStringLiteral("地址"));
    EXPECT_EQ(listCaption(1), QString()) << "the address box shows the two snippet lists alone";
    // A picked street is appended at the end of the address and doesn't replace it, so the same
    // street now stands there twice.
    pick(4, QStringLiteral("重慶南路"));
    EXPECT_EQ(text(QStringLiteral("地址")), QStringLiteral("重慶南路重慶南路"));
    clickEntry(list(4), QStringLiteral("重慶南路"), Qt::RightButton);
    EXPECT_TRUE(entries(list(4)).isEmpty()) << "a right click forgets the street";
    s->release();
    // Reading the table again after the release shows that the street was removed from storage
    // too, and not merely from the visible list.
    EXPECT_TRUE(master::codes::streets(dbf::RowSet::load(root::table(QStringLiteral("a5")))).isEmpty());
}

// Names and codes that a person's record holds come back from the screen as they were
// stored, and a code the lists do not offer is shown for its own person only.
TEST_F(Xa4ScreenTest, StoredNamesAndCodesComeBackWhole) {
    // The byte counts are in Big5, with two bytes for a Chinese character and one for an ASCII
    // letter: 臺灣土地銀行台北分行 takes 20 and AB12345678 takes 10, which fills 30. Mixed text like this
    // would reveal a length limit that counts characters as if they were all one width.
    const struct {
        const char* field;
        const char16_t* stored; // as wide as the field holds
    } banks[] = {
        {"行庫", u"Bank of Taiwan Taipei Branch01"}, // 30 bytes, 30 characters
        {"行庫a", u"中國信託CTBC"},                  // 12 bytes, 8 characters
        {"優行", u"臺灣土地銀行台北分行AB12345678"},  // 30 bytes, 20 characters
        {"職等", u"薦任第七職等至第九職等12345678"},   // 30 bytes, 19 characters
    };
    QList<std::pair<QString, dbf::Value>> first = {{QStringLiteral("姓名"), QStringLiteral("甲")},
                                                   {QStringLiteral("保險"), QStringLiteral("軍保")}};
    for (const auto& b : banks) first.append({QString::fromUtf8(b.field), QString::fromUtf16(b.stored)});
    seed({first, person(QStringLiteral("乙"))});
    prompt::Script script;
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("甲"));
    for (const auto& b : banks)
        EXPECT_EQ(combo(QString::fromUtf8(b.field))->currentText(), QString::fromUtf16(b.stored)) << b.field;
    EXPECT_EQ(combo(QStringLiteral("保險"))->currentText(), QStringLiteral("軍保"));
    // Saving without an edit sends the displayed values back to the table, so a value cut short or
    // lost by a box would damage the record here.
    click(QStringLiteral("正確存檔"));
    click(QStringLiteral("下一筆"));
    ASSERT_EQ(text(QStringLiteral("姓名")), QStringLiteral("乙"));
    // The first person's 軍保 had to be shown although it isn't among the offered codes. Moving to 乙
    // must remove it again, or a clerk could choose it for somebody else.
    QComboBox* codes = combo(QStringLiteral("保險"));
    EXPECT_EQ(codes->count(), 14) << "the fourteen codes, without the first person's 軍保";
    EXPECT_EQ(codes->findData(QStringLiteral("軍保")), -1);
    s->release();
    dbf::Table b1 = table(QStringLiteral("dbf/b1"));
    for (const auto& b : banks)
        EXPECT_EQ(b1.trimmed(0, QString::fromUtf8(b.field)), QString::fromUtf16(b.stored)) << b.field;
    EXPECT_EQ(b1.trimmed(0, u"保險"), QStringLiteral("軍保"));
}
