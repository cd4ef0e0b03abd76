// The deduction rows of one item and working key, the exit sweep, and the four shapes of the
// scratch table that the prints and exports read.
#include "deductions_support.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/report/render.h"

namespace lorq::payroll::test {
namespace {

using deductions::Ledger;
using deductions::Person;

const QString kItem = QStringLiteral("伙食費");

QList<Person> listed(std::initializer_list<const char*> numbers) {
    QList<Person> out;
    for (const char* n : numbers) out.append({QString::fromUtf8(n), QString(), 0});
    return out;
}

TEST_F(DeductionsTest, EditsFindOnlyTheItemsDeductionRowOfTheWorkingKey) {
    addRows({
        {"11403", "00001", kItem, 1, 900},     // a payable row of the same name
        {"11402", "00001", kItem, 2, 800},     // another month
        {"", "00001", kItem, 2, 700},          // a standing row
        {"11403", "00001", "其他", 2, 600},   // another item
    });
    dbf::Table b3 = dbf::Table::open(table("b3"), dbf::OpenMode::Exclusive);
    Ledger ledger(b3, QStringLiteral("11403"), QStringLiteral(" 伙食費 "));
    EXPECT_EQ(ledger.find(QStringLiteral("00001")), -1);
    EXPECT_EQ(ledger.setAmount(QStringLiteral("00001"), 250), 250);
    EXPECT_EQ(ledger.setAmount(QStringLiteral("00001"), -30), -30); // stored as typed, negative too
    EXPECT_EQ(ledger.setAmount(QStringLiteral("00002"), 0), 0);     // a row of amount 0 is written
    b3.close();
    EXPECT_EQ(rows(), QStringList({"11403|00001|伙食費|1|900", "11402|00001|伙食費|2|800", "|00001|伙食費|2|700",
                                   "11403|00001|其他|2|600", "11403|00001|伙食費|2|-30", "11403|00002|伙食費|2|0"}));

    // In standing mode the working key is empty: only the standing row is the person's.
    b3 = dbf::Table::open(table("b3"), dbf::OpenMode::Exclusive);
    Ledger standing(b3, deductions::workingKey(QString(), QString()), kItem);
    QList<Person> persons = listed({"00001", "00002"});
    standing.loadAmounts(persons);
    EXPECT_EQ(persons[0].amount, 700);
    EXPECT_EQ(persons[1].amount, 0);
}

TEST_F(DeductionsTest, DefaultLoadDeletionCheckAndCopyActOnTheListedPersons) {
    addRows({
        {"11403", "00003", kItem, 2, 100}, // not listed: kept by the deletion
        {"11404", "00005", kItem, 2, 999}, // in the copy target, not listed: removed by the copy
        {"11404", "00001", kItem, 1, 50},  // a payable row in the copy target: kept
    });
    dbf::Table b3 = dbf::Table::open(table("b3"), dbf::OpenMode::Exclusive);
    dbf::Table b1 = dbf::Table::open(table("b1"));
    Ledger ledger(b3, QStringLiteral("11403"), kItem);

    QList<Person> persons = listed({"00001", "00002"});
    ledger.setAll(persons, 0); // a default of 0 writes 0 for every listed person
    ledger.loadAmounts(persons);
    EXPECT_EQ(persons[0].amount, 0);
    EXPECT_NE(ledger.find(QStringLiteral("00002")), -1);

    ledger.setAll(persons, 300);
    ledger.removeRows(persons);
    EXPECT_EQ(ledger.find(QStringLiteral("00001")), -1);
    EXPECT_NE(ledger.find(QStringLiteral("00003")), -1);

    ledger.setAmount(QStringLiteral("00002"), 200);
    ledger.setAmount(QStringLiteral("00001"), 0);       // zero: not "existing"
    ledger.setAmount(QStringLiteral("99999"), 5);       // no staff record: not "existing"
    const QList<Person> shown = ledger.existing(b1);
    ASSERT_EQ(shown.size(), 2);
    // Name order is the Big5 byte order: 李 (A7F5) before 陳 (B3AF).
    EXPECT_EQ(shown[0].name, QStringLiteral("李小華"));
    EXPECT_EQ(shown[0].amount, 200);
    EXPECT_EQ(shown[1].no, QStringLiteral("00003"));

    QList<Person> copied = shown;
    copied.append({QStringLiteral("00006"), QStringLiteral("張無職稱"), 0}); // zero amounts are copied too
    ledger.copyTo(QStringLiteral(" 11404 "), copied);
    b3.close();
    const QStringList after = rows();
    EXPECT_TRUE(after.contains("11404|00002|伙食費|2|200"));
    EXPECT_TRUE(after.contains("11404|00003|伙食費|2|100"));
    EXPECT_TRUE(after.contains("11404|00006|伙食費|2|0"));
    EXPECT_TRUE(after.contains("11404|00001|伙食費|1|50"));
    EXPECT_FALSE(after.contains("11404|00005|伙食費|2|999"));
    EXPECT_TRUE(after.contains("11403|00002|伙食費|2|200")) << "the rows of the working key stay";
}

TEST_F(DeductionsTest, CopyingIntoTheWorkingKeyReplacesItsRowsByTheListedPersons) {
    addRows({{"11403", "00001", kItem, 2, 100}, {"11403", "00002", kItem, 2, 200}});
    dbf::Table b3 = dbf::Table::open(table("b3"), dbf::OpenMode::Exclusive);
    Ledger ledger(b3, QStringLiteral("11403"), kItem);
    ledger.copyTo(QStringLiteral("11403"), {{QStringLiteral("00002"), QString(), 250}});
    b3.close();
    EXPECT_EQ(rows(), QStringList({"11403|00002|伙食費|2|250"}));
}

// The screen's work: the list in name order and its pages, the name-click toggle, and the
// copy, which an item change leaves without a list of the new item's amounts to copy.
TEST_F(DeductionsTest, TheWorkKeepsTheListAndCopiesOnlyTheChosenItemsAmounts) {
    addRows({{"11403", "00001", kItem, 2, 700}, {"11404", "00002", "互助金", 2, 90}});
    dbf::Table b3 = dbf::Table::open(table("b3"), dbf::OpenMode::Exclusive);
    dbf::Table b1 = dbf::Table::open(table("b1"));
    deductions::Work work(b3, b1);
    work.setKey(QStringLiteral("11403"));
    work.chooseItem(kItem);
    work.listPersons({{"00002", "李小華", 0}, {"00001", "王大明", 0}});
    ASSERT_EQ(work.persons().size(), 2);
    EXPECT_EQ(work.persons()[0].no, QStringLiteral("00001")) << "name order";
    EXPECT_EQ(work.total(), 700);
    EXPECT_EQ(work.page(0).size(), 2);
    EXPECT_TRUE(work.page(1).isEmpty());
    EXPECT_EQ(work.personOf(0, 1), 1);
    EXPECT_EQ(work.personOf(0, 2), -1);
    EXPECT_EQ(work.personOf(1, 0), -1);

    struct Click {
        const char* why;
        int person;
        qint64 preset, after;
    };
    for (const Click& c : {Click{"an amount above 0 becomes 0", 0, 300, 0}, Click{"0 takes the default", 0, 300, 300},
                           Click{"without a default it stays 0", 1, 0, 0}})
        EXPECT_EQ(work.clickName(c.person, c.preset), c.after) << c.why;
    EXPECT_EQ(work.total(), 300);

    // Another item: the list stays for the default load and the deletion, not for the copy.
    work.chooseItem(QStringLiteral("互助金"));
    EXPECT_FALSE(work.canCopy());
    EXPECT_FALSE(work.copyTo(QStringLiteral("11404")));
    b3.close();
    EXPECT_TRUE(rows().contains("11404|00002|互助金|2|90")) << "the new item's target month is untouched";
    b3 = dbf::Table::open(table("b3"), dbf::OpenMode::Exclusive);
    deductions::Work again(b3, b1);
    again.setKey(QStringLiteral("11403"));
    again.chooseItem(kItem);
    again.listPersons({{"00001", "王大明", 0}});
    again.chooseItem(QStringLiteral("互助金"));
    again.loadDefault(40); // the listed person under the new item; its amounts are read again
    EXPECT_TRUE(again.canCopy());
    EXPECT_TRUE(again.copyTo(QStringLiteral("11404")));
    b3.close();
    const QStringList after = rows();
    EXPECT_TRUE(after.contains("11403|00001|互助金|2|40"));
    EXPECT_TRUE(after.contains("11404|00001|互助金|2|40"));
    EXPECT_FALSE(after.contains("11404|00002|互助金|2|90")) << "the copy replaces the target month's rows";
}

TEST_F(DeductionsTest, TheExitSweepRemovesZeroRowsOfEveryClass) {
    addRows({{"11403", "00001", kItem, 2, 0}, {"11403", "00001", "加班費", 1, 0}, {"", "00002", kItem, 2, 5},
             {"11403", "00003", "雇主", 3, 0}});
    dbf::Table b3 = dbf::Table::open(table("b3"), dbf::OpenMode::Exclusive);
    deductions::sweep(b3);
    EXPECT_EQ(b3.rowCount(), 1) << "packed";
    b3.close();
    EXPECT_EQ(rows(), QStringList({"|00002|伙食費|2|5"}));
}

// Each row of a RowSet as its fields joined by '|', trimmed.
QStringList lines(const dbf::RowSet& set) {
    QStringList out;
    for (int i = 0; i < set.size(); ++i) {
        QStringList f;
        for (const auto& def : set.fields()) f << set.trimmed(i, def.name);
        out << f.join(u'|');
    }
    return out;
}
QStringList names(const dbf::RowSet& set) {
    QStringList out;
    for (const auto& def : set.fields()) out << def.name;
    return out;
}

class DeductionOutputs : public DeductionsTest {
protected:
    void SetUp() override {
        DeductionsTest::SetUp();
        addRows({
            {"11403", "00001", kItem, 2, 100},
            {"11403", "00002", kItem, 2, 200},
            {"11403", "00003", kItem, 2, 300},
            {"11403", "00004", kItem, 2, 400},
            {"11403", "00005", kItem, 2, 500}, // unit missing from a7: in no output
            {"11403", "00006", kItem, 2, 600}, // title missing from a6: only where titles are not joined
            {"11402", "00001", kItem, 2, 10},
            {"", "00001", kItem, 2, 1},
            {"11403", "00002", kItem, 1, 7000}, // a payable row of the same name
            {"11402", "00003", kItem, 2, 0},
        });
        b3 = dbf::Table::open(table("b3"));
        b1 = dbf::Table::open(table("b1"));
        a6 = dbf::Table::open(table("a6"));
        a7 = dbf::Table::open(table("a7"));
    }
    deductions::Sources sources() const { return {b3, b1, a6, a7}; }
    dbf::Table b3, b1, a6, a7;
};

TEST_F(DeductionOutputs, TheRecordRegisterTakesTheWorkingKeyInUnitTitleAndNameOrder) {
    const dbf::RowSet set = deductions::registerRows(sources(), QStringLiteral("11403"), kItem);
    EXPECT_EQ(names(set), QStringList({"姓名", "單位", "職稱", "金額", "應稅", "稅", "項", "發扣", "補保", "身分證"}));
    // 教務處 (002) before 總務處 (003); within a unit 組長 (002) before 主任 (003).
    EXPECT_EQ(lines(set), QStringList({
                              "陳一|教務處|組長|300|0|0|伙食費|2|0|C123456789",
                              "李小華|教務處|主任|200|0|0|伙食費|2|0|B234567890",
                              "王大明|總務處|組長|100|0|0|伙食費|2|0|A123456789",
                              "王大明|總務處|主任|400|0|0|伙食費|2|0|D123456789",
                          }));
}

TEST_F(DeductionOutputs, TheCertificateSumsEveryKeyPerPersonWithMaskedIds) {
    const dbf::RowSet set = deductions::certificateRows(sources(), kItem);
    EXPECT_EQ(names(set), QStringList({"姓名", "身分證", "金額", "應稅", "稅", "項", "發扣"}));
    EXPECT_EQ(lines(set), QStringList({
                              "李小華|B23****890|200|0|0|伙食費|2",
                              "陳一|C12****789|300|0|0|伙食費|2",
                              "王大明|A12****789|111|0|0|伙食費|2", // 100 + 10 + the standing 1
                              "王大明|D12****789|400|0|0|伙食費|2",
                              "張無職稱|F12****789|600|0|0|伙食費|2",
                          }));
}

TEST_F(DeductionOutputs, TheExportsFollowTheirShapes) {
    dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    const dbf::RowSet fixed = deductions::fixedExportRows(sources(), a1, QStringLiteral("11403"), kItem);
    EXPECT_EQ(names(fixed), QStringList({"姓名", "單位", "職稱", "金額", "應稅", "稅", "項", "發扣", "身分證", "單位名稱",
                                         "統一編號"}));
    ASSERT_EQ(fixed.size(), 4);
    EXPECT_EQ(fixed.trimmed(0, u"單位名稱"), a1.trimmed(0, u"校名"));
    EXPECT_EQ(fixed.trimmed(0, u"統一編號"), a1.trimmed(0, u"統一編號"));

    struct Case {
        deductions::Mode mode;
        QStringList expected;
        const char* why;
    };
    const Case cases[] = {
        {deductions::Mode::PerMonth,
         {"李小華|教務處|200|伙食費|B234567890", "陳一|教務處|300|伙食費|C123456789", "王大明|總務處|100|伙食費|A123456789",
          "王大明|總務處|400|伙食費|D123456789", "張無職稱|總務處|600|伙食費|F123456789"},
         "the working key only; titles are not joined"},
        {deductions::Mode::Standing,
         {"李小華|教務處|200|伙食費|B234567890", "陳一|教務處|300|伙食費|C123456789", "王大明|總務處|100|伙食費|A123456789",
          "王大明|總務處|400|伙食費|D123456789", "王大明|總務處|10|伙食費|A123456789", "王大明|總務處|1|伙食費|A123456789",
          "張無職稱|總務處|600|伙食費|F123456789"},
         "standing mode exports the rows under every key, one line each"},
    };
    for (const Case& c : cases) {
        const dbf::RowSet set = deductions::chosenExportRows(sources(), c.mode, QStringLiteral("11403"), kItem);
        EXPECT_EQ(names(set), QStringList({"姓名", "單位", "金額", "項", "身分證"}));
        EXPECT_EQ(lines(set), c.expected) << c.why;
    }
}

TEST_F(DeductionOutputs, TheRegisterAndCertificateLayoutsPrintTheirShapes) {
    dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    struct Case {
        const char* layout;
        dbf::RowSet rows;
        const char* shows; // a text of the rows that the page must carry
    };
    const Case cases[] = {
        {"存底_非固", deductions::registerRows(sources(), QStringLiteral("11403"), kItem), "李小華"},
        {"扣款", deductions::certificateRows(sources(), kItem), "張無職稱"}, // titles are not joined here
    };
    for (const Case& c : cases) {
        report::Job job(report::loadLayout(QString::fromUtf8(c.layout)), c.rows);
        job.setValues({{QStringLiteral("印"), QStringLiteral("承辦人")}, {QStringLiteral("備"), QStringLiteral("備註")}});
        job.setRecord(QStringLiteral("a1"), a1);
        const QString pdf = root() + QStringLiteral("/out.pdf");
        ASSERT_NO_THROW(report::writePdf({job}, pdf)) << c.layout;
        if (!lorq::test::have(QStringLiteral("pdftotext"))) continue;
        QByteArray text;
        ASSERT_EQ(lorq::test::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &text), 0);
        // The CJK font maps some ideographs to Kangxi radicals in extracted text.
        EXPECT_TRUE(QString::fromUtf8(text).normalized(QString::NormalizationForm_KC).contains(QString::fromUtf8(c.shows)))
            << c.layout;
    }
}

TEST(DeductionIds, TheCertificateKeepsTheFirstThreeAndLastThreeCharacters) {
    struct Case {
        const char* id;
        const char* masked;
    };
    const Case cases[] = {
        {"A123456789", "A12****789"},
        {"A1234567", "A12****7"}, // eight characters: the eighth alone after the mask
        {"A123456", "A12****"},   // seven or fewer: the first three and the mask
        {"AB", "AB****"},
        {"", ""},                 // an empty ID stays empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(deductions::maskedId(QString::fromUtf8(c.id)), QString::fromUtf8(c.masked)) << c.id;
}

} // namespace
} // namespace lorq::payroll::test
