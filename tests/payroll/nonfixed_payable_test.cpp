/*
 * Runs the entry of payable items through PayableWork as a user would: choose a month, add and
 * choose an item, list the persons, then type, click, import, check, copy or delete. SetUp
 * performs the first steps, because the later calls work on the chosen month, the chosen item and
 * the current list. The tests then compare two things that must agree, the listed persons held by
 * the work object and the rows it wrote to b3. They also change b3 directly to set up rows the
 * work object did not write.
 */
#include "data/schema.h"
#include "payroll/nonfixed_payable.h"
#include "platform/core/big5.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "support/fixture.h"
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using namespace lorq;
using namespace lorq::payroll;
using dbf::Table;
using dbf::Value;

namespace {

const QString kItem = QStringLiteral("講座鐘點");

// A fresh installation with three staff members, a fixed-pay month 11303 in which 00002 is
// health-insured at the unit, and the item chosen for that month.
class PayableWorkTest : public test::RootFixture {
protected:
    // A failed assertion in here ends SetUp and keeps the test body from running on a
    // half-prepared work object.
    void SetUp() override {
        RootFixture::SetUp();
        a1 = Table::open(root::table(QStringLiteral("dbf/a1")));
        a8 = Table::open(root::table(QStringLiteral("a8")));
        a3 = Table::create(root::table(QStringLiteral("dbf/a3")), data::schema(u"a3").fields);
        b3 = Table::create(root::table(QStringLiteral("dbf/b3")), data::schema(u"b3").fields);
        b4 = Table::create(root::table(QStringLiteral("dbf/b4")), data::schema(u"b4").fields);
        b1 = Table::create(root::table(QStringLiteral("dbf/b1")), data::schema(u"b1").fields);
        // The three differ in what decides premium and taxable part: 00001 is an ordinary case,
        // 00002 has a tax-free share of 20 % and is insured at the unit, and 00003 is exempt from
        // the premium.
        addStaff("00001", "王小明", "A123456789", 0, "0");
        addStaff("00002", "陳大同", "B223456789", 0, "0.2");
        addStaff("00003", "林一", "C123456789", 1, "0");
        // The nonzero 健額 in the chosen month is what puts 00002 on the insured-here list. The list
        // is built when the month is chosen, so this row has to exist before chooseMonth.
        b4.append({{QStringLiteral("年月"), Value(QStringLiteral("11303"))}, {QStringLiteral("no"), Value(QStringLiteral("00002"))},
                   {QStringLiteral("健額"), Value(Decimal(30300))}});
        work = std::make_unique<PayableWork>(a1, a3, a8, b1, b3, b4);
        work->chooseMonth(QStringLiteral("113"), QStringLiteral("03"));
        ASSERT_TRUE(work->addItem(kItem));
        work->chooseItem(kItem);
        work->listPersons(everyone());
    }
    // share comes as text, so that 0.2 becomes an exact decimal and does not pass through a binary
    // fraction.
    void addStaff(const char* no, const char* name, const char* id, int exempt, const char* share) {
        b1.append({{QStringLiteral("no"), Value(QString::fromUtf8(no))},
                   {QStringLiteral("姓名"), Value(QString::fromUtf8(name))},
                   {QStringLiteral("身分證"), Value(QString::fromUtf8(id))},
                   {QStringLiteral("支薪"), Value(QStringLiteral("1"))},
                   {QStringLiteral("免二"), Value(Decimal(exempt))},
                   {QStringLiteral("免稅比"), Value(Decimal::fromString(QString::fromUtf8(share)))}});
    }
    // Given in staff number order, which differs from name order, so the sorting done by
    // listPersons can be seen.
    QList<StaffEntry> everyone() const {
        return {{QStringLiteral("00001"), QStringLiteral("王小明")},
                {QStringLiteral("00002"), QStringLiteral("陳大同")},
                {QStringLiteral("00003"), QStringLiteral("林一")}};
    }
    // The listed person of a staff number.
    int at(const char* no) const {
        // Listing sorts by name and checks or imports replace the list, so a position is looked up
        // anew for each use and not kept. For an unlisted number the result is -1, which is no
        // valid position.
        for (int i = 0; i < work->persons().size(); ++i)
            if (work->persons()[i].no == QString::fromUtf8(no)) return i;
        return -1;
    }
    // Holds the stored values of one row, so that a single comparison covers format, amount,
    // taxable part, tax and premium together.
    struct Stored {
        QString format;
        int64_t amount, taxable, tax, premium;
        bool operator==(const Stored&) const = default;
    };
    // Reads b3 and not the list. No value means there is no row, which the tests keep apart from a
    // row whose figures are all 0. Item and class are fixed to kItem and Payable; rows of others
    // are looked up with findRow.
    std::optional<Stored> stored(const char* no, const QString& month = QStringLiteral("11303")) const {
        const auto r = findRow(b3, {month, QString::fromUtf8(no), kItem, ItemClass::Payable});
        if (!r) return std::nullopt;
        return Stored{b3.trimmed(*r, u"格式"), b3.integer(*r, u"金額"), b3.integer(*r, u"應稅"), b3.integer(*r, u"稅"),
                      b3.integer(*r, u"補保")};
    }

    Table a1, a8, a3, b1, b3, b4;
    // Declared after the tables, so it is destroyed before them.
    std::unique_ptr<PayableWork> work;
};

TEST_F(PayableWorkTest, PersonsAreListedInNameOrderWithTheirStoredAmounts) {
    // Big5 order: 王 A4FD, 林 AA4C, 陳 B3AF.
    ASSERT_EQ(work->persons().size(), 3);
    EXPECT_EQ(work->persons()[0].name, QStringLiteral("王小明"));
    EXPECT_EQ(work->persons()[1].name, QStringLiteral("林一"));
    EXPECT_EQ(work->persons()[2].name, QStringLiteral("陳大同"));
    // Listing again drops the amounts held in memory, so the 1000 found afterwards must have come
    // from b3.
    work->typeAmount(at("00001"), 1000);
    work->listPersons(everyone());
    EXPECT_EQ(work->persons()[at("00001")].amount, 1000);
    EXPECT_EQ(work->total(), 1000);
}

TEST_F(PayableWorkTest, TypedAmountsTakeTheItemsFormatTaxAndPremium) {
    // 100000 at 5 %: tax 5000; premium 2.11 % on salary of persons not insured here.
    work->typeAmount(at("00001"), 100000);
    work->typeAmount(at("00002"), 100000);
    work->typeAmount(at("00003"), 100000);
    // 100000 is above 4425 / 0.05 = 88500, so the tax applies in full. The premium is 100000 x
    // 0.0211 = 2110.
    EXPECT_EQ(stored("00001"), (Stored{QStringLiteral("50"), 100000, 100000, 5000, 2110}));
    EXPECT_EQ(stored("00002"), (Stored{QStringLiteral("50"), 100000, 100000, 5000, 0})) << "insured here";
    EXPECT_EQ(stored("00003"), (Stored{QStringLiteral("50"), 100000, 100000, 5000, 0})) << "exempt";
    EXPECT_EQ(work->persons()[at("00001")].premium, 2110);

    // A format change is stored in the catalogue and the rate follows; a typed rate holds
    // until the format is chosen again.
    work->setFormat(QStringLiteral("9B"));
    EXPECT_EQ(a3.trimmed(*findCatalogueRow(a3, kItem, ItemClass::Payable), u"稅_類"), QStringLiteral("9B"));
    work->typeAmount(at("00002"), 30000);
    // At the 10 % of 9B, 30000 gives a tax of 3000, and 30000 x 0.0211 = 633. Being on the
    // insured-here list spares a person the premium on salary, not on this format.
    EXPECT_EQ(stored("00002"), (Stored{QStringLiteral("9B"), 30000, 30000, 3000, 633})) << "9B is charged even insured here";
    // The typed rate overrides the one that came with 9B, though the format stays the same. The
    // amount is typed again because a row is computed when its amount is entered.
    work->setRate(Decimal(0));
    work->typeAmount(at("00002"), 30000);
    EXPECT_EQ(stored("00002")->tax, 0);

    // Typed tax and premium are stored as typed; without a row nothing is stored.
    work->typeTax(at("00001"), 7);
    work->typePremium(at("00001"), 8);
    EXPECT_EQ(stored("00001")->tax, 7);
    EXPECT_EQ(stored("00001")->premium, 8);
    // Takes the row away behind the work object while 00003 is still listed. Typing a tax then
    // finds no row and must not create one, unlike typing an amount.
    b3.markDeleted(*findRow(b3, {QStringLiteral("11303"), QStringLiteral("00003"), kItem, ItemClass::Payable}));
    b3.pack();
    work->typeTax(at("00003"), 9);
    EXPECT_FALSE(stored("00003"));
}

TEST_F(PayableWorkTest, WithoutTheInsuredHereListRowsKeepTheirPremium) {
    // Stores a premium of 2110 while the insured-here list is filled; the rest of the test watches
    // what becomes of it.
    work->typeAmount(at("00001"), 100000);
    ASSERT_TRUE(work->addItem(QStringLiteral("未用")));
    // The row just typed makes the item count as in use. The refusal has to come before the list
    // and the chosen item are cleared.
    EXPECT_EQ(work->removeItem(kItem), RemoveResult::InUse);
    EXPECT_FALSE(work->insuredHere().isEmpty()) << "a refused removal changes nothing";
    // A successful removal clears the insured-here list and the chosen item, even though the
    // removed name was not the chosen one. Item and persons must therefore be chosen again below.
    EXPECT_EQ(work->removeItem(QStringLiteral("未用")), RemoveResult::Removed);
    EXPECT_TRUE(work->insuredHere().isEmpty());
    EXPECT_FALSE(work->hasItem());
    work->chooseItem(kItem);
    work->listPersons(everyone());
    // A fresh calculation would give 50000 x 0.0211 = 1055. With an empty list the premium rule
    // returns no value, so the old 2110 remains in the row.
    work->typeAmount(at("00001"), 50000);
    EXPECT_EQ(stored("00001")->premium, 2110) << "kept, not recomputed, until a month is chosen again";

    // There is no insured-here list before ROC 102, so the premium is again left alone. This row
    // is new and has no earlier premium to keep, hence 0.
    work->chooseMonth(QStringLiteral("101"), QStringLiteral("12"));
    work->listPersons(everyone());
    work->typeAmount(at("00001"), 100000);
    EXPECT_EQ(stored("00001", QStringLiteral("10112"))->premium, 0) << "a new row of ROC 101 carries none";
}

TEST_F(PayableWorkTest, NameClicksToggleTheDefaultAmountAtTheFlatRate) {
    work->setFormat(QStringLiteral("9A")); // the click ignores the format's 10 %
    // The format's 10 % would give 10000; the click uses the flat 5 % and gives 5000. It also
    // writes no format, so the new row has an empty one although 9A is chosen.
    work->clickName(at("00001"), 100000);
    EXPECT_EQ(stored("00001"), (Stored{QString(), 100000, 100000, 5000, 0})) << "format and premium stay as they were";
    EXPECT_EQ(work->total(), 100000);
    // The second click sets the figures to 0 but leaves the row in b3. Such rows stay until the
    // sweep removes them.
    work->clickName(at("00001"), 100000);
    EXPECT_EQ(stored("00001"), (Stored{QString(), 0, 0, 0, 0}));
    EXPECT_EQ(work->total(), 0);

    work->clickName(at("00002"), 0);
    EXPECT_EQ(stored("00002"), (Stored{QString(), 0, 0, 0, 0})) << "no default: an empty row only";
    // Both rows have an amount of 0 by now, one from the second click and one from a click without
    // a default.
    PayableWork::sweep(b3, a3);
    EXPECT_FALSE(stored("00001"));
    EXPECT_FALSE(stored("00002"));
    EXPECT_TRUE(findCatalogueRow(a3, kItem, ItemClass::Payable)) << "the named item stays";
}

TEST_F(PayableWorkTest, DefaultLoadThenDeletionLeavesEveryListedPersonAtZero) {
    // The load writes the same amount for all three: 88489 x 0.05 = 4424.45 rounds to 4424, which
    // is below 4425 and so becomes 0. The premium has no part in that floor: 88489 x 0.0211 =
    // 1867.1 is stored as 1867.
    work->loadDefault(88489); // 4424.45 rounds below the floor: untaxed
    EXPECT_EQ(stored("00001"), (Stored{QStringLiteral("50"), 88489, 88489, 0, 1867}));
    EXPECT_EQ(work->total(), 3 * 88489);
    // Added directly to b3, so the row has the month, item and class of the list but its person is
    // not on it.
    b3.append({{QStringLiteral("年月"), Value(QStringLiteral("11303"))}, {QStringLiteral("no"), Value(QStringLiteral("00009"))},
               {QStringLiteral("項"), Value(kItem)}, {QStringLiteral("發扣"), Value(Decimal(1))},
               {QStringLiteral("金額"), Value(Decimal(5))}});
    work->deleteListed();
    EXPECT_FALSE(stored("00001"));
    EXPECT_TRUE(stored("00009")) << "a person not listed keeps the row";
    for (const PayablePerson& p : work->persons()) EXPECT_EQ(p.amount, 0);
    EXPECT_EQ(work->total(), 0);
}

TEST_F(PayableWorkTest, CheckListsStoredRowsAndTheCopyReplacesTheTargetMonth) {
    work->typeAmount(at("00001"), 100000);
    // Leaves a row with amount 0 in b3, which the check must pass over.
    work->typeAmount(at("00002"), 0);
    // The target month holds another person's row of the item and a row of another class.
    b3.append({{QStringLiteral("年月"), Value(QStringLiteral("11304"))}, {QStringLiteral("no"), Value(QStringLiteral("00003"))},
               {QStringLiteral("項"), Value(kItem)}, {QStringLiteral("發扣"), Value(Decimal(1))},
               {QStringLiteral("金額"), Value(Decimal(5))}});
    b3.append({{QStringLiteral("年月"), Value(QStringLiteral("11304"))}, {QStringLiteral("no"), Value(QStringLiteral("00003"))},
               {QStringLiteral("項"), Value(kItem)}, {QStringLiteral("發扣"), Value(Decimal(3))},
               {QStringLiteral("金額"), Value(Decimal(6))}});
    work->checkExisting();
    ASSERT_EQ(work->persons().size(), 1) << "only rows with an amount";
    EXPECT_EQ(work->persons()[0].taxable, 100000);

    // Changes the format after the check, so the listed figures still come from format 50. The
    // copy takes them as they are: the tax stays 5000 and is not computed again at 10 %.
    work->setFormat(QStringLiteral("9A"));
    work->copyTo(QStringLiteral("11304"));
    EXPECT_EQ(stored("00001", QStringLiteral("11304")), (Stored{QStringLiteral("9A"), 100000, 100000, 5000, 0}))
        << "copied as listed, under the current format, premium 0";
    EXPECT_FALSE(stored("00003", QStringLiteral("11304")));
    // Deleting in the target month covers the item's payable rows of all persons, listed or not,
    // but does not touch the same item in another class.
    EXPECT_TRUE(findRow(b3, {QStringLiteral("11304"), QStringLiteral("00003"), kItem, ItemClass::EmployerBurden}));
    EXPECT_EQ(stored("00001")->premium, 2110) << "the rows of the data month stay";
}

// Item A checked, item B chosen: the list goes with item A, and a copy writes and deletes
// nothing of item B.
TEST_F(PayableWorkTest, ChoosingAnotherItemLeavesNothingToCopy) {
    const QString other = QStringLiteral("值班費");
    ASSERT_TRUE(work->addItem(other));
    // This row is what a copy carrying the old list over to the new item would delete.
    b3.append({{QStringLiteral("年月"), Value(QStringLiteral("11304"))}, {QStringLiteral("no"), Value(QStringLiteral("00003"))},
               {QStringLiteral("項"), Value(other)}, {QStringLiteral("發扣"), Value(Decimal(1))},
               {QStringLiteral("金額"), Value(Decimal(800))}});
    work->typeAmount(at("00001"), 1000);
    work->checkExisting();
    ASSERT_TRUE(work->canCopy());
    // Choosing an item empties the list, and without listed persons a copy is refused. Otherwise
    // the 1000 of the first item would be written under the second.
    work->chooseItem(other);
    EXPECT_TRUE(work->persons().isEmpty());
    EXPECT_FALSE(work->canCopy());
    EXPECT_FALSE(work->copyTo(QStringLiteral("11304")));
    const auto kept = findRow(b3, {QStringLiteral("11304"), QStringLiteral("00003"), other, ItemClass::Payable});
    ASSERT_TRUE(kept);
    EXPECT_EQ(b3.integer(*kept, u"金額"), 800);
    EXPECT_FALSE(findRow(b3, {QStringLiteral("11304"), QStringLiteral("00001"), other, ItemClass::Payable}));
}

TEST_F(PayableWorkTest, ImportAddsLinesAppliesTheTaxFreeShareOrTheFilesTax) {
    work->typeAmount(at("00003"), 777); // replaced by the import
    const QString path = file(QStringLiteral("in.csv"));
    // The file is encoded as Big5, like the files the import reads here. It is closed when the
    // lambda returns, so the whole text is on disk before importFile opens it.
    auto write = [&](const QString& csv) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(big5::encodeOrThrow(csv, QString()));
    };
    // The two lines of 陳大同 add up to 100000, while the tax is taken from the last one, 99. The
    // third name is not on the staff list and is reported as unread, so lines is 2 and persons is
    // 1.
    write(QStringLiteral("姓名,金額,稅\n陳大同,60000,1\n陳大同,40000,99\n無此人,5,0\n"));
    prompt::Script script;
    launcher::Recorder launches;
    PayableWork::ImportOptions options;
    options.applyTaxFreeShare = true;
    AmountImportResult r = work->importFile(path, options);
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(r.persons, 1);
    EXPECT_EQ(r.unread.size(), 1);
    // 100000 less the 20 % share: 80000, tax 4000 below the floor.
    EXPECT_EQ(stored("00002"), (Stored{QStringLiteral("50"), 100000, 80000, 0, 0}));
    // An import replaces the item's rows of the month, so a person absent from the file loses the
    // row typed earlier.
    EXPECT_FALSE(stored("00003"));
    ASSERT_EQ(work->persons().size(), 1) << "the check follows";
    EXPECT_EQ(work->persons()[0].no, QStringLiteral("00002"));

    // The reset also switches the tax-free share off, so the taxable part is the full 100000. The
    // amount is 100000 again, not 200000, because the second import replaces the rows of the
    // first. A tax of 99 is kept although it is far below the floor.
    options = {};
    options.taxFromFile = true;
    r = work->importFile(path, options);
    EXPECT_EQ(stored("00002"), (Stored{QStringLiteral("50"), 100000, 100000, 99, 0})) << "the tax of the last line";
}

} // namespace
