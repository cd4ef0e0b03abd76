/*
 * Checks the rules that give meaning to the codes and numbers on a staff record: insurance
 * families, pay classes, withholding and ID kinds, and the issue of staff numbers. Most tests work
 * on plain strings or on a row set built in memory, so each case stands alone. The number tests
 * instead run on a fixture root, because issuing depends on stored state: the counter and the
 * numbers already held in the tables. Within such a test the order of calls matters, since each
 * issued number builds on the ones before it.
 */
#include "data/schema.h"
#include "master/insurance.h"
#include "master/payclass.h"
#include "master/staff.h"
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
using namespace Qt::StringLiterals;

// Which families each code falls in; the tests are on the trimmed beginning of the code.
TEST(InsuranceCodes, FamiliesByBeginning) {
    // The civil column is the widest of its group: 公30年 sets it with no narrower flag, and 公再 sets
    // it without civilInsurance. An annuity code sets civil, civilInsurance and annuity together,
    // so a change to one prefix rule can move several columns.
    struct Case {
        const char16_t* code;
        bool civil, civilInsurance, annuity, reinsured, labour, labourLoose, military;
    } cases[] = {
        //            公     公保   公保年  公再   勞保   勞     軍
        {u"公保", true, true, false, false, false, false, false},
        {u"公保年", true, true, true, false, false, false, false},
        {u"公保年A", true, true, true, false, false, false, false},
        {u"公保年F", true, true, true, false, false, false, false},
        {u"公保年L", true, true, true, false, false, false, false},
        {u"公再", true, false, false, true, false, false, false},
        {u"公再K", true, false, false, true, false, false, false},
        {u"公30年", true, false, false, false, false, false, false},
        {u"勞保", false, false, false, false, true, true, false},
        {u"勞保無無", false, false, false, false, true, true, false},
        {u"勞保職無", false, false, false, false, true, true, false},
        {u"勞保僅", false, false, false, false, true, true, false},
        {u"軍保", false, false, false, false, false, false, true},
        {u"軍30年", false, false, false, false, false, false, true},
        {u"  公保年A  ", true, true, true, false, false, false, false}, // stored padded
        {u"", false, false, false, false, false, false, false},          // not insured here
        {u"勞", false, false, false, false, false, true, false},         // only the looser test
    };
    for (const auto& c : cases) {
        QStringView code(c.code);
        // The expectations carry no message of their own, so this trace is what names the failing
        // code.
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString());
        EXPECT_EQ(insurance::isCivilInsured(code), c.civil);
        EXPECT_EQ(insurance::isCivilInsurance(code), c.civilInsurance);
        EXPECT_EQ(insurance::isCivilAnnuity(code), c.annuity);
        EXPECT_EQ(insurance::isCivilReinsured(code), c.reinsured);
        EXPECT_EQ(insurance::isLabourInsured(code), c.labour);
        EXPECT_EQ(insurance::beginsWithLabour(code), c.labourLoose);
        EXPECT_EQ(insurance::isMilitaryInsured(code), c.military);
    }
}

// Every code offered fits b1.保險 and falls in exactly one of the civil and labour families.
TEST(InsuranceCodes, OfferedCodesFitTheStaffRecord) {
    const auto& codes = insurance::offeredCodes();
    // Stops the test on a wrong count, since codes[1] and last() below would be invalid on a list
    // that is too short.
    ASSERT_EQ(codes.size(), 14);
    int width = data::schema(u"b1").field(u"保險").width;
    for (const auto& c : codes) {
        // The width is taken in Big5 and not as a QString length, because a Chinese character
        // fills two bytes there: 公保年 is three characters but six bytes.
        EXPECT_LE(big5::width(c.code), width) << c.code.toStdString();
        // Unequal flags mean exactly one of the two is true, so a code in both families fails, and
        // so does one in neither, such as 軍保.
        EXPECT_NE(insurance::isCivilInsured(c.code), insurance::isLabourInsured(c.code)) << c.code.toStdString();
    }
    EXPECT_EQ(codes[1].caption, u"公保(年金)"_s);
    EXPECT_EQ(codes[1].code, u"公保年"_s);
    EXPECT_EQ(codes.last().code, u"勞保僅"_s);
}

// In each case paidMonthly is the opposite of unpaid, while regular is narrower than paid: the
// empty class is paid but not regular. A and B are retirees and unpaid, whereas C and D are unpaid
// without being retirees.
TEST(PayClasses, WhatEachCodeMeans) {
    struct Case {
        const char16_t* code;
        bool regular, retiree, unpaid, paidMonthly;
    } cases[] = {
        {u"1", true, false, false, true},  {u"9", true, false, false, true},
        {u" 3 ", true, false, false, true}, {u"", false, false, false, true}, // an empty class is paid
        {u"A", false, true, true, false},  {u"B", false, true, true, false},
        {u"C", false, false, true, false}, {u"D", false, false, true, false},
    };
    for (const auto& c : cases) {
        QStringView code(c.code);
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString());
        EXPECT_EQ(payclass::isRegular(code), c.regular);
        EXPECT_EQ(payclass::isRetiree(code), c.retiree);
        EXPECT_EQ(payclass::isUnpaid(code), c.unpaid);
        EXPECT_EQ(payclass::paidMonthly(code), c.paidMonthly);
    }
}

TEST(PayClasses, ListsInCodeOrder) {
    // The rows go in out of code order, so the expected lists prove the sorting, and class 5 has
    // an empty name to set the named list apart from the full one.
    dbf::RowSet a9(data::schema(u"a9").fields);
    for (auto [code, name] : {std::pair{u"B"_s, u"退休二"_s}, {u"2"_s, u"約聘"_s}, {u"A"_s, u"退休"_s},
                              {u"5"_s, QString()}, {u"1"_s, u"正式"_s}, {u"C"_s, u"停薪"_s}})
        a9.append({code, name});
    auto codes = [](const QList<payclass::PayClass>& list) {
        QStringList out;
        for (const auto& c : list) out.append(c.code);
        return out;
    };
    // Named classes only, digits before letters.
    EXPECT_EQ(codes(payclass::namedClasses(a9)), (QStringList{u"1"_s, u"2"_s, u"A"_s, u"B"_s, u"C"_s}));
    // The upload screen lists every class, unnamed ones included.
    EXPECT_EQ(codes(payclass::allClasses(a9)), (QStringList{u"1"_s, u"2"_s, u"5"_s, u"A"_s, u"B"_s, u"C"_s}));
    // Classes in use, A to D left out.
    QSet<QString> used{u"2"_s, u"5"_s, u"A"_s};
    // Of the used codes 2, 5 and A, leaveOutUnpaid drops A, and 5 falls out because it has no
    // name, which leaves 2. The options hold only a pointer to the set, so the set must outlive
    // the call.
    payclass::ListOptions o;
    o.usedCodes = &used;
    o.leaveOutUnpaid = true;
    EXPECT_EQ(codes(payclass::classes(a9, o)), QStringList{u"2"_s});
    EXPECT_EQ(payclass::namedClasses(a9).first().entry(), u"1正式"_s);
    EXPECT_EQ(payclass::className(a9, u" A"), u"退休"_s);
    EXPECT_EQ(payclass::className(a9, u"7"), QString());
}

// Methods 0 and 1 both mean the tax table, so a record whose field was left at 0 is still taxed. A
// blank ID kind is stored as 0.
TEST(StaffRecord, StoredValues) {
    EXPECT_EQ(staff::withholdingMethod(0), staff::Withholding::TaxTable);
    EXPECT_EQ(staff::withholdingMethod(1), staff::Withholding::TaxTable);
    EXPECT_EQ(staff::withholdingMethod(2), staff::Withholding::FlatRate);
    EXPECT_EQ(staff::withholdingMethod(3), staff::Withholding::None);
    EXPECT_EQ(staff::storedIdKind(u" "), u"0"_s);
    EXPECT_EQ(staff::storedIdKind(u"3"), u"3"_s);
}

TEST(StaffNumbers, FormatAndValue) {
    EXPECT_EQ(staff::formatNumber(12), u"00012"_s);
    EXPECT_EQ(staff::numberValue(u" 00012 "), 12);
    EXPECT_EQ(staff::numberValue(u"0001a"), std::nullopt);
    EXPECT_EQ(staff::numberValue(u""), std::nullopt);
    EXPECT_EQ(staff::nextNumber(0), u"00001"_s);
    EXPECT_EQ(staff::nextNumber(99998), u"99999"_s);
    // Numbers have five digits, so after 99999 the call throws instead of widening to six or
    // starting over.
    EXPECT_THROW(staff::nextNumber(99999), lorq::Error);
}

class StaffNumberIssue : public lorq::test::RootFixture {
protected:
    void addStaff(const QString& no) {
        dbf::Table b1 = dbf::Table::open(root::table(u"dbf/b1"_s), dbf::OpenMode::Exclusive);
        b1.append({{u"no"_s, no}, {u"姓名"_s, u"王小明"_s}});
    }
    void removeStaff(const QString& no) {
        dbf::Table b1 = dbf::Table::open(root::table(u"dbf/b1"_s), dbf::OpenMode::Exclusive);
        // Marking only flags a row and shifts none, so the loop can go on by index; the rows go
        // away in the pack after it.
        for (int r = 0; r < b1.rowCount(); ++r)
            if (b1.trimmed(r, u"no") == no) b1.markDeleted(r);
        b1.pack();
    }
};

// A number once issued is never issued again, even when its record is gone.
TEST_F(StaffNumberIssue, NeverReissuesTheHighestAfterItsRecordIsDeleted) {
    EXPECT_EQ(staff::issueNumber(), u"00001"_s);
    addStaff(u"00001"_s);
    QString second = staff::issueNumber();
    EXPECT_EQ(second, u"00002"_s);
    addStaff(second);
    removeStaff(second);
    // b1 now holds only 00001, so counting up from the table would give 00002 a second time. The
    // 00003 has to come from the counter.
    EXPECT_EQ(staff::issueNumber(), u"00003"_s);
}

// Without the counter (an installation that predates it) the staff numbers kept anywhere
// still count, including in the overrides of a deleted person.
TEST_F(StaffNumberIssue, WithoutTheCounterTheNumbersInTheTablesCount) {
    addStaff(u"00005"_s);
    {
        dbf::Table b2 = dbf::Table::open(root::table(u"dbf/b2"_s), dbf::OpenMode::Exclusive);
        b2.append({{u"no"_s, u"00009"_s}});
    }
    QFile::remove(root::table(data::schema(u"編號").path));
    // The highest number in b1 is 5 and in b2 it is 9, so the larger of the two tables decides.
    EXPECT_EQ(staff::highestIssued(), 9);
    EXPECT_EQ(staff::issueNumber(), u"00010"_s);
    // A bulk import that numbers from 1 again does not lower the counter.
    staff::noteIssued(3);
    // The test adds no row for 00010, so reaching 00011 shows that issueNumber recorded 10 itself,
    // although the counter file had been removed.
    EXPECT_EQ(staff::issueNumber(), u"00011"_s);
}
