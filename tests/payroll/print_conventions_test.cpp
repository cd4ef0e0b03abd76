/*
 * Pins the rules that the payroll printouts share: how the signature line is spaced, which values
 * outlast a screen, where the display period is stored, which persons a printout keeps, how a
 * register is sorted and how the preview question is answered. The rules that need no stored table
 * run as plain tests. The others use a fixture that builds small tables in a temporary folder and
 * clears the print values around each test, because those values outlive the tables they came
 * from. Two tests drop a table and open its file again, so that what they check comes from the
 * file and not from the object that wrote it.
 */
#include "payroll/print_conventions.h"
#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::payroll;
using dbf::FieldDef;
using dbf::RowSet;
using dbf::Table;
using dbf::Value;

namespace {

// U+3000 is a single QChar, so a space in a gap counts as one character, just as a caption
// character does.
QString spaces(int n) { return QString(n, QChar(0x3000)); }
QString chars(int n, char16_t c = u'甲') { return QString(n, QChar(c)); }

// Seven captions share 65 characters and nine captions the width passed in, with a gap only after
// a filled caption. The all-captions form starts from 70 and adds a gap after each of its seven,
// empty or not. The gap is (total - characters) / divisor, cut to a whole number and not below
// zero. The divisor is 6 for both seven-caption forms and the number of filled captions for the
// nine, with 1 when none is filled.
TEST(SignatureLine, FormsSpreadTheCaptionsWithIdeographicSpaces) {
    struct Case {
        const char* why;
        QStringList captions;
        SignatureForm form;
        // Matters for the nine-caption form; the other forms are given 0 here and still come out
        // at their fixed totals.
        int width;
        QString line;
    };
    const QString a = QStringLiteral("承辦"), b = QStringLiteral("人事主任"), c = QStringLiteral("會計員"), d = QStringLiteral("校長兼主任");
    const Case cases[] = {
        {"seven, all empty: nothing", {"", "", "", "", "", "", ""}, SignatureForm::SevenCaptions, 0, QString()},
        {"seven, 2+4+3+5 characters: gap INT(51/6) = 8, 46 characters",
         {a, "", b, c, "", d, ""}, SignatureForm::SevenCaptions, 0, a + spaces(8) + b + spaces(8) + c + spaces(8) + d + spaces(8)},
        {"seven, 70 characters: no spaces", {chars(10), chars(10), chars(10), chars(10), chars(10), chars(10), chars(10)},
         SignatureForm::SevenCaptions, 0, chars(70)},
        {"seven, exactly 65 characters: gap 0", {chars(10), chars(10), chars(10), chars(10), chars(10), chars(10), chars(5)},
         SignatureForm::SevenCaptions, 0, chars(65)},
        {"seven, 59 characters: gap INT(6/6) = 1", {chars(10), chars(10), chars(10), chars(10), chars(10), chars(9), ""},
         SignatureForm::SevenCaptions, 0,
         chars(10) + spaces(1) + chars(10) + spaces(1) + chars(10) + spaces(1) + chars(10) + spaces(1) + chars(10) + spaces(1) + chars(9) + spaces(1)},
        {"seven, 54 characters: gap INT(11/6) = 1, d stays 6 whatever the count", {chars(10), chars(10), chars(10), chars(10), chars(10), chars(4), ""},
         SignatureForm::SevenCaptions, 0,
         chars(10) + spaces(1) + chars(10) + spaces(1) + chars(10) + spaces(1) + chars(10) + spaces(1) + chars(10) + spaces(1) + chars(4) + spaces(1)},
        {"seven takes no eighth or ninth caption", {a, "", "", "", "", "", "", b, c}, SignatureForm::SevenCaptions, 0, a + spaces(10)},
        {"nine, W 110, one caption of 10: 100 spaces", {"", "", "", chars(10), "", "", "", "", ""}, SignatureForm::NineCaptions, 110,
         chars(10) + spaces(100)},
        {"nine, W 80, captions 1, 8, 9 of 3+3+2: gap INT(72/3) = 24", {QStringLiteral("出納員"), "", "", "", "", "", "", QStringLiteral("會計主任").left(3), QStringLiteral("校長")},
         SignatureForm::NineCaptions, 80,
         QStringLiteral("出納員") + spaces(24) + QStringLiteral("會計主") + spaces(24) + QStringLiteral("校長") + spaces(24)},
        {"nine, all empty: divisor 1, nothing", {"", "", "", "", "", "", "", "", ""}, SignatureForm::NineCaptions, 110, QString()},
        {"nine, beyond the width: no spaces", {chars(10), chars(10), chars(10), chars(10), chars(10), chars(10), chars(10), chars(10), chars(10)},
         SignatureForm::NineCaptions, 80, chars(90)},
        {"all, three empty captions still add their gaps: INT(62/6) = 10",
         {a, "", a, "", a, "", a}, SignatureForm::AllCaptions, 0,
         a + spaces(10) + spaces(10) + a + spaces(10) + spaces(10) + a + spaces(10) + spaces(10) + a + spaces(10)},
        {"all, every caption empty: seven gaps of INT(70/6) = 11", {"", "", "", "", "", "", ""}, SignatureForm::AllCaptions, 0, spaces(77)},
        {"stored blanks are trimmed; an ideographic space inside is kept",
         {QStringLiteral("  主　任    "), "", "", "", "", "", ""}, SignatureForm::SevenCaptions, 0, QStringLiteral("主　任") + spaces(10)},
        {"missing captions read empty", {a}, SignatureForm::AllCaptions, 0,
         a + spaces(11) + spaces(11) + spaces(11) + spaces(11) + spaces(11) + spaces(11) + spaces(11)},
    };
    // EXPECT rather than ASSERT, so that one wrong case does not hide the ones after it.
    for (const Case& k : cases) EXPECT_EQ(signatureLine(k.captions, k.form, k.width), k.line) << k.why;
    // The worked example: 46 characters in all.
    EXPECT_EQ(signatureLine({a, "", b, c, "", d, ""}, SignatureForm::SevenCaptions).size(), 46);
}

// Gives each test its own folder and empty print values. The values are held outside the tables,
// so one left by an earlier test would still be there, and the check that 印 is absent before the
// first print would depend on the order of the tests.
class PrintConventions : public test::TempDirFixture {
protected:
    void SetUp() override { clearPrintValues(); }
    void TearDown() override { clearPrintValues(); }

    // A unit record of an older layout: captions 1 to 7 only.
    Table unitRecord(const QStringList& captions) {
        // The row is appended even when no captions are given, so unitRecord({}) still has a row 0
        // to write to. At most seven captions can be passed, as the fields stop at 印7.
        QList<FieldDef> f;
        for (int i = 1; i <= 7; ++i) f << FieldDef::text(QStringLiteral("印%1").arg(i), 20);
        f << FieldDef::number(QStringLiteral("序"), 1) << FieldDef::text(QStringLiteral("年月"), 60)
          << FieldDef::text(QStringLiteral("通知"), 120);
        Table t = Table::create(file(QStringLiteral("a1")), f);
        int row = t.append();
        for (int i = 0; i < captions.size(); ++i) t.setText(row, QStringLiteral("印%1").arg(i + 1), captions[i]);
        // The sort order that registerOrderSetting has to read back as 2 after the table is opened
        // again.
        t.setNumber(row, QStringLiteral("序"), 2);
        return t;
    }
};

TEST_F(PrintConventions, SignatureIsBuiltFromTheUnitRecordAndOutlivesItsScreen) {
    EXPECT_FALSE(printValues().contains(QStringLiteral("印"))); // not before the first print
    {
        Table a1 = unitRecord({QStringLiteral("承辦人"), QString(), QStringLiteral("主任")});
        // 印8 and 印9 are missing from this layout: they read empty.
        EXPECT_EQ(signatureCaptions(a1).size(), 9);
        // Captions 1 and 3 are filled, 5 characters in all: (80 - 5) / 2 = 37.5, cut to 37, after
        // each of the two.
        EXPECT_EQ(buildSignature(a1, SignatureForm::NineCaptions, 80), QStringLiteral("承辦人") + spaces(37) + QStringLiteral("主任") + spaces(37));
        setRemark(QStringLiteral("ABC"));
    }
    // The screen and its tables are gone; the values stay for the next layout.
    QHash<QString, QString> v = printValues();
    EXPECT_EQ(v.value(QStringLiteral("印")), QStringLiteral("承辦人") + spaces(37) + QStringLiteral("主任") + spaces(37));
    EXPECT_EQ(v.value(QStringLiteral("備")), QStringLiteral("ABC"));
    // The next print rebuilds it.
    Table a1 = Table::open(file(QStringLiteral("a1")));
    // Same record, other form: (65 - 5) / 6 = 10. Only 印 is replaced; the remark set earlier stays
    // under 備.
    buildSignature(a1, SignatureForm::SevenCaptions);
    EXPECT_EQ(printValues().value(QStringLiteral("印")), QStringLiteral("承辦人") + spaces(10) + QStringLiteral("主任") + spaces(10));
    EXPECT_EQ(printValues().value(QStringLiteral("備")), QStringLiteral("ABC"));
}

TEST_F(PrintConventions, DisplayPeriodIsWrittenIntoTheUnitRecordAndStays) {
    // The month is padded to two digits but the year is not, so 99 stays two characters wide.
    EXPECT_EQ(monthPeriod(113, 5), QStringLiteral("113 年 05 月"));
    EXPECT_EQ(monthPeriod(99, 12), QStringLiteral("99 年 12 月"));
    {
        Table a1 = unitRecord({});
        // Filled before the period is written, to show that writing 年月 leaves the neighbouring
        // field alone.
        a1.setText(0, QStringLiteral("通知"), QStringLiteral("本月起調整加給"));
        writeDisplayPeriod(a1, monthPeriod(113, 5));
    }
    Table again = Table::open(file(QStringLiteral("a1")));
    EXPECT_EQ(again.trimmed(0, QStringLiteral("年月")), QStringLiteral("113 年 05 月"));
    EXPECT_EQ(again.trimmed(0, QStringLiteral("通知")), QStringLiteral("本月起調整加給"));
    EXPECT_EQ(registerOrderSetting(again), 2);
    // A unit record without its row is reported, not written past.
    Table empty = Table::create(file(QStringLiteral("a1x")), {FieldDef::text(QStringLiteral("年月"), 60)});
    // The field exists but the table has no row, so the error can only come from the missing row.
    EXPECT_THROW(writeDisplayPeriod(empty, QStringLiteral("x")), Error);
}

// keepMarked joins the data to the person rows by no and keeps the rows whose person has a mark.
// With no mark at all the filter is off, so an untouched list prints everyone instead of nobody.
TEST_F(PrintConventions, MarkedPersonsNarrowTheDataSetAndNoMarkKeepsEveryone) {
    Table persons = Table::create(file(QStringLiteral("person")),
                                  {FieldDef::text(QStringLiteral("no"), 5), FieldDef::text(QStringLiteral("姓名"), 20),
                                   FieldDef::text(QStringLiteral("印"), 1)});
    // Only no is filled in, so the marks start blank.
    for (const char* no : {"00001", "00002", "00003"}) persons.append({{QStringLiteral("no"), Value(QString::fromLatin1(no))}});
    // Two rows for person 2, one with a padded key: joins compare trimmed keys.
    RowSet data({FieldDef::text(QStringLiteral("no"), 6), FieldDef::number(QStringLiteral("金額"), 8)});
    // The key field is one place wider than in the person table, which leaves room for the padded
    // "00002 ".
    data.append({Value(QStringLiteral("00001")), Value(Decimal(10))});
    data.append({Value(QStringLiteral("00002")), Value(Decimal(20))});
    data.append({Value(QStringLiteral("00002 ")), Value(Decimal(30))});
    data.append({Value(QStringLiteral("00003")), Value(Decimal(40))});

    EXPECT_EQ(keepMarked(data, RowSet::load(persons)).size(), 4); // no one marked: everyone

    // Index 1 is the second row, person 00002. The return value is the new mark, and the table
    // must hold the same one, since the filter works on the persons loaded from it.
    EXPECT_EQ(toggleMark(persons, 1), QStringLiteral("*"));
    EXPECT_EQ(persons.text(1, QStringLiteral("印")), QStringLiteral("*")); // copied into the person table
    // The persons are loaded again after the toggle so that the filter sees the new mark. Both
    // rows of 00002 stay, 20 + 30 = 50.
    RowSet kept = keepMarked(data, RowSet::load(persons));
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.sum(QStringLiteral("金額")), Decimal(50));

    EXPECT_EQ(toggleMark(persons, 1).trimmed(), QString()); // "*" back to blank
    EXPECT_EQ(persons.trimmed(1, QStringLiteral("印")), QString());
    EXPECT_EQ(keepMarked(data, RowSet::load(persons)).size(), 4);
}

// The leading keys come first and the setting orders only within them. 林 has the highest grade,
// 800, but belongs to class 2 and so ends each expected order.
TEST(RegisterOrder, OrdersAfterTheLeadingKeysByTheUnitSetting) {
    RowSet rows({FieldDef::text(QStringLiteral("支薪"), 1), FieldDef::text(QStringLiteral("姓名"), 20),
                 FieldDef::text(QStringLiteral("月支"), 10), FieldDef::text(QStringLiteral("職序"), 3)});
    auto add = [&](const char* cls, const QString& name, const char* grade, const char* title) {
        rows.append({Value(QString::fromLatin1(cls)), Value(name), Value(QString::fromLatin1(grade)), Value(QString::fromLatin1(title))});
    };
    // Big5 order of the names: 王 A4FD < 李 A7F5 < 林 AA4C < 張 B169 < 陳 B3AF (not their Unicode order).
    add("1", QStringLiteral("陳"), "450", "001");
    add("1", QStringLiteral("王"), "535", "002");
    add("1", QStringLiteral("張"), "590", "002");
    add("1", QStringLiteral("李"), "535", "001");
    add("2", QStringLiteral("林"), "800", "001");
    auto names = [](const RowSet& s) {
        QString out;
        for (int i = 0; i < s.size(); ++i) out += s.trimmed(i, QStringLiteral("姓名"));
        return out;
    };
    // The false asks for ascending order, class 1 before class 2.
    const QList<RowSet::SortKey> byClass{{QStringLiteral("支薪"), false}};
    RegisterFields f;
    // Only the title field has to be named; the name and grade fields come from the defaults of
    // RegisterFields.
    f.titleOrder = QStringLiteral("職序");
    struct Case {
        int setting;
        QString order;
    };
    // Setting 3 traced: title 001 holds 李 at 535 and 陳 at 450, title 002 holds 張 at 590 and 王 at
    // 535. The higher grade comes first within a title, which gives 李陳張王, and class 2 follows.
    const Case cases[] = {
        {1, QStringLiteral("王李張陳林")}, // name
        {2, QStringLiteral("張王李陳林")}, // grade highest first, then name (王 before 李 at 535)
        {3, QStringLiteral("李陳張王林")}, // title order, then grade, then name
        {0, QStringLiteral("王李張陳林")}, // an unset order reads as by name
    };
    for (const Case& c : cases) EXPECT_EQ(names(orderedForRegister(rows, c.setting, byClass, f)), c.order) << c.setting;
    EXPECT_THROW(registerOrder(3, byClass), Error); // title order needs its field
}

TEST(PreviewChoice, QuestionYesPreviewsAndNoGoesToThePrinter) {
    // The script hands out its answers in the order given and records each request in asked.
    prompt::Script script;
    script.then(prompt::Answer::Yes).then(prompt::Answer::No);
    EXPECT_EQ(askPrintChoice(), PrintChoice::Preview);
    EXPECT_EQ(askPrintChoice(), PrintChoice::Printer);
    // Stops the test when nothing was asked, because first() must not be called on an empty list.
    ASSERT_EQ(script.asked.size(), 2);
    const prompt::Request& r = script.asked.first();
    EXPECT_EQ(r.text, QStringLiteral("是否預覽列印??"));
    EXPECT_EQ(r.title, QStringLiteral("薪資管理作業"));
    EXPECT_EQ(r.buttons, prompt::Buttons::YesNo);
    EXPECT_EQ(r.icon, prompt::Icon::Question);
    EXPECT_EQ(printChoice(true), PrintChoice::Preview);
    EXPECT_EQ(printChoice(false), PrintChoice::Printer);
}

} // namespace
