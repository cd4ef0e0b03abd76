// The transfer list over a small month: every transfer item code, the deductions, the
// institution of each person, the drop rules of each button and the file it hands over.
#include "bank/media_support.h"
#include "bank/transfer_list.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/decimal.h"
#include <QTemporaryDir>

namespace lorq::test::bank {
using namespace lorq::bank;
using dbf::RowSet;
using dbf::Value;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// A table of the registry's fields with the rows given (fields not named blank).
RowSet table(const char* name, const QList<QList<std::pair<const char*, Value>>>& rows) {
    // Takes the columns from the registry's schema, so the rows have the same layout as the
    // program's own tables.
    RowSet r(data::schema(U(name)).fields);
    for (const auto& values : rows) {
        QList<Value> row(r.fields().size());
        for (const auto& [f, v] : values) {
            const int i = r.fieldIndex(U(f));
            // A misspelled field fails the test with its table and name; the check below then
            // keeps the value from being written outside the row.
            EXPECT_GE(i, 0) << name << "." << f;
            if (i >= 0) row[i] = v;
        }
        r.append(row);
    }
    return r;
}

// Goes through text, so that amounts like 12.5 arrive as exact decimals.
Value D(const char* s) { return Decimal::fromString(QString::fromUtf8(s)); }
Value S(const char* s) { return U(s); }

// The month 113/12 of seven persons; every source has rows of other months or years too.
Sources month() {
    Sources s;
    auto person = [](const char* no, const char* name, const char* unit, const char* title, const char* bank,
                     const char* account, const char* cls = "1") {
        return QList<std::pair<const char*, Value>>{{"no", S(no)},     {"姓名", S(name)},    {"單位", S(unit)},
                                                    {"職稱", S(title)}, {"行庫", S(bank)},    {"帳號", S(account)},
                                                    {"支薪", S(cls)},   {"身分證", S("A123456789")}};
    };
    // Most persons stand for one rule. 00003 is of class 2, 00004 has a unit that a7 does not
    // list, 00005 has an account but no bank, 00007 has neither, and 00002 is with another bank,
    // whose name is shortened.
    s.b1 = table("b1", {person("00001", "王一", "總務處", "主任", "台灣銀行", "111"),
                        person("00002", "李二", "教務處", "教師", "台中", "222"),
                        person("00003", "張三", "總務處", "教師", "台灣銀行", "333", "2"),
                        person("00004", "陳四", "不存在", "教師", "台灣銀行", "444"),
                        person("00005", "林五", "總務處", "教師", "", "555"),
                        person("00006", "趙六", "教務處", "主任", "台灣銀行", "666"),
                        person("00007", "周七", "總務處", "教師", "", "")});
    // Rows count from 0, so 6 is 00007: this person has no ordinary account, just the one for
    // preferential deposits.
    s.b1.set(6, U("優行"), S("台灣銀行"));
    s.b1.set(6, U("優惠"), S("777"));
    // 00001 alone has a spare account, and it differs from the ordinary one, so a mix-up of the
    // two would show.
    s.b1.set(0, U("行庫a"), S("台灣銀行"));
    s.b1.set(0, U("帳號a"), S("A-111"));
    // The unit order runs against the order of the person numbers: 教務處 comes first, 總務處 second. A
    // list sorted by number alone would therefore fail.
    s.a7 = table("a7", {{{"單位", S("總務處")}, {"inx", S("2")}}, {{"單位", S("教務處")}, {"inx", S("1")}}, {{"單位", S("")}, {"inx", S("")}}});
    s.a6 = table("a6", {{{"職稱", S("主任")}, {"inx", S("1")}}, {{"職稱", S("教師")}, {"inx", S("2")}}});
    // The employee share is fixed at 100, so a pay of 40100 gives a net amount of 40000.
    auto fixed = [](const char* no, const char* key, const char* pay, const char* tax) {
        return QList<std::pair<const char*, Value>>{{"no", S(no)}, {"年月", S(key)}, {"月支薪額", D(pay)}, {"稅", D(tax)}, {"健自", D("100")}};
    };
    // The last row is of the month before. If it were taken in, 00001 would get far more than
    // 40000.
    s.b4 = table("b4", {fixed("00001", "11312", "40100", "0"), fixed("00002", "11312", "30100", "0"),
                        fixed("00004", "11312", "20100", "0"), fixed("00005", "11312", "10100", "0"),
                        fixed("00001", "11311", "99999", "0")});
    // Kind 1 is an amount paid, kind 2 a deduction. Amounts are entered as positive numbers; the
    // sign comes from the kind.
    auto item = [](const char* no, const char* key, const char* name, int kind, const char* amount) {
        return QList<std::pair<const char*, Value>>{{"no", S(no)}, {"年月", S(key)}, {"項", S(name)}, {"發扣", Decimal(kind)}, {"金額", D(amount)}};
    };
    // 加班費 occurs both as a payment and as a deduction, so a match by name alone would mix the two.
    // One 伙食費 row has no month and one is of 11311, which separates the two settings for
    // deductions.
    s.b3 = table("b3", {item("00001", "11312", "加班費", 1, "1000"), item("00003", "11312", "加班費", 1, "1000"),
                        item("00001", "", "伙食費", 2, "500"), item("00003", "11311", "伙食費", 2, "2000"),
                        item("00001", "11312", "加班費", 2, "70"), item("00007", "11312", "優惠存款", 2, "3000"),
                        item("00007", "11312", "優惠存款", 2, "0"), item("00007", "11311", "優惠存款", 2, "9")});
    // From here on the rows belong to 00006, who has no fixed pay and no b3 items, so each of
    // these sources can be checked by a single amount.
    s.c3 = table("c3", {{{"no", S("00006")}, {"年月", S("11312")}, {"金額", D("100")}}});
    s.c5 = table("c5", {{{"no", S("00006")}, {"年月", S("11312")}, {"單", D("12.5")}, {"天", D("3")}, {"補單", D("10")}, {"補天", D("0.5")}}});
    // One row feeds two items: the bonus 5000 - 100 - 10 - 20 = 4870, and the difference 300 - 50
    // = 250.
    s.c6 = table("c6", {{{"no", S("00006")}, {"年月", S("11312")}, {"獎金", D("5000")}, {"稅", D("100")}, {"扣", D("10")}, {"借", D("20")},
                         {"差額", D("300")}, {"代扣", D("50")}}});
    // Here year and month are separate fields. December gives 1000 + 10 - 5 = 1005, and the row of
    // month 02 must stay out of it.
    s.c4 = table("c4", {{{"no", S("00006")}, {"年", S("113")}, {"年月", S("12")}, {"金額", D("1000")}, {"金上", D("10")}, {"稅", D("5")}},
                        {{"no", S("00006")}, {"年", S("113")}, {"年月", S("02")}, {"金額", D("2000")}}});
    s.c8 = table("c8", {{{"no", S("00006")}, {"年", S("113")}, {"金額", D("0")}}, {{"no", S("00006")}, {"年", S("113")}, {"金額", D("1000")}, {"稅", D("10")}}});
    s.c7 = table("c7", {{{"no", S("00006")}, {"年月", S("11312")}, {"金額", D("800")}, {"借支", D("100")}}});
    // 0 makes deductions standing, so they apply whatever their month; tests set 1 to limit them
    // to the chosen month.
    s.deductionsPerMonth = 0;
    s.order = 1;
    return s;
}

// A choice for 113/12 without a filter. Payable items and deductions are passed separately,
// because the same name can be in both.
Choice choose(QList<ChosenItem> items, QStringList deductions = {}) {
    Choice c;
    c.year = U("113");
    c.month = U("12");
    c.items = items;
    c.deductions = deductions;
    return c;
}

QStringList column(const RowSet& r, const char* field) {
    QStringList out;
    for (int i = 0; i < r.size(); ++i) out << r.trimmed(i, U(field));
    return out;
}

const ChosenItem kB4{U("每月固定薪資"), U("B4")};
const ChosenItem kB3{U("加班費"), U("B3")};

} // namespace

// Each item is gathered on its own, so an amount in the result can come from no other source.
TEST(TransferList, EveryItemCodeGathersItsNetAmount) {
    const Sources s = month();
    struct Case {
        ChosenItem item;
        const char* itemName;
        QStringList amounts;
        const char* why;
    } cases[] = {
        {kB4, "固定薪資", {"40000", "30000", "20000", "10000"}, "pay less the employee shares, of the month only"},
        {{U("依小時加班費"), U("C3")}, "加班費", {"100"}, "the overtime amount"},
        {{U("考績獎金"), U("C61")}, "考績獎金", {"4870"}, "bonus less tax, deduction and advance"},
        {{U("晉級差額"), U("C62")}, "晉級差額", {"250"}, "difference less what is withheld"},
        {{U("年終工作獎金"), U("C4")}, "年終獎金", {"1005"}, "only the rows of the chosen payment month"},
        {{U("年終慰問金"), U("C8")}, "年終慰問金", {"990"}, "a row of 0 gives nothing"},
        {{U("子女教育補助"), U("C7")}, "子女教育補助", {"700"}, "less the advance paid"},
        {{U("未休假加班費"), U("C5")}, "未休假加班費", {"43"}, "12.5 x 3 rounds to 38, plus 10 x 0.5"},
        {kB3, "加班費", {"1000", "1000"}, "only payable rows of the name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const RowSet rows = itemRows(s, choose({c.item}));
        EXPECT_EQ(column(rows, "金額"), c.amounts);
        // The rows carry a name of their own for the item, which can differ from the one offered:
        // 年終工作獎金 is stored as 年終獎金.
        for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(rows.trimmed(i, U("項")), U(c.itemName));
    }
    const QList<ChosenItem> offered = offeredItems(s, U("113"), U("12"));
    EXPECT_EQ(offered.size(), 8);
    // c8 has a year but no month, so its payment is offered in any month of 113, even one in which
    // no other source has a row.
    ASSERT_EQ(offeredItems(s, U("113"), U("01")).size(), 1);
    EXPECT_EQ(offeredItems(s, U("113"), U("01"))[0].code, U("C8")) << "the consolation payment of the year";
    EXPECT_EQ(offeredItems(s, U("113"), U("02")).size(), 2) << "the second payment month of c4 and the year's c8";
}

TEST(TransferList, DeductionsAreStandingOrOfTheMonthBySetting) {
    Sources s = month();
    // No payable items are chosen, so the 1000 paid to 00001 and 00003 as 加班費 must not appear,
    // although a deduction of that name is asked for.
    const Choice c = choose({}, {U("伙食費"), U("加班費")});
    EXPECT_EQ(column(itemRows(s, c), "金額"), (QStringList{"-500", "-2000", "-70"}))
        << "every month's rows when deductions are standing; a deduction of a payable item's name on its own";
    EXPECT_EQ(deductionNames(s, U("11312")), (QStringList{U("加班費"), U("伙食費"), U("優惠存款")})) << "Big5 byte order";
    s.deductionsPerMonth = 1;
    // The 500 without a month drops out as well, not just the 2000 of 11311; what remains is the
    // 70 of 11312.
    EXPECT_EQ(column(itemRows(s, c), "金額"), (QStringList{"-70"}));
    EXPECT_EQ(payableNames(s, U("11312")), QStringList{U("加班費")});
}

// Amounts are summed per person before anyone is dropped. 00001 gets 40000 + 1000 - 500 = 40500,
// 00003 comes to 1000 - 2000 = -1000, and 00006 has just the 43 of the unused leave.
TEST(TransferList, TheFileTakesThePositiveSumsOfTheInstitutionsStaff) {
    const Sources s = month();
    const Choice c = choose({kB4, kB3, {U("未休假加班費"), U("C5")}}, {U("伙食費")});
    // 00003: 1000 - 2000 < 0, out of the file; 00004's unit is missing; 00005 has no bank.
    const RowSet file = fileDetail(s, c, Kind::Salary, U("台灣銀行"));
    EXPECT_EQ(column(file, "no"), (QStringList{"00006", "00001"})) << "unit order 1 before 2";
    EXPECT_EQ(column(file, "金額"), (QStringList{"43", "40500"}));
    EXPECT_EQ(file.trimmed(1, U("帳號")), U("111"));
    // The totals leave nobody out for a negative sum or an unlisted unit, so 00003 and 00004 are
    // here though the file lacks them. The sum is 40500 - 1000 + 20000 + 43 = 59543.
    const RowSet totals = totalsDetail(s, c, Kind::Salary, U("台灣銀行"));
    EXPECT_EQ(column(totals, "no"), (QStringList{"00001", "00003", "00004", "00006"})) << "by bank field and account";
    EXPECT_EQ(column(totals, "金額"), (QStringList{"40500", "-1000", "20000", "43"}));
    EXPECT_EQ(totalsOf(totals).sum, 59543);
    // The bank field 台中 is the leading part of the key 台中商銀.
    EXPECT_EQ(column(fileDetail(s, c, Kind::Salary, U("台中商銀")), "no"), QStringList{"00002"});
    EXPECT_TRUE(fileDetail(s, c, Kind::Salary, U("台")).isEmpty() == false) << "a key may be the shorter";
    // The spare account.
    EXPECT_EQ(column(fileDetail(s, c, Kind::Spare, U("台灣銀行")), "帳號"), QStringList{"A-111"});
    // The slip keeps the negative sum but not the missing unit, and masks the ID.
    const RowSet slip = slipDetail(s, c, Kind::Salary, U("台灣銀行"), false);
    EXPECT_EQ(column(slip, "no"), (QStringList{"00006", "00001", "00003"}));
    // The first five characters of the ID stay and the other five become asterisks.
    EXPECT_EQ(slip.trimmed(0, U("身分證")), U("A1234*****"));
}

// Both names are cut to the length of the shorter one and compared. 台中 and 台中商銀 agree in two
// characters; 台中商銀 and 台中二信 are equally long and differ in the third. An empty name would agree
// with any key at length zero, so it has to be refused separately, as is an empty account. Blanks
// around the name do not count.
TEST(TransferList, BelongingComparesTheShorterLength) {
    struct Case {
        const char* field;
        const char* account;
        const char* key;
        bool belongs;
    } cases[] = {
        {"台中", "1", "台中商銀", true},   {"台中商銀", "1", "台中", true}, {"台中商銀", "1", "台中二信", false},
        {"", "1", "台中商銀", false},       {"台中", "", "台中商銀", false}, {" 台中 ", "1", "台中商銀", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(belongs(U(c.field), U(c.account), U(c.key)), c.belongs) << c.field << " / " << c.key;
}

// Unlike the salary list, nothing is added up per person: the three rows of 00007 stay three
// transfers, with positive amounts. The choice names no items, since the deposit rows are found
// without them.
TEST(TransferList, ThePreferentialDepositTransfersEachDeductionRow) {
    Sources s = month();
    const RowSet d = preferentialDetail(s, choose({}), U("台灣銀行"));
    EXPECT_EQ(column(d, "金額"), (QStringList{"3000", "0", "9"})) << "standing setting: every month, even 0";
    EXPECT_EQ(d.trimmed(0, U("帳號")), U("777"));
    s.deductionsPerMonth = 1;
    EXPECT_EQ(column(preferentialDetail(s, choose({}), U("台灣銀行")), "金額"), (QStringList{"3000", "0"}));
}

TEST(TransferList, TheFilterKeepsThePersonsOfAnyEntry) {
    const Sources s = month();
    Choice c = choose({kB4});
    struct Case {
        FilterMode mode;
        QList<FilterEntry> entries;
        // 00003 and 00007 belong to 總務處 too, but have no fixed pay in b4, so they are not in the
        // result.
        QStringList numbers;
    } cases[] = {
        {FilterMode::Unit, {{U("總務處"), U("總務處")}, {U("總務處"), U("總務處")}}, {"00001", "00005"}},
        {FilterMode::Person, {{U("李二"), U("00002")}, {U("李二"), U("00002")}}, {"00002"}},
        {FilterMode::Class, {{U("x"), U("1")}}, {"00001", "00002", "00004", "00005"}},
        {FilterMode::Unit, {}, {"00001", "00002", "00004", "00005"}},
    };
    for (const Case& k : cases) {
        c.mode = k.mode;
        c.filter = k.entries;
        EXPECT_EQ(column(itemRows(s, c), "no"), k.numbers);
    }
}

TEST(TransferList, RegisterOrderOfTheFile) {
    Sources s = month();
    // Both persons now share unit and title, so that the pay level or the number decides. 00006
    // has the higher level, 200 against 100, and comes first under orders 2 and 3 but not under 1
    // and 7.
    s.b1.set(0, U("月支"), S("100"));
    s.b1.set(5, U("月支"), S("200"));
    s.b1.set(5, U("單位"), S("總務處"));
    const Choice c = choose({kB4, {U("未休假加班費"), U("C5")}});
    struct Case {
        int order;
        QStringList numbers;
    } cases[] = {{1, {"00001", "00006"}}, {2, {"00006", "00001"}}, {3, {"00006", "00001"}}, {7, {"00001", "00006"}}};
    for (const Case& k : cases) {
        s.order = k.order;
        EXPECT_EQ(column(fileDetail(s, c, Kind::Salary, U("台灣銀行")), "no"), k.numbers) << k.order;
    }
    // Title order before the pay level.
    s.b1.set(0, U("職稱"), S("主任"));
    // 教師 ranks after 主任 in a6, so under order 3 the title now puts 00001 ahead in spite of the
    // lower pay level.
    s.b1.set(5, U("職稱"), S("教師"));
    s.order = 3;
    EXPECT_EQ(column(fileDetail(s, c, Kind::Salary, U("台灣銀行")), "no"), (QStringList{"00001", "00006"}));
}

// The detail table keeps the pay level whole: ten bytes of 月支, three blanks and the twenty
// bytes of a 公 category's 專業.
TEST(TransferList, TheDetailKeepsTheWholePayLevel) {
    Sources s = month();
    s.b1.set(0, U("月支"), S("A123456789"));
    s.b1.set(0, U("區專"), S("公"));
    s.b1.set(0, U("專業"), S("B1234567890123456789"));
    // The detail is written to disk and loaded again, because a field that is too narrow would cut
    // the text only in the stored table. The full value needs 10 + 3 + 20 = 33 bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(U("detail.dbf"));
    fileDetail(s, choose({kB4}), Kind::Salary, U("台灣銀行")).writeTo(path);
    const RowSet back = RowSet::load(path);
    ASSERT_EQ(column(back, "no").first(), U("00001"));
    EXPECT_EQ(back.trimmed(0, U("薪額")), U("A123456789   B1234567890123456789"));
}

// The file's total equals the totals row, and its lines are the detail rows.
TEST(TransferList, TheFileTotalEqualsTheTotalsRow) {
    const Sources s = month();
    const RowSet d = fileDetail(s, choose({kB4, kB3}, {U("伙食費")}), Kind::Salary, U("台灣銀行"));
    QTemporaryDir dir;
    Input in = sampleInput(dir.path() + u'/');
    // Payees and totals of the sample are replaced by those of the same detail, so the two can
    // disagree only through the writing.
    in.payees = payeesOf(d);
    in.totals = totalsOf(d);
    const lorq::bank::media::Result r = lorq::bank::media::writeQuietly(U("台灣銀行"), in);
    const QList<QByteArray> lines = readFile(r.path).split('\n');
    qint64 sum = 0;
    for (int i = 1; i < lines.size() - 1; ++i) sum += lines[i].mid(17, 12).toLongLong();
    EXPECT_EQ(sum, in.totals.sum);
    EXPECT_EQ(lines[0].mid(40, 12).toLongLong(), in.totals.sum);
    EXPECT_EQ(lines[0].mid(52, 4).toLongLong(), d.size());
}

// The two lists treat a missing unit differently: 00004 is absent from the list by items but
// present in the list by banks.
TEST(TransferList, ListsOfTheItemsAndTheBanks) {
    const Sources s = month();
    const Choice c = choose({kB4, kB3}, {U("伙食費")});
    const RowSet items = itemList(s, c);
    EXPECT_EQ(items.fields().size(), 5);
    EXPECT_FALSE(column(items, "no").contains(U("00004"))) << "a unit missing from the list";
    EXPECT_EQ(column(items, "no").first(), U("00002")) << "unit order first";
    const RowSet banks = bankList(s, c);
    // 台中 comes before 台灣銀行, and within that bank the accounts run 111, 333, 444. 00005 has no bank
    // and is left out.
    EXPECT_EQ(column(banks, "no"), (QStringList{"00002", "00001", "00003", "00004"}));
}

} // namespace lorq::test::bank
