/*
 * Saves staff forms and checks what reaches the tables: the person in b1, the typed insurance
 * amounts in b2 and the grade list in a4. staff::save takes the form and the current number; an
 * empty number, or one that no row has, creates a person, and any other rewrites that person's
 * row. Its result gives the row, the number and whether a person or a grade was added. A blank
 * name gives an empty result, and a value that does not fit its field throws. The remaining tests
 * cover finding, browsing and listing people and the padding of typed numbers.
 */
#include "master/staff.h"
#include "master/staff_edit.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::master;

namespace {

// Holds the three tables open for the length of a test, so that the checks read the same tables
// that staff::save has written to.
class StaffEditTest : public test::RootFixture {
protected:
    void SetUp() override {
        // Goes first, since the table paths below are resolved through the root that this fixture
        // sets up.
        RootFixture::SetUp();
        // Opened exclusively because deleting a person and taking off an override both pack rows
        // away, and packing a DBF table needs sole use of it.
        b1 = dbf::Table::open(root::table(QStringLiteral("dbf/b1")), dbf::OpenMode::Exclusive);
        b2 = dbf::Table::open(root::table(QStringLiteral("dbf/b2")), dbf::OpenMode::Exclusive);
        a4 = dbf::Table::open(root::table(QStringLiteral("dbf/a4")), dbf::OpenMode::Exclusive);
    }
    staff::SaveTables tables() { return {b1, b2, a4}; }
    // The smallest form that can be saved: without a name staff::save stores nothing.
    static staff::StaffForm named(const QString& name) {
        staff::StaffForm f;
        f.set(QStringLiteral("姓名"), name);
        return f;
    }
    // Saves a new person and returns the number issued.
    QString add(const QString& name, const QString& payClass = QString()) {
        staff::StaffForm f = named(name);
        f.set(QStringLiteral("支薪"), payClass);
        auto s = staff::save(tables(), f, QString());
        EXPECT_TRUE(s && s->created);
        // The expectation above does not end the test, so a failed save has to return an empty
        // number here instead of reading an empty result.
        return s ? s->no : QString();
    }
    int b2Rows(const QString& no) const {
        // Counts the rows instead of stopping at the first, which lets a test notice a second
        // override row for the same person.
        int n = 0;
        for (int r : b2.visibleRows()) n += b2.trimmed(r, u"no") == no;
        return n;
    }

    dbf::Table b1, b2, a4;
};

} // namespace

TEST_F(StaffEditTest, NewPeopleGetNumbersNeverIssuedBefore) {
    EXPECT_EQ(add(QStringLiteral("甲")), QStringLiteral("00001"));
    EXPECT_EQ(add(QStringLiteral("乙")), QStringLiteral("00002"));
    staff::removePerson(b1, staff::findByNumber(b1, u"00002"));
    EXPECT_EQ(b1.rowCount(), 1) << "the delete packs the row away";
    EXPECT_EQ(add(QStringLiteral("丙")), QStringLiteral("00003")) << "the deleted person's number is not issued again";
    // A current number that no row has (deleted meanwhile) is no licence to reuse it.
    auto s = staff::save(tables(), named(QStringLiteral("丁")), u"00002");
    // Ends the test on an empty result, which the next lines would otherwise dereference.
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->created);
    EXPECT_EQ(s->no, QStringLiteral("00004"));
    // An empty name saves nothing and issues nothing.
    EXPECT_FALSE(staff::save(tables(), named(QStringLiteral("  ")), QString()));
    // Four numbers issued, yet only 00001, 00003 and 00004 have rows: the count is kept apart from
    // the staff rows. Taking the highest number in b1 plus one would have issued 00002 a second
    // time.
    EXPECT_EQ(staff::highestIssued(), 4);
}

TEST_F(StaffEditTest, SaveWritesTheStoredForms) {
    struct Case {
        const char* why;
        QList<std::pair<const char16_t*, dbf::Value>> typed;
        // Only the fields listed here are compared; a field that a case leaves out is not checked.
        QList<std::pair<const char16_t*, const char16_t*>> stored;
    };
    // The address case shows three steps: the blanks at both ends go, the inner blank becomes a
    // full-width one, and b becomes Ｂ. In the last military case the category is dropped for want
    // of a grade before the insurance rule looks at it, which is why 公保 survives.
    const Case cases[] = {
        {"ID numbers in upper case, the ID kind 0 when empty",
         {{u"身分證", QStringLiteral("a123456789")}, {u"身2", QStringLiteral("b234567890")}},
         {{u"身分證", u"A123456789"}, {u"身2", u"B234567890"}, {u"證號別", u"0"}}},
        {"the address in full width and upper case",
         {{u"地址", QStringLiteral(" 中山路三之二樓 b棟 ")}},
         {{u"地址", u"中山路三之二樓　Ｂ棟"}}},
        {"a category without its key, or 無, is stored empty; the keys stay",
         {{u"區月", QStringLiteral("公")}, {u"月支", QStringLiteral("")},
          {u"區專", QStringLiteral("無")}, {u"專業", QStringLiteral("委任第五職等")},
          {u"區主", QStringLiteral("公")}, {u"主管", QStringLiteral("科長")}},
         {{u"區月", u""}, {u"區專", u""}, {u"專業", u"委任第五職等"}, {u"區主", u"公"}}},
        {"the insurance code 無 is stored empty",
         {{u"保險", QStringLiteral("無")}},
         {{u"保險", u""}}},
        {"a military base-pay category stores no insurance code",
         {{u"區月", QStringLiteral("軍")}, {u"月支", QStringLiteral("上尉")}, {u"保險", QStringLiteral("軍保")}},
         {{u"區月", u"軍"}, {u"保險", u""}}},
        {"a military category without a grade is emptied first, and keeps the code",
         {{u"區月", QStringLiteral("軍")}, {u"保險", QStringLiteral("公保")}},
         {{u"區月", u""}, {u"保險", u"公保"}}},
        {"typed bank names and grades are stored as typed",
         {{u"行庫", QStringLiteral("新開銀行")}, {u"職等", QStringLiteral("薦任第七職等")}, {u"業別", QStringLiteral("90")}},
         {{u"行庫", u"新開銀行"}, {u"職等", u"薦任第七職等"}, {u"業別", u"90"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        staff::StaffForm f = named(QStringLiteral("林一"));
        for (const auto& [field, v] : c.typed) f.set(QString::fromUtf16(field), v);
        // Each case adds another person of the same name, so the check goes by the returned row
        // and not by a search for the name.
        auto s = staff::save(tables(), f, QString());
        ASSERT_TRUE(s);
        for (const auto& [field, want] : c.stored)
            EXPECT_EQ(b1.trimmed(s->row, field), QString::fromUtf16(want)) << QString::fromUtf16(field).toStdString();
    }
}

// The fields that the screen does not edit keep what the other parts of the program stored.
TEST_F(StaffEditTest, RewriteKeepsTheFieldsTheScreenDoesNotEdit) {
    const QString no = add(QStringLiteral("陳二"));
    const int row = staff::findByNumber(b1, no);
    // Written straight to the row, past the form, as another part of the program would do. The
    // decimals 12.50 and 0.12345 would also show a loss of places.
    b1.setValues(row, {{QStringLiteral("警"), Decimal(1)},
                       {QStringLiteral("福"), Decimal(1)},
                       {QStringLiteral("退_舊"), Decimal::fromRaw(1250, 2)},
                       {QStringLiteral("免稅比"), Decimal::fromRaw(12345, 5)}});
    // The form starts from the stored row, so the fields that the screen does edit go back
    // unchanged apart from the name.
    staff::StaffForm f = staff::readForm(b1, row, b2);
    f.set(QStringLiteral("姓名"), QStringLiteral("陳二二"));
    auto s = staff::save(tables(), f, no);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->created);
    // A rewrite keeps the person's place in the table; together with the row count below, this
    // rules out a delete followed by an append.
    EXPECT_EQ(s->row, row);
    EXPECT_EQ(b1.trimmed(row, u"姓名"), QStringLiteral("陳二二"));
    EXPECT_EQ(b1.number(row, u"警"), Decimal(1));
    EXPECT_EQ(b1.number(row, u"福"), Decimal(1));
    EXPECT_EQ(b1.number(row, u"退_舊"), Decimal::fromRaw(1250, 2));
    EXPECT_EQ(b1.number(row, u"免稅比"), Decimal::fromRaw(12345, 5));
    EXPECT_EQ(b1.rowCount(), 1);
}

TEST_F(StaffEditTest, WhatTheStoreCannotHoldIsRefusedBeforeAnythingIsWritten) {
    const QString first = add(QStringLiteral("甲"));
    // The whole file is kept as bytes, so that a change to any row or to the header would show at
    // the end. If it could not be read, the empty array would make that comparison fail.
    const QByteArray before = [&] {
        QFile f(b1.path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct Case {
        const char* why;
        const char16_t* field;
        dbf::Value value;
        // A piece of the text that the message must contain. It can differ from the field name: a
        // problem in 地址 is reported as 村里門牌.
        const char16_t* mentions;
    };
    const Case cases[] = {
        // 堃 is a name character that the Big5 code page lacks.
        {"a name outside Big5", u"姓名", QStringLiteral("王堃"), u"姓名"},
        {"an address outside Big5", u"地址", QStringLiteral("喆路一號"), u"村里門牌"},
        {"an amount too long for its field", u"私退撫自付", Decimal(123456), u"退撫自付增提"},
        // 40 half-width characters take 80 bytes in full width, the width of b1.地址, and one
        // more runs over it.
        {"an address that full width makes too long", u"地址", QString(41, u'a'), u"村里門牌"},
    };
    // The first case has a meaning only while the encoder refuses this character.
    ASSERT_FALSE(big5::encode(u"堃"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each value is tried on a new person and on a rewrite of the existing one, as both must
        // be refused before the first write.
        for (const QString& current : {QString(), first}) {
            staff::StaffForm f = named(QStringLiteral("乙"));
            f.set(QString::fromUtf16(c.field), c.value);
            // A valid override goes along with the bad field. Had b2 been written before the check
            // of the b1 fields, its row would show up below.
            f.fixedInsured = true;
            f.insured = 40000;
            f.health = 50600;
            try {
                staff::save(tables(), f, current);
                // Reached only if staff::save returns without throwing.
                ADD_FAILURE() << "saved";
            } catch (const Error& e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.mentions))) << e.message().toStdString();
            }
        }
    }
    QFile f(b1.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "the staff table is untouched";
    EXPECT_EQ(b2.visibleCount(), 0) << "no override written";
    // The 1 belongs to the person added at the start. A refused new person must not use up a
    // number, so issuing comes after the checks.
    EXPECT_EQ(staff::highestIssued(), 1) << "no number issued";
    // An override amount beyond b2.保額 (five digits) is refused the same way.
    staff::StaffForm big = named(QStringLiteral("乙"));
    // Here the b1 fields are fine and only the override is too long, with six digits; b1 must
    // still gain no row.
    big.fixedInsured = true;
    big.insured = 123456;
    EXPECT_THROW(staff::save(tables(), big, QString()), Error);
    EXPECT_EQ(b1.rowCount(), 1);
}

TEST_F(StaffEditTest, OverrideRowIsReplacedOrRemoved) {
    const QString a = add(QStringLiteral("甲"));
    const QString b = add(QStringLiteral("乙"));
    // The second person gets an override first, so that replacing and removing the other one could
    // be seen to damage it.
    staff::StaffForm other = named(QStringLiteral("乙"));
    other.fixedInsured = true;
    other.insured = 30300;
    other.health = 30300;
    ASSERT_TRUE(staff::save(tables(), other, b));

    staff::StaffForm f = named(QStringLiteral("甲"));
    f.fixedInsured = true;
    f.insured = 40000;
    f.health = 50600;
    ASSERT_TRUE(staff::save(tables(), f, a));
    // A second save with other amounts has to replace the row; appending would leave two rows for
    // one number.
    f.insured = 41000;
    f.health = 52000;
    ASSERT_TRUE(staff::save(tables(), f, a));
    EXPECT_EQ(b2Rows(a), 1) << "one row per person";
    // Gives a row index, negative when the person has no override.
    int r = staff::overrideRow(b2, a);
    ASSERT_GE(r, 0);
    EXPECT_EQ(b2.integer(r, u"保額"), 41000);
    EXPECT_EQ(b2.integer(r, u"健額"), 52000);
    staff::StaffForm read = staff::readForm(b1, staff::findByNumber(b1, a), b2);
    EXPECT_TRUE(read.fixedInsured);
    EXPECT_EQ(read.insured, 41000);
    EXPECT_EQ(read.health, 52000);

    // The form still holds 41000 and 52000. The unticked flag alone decides that the row goes.
    f.fixedInsured = false;
    ASSERT_TRUE(staff::save(tables(), f, a));
    EXPECT_EQ(b2Rows(a), 0);
    EXPECT_EQ(b2.rowCount(), 1) << "the old row is packed away";
    EXPECT_EQ(b2Rows(b), 1) << "another person's row stays";
}

TEST_F(StaffEditTest, NewGradesJoinTheGradeList) {
    // Three saves of one person: the empty grade is added, then 薦任第七職等, and the third save finds
    // its grade already listed.
    staff::StaffForm f = named(QStringLiteral("甲"));
    auto s = staff::save(tables(), f, QString());
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->gradeAdded) << "an empty grade counts as a text";
    f.set(QStringLiteral("職等"), QStringLiteral("薦任第七職等"));
    EXPECT_TRUE(staff::save(tables(), f, s->no)->gradeAdded);
    EXPECT_FALSE(staff::save(tables(), f, s->no)->gradeAdded);
    QStringList grades;
    for (int r : a4.visibleRows()) grades << a4.trimmed(r, u"職等");
    // Exactly two entries in stored order, so the repeated save left no duplicate behind.
    EXPECT_EQ(grades, (QStringList{QString(), QStringLiteral("薦任第七職等")}));
}

TEST(StaffNumbers, TheNumberBoxIsPaddedToFiveDigits) {
    const struct {
        const char16_t* typed;
        // Blanks around the number are dropped and the digits up to the first other character
        // count, so 12a becomes 00012. Text without leading digits counts as 0.
        const char16_t* padded;
    } cases[] = {
        {u"12", u"00012"}, {u"00012", u"00012"}, {u" 7 ", u"00007"}, {u"12a", u"00012"},
        {u"abc", u"00000"}, {u"99999", u"99999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(staff::paddedNumber(c.typed), QString::fromUtf16(c.padded)) << QString::fromUtf16(c.typed).toStdString();
}

TEST_F(StaffEditTest, FindingAndBrowsing) {
    // Stored order 甲(2) 乙(1) 丁(1) 丙(空), with a name padded by blanks in its field.
    add(QStringLiteral("甲"), QStringLiteral("2"));
    // Row indexes start at 0, so 丁, added third, is row 2 in the searches below.
    add(QStringLiteral("乙"), QStringLiteral("1"));
    add(QStringLiteral("丁"), QStringLiteral("1"));
    add(QStringLiteral("丙"));
    // The blanks around the search text are ignored, but the name must match as a whole: 丁丁 finds
    // nothing and gives -1.
    EXPECT_EQ(staff::findByName(b1, u" 丁 "), 2);
    EXPECT_EQ(staff::findByName(b1, u"丁丁"), -1);
    EXPECT_EQ(staff::findByNumber(b1, u"00003"), 2);
    EXPECT_EQ(staff::findByNumber(b1, u"3"), -1) << "numbers compare as stored text";

    // Big5 order of the names: 丁 A442, 乙 A441... the bytes decide.
    QStringList byName;
    for (int r : staff::browseRows(b1, staff::BrowseOrder::ByName)) byName << b1.trimmed(r, u"姓名");
    QStringList sorted = byName;
    // The expected order uses the Big5 comparison too, because QString's own order goes by Unicode
    // values and can differ.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return big5::compare(a, b) < 0; });
    EXPECT_EQ(byName, sorted);
    QStringList byClass;
    // Class and name are joined into one text, so that a single list shows both sort keys.
    for (int r : staff::browseRows(b1, staff::BrowseOrder::ByClassThenName)) byClass << b1.trimmed(r, u"支薪") + b1.trimmed(r, u"姓名");
    EXPECT_EQ(byClass.first(), QStringLiteral("丙")) << "an empty class sorts first";
    EXPECT_EQ(byClass.last(), QStringLiteral("2甲"));
    EXPECT_EQ(byClass.mid(1, 2), big5::compare(u"乙", u"丁") < 0 ? (QStringList{QStringLiteral("1乙"), QStringLiteral("1丁")})
                                                                 : (QStringList{QStringLiteral("1丁"), QStringLiteral("1乙")}));

    // Row indexes in the order they are browsed. The current value in the table below is a row
    // index and not a position: Next from row 1 leads to row 2. At either end the move stays where
    // it is, and with no current row (-1) Next takes the first entry, 3, and Previous the last, 0.
    const QList<int> order = {3, 1, 2, 0};
    const struct {
        int current;
        staff::Move move;
        int to;
    } moves[] = {
        {1, staff::Move::Next, 2},     {0, staff::Move::Next, 0},  {3, staff::Move::Previous, 3},
        {2, staff::Move::Previous, 1}, {2, staff::Move::First, 3}, {2, staff::Move::Last, 0},
        {-1, staff::Move::Next, 3},    {-1, staff::Move::Previous, 0},
    };
    for (const auto& m : moves) EXPECT_EQ(staff::moveTo(order, m.current, m.move), m.to) << m.current << " " << int(m.move);
    // With nothing to browse there is no row to move to, and the result is -1.
    EXPECT_EQ(staff::moveTo({}, -1, staff::Move::First), -1);

    const auto ones = staff::staffWhere(b1, QStringLiteral("支薪"), u"1");
    ASSERT_EQ(ones.size(), 2);
    EXPECT_EQ(big5::compare(ones[0].name, ones[1].name) < 0, true) << "listed by name";
    const auto jia = staff::namesBeginning(b1, u"甲");
    ASSERT_EQ(jia.size(), 1);
    EXPECT_EQ(jia[0].no, QStringLiteral("00001"));
}

TEST_F(StaffEditTest, BankNamesAreOfferedDistinctHighestFirst) {
    // Four people are saved, two with the same bank and one with none. The list must merge the
    // duplicates and leave out the empty name, which makes two.
    for (const char16_t* bank : {u"臺灣銀行", u"合作金庫", u"臺灣銀行", u""}) {
        staff::StaffForm f = named(QStringLiteral("甲"));
        f.set(QStringLiteral("行庫"), QString::fromUtf16(bank));
        staff::save(tables(), f, QString());
    }
    QStringList banks = staff::distinctDescending(b1, QStringLiteral("行庫"));
    ASSERT_EQ(banks.size(), 2);
    // Descending by Big5 bytes, the same comparison that orders the names when browsing.
    EXPECT_GT(big5::compare(banks[0], banks[1]), 0);
}
