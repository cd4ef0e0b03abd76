/*
 * Tests the functions that keep the code tables: grades, the ordered lists of titles and units,
 * postal areas with remembered streets, and income formats. Changes are made to a dbf::Table in a
 * temporary folder, while the functions that list or look up take a dbf::RowSet, so a test loads a
 * new RowSet after a change to see it. Deletion also takes the staff rows, to find entries in use,
 * and its question is answered by a prompt::Script that must exist before the call.
 */
#include "data/schema.h"
#include "master/codetables.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::master;
using namespace lorq::master::codes;
using namespace Qt::StringLiterals;

namespace {

class CodeTables : public lorq::test::TempDirFixture {
protected:
    // Takes the fields from the registry, so these tests follow a schema change.
    dbf::Table make(QStringView table) {
        return dbf::Table::create(file(data::schema(table).name + u".dbf"_s), data::schema(table).fields);
    }
    static QStringList column(const dbf::Table& t, QStringView field) {
        QStringList out;
        for (int r : t.visibleRows()) out.append(t.trimmed(r, field));
        return out;
    }
    // Builds b1 in memory with one row per value and the other cells left as default values. The
    // field must be one of b1, as its index is used as it comes.
    static dbf::RowSet staffWith(QStringView field, const QStringList& values) {
        dbf::RowSet b1(data::schema(u"b1").fields);
        int i = b1.fieldIndex(field);
        for (const auto& v : values) {
            QList<dbf::Value> row(b1.fields().size());
            row[i] = v;
            b1.append(row);
        }
        return b1;
    }
};

} // namespace

// Grades are compared whole and trimmed: the one with a trailing space is refused, while 委任 is
// added although a stored grade begins with it.
TEST_F(CodeTables, GradeIsAddedOnceAndEmptyCountsAsAText) {
    dbf::Table a4 = make(u"a4");
    EXPECT_TRUE(addGrade(a4, u""));
    EXPECT_FALSE(addGrade(a4, u"  "));
    EXPECT_TRUE(addGrade(a4, u"委任第五職等"));
    EXPECT_FALSE(addGrade(a4, u"委任第五職等 "));
    EXPECT_TRUE(addGrade(a4, u"委任"));
    EXPECT_EQ(column(a4, u"職等"), (QStringList{QString(), u"委任第五職等"_s, u"委任"_s}));
}

// A new unit takes its record number in two digits and sorts after the three-digit numbers.
TEST_F(CodeTables, NewEntryTakesItsRecordNumberInTwoDigits) {
    dbf::Table a7 = make(u"a7");
    for (int i = 1; i <= 11; ++i)
        a7.append({{u"單位"_s, u"單位%1"_s.arg(i)}, {u"inx"_s, u"%1"_s.arg(i, 3, 10, QLatin1Char('0'))}});
    EXPECT_FALSE(addEntry(a7, OrderList::Units, u"單位3"));
    // Unlike an empty grade, an empty unit is refused even when none is stored.
    EXPECT_FALSE(addEntry(a7, OrderList::Units, u"  "));
    EXPECT_TRUE(addEntry(a7, OrderList::Units, u" 總務處 "));
    // Row index 11 is the twelfth record, hence 12.
    EXPECT_EQ(a7.trimmed(11, u"inx"), u"12"_s);
    EXPECT_EQ(a7.trimmed(11, u"單位"), u"總務處"_s);
    QStringList order = orderedEntries(dbf::RowSet::load(a7), OrderList::Units);
    EXPECT_EQ(order.last(), u"總務處"_s);
    EXPECT_EQ(order[10], u"單位11"_s);
}

// Clicking any entry, even without dragging, numbers every entry 001 upwards as shown.
TEST_F(CodeTables, RenumberWritesTheOrderShown) {
    dbf::Table a6 = make(u"a6");
    a6.append({{u"職稱"_s, u"校長"_s}, {u"inx"_s, u"005"_s}});
    a6.append({{u"職稱"_s, QString()}, {u"inx"_s, u"001"_s}});
    a6.append({{u"職稱"_s, u"主任"_s}, {u"inx"_s, u"12"_s}});
    QStringList shown = orderedEntries(dbf::RowSet::load(a6), OrderList::Titles);
    EXPECT_EQ(shown, (QStringList{QString(), u"校長"_s, u"主任"_s}));
    // Numbers go by the place in the list given while the rows stay where they are: the empty
    // title gets 001, 校長 002 and 主任 003, which read in stored order gives 002, 001, 003.
    renumber(a6, OrderList::Titles, shown);
    EXPECT_EQ(column(a6, u"inx"), (QStringList{u"002"_s, u"001"_s, u"003"_s}));
    renumber(a6, OrderList::Titles, {u"主任"_s, u"校長"_s, QString()}); // after a drag
    EXPECT_EQ(column(a6, u"inx"), (QStringList{u"002"_s, u"003"_s, u"001"_s}));
}

// A title is in use when a staff title begins with it; a unit only when one equals it.
TEST_F(CodeTables, DeleteRefusesEntriesInUse) {
    struct Case {
        OrderList list;
        QStringList used; // the staff's titles or units
        const char16_t* entry;
        bool inUse;
        const char* why;
    } cases[] = {
        {OrderList::Titles, {u"主任秘書"_s}, u"主任", true, "the shorter title begins a title in use"},
        {OrderList::Units, {u"主任秘書"_s}, u"主任", false, "a unit must be equal"},
        {OrderList::Units, {u"主任秘書 "_s}, u"主任秘書", true, "compared trimmed"},
        {OrderList::Units, {u"總務處"_s}, u"", false, "the empty unit, when nobody has one"},
        {OrderList::Units, {QString()}, u"", true, "the empty unit, when somebody has one"},
        {OrderList::Titles, {u"校長"_s}, u"", true, "every title begins with the empty one"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inUse(c.list, staffWith(nameField(c.list), c.used), c.entry), c.inUse) << c.why;

    // The refused title has a row of its own in a6, so the refusal comes from the staff and not
    // from a missing entry.
    dbf::Table a6 = make(u"a6");
    a6.append({{u"職稱"_s, u"主任"_s}, {u"inx"_s, u"001"_s}});
    a6.append({{u"職稱"_s, u"主任秘書"_s}, {u"inx"_s, u"002"_s}});
    prompt::Script script;
    EXPECT_FALSE(deleteEntry(a6, OrderList::Titles, staffWith(u"職稱", {u"主任秘書"_s}), u"主任"));
    EXPECT_TRUE(script.asked.isEmpty()); // nothing is asked for an entry in use
    EXPECT_EQ(a6.rowCount(), 2);
}

TEST_F(CodeTables, DeleteAsksAndRemovesOnOk) {
    dbf::Table a7 = make(u"a7");
    a7.append({{u"單位"_s, QString()}, {u"inx"_s, u"001"_s}});
    a7.append({{u"單位"_s, u"主任"_s}, {u"inx"_s, u"002"_s}});
    a7.append({{u"單位"_s, u"主任秘書"_s}, {u"inx"_s, u"003"_s}});
    // 主任 only begins the unit in use, so as a unit it may be deleted.
    dbf::RowSet staff = staffWith(u"單位", {u"主任秘書"_s});
    {
        prompt::Script script;
        // Cancel must leave all three rows. The block ends this script before the next one is
        // made.
        script.then(prompt::Answer::Cancel);
        EXPECT_FALSE(deleteEntry(a7, OrderList::Units, staff, u"主任"));
        ASSERT_EQ(script.asked.size(), 1);
        EXPECT_EQ(script.asked[0].text, u"確認刪除「主任」選項??"_s);
        EXPECT_EQ(script.asked[0].title, u"薪資管理作業"_s);
        EXPECT_EQ(script.asked[0].buttons, prompt::Buttons::OkCancel);
        EXPECT_EQ(script.asked[0].icon, prompt::Icon::Question);
        EXPECT_EQ(a7.rowCount(), 3);
    }
    prompt::Script script;
    // One answer for each of the two deletions below, which ask separately.
    script.then(prompt::Answer::Ok).then(prompt::Answer::Ok);
    EXPECT_TRUE(deleteEntry(a7, OrderList::Units, staff, u"主任"));
    // The empty unit can go too while nobody has an empty unit; the next login adds it again.
    EXPECT_TRUE(deleteEntry(a7, OrderList::Units, staff, u""));
    EXPECT_EQ(a7.rowCount(), 1); // removed and packed
    EXPECT_EQ(column(a7, u"單位"), QStringList{u"主任秘書"_s});
}

namespace {
// Values go in by position, so they must follow the field order of a5: mark, code, then two left
// empty.
dbf::RowSet postal(const QList<std::pair<QString, QString>>& rows) {
    dbf::RowSet a5(data::schema(u"a5").fields);
    for (const auto& [mark, code] : rows) a5.append({mark, code, QString(), QString()});
    return a5;
}
} // namespace

TEST(PostalPicks, CountiesAndTownships) {
    // In these marks the first three characters are the county and the rest the township: 臺北市中正區
    // gives 臺北市 and 中正區, and 新竹市 leaves an empty township.
    dbf::RowSet a5 = postal({{u"臺北市中正區"_s, u"100"_s},
                             {u"新竹市"_s, u"300"_s},
                             {u"金門縣金城鎮"_s, u"893"_s},
                             {u"臺北市大同區"_s, u"103"_s},
                             {u"連江縣南竿鄉"_s, u"209"_s},
                             {u"新竹縣竹北市"_s, u"302"_s}});
    // Distinct counties, by the first digit of the postal code, stored order among equals.
    EXPECT_EQ(counties(a5), (QStringList{u"臺北市"_s, u"連江縣"_s, u"新竹市"_s, u"新竹縣"_s, u"金門縣"_s}));
    CountyPick taipei = pickCounty(a5, u"臺北市");
    // Both Taipei rows name a township, so the county itself has no code.
    EXPECT_EQ(taipei.postalCode, QString());
    EXPECT_EQ(taipei.townships, (QStringList{u"中正區"_s, u"大同區"_s}));
    // A county with a postal code of its own and no townships.
    CountyPick hsinchu = pickCounty(a5, u"新竹市");
    EXPECT_EQ(hsinchu.postalCode, u"300"_s);
    // The row with the bare county counts as one empty township.
    EXPECT_EQ(hsinchu.townships, QStringList{QString()});
    EXPECT_EQ(townshipCode(a5, u"臺北市", u"大同區"), u"103"_s);
    // An unknown township gives an empty code, not an error.
    EXPECT_EQ(townshipCode(a5, u"臺北市", u"大安區"), QString());
}

TEST_F(CodeTables, TownshipRenameAndStreets) {
    dbf::Table a5 = make(u"a5");
    // Two rows share 300 while 330 belongs to one, so only 330 tells which row a new name is for.
    for (auto [mark, code] : {std::pair{u"新竹市東區"_s, u"300"_s}, {u"新竹市北區"_s, u"300"_s}, {u"桃園市桃園區"_s, u"330"_s}})
        a5.append({{u"標"_s, mark}, {u"號"_s, code}});
    // Picking a township that shares its code with another renames nothing.
    EXPECT_FALSE(renameTownship(a5, u"300", u"新竹市", u"北區"));
    EXPECT_FALSE(renameTownship(a5, u"330", u"桃園市", u" "));
    // A township typed over the picked one renames the row of the code shown.
    EXPECT_TRUE(renameTownship(a5, u"330", u"桃園市", u"桃園新區"));
    EXPECT_EQ(column(a5, u"標"), (QStringList{u"新竹市東區"_s, u"新竹市北區"_s, u"桃園市桃園新區"_s}));

    // Streets are kept in the 門牌 field of the same township rows and fill them from the first free
    // one, so three rows hold at most three streets.
    EXPECT_EQ(rememberStreet(a5, u"中正路"), Remembered::Stored);
    EXPECT_EQ(rememberStreet(a5, u" 中正路 "), Remembered::Already);
    EXPECT_EQ(rememberStreet(a5, u"民生路"), Remembered::Stored);
    EXPECT_EQ(rememberStreet(a5, u"民族路"), Remembered::Stored);
    EXPECT_EQ(rememberStreet(a5, u"民權路"), Remembered::NoRoom); // every row holds a street
    EXPECT_EQ(streets(dbf::RowSet::load(a5)), (QStringList{u"中正路"_s, u"民生路"_s, u"民族路"_s}));
    // Clears the street but leaves the row, which still holds a township; index 1 is then free for
    // the next street.
    forgetStreet(a5, u"民生路");
    EXPECT_EQ(streets(dbf::RowSet::load(a5)), (QStringList{u"中正路"_s, u"民族路"_s}));
    EXPECT_EQ(rememberStreet(a5, u"民權路"), Remembered::Stored); // into the freed row
    EXPECT_EQ(a5.trimmed(1, u"門牌"), u"民權路"_s);
}

// The first value tells the kinds apart, 1 for income formats and 2 for business categories. Code
// 50 is in both, with rates 0.05 and 0.10, so a lookup by code alone would be ambiguous.
TEST(IncomeFormats, KindsByCodeAndRates) {
    dbf::RowSet a8(data::schema(u"a8").fields);
    auto rate = [](const char16_t* r) { return dbf::Value(Decimal::fromString(QStringView(r))); };
    a8.append({u"1"_s, u"9A"_s, u"執行業務所得"_s, rate(u"0.10")});
    a8.append({u"1"_s, u"50"_s, u"薪資所得"_s, rate(u"0.05")});
    a8.append({u"2"_s, u"50"_s, u"中醫師"_s, rate(u"0.10")});
    a8.append({u"2"_s, u"10"_s, u"律師"_s, rate(u"0.10")});
    auto codesOf = [](const QList<CodeEntry>& list) {
        QStringList out;
        for (const auto& e : list) out.append(e.code);
        return out;
    };
    // Both lists come sorted by code, the reverse of the order stored above.
    EXPECT_EQ(codesOf(incomeFormats(a8)), (QStringList{u"50"_s, u"9A"_s}));
    EXPECT_EQ(codesOf(businessCategories(a8)), (QStringList{u"10"_s, u"50"_s}));
    // The rate of a format comes from the income format row, not a business category's.
    EXPECT_EQ(formatRate(a8, u"50"), Decimal::fromString(u"0.05"));
    EXPECT_EQ(formatRate(a8, u"9A"), Decimal::fromString(u"0.10"));
    // A format not in the table gives no value, which callers can tell from a rate of zero.
    EXPECT_EQ(formatRate(a8, u"90"), std::nullopt);
}
