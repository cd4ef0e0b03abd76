/*
 * Checks the rules for tax, premium and insured persons one by one, and then the row and catalogue
 * functions that store their results. The first fixture reads rates and income formats from the
 * installation's own tables, and the case tables compare computed figures with amounts placed on
 * either side of a limit. The second fixture works on empty b3 and a3 tables, so row counts and
 * deletions can be stated exactly. Values are compared as decimals or whole numbers, because a
 * difference of one unit decides many cases.
 */
#include "data/schema.h"
#include "payroll/nonfixed_items.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::payroll;
using dbf::Table;
using dbf::Value;

namespace {

// Takes text, so that a rate such as 0.0211 is exact; a binary fraction could tip a case that lies
// right on a rounding boundary.
Decimal dec(const char* s) { return Decimal::fromString(QString::fromUtf8(s)); }

// The unit record and income formats of a fresh installation.
class NonFixedRules : public test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
        a8 = Table::open(root::table(QStringLiteral("a8")));
        // The rates are read once from a1 and handed to the rule functions, so a later change to
        // a1 would not reach them.
        rates = NonFixedRates::fromTable(a1);
    }
    Table a1, a8;
    NonFixedRates rates;
};

TEST_F(NonFixedRules, RatesComeFromTheFormatsAndTheUnitRecord) {
    EXPECT_EQ(formatRate(a8, u"50"), dec("0.05"));
    EXPECT_EQ(formatRate(a8, u" 9A "), dec("0.10")) << "the code is compared trimmed";
    EXPECT_EQ(formatRate(a8, u"90"), dec("0.10")) << "the lookup takes any kind: 90 is a business code of rate 10 %";
    EXPECT_EQ(formatRate(a8, u"ZZ"), Decimal()) << "a format the table lacks has rate 0";
    // The formats offered are the rows of kind 1 only, in code order.
    const QList<IncomeFormat> formats = incomeFormats(a8);
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_EQ(formats.first().code, QStringLiteral("50"));
    // The strict comparison also rules out a code that is offered twice.
    for (int i = 1; i < formats.size(); ++i) EXPECT_LT(formats[i - 1].code, formats[i].code);
    for (const IncomeFormat& f : formats) EXPECT_NE(f.code, QStringLiteral("10")) << "a business code is no format";
    // The tax cases below lean on these release values.
    EXPECT_EQ(rates.稅_下, dec("4425"));
    EXPECT_EQ(rates.稅_比, dec("0.05"));
    EXPECT_EQ(rates.保下, dec("28590"));
    EXPECT_EQ(rates.保下9, dec("20000"));
    EXPECT_EQ(rates.補保_比, dec("0.0211"));
}

TEST_F(NonFixedRules, RowTaxFollowsTheRuleOfTheWritingOperation) {
    // share and fileTax have defaults, so the rows of the table leave them out where they play no
    // part. taxable is the flag that goes in, taxable_ the taxable part expected to come out.
    struct Case {
        const char* why;
        TaxRule rule;
        int64_t amount;
        const char* format;
        bool taxable;
        const char* rate;
        int64_t taxable_, tax;
        std::optional<Decimal> share = std::nullopt;
        std::optional<int64_t> fileTax = std::nullopt;
    };
    const auto E = TaxRule::AmountEdit, D = TaxRule::DefaultLoad, N = TaxRule::NameToggle, F = TaxRule::FileImport;
    // The rules round at different points. An amount edit compares the amount with floor / rate:
    // 88500 is free, and 88501 gives 4425.05, stored as 4425. A default load rounds first and
    // compares afterwards: 88490 gives 4424.5, rounds to 4425 and stays, while 88489 gives
    // 4424.45, rounds to 4424 and becomes 0. An import computes on what the share leaves: 10001 x
    // 0.5 = 5000.5 is stored as a taxable part of 5001.
    const Case cases[] = {
        // Amount edit: floor / rate = 88500 at 5 %, 44250 at 10 %; 2000 / 10 % = 20000.
        {"50 at exactly floor/rate is untaxed", E, 88500, "50", true, "0.05", 88500, 0},
        {"50 one dollar more is taxed, rounded", E, 88501, "50", true, "0.05", 88501, 4425},
        {"9A at exactly 2000/rate is untaxed", E, 20000, "9A", true, "0.10", 20000, 0},
        {"9A one dollar more is taxed at the truncated product", E, 20001, "9A", true, "0.10", 20001, 2000},
        {"9B below floor/rate truncates 4424.5", E, 44245, "9B", true, "0.10", 44245, 4424},
        {"9B above floor/rate rounds 4425.5", E, 44255, "9B", true, "0.10", 44255, 4426},
        {"90 is never freed of tax", E, 100, "90", true, "0.10", 100, 10},
        {"rate 0 gives no tax", E, 1000000, "54", true, "0", 1000000, 0},
        {"another format is untaxed up to floor/rate", E, 44250, "51", true, "0.10", 44250, 0},
        {"an untaxable item has neither taxable part nor tax", E, 100000, "50", false, "0.05", 0, 0},
        {"an empty format is salary", E, 88500, "", true, "0.05", 88500, 0},
        // Default load: the floor test is on the rounded tax.
        {"default load: a tax equal to the floor stays", D, 88500, "50", true, "0.05", 88500, 4425},
        {"default load: 4424.5 rounds to the floor and stays", D, 88490, "50", true, "0.05", 88490, 4425},
        {"default load: a tax below the floor becomes 0", D, 88489, "50", true, "0.05", 88489, 0},
        {"default load: 90 keeps a small tax", D, 100, "90", true, "0.05", 100, 5},
        {"default load: untaxable", D, 100000, "50", false, "0.05", 0, 0},
        // Name toggle: the unit's flat rate whatever the format.
        {"name toggle: flat 5 % on a 10 % format", N, 100000, "9A", true, "0.10", 100000, 5000},
        {"name toggle: below the floor becomes 0 even for 90", N, 88489, "90", true, "0.10", 88489, 0},
        // File import: the flat rate on the taxable part.
        {"import: flat rate", F, 100000, "50", true, "0.10", 100000, 5000},
        {"import: the tax-free share cuts the taxable part; 4000 is below the floor", F, 100000, "50", true, "0.05",
         80000, 0, dec("0.2")},
        {"import: share rounds the taxable part half away", F, 10001, "50", true, "0.05", 5001, 0, dec("0.5")},
        {"import: another format is freed below 2000", F, 30000, "9A", true, "0.10", 30000, 0},
        {"import: another format keeps 2000 and more", F, 40000, "9A", true, "0.10", 40000, 2000},
        {"import: 90 keeps a small tax", F, 1000, "90", true, "0.10", 1000, 50},
        {"import: the file's tax is taken as it stands", F, 1000, "50", true, "0.05", 1000, 123, std::nullopt, 123},
        {"import: untaxable", F, 100000, "50", false, "0.05", 0, 0, std::nullopt, 123},
    };
    // All cases run even after one fails, and the text in why tells which one it was.
    for (const Case& c : cases) {
        RowTaxInput in;
        in.rule = c.rule;
        in.amount = c.amount;
        in.format = QString::fromUtf8(c.format);
        in.taxable = c.taxable;
        in.rate = dec(c.rate);
        // An absent value is not the same as 0: without a file tax the tax is computed, while a
        // given one replaces the calculation, unless the item is untaxable.
        in.taxFreeShare = c.share;
        in.fileTax = c.fileTax;
        const RowTax t = rowTax(in, rates);
        EXPECT_EQ(t.taxable, c.taxable_) << c.why;
        EXPECT_EQ(t.tax, c.tax) << c.why;
    }
    // A name toggle on an untaxable item zeroes the tax and keeps the taxable part.
    RowTaxInput in;
    in.rule = TaxRule::NameToggle;
    in.amount = 5000;
    in.format = QStringLiteral("50");
    in.taxable = false;
    in.rate = dec("0.05");
    // 777 differs from both the amount of 5000 and 0, so the result shows that the earlier taxable
    // part was kept and not computed or cleared.
    in.previousTaxable = 777;
    const RowTax t = rowTax(in, rates);
    EXPECT_EQ(t.taxable, 777);
    EXPECT_EQ(t.tax, 0);
}

TEST_F(NonFixedRules, PremiumDependsOnFormatFloorListAndExemption) {
    // The list holds 00001 alone, which makes 00002 the person not insured here. It must not be
    // empty, since an empty list means that no premium is worked out.
    const InsuredHere list(QSet<QString>{QStringLiteral("00001")});
    struct Case {
        const char* why;
        const char* no;
        const char* format;
        int64_t taxable;
        int exempt;
        int64_t premium;
    };
    // Two floors apply to the taxable part: 28590 for format 50 or an empty one, and 20000 for 9A
    // and 9B. Reaching the floor is enough to be charged: 28590 x 0.0211 = 603.249 is stored as
    // 603, and 20000 x 0.0211 = 422. The exemption outweighs the format, and the list matters for
    // salary but not for 9A.
    const Case cases[] = {
        {"50 at exactly the floor is charged: 603.249", "00002", "50", 28590, 0, 603},
        {"50 below the floor is not", "00002", "50", 28589, 0, 0},
        {"50 of a person insured here is not", "00001", "50", 100000, 0, 0},
        {"9A of a person insured here is", "00001", "9A", 20000, 0, 422},
        {"9B below its floor is not", "00002", "9B", 19999, 0, 0},
        {"an exempt person pays none", "00002", "9B", 100000, 1, 0},
        {"an exempt person pays none on 50", "00002", "50", 100000, 1, 0},
        {"another format pays none", "00002", "92", 100000, 0, 0},
        {"an empty format is salary", "00002", "", 100000, 0, 2110},
    };
    for (const Case& c : cases) {
        const PremiumInput in{QString::fromUtf8(c.no), QString::fromUtf8(c.format), c.taxable, Decimal(c.exempt)};
        // The expected figure is wrapped in an optional, so that a premium of 0 is told apart from
        // no result. With 0 the row gets a premium of 0; with no result it keeps the old one.
        EXPECT_EQ(rowPremium(in, list, rates), std::optional<int64_t>(c.premium)) << c.why;
    }
    // Same person, format and amount as would give 2110 with a filled list, so the missing result
    // can only come from the empty list.
    EXPECT_EQ(rowPremium({QStringLiteral("00002"), QStringLiteral("50"), 100000, Decimal()}, InsuredHere(), rates),
              std::nullopt)
        << "an empty list leaves the premium as it was";
}

TEST_F(NonFixedRules, InsuredHereListIsRebuiltFromTheMonthOrTheLatestMonth) {
    Table b4 = Table::create(root::table(QStringLiteral("dbf/b4")), data::schema(u"b4").fields);
    // The rows are added out of month order, so the latest month has to be found by comparing keys
    // and not by taking the last row.
    auto add = [&](const char* month, const char* no, int amount) {
        b4.append({{QStringLiteral("年月"), Value(QString::fromUtf8(month))},
                   {QStringLiteral("no"), Value(QString::fromUtf8(no))},
                   {QStringLiteral("健額"), Value(Decimal(amount))}});
    };
    add("10012", "00009", 30000); // before ROC 101: never the latest month
    add("11303", "00001", 30000);
    add("11303", "00002", 0); // not insured here
    add("11212", "00003", 30000);
    add("11304", "00004", 30000);
    add("9912", "00005", 30000); // text order would put it last

    // Of the two persons in 11303, the one with a 健額 of 0 does not count as insured, which leaves
    // 00001.
    InsuredHere l = rebuildInsuredHere(113, QStringLiteral("11303"), b4);
    EXPECT_EQ(l.size(), 1);
    EXPECT_TRUE(l.contains(u"00001"));
    // Reads the list back from storage, which shows that the rebuild saved it and did not merely
    // return it.
    EXPECT_EQ(InsuredHere::load().size(), 1) << "the list is kept in sql/xx1";

    // No row has the month 11309, so the greatest month takes its place: 11304 with 00004. As
    // text, 9912 would sort after 11304 and bring in 00005.
    l = rebuildInsuredHere(113, QStringLiteral("11309"), b4);
    EXPECT_EQ(l.size(), 1) << "a month without rows takes the greatest key from ROC 101 on";
    EXPECT_TRUE(l.contains(u"00004"));

    // The year argument decides this case. Without it the search for the latest month would again
    // find 11304 and fill the list. The stored list is emptied as well, so the one from the call
    // before does not linger.
    l = rebuildInsuredHere(101, QStringLiteral("10112"), b4);
    EXPECT_TRUE(l.isEmpty()) << "before ROC 102 no list";
    EXPECT_TRUE(InsuredHere::load().isEmpty());

    // Fills the stored list again, because it is already empty at this point and the clearing
    // would otherwise show nothing.
    rebuildInsuredHere(113, QStringLiteral("11303"), b4);
    clearInsuredHere();
    EXPECT_TRUE(InsuredHere::load().isEmpty());

    // A table whose single month lies before ROC 101 leaves nothing to fall back on, so the list
    // is empty although the year 105 itself allows one.
    Table old = Table::create(root::table(QStringLiteral("dbf/b4old")), data::schema(u"b4").fields);
    old.append({{QStringLiteral("年月"), Value(QStringLiteral("10012"))}, {QStringLiteral("no"), Value(QStringLiteral("00001"))},
                {QStringLiteral("健額"), Value(Decimal(30000))}});
    EXPECT_TRUE(rebuildInsuredHere(105, QStringLiteral("10501"), old).isEmpty()) << "no month from ROC 101 on";
}

// The rows and the catalogue over empty tables of the current layouts.
class NonFixedTables : public test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        b3 = Table::create(root::table(QStringLiteral("sql/b3test")), data::schema(u"b3").fields);
        a3 = Table::create(root::table(QStringLiteral("sql/a3test")), data::schema(u"a3").fields);
    }
    // Stores the texts as given, spaces and empty values included, and returns the row number that
    // append reports.
    int addRow(const char* month, const char* no, const char* item, int cls, int amount) {
        return b3.append({{QStringLiteral("年月"), Value(QString::fromUtf8(month))},
                          {QStringLiteral("no"), Value(QString::fromUtf8(no))},
                          {QStringLiteral("項"), Value(QString::fromUtf8(item))},
                          {QStringLiteral("發扣"), Value(Decimal(cls))},
                          {QStringLiteral("金額"), Value(Decimal(amount))}});
    }
    Table b3, a3;
};

TEST_F(NonFixedTables, RowsAreFoundByTheirFourKeysAndAppendedOnce) {
    // The spaces after month and item are stored on purpose, and the lookup below uses an item
    // with a space in front. Both sides must be trimmed for the keys to meet.
    const int r = addRow("11303 ", "00001", "加班費  ", 1, 500);
    // Differs from the first row in its class alone, so the lookup by class and the deletions
    // below can be checked against it.
    addRow("11303", "00001", "加班費", 3, 700);
    // Starts as true, so the false expected after the first call proves that the function sets it
    // when it finds a row too.
    bool appended = true;
    EXPECT_EQ(findOrAppendRow(b3, {QStringLiteral("11303"), QStringLiteral("00001"), QStringLiteral(" 加班費"),
                                   ItemClass::Payable},
                              &appended),
              r);
    EXPECT_FALSE(appended) << "month key and item compare trimmed";
    // No row has this month yet, so one is appended and already bears the keys it was searched by.
    // A caller has just the figures left to fill in.
    const int n = findOrAppendRow(b3, {QStringLiteral("11304"), QStringLiteral("00001"), QStringLiteral("加班費"),
                                       ItemClass::Payable},
                                  &appended);
    EXPECT_TRUE(appended);
    EXPECT_EQ(b3.trimmed(n, u"年月"), QStringLiteral("11304"));
    EXPECT_EQ(b3.integer(n, u"發扣"), 1);
    EXPECT_FALSE(findRow(b3, {QStringLiteral("11303"), QStringLiteral("00002"), QStringLiteral("加班費"), ItemClass::Payable}));

    addRow("11303", "00002", "加班費", 1, 100);
    // 00001 has a row with the same month, item and class, so a count of 1 shows that the set of
    // persons limits the deletion.
    EXPECT_EQ(deleteItemRows(b3, QStringLiteral("11303"), QStringLiteral("加班費"), ItemClass::Payable,
                             QSet<QString>{QStringLiteral("00002")}),
              1)
        << "only the listed persons";
    EXPECT_FALSE(findRow(b3, {QStringLiteral("11303"), QStringLiteral("00002"), QStringLiteral("加班費"), ItemClass::Payable}))
        << "a row marked deleted is not found again";
    // Without a set the deletion covers all persons. The count is still 1: the row of 00002 is
    // already deleted, and the row of month 11304 does not match.
    EXPECT_EQ(deleteItemRows(b3, QStringLiteral("11303"), QStringLiteral("加班費"), ItemClass::Payable), 1)
        << "the class-3 row stays";
}

TEST_F(NonFixedTables, ExitSweepRemovesRowsWithoutAmountPersonOrItemOfEveryClass) {
    addRow("11303", "00001", "加班費", 1, 500);
    addRow("11303", "00001", "代扣", 2, 0);
    addRow("", "00001", "代扣", 2, 300); // a standing deduction stays
    addRow("11303", "", "加班費", 1, 500);
    addRow("11303", "00002", "", 3, 500);
    addRow("11303", "00003", "加班費", 1, -20); // a negative amount is an amount
    // Three of the six rows go: the one with amount 0, the one without a person and the one
    // without an item. An empty month alone is no ground for removal, and the amount is tested for
    // being 0, not for being positive.
    EXPECT_EQ(sweepEmptyRows(b3), 3);
    ASSERT_EQ(b3.rowCount(), 3) << "the table is packed";
    // The rows that remain keep their order but move up to numbers 0 to 2, so a row number from
    // before a sweep must not be used after it.
    EXPECT_EQ(b3.integer(0, u"金額"), 500);
    EXPECT_EQ(b3.integer(1, u"金額"), 300);
    EXPECT_EQ(b3.integer(2, u"金額"), -20);
}

TEST_F(NonFixedTables, CatalogueAddsChoosesAndRemovesNamesPerClass) {
    EXPECT_TRUE(addCatalogueName(a3, QStringLiteral("講座鐘點"), ItemClass::Payable));
    EXPECT_FALSE(addCatalogueName(a3, QStringLiteral(" 講座鐘點 "), ItemClass::Payable)) << "already there";
    EXPECT_TRUE(addCatalogueName(a3, QStringLiteral("講座鐘點"), ItemClass::Deduction)) << "the same name in another class";
    EXPECT_TRUE(addCatalogueName(a3, QStringLiteral("加班費"), ItemClass::Payable));
    EXPECT_TRUE(addCatalogueName(a3, QStringLiteral("Abc"), ItemClass::EmployerBurden));
    // A row without a name, put in directly. It must not show up among the payable names below,
    // and the sweep at the end has to remove it.
    a3.append({{QStringLiteral("非固"), Value(QString())}, {QStringLiteral("發扣"), Value(Decimal(1))}});

    // The row number stays usable for the checks that follow, because no catalogue row is removed
    // before the last part of the test.
    const auto pay = findCatalogueRow(a3, u"講座鐘點", ItemClass::Payable);
    ASSERT_TRUE(pay);
    // A new payable item starts with format 50 and as taxable, so it can be used without further
    // settings.
    EXPECT_EQ(a3.trimmed(*pay, u"稅_類"), QStringLiteral("50"));
    EXPECT_EQ(a3.integer(*pay, u"稅"), 1);
    const auto ded = findCatalogueRow(a3, u"講座鐘點", ItemClass::Deduction);
    ASSERT_TRUE(ded);
    EXPECT_EQ(a3.trimmed(*ded, u"稅_類"), QString()) << "a deduction keeps name and class only";
    // Looks at the stored byte itself, since reading the field as a number might not tell a blank
    // from a written 0.
    EXPECT_EQ(a3.rawBytes(*ded, a3.fieldIndex(u"稅")), QByteArray(" ")) << "its taxable flag stays blank";

    // Name order is the order of the Big5 bytes: 加 (A5 5B) before 講 (C1 BF).
    EXPECT_EQ(catalogueNames(a3, ItemClass::Payable), (QStringList{QStringLiteral("加班費"), QStringLiteral("講座鐘點")}));
    // The search matches part of a name and ignores case, so bC finds Abc.
    EXPECT_EQ(searchCatalogue(a3, ItemClass::EmployerBurden, u"bC"), QStringList{QStringLiteral("Abc")});

    // Choosing an item whose format is empty stores 50; changes are stored at once.
    a3.setText(*pay, u"稅_類", QString());
    CatalogueItem item = chooseCatalogueItem(a3, u"講座鐘點", ItemClass::Payable);
    EXPECT_EQ(item.format, QStringLiteral("50"));
    EXPECT_EQ(a3.trimmed(*pay, u"稅_類"), QStringLiteral("50"));
    setCatalogueFormat(a3, u"講座鐘點", ItemClass::Payable, QStringLiteral("9B"));
    setCatalogueTaxable(a3, u"講座鐘點", ItemClass::Payable, false);
    // Chosen again so that the values come from the table. It also shows that an existing format
    // is left as it is and that only an empty one is replaced by 50.
    item = chooseCatalogueItem(a3, u"講座鐘點", ItemClass::Payable);
    EXPECT_EQ(item.format, QStringLiteral("9B"));
    EXPECT_FALSE(item.taxable);

    // A name that any row of any class bears cannot be removed.
    addRow("11303", "00001", "講座鐘點", 3, 100);
    EXPECT_TRUE(itemNameInUse(b3, u"講座鐘點"));
    EXPECT_EQ(removeCatalogueName(a3, b3, u"講座鐘點", ItemClass::Deduction), RemoveResult::InUse);
    EXPECT_TRUE(findCatalogueRow(a3, u"講座鐘點", ItemClass::Deduction));
    EXPECT_EQ(removeCatalogueName(a3, b3, u"加班費", ItemClass::Payable), RemoveResult::Removed);
    EXPECT_FALSE(findCatalogueRow(a3, u"加班費", ItemClass::Payable));
    // The second removal of the same name reports that it is missing, so a caller can tell this
    // from a refusal.
    EXPECT_EQ(removeCatalogueName(a3, b3, u"加班費", ItemClass::Payable), RemoveResult::Missing);

    // Five rows were added and one was removed by name, which leaves four. The sweep takes the
    // nameless one, and the three that remain are 講座鐘點 in two classes and Abc.
    EXPECT_EQ(sweepEmptyCatalogueNames(a3), 1);
    EXPECT_EQ(a3.rowCount(), 3);
}

} // namespace
