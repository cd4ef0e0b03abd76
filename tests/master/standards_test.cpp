/*
 * Checks how PayStandards answers questions about the a2 pay standard table: exact matches on
 * trimmed keys, a separate allowance rule by category, and results that depend on the order in
 * which rows are stored. Many tests share the rows of sample(), which pass through
 * PayStandards::fromRows as table rows would. The bracket tests build StandardRow lists directly,
 * so that only the insured amount matters. The last test reads a real table file, because record
 * numbers and the switch for deleted rows only show there.
 */
#include "data/schema.h"
#include "master/standards.h"
#include "platform/core/error.h"
#include "platform/dbf/query.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::master;
using namespace Qt::StringLiterals;

namespace {

using Amounts = QList<std::pair<QString, int64_t>>;

// One a2 row with its keys stored padded, as fixed-width fields hold them.
QList<dbf::Value> a2Row(const QString& category, const QString& grade, const QString& post, const Amounts& amounts) {
    const auto& schema = data::schema(u"a2");
    // Fields that are not named keep a default Value, and the cases rely on those reading as 0:
    // the 790 row gives no 原月支, and its previous pay is expected to be 0.
    QList<dbf::Value> row(schema.fields.size());
    // An empty key becomes ten blanks here, so the lookups must treat a blank grade or post as
    // empty and not as a key.
    auto pad = [](const QString& s) { return s.leftJustified(10, u' '); };
    row[schema.fieldIndex(u"區分")] = category;
    row[schema.fieldIndex(u"薪額")] = pad(grade);
    row[schema.fieldIndex(u"職務")] = pad(post);
    for (const auto& [field, amount] : amounts) row[schema.fieldIndex(field)] = Decimal(amount);
    return row;
}

// A small pay standard table with the shapes the lookups must tell apart.
PayStandards sample() {
    // The order of these rows is part of the test data: the list tests, gradeAbove and the record
    // numbers all depend on it. A row inserted near the top would shift record 1, the first 790
    // row, so new rows are best added at the end.
    dbf::RowSet rows(data::schema(u"a2").fields);
    rows.append(a2Row(u"公"_s, u"800"_s, {}, {{u"月支"_s, 8000}, {u"原月支"_s, 7900}, {u"互助"_s, 11}, {u"公保"_s, 8000}}));
    rows.append(a2Row(u"公"_s, u"790"_s, {}, {{u"月支"_s, 7900}, {u"公保"_s, 7900}}));
    rows.append(a2Row(u"公"_s, u"790"_s, {}, {{u"月支"_s, 1}})); // a later duplicate never answers
    rows.append(a2Row(u"公"_s, {}, u"簡14"_s, {{u"專業"_s, 460}, {u"原專業"_s, 450}, {u"主管"_s, 400}, {u"原主管"_s, 390}, {u"主管免稅"_s, 30}}));
    rows.append(a2Row(u"公"_s, {}, u"導師"_s, {{u"主管"_s, 20}}));
    rows.append(a2Row(u"工"_s, u"230"_s, u"技工"_s, {{u"月支"_s, 2300}, {u"互助"_s, 5}, {u"專業"_s, 300}, {u"原專業"_s, 290}}));
    rows.append(a2Row(u"教"_s, u"475"_s, {}, {{u"月支"_s, 4750}, {u"專業"_s, 100}, {u"原專業"_s, 90}, {u"專業分"_s, 200}, {u"原專業分"_s, 190}}));
    // A decoy: its post has the same name as a 教 allowance key, so a lookup by post would return
    // 999 and not the 200 of the 475 grade row.
    rows.append(a2Row(u"教"_s, {}, u"有教育學分"_s, {{u"專業"_s, 999}, {u"主管"_s, 50}}));
    rows.append(a2Row(u"員"_s, u"280"_s, {}, {{u"月支"_s, 2800}, {u"專業"_s, 70}}));
    // Has an insured amount but no 月支, so it adds 600 to the insured amounts while basePay finds
    // nothing for it.
    rows.append(a2Row(u"職"_s, {}, u"專員"_s, {{u"專業"_s, 60}, {u"公保"_s, 600}}));
    rows.append(a2Row(u"職"_s, u"技士"_s, u"技士"_s, {{u"月支"_s, 3100}, {u"專業"_s, 40}}));
    rows.append(a2Row(u"警"_s, u"700"_s, u"警正"_s, {{u"月支"_s, 7000}, {u"警助"_s, 8}, {u"技術"_s, 15}, {u"警勤"_s, 25}}));
    rows.append(a2Row(u"軍"_s, u"上將"_s, {}, {{u"月支"_s, 9000}, {u"公保"_s, 9100}}));
    rows.append(a2Row(u"醫"_s, {}, u"師一級"_s, {{u"專業"_s, 555}}));
    // Holds a 專業 of 77 on purpose, so the 0 expected for 保 shows the category rule and not a
    // missing amount.
    rows.append(a2Row(u"保"_s, u"1"_s, {}, {{u"月支"_s, 2000}, {u"專業"_s, 77}}));
    return PayStandards::fromRows(rows);
}

} // namespace

// Base pay by category and grade: trimmed exact keys, first stored row, 0 without a row.
TEST(PayStandards, BasePayMatchesTrimmedExactKeyFirstRow) {
    struct Case {
        const char16_t* category;
        const char16_t* grade;
        bool found;
        int64_t pay, previous, mutualAid, civilInsured;
        const char* why;
    } cases[] = {
        {u"公", u"800", true, 8000, 7900, 11, 8000, "the grade row"},
        {u"公", u"  800 ", true, 8000, 7900, 11, 8000, "the staff key is trimmed"},
        {u"公", u"80", false, 0, 0, 0, 0, "a shorter key does not answer"},
        {u"公", u"8000", false, 0, 0, 0, 0, "a longer key does not answer"},
        {u"公", u"790", true, 7900, 0, 0, 7900, "the first of two rows answers"},
        {u"教", u"800", false, 0, 0, 0, 0, "another category's grade"},
        {u"工", u"230", true, 2300, 0, 5, 0, "a 工 row with a grade and a post, by its grade"},
        {u"工", u"技工", false, 0, 0, 0, 0, "the post key is not a grade key"},
        {u"職", u"", false, 0, 0, 0, 0, "a post without pay has an empty grade and answers nothing"},
        {u"職", u"專員", false, 0, 0, 0, 0, "a post without pay is no grade"},
        {u"職", u"技士", true, 3100, 0, 0, 0, "a post with pay serves as its grade"},
        {u"", u"800", false, 0, 0, 0, 0, "no category"},
    };
    PayStandards s = sample();
    for (const auto& c : cases) {
        BasePay b = s.basePay(QStringView(c.category), QStringView(c.grade));
        // The amounts are 0 when no row matches, so found is what tells a missing row from a
        // stored 0.
        EXPECT_EQ(b.found, c.found) << c.why;
        EXPECT_EQ(b.pay, c.pay) << c.why;
        EXPECT_EQ(b.pensionBase(), c.pay) << c.why;
        EXPECT_EQ(b.previous, c.previous) << c.why;
        EXPECT_EQ(b.mutualAid, c.mutualAid) << c.why;
        EXPECT_EQ(b.civilInsured, c.civilInsured) << c.why;
    }
    EXPECT_EQ(s.basePay(u"警", u"700").policeMutualAid, 8);
}

// The professional allowance is looked up by the category's own rule.
TEST(PayStandards, ProfessionalAllowanceByCategory) {
    // The base grade counts only for 教, where it picks the row and the key picks the column: 475
    // with 有教育學分 reads 專業分, 200. For 公 it is ignored, so 簡14 with grade 800 still answers 460 from
    // the post row.
    struct Case {
        const char16_t* category;
        const char16_t* key;
        const char16_t* baseGrade;
        int64_t amount, previous;
        const char* why;
    } cases[] = {
        {u"員", u"280", u"", 70, 0, "員: by grade"},
        {u"公", u"簡14", u"800", 460, 450, "公: by post"},
        {u"公", u"800", u"800", 0, 0, "公: a grade key is not a post"},
        {u"工", u"技工", u"230", 300, 290, "工: by the post of a row that also holds a grade"},
        {u"醫", u"師一級", u"", 555, 0, "醫: by level"},
        {u"職", u"專員", u"", 60, 0, "職: by post"},
        {u"警", u"警正", u"", 0, 0, "警: by post (this one has none)"},
        {u"教", u"有教育學分", u"475", 200, 190, "教 with credits: 專業分 of the base-pay grade row"},
        {u"教", u"無教育學分", u"475", 100, 90, "教 without credits: 專業 of the base-pay grade row"},
        {u"教", u"有教育學分", u"", 0, 0, "教: no grade row, not the post row of the same name"},
        {u"教", u"有教育學分", u"4750", 0, 0, "教: the base-pay grade matches exactly"},
        {u"教", u"", u"475", 0, 0, "教: no key, no allowance"},
        {u"保", u"1", u"1", 0, 0, "保 has no professional allowance"},
        {u"員", u"999", u"", 0, 0, "a key with no row"},
    };
    PayStandards s = sample();
    for (const auto& c : cases) {
        Allowance a = s.professional(QStringView(c.category), QStringView(c.key), QStringView(c.baseGrade));
        EXPECT_EQ(a.amount, c.amount) << c.why;
        EXPECT_EQ(a.previous, c.previous) << c.why;
    }
}

TEST(PayStandards, SupervisoryTechnicalAndDangerByPost) {
    PayStandards s = sample();
    Supervisory sup = s.supervisory(u"公", u" 簡14");
    EXPECT_TRUE(sup.found);
    EXPECT_EQ(sup.amount, 400);
    EXPECT_EQ(sup.previous, 390);
    EXPECT_EQ(sup.taxFree, 30);
    EXPECT_FALSE(s.supervisory(u"教", u"簡14").found);
    // 簡1 is the beginning of the stored 簡14 and must not match it.
    EXPECT_EQ(s.supervisory(u"公", u"簡1").amount, 0);
    EXPECT_EQ(s.technical(u"警正"), 15);
    EXPECT_EQ(s.danger(u"警正"), 25);
    EXPECT_EQ(s.technical(u"簡14"), 0); // only 警 posts
    // 導師 has a 主管 of 20 in sample() and appears in posts(), so it is not left out for lack of an
    // amount.
    EXPECT_EQ(s.supervisoryPosts(u"公"), QStringList{u"簡14"_s}); // 導師 is never offered
    EXPECT_EQ(s.technicalPosts(), QStringList{u"警正"_s});
    EXPECT_EQ(s.dangerPosts(), QStringList{u"警正"_s});
}

TEST(PayStandards, ListsReadInStoredOrder) {
    PayStandards s = sample();
    // The list is not made unique: both 790 rows appear, though only the first answers a lookup.
    EXPECT_EQ(s.grades(u"公"), (QStringList{u"800"_s, u"790"_s, u"790"_s}));
    EXPECT_EQ(s.posts(u"公"), (QStringList{u"簡14"_s, u"導師"_s}));
    EXPECT_EQ(s.grades(u"職"), QStringList{u"技士"_s});
    EXPECT_EQ(s.civilInsuredAmounts(InsuredScope::Civil), (QList<int64_t>{8000, 7900, 600}));
    EXPECT_EQ(s.civilInsuredAmounts(InsuredScope::Military), QList<int64_t>{9100});
    // 9100 comes first although its 軍 row is stored after the 公 and 職 rows, so this list does not
    // follow stored order. Rows without an insured amount add no 0 to it.
    EXPECT_EQ(s.civilInsuredAmounts(InsuredScope::All), (QList<int64_t>{9100, 8000, 7900, 600}));
    // The reverse lookup of the staff import: the first row of the category with that amount.
    ASSERT_NE(s.firstWithAmount(u"公", u"月支", 7900), nullptr);
    // Records count from 0, so the second row of sample() is record 1.
    EXPECT_EQ(s.firstWithAmount(u"公", u"月支", 7900)->record, 1);
    EXPECT_EQ(s.firstWithAmount(u"職", u"專業", 40)->post, u"技士"_s);
    EXPECT_EQ(s.firstWithAmount(u"員", u"月支", 7900), nullptr);
    // 薪額 is a key column and not an amount, and asking for it throws; a null result is kept for an
    // amount that no row holds.
    EXPECT_THROW(s.firstWithAmount(u"公", u"薪額", 0), lorq::Error);
}

// The grade one step up is the row stored just before, within the category.
TEST(PayStandards, GradeAboveIsTheRowStoredBefore) {
    PayStandards s = sample();
    ASSERT_NE(s.gradeAbove(u"公", u"790"), nullptr);
    // The first 790 row, record 1, is the one that counts, and 800 stands before it. Starting from
    // the duplicate at record 2 would give 790 as the grade above itself.
    EXPECT_EQ(s.gradeAbove(u"公", u"790")->grade, u"800"_s);
    EXPECT_EQ(s.gradeAbove(u"公", u"800"), nullptr); // the top grade: first row
    EXPECT_EQ(s.gradeAbove(u"工", u"230"), nullptr); // the row above is of 公
    EXPECT_EQ(s.gradeAbove(u"公", u"8000"), nullptr);
}

// The bracket lookup takes the first stored value that reaches the amount.
TEST(PayStandards, InsuredBracketLookup) {
    // An amount at or below the least positive value gets that value, and one above the highest
    // gets the highest. Otherwise the first stored value that is not below the amount answers.
    // With 200, 400, 50 an amount of 10 gives 50, but 100 gives 200, because 200 is stored first
    // and already reaches it.
    struct Case {
        QList<int64_t> column; // 健保 in stored order
        int64_t amount;
        int64_t bracket;
        const char* why;
    } cases[] = {
        {{100, 200, 300}, 0, 100, "0 gives the lowest"},
        {{100, 200, 300}, -50, 100, "below the lowest"},
        {{100, 200, 300}, 100, 100, "equal to the lowest"},
        {{100, 200, 300}, 200, 200, "equal to a bracket gives that bracket"},
        {{100, 200, 300}, 101, 200, "between two brackets: the next one up"},
        {{100, 200, 300}, 300, 300, "equal to the highest"},
        {{100, 200, 300}, 999, 300, "above the highest"},
        {{100, 300, 200, 400}, 150, 300, "a higher value stored ahead hides the lower one"},
        {{100, 300, 200, 400}, 200, 300, "even an amount equal to the hidden value"},
        {{100, 300, 200, 400}, 350, 400, "past the hiding value"},
        {{0, 100, 0, 200}, 150, 200, "rows without a value are passed over"},
        {{0, 100, 0, 200}, 0, 100, "the lowest is the least value above 0"},
        {{200, 400, 50}, 10, 50, "a value after the run still sets the lowest"},
        {{200, 400, 50}, 100, 200, "and answers nothing in between"},
        {{}, 500, 0, "no brackets at all"},
        {{0, 0}, 500, 0, "no values at all"},
    };
    for (const auto& c : cases) {
        QList<StandardRow> rows;
        for (int64_t v : c.column) {
            StandardRow r;
            r.category = u"公"_s;
            r.healthInsured = v;
            rows.append(r);
        }
        // An empty column builds a PayStandards with no rows, which must answer 0 and not fail.
        EXPECT_EQ(PayStandards(rows).insuredBracket(c.amount), c.bracket) << c.why;
    }
}

TEST(PayStandards, BracketListEndsAtTheFirstHighestValue) {
    QList<StandardRow> rows;
    for (int64_t v : {0, 100, 300, 0, 200, 400, 50, 400}) {
        StandardRow r;
        r.healthInsured = v;
        rows.append(r);
    }
    PayStandards s(rows);
    // Zeros are skipped and stored order is kept, even with 300 ahead of 200. The list stops at
    // the first 400, so the 50 and the second 400 after it are missing.
    EXPECT_EQ(s.bracketList(), (QList<int64_t>{100, 300, 200, 400}));
    // Unlike the bracket list, this one covers the whole column, sorted and without repeats, so
    // the late 50 is in it.
    EXPECT_EQ(s.healthInsuredAmounts(), (QList<int64_t>{50, 100, 200, 300, 400}));
}

TEST(PayStandards, AmountByFieldName) {
    StandardRow r;
    r.prevSupervisory = 12;
    r.basePay = 3;
    r.professional = 4;
    EXPECT_EQ(r.amount(u"原主管"), 12);
    // A key column has no amount, and the call throws so that a wrong field name cannot pass for
    // an amount of 0.
    EXPECT_THROW(r.amount(u"區分"), lorq::Error);
    // Every amount field of the table has its member.
    for (const QString& f : standardAmountFields()) EXPECT_NO_THROW(r.amount(f)) << f.toStdString();
    // The 3 stands for the key columns 區分, 薪額 and 職務. A field added to the a2 schema but not to
    // the amount list breaks this sum.
    EXPECT_EQ(standardAmountFields().size() + 3, data::schema(u"a2").fields.size());
    EXPECT_TRUE(r.carriesPay());
    StandardRow insuredOnly;
    insuredOnly.healthInsured = 28590;
    insuredOnly.civilInsured = 100;
    EXPECT_FALSE(insuredOnly.carriesPay()); // the pay standards screen removes it on leaving
}

class PayStandardsFile : public lorq::test::TempDirFixture {};

// Reading the table keeps stored order and record numbers and follows the deleted-row switch.
TEST_F(PayStandardsFile, ReadsVisibleRowsWithRecordNumbers) {
    QString path = file(QStringLiteral("a2.dbf"));
    {
        dbf::Table t = dbf::Table::create(path, data::schema(u"a2").fields);
        t.append({{u"區分"_s, u"公"_s}, {u"薪額"_s, u"800"_s}, {u"月支"_s, Decimal(1)}});
        t.append({{u"區分"_s, u"公"_s}, {u"薪額"_s, u"790"_s}, {u"月支"_s, Decimal(2)}});
        t.append({{u"區分"_s, u"公"_s}, {u"薪額"_s, u"780"_s}, {u"月支"_s, Decimal(3)}});
        // Flags the 790 row but leaves it in the file, so the rows after it keep their record
        // numbers.
        t.markDeleted(1);
    }
    dbf::Table t = dbf::Table::open(path);
    dbf::setHideDeleted(true);
    PayStandards hidden = PayStandards::fromTable(t);
    // The switch is not tied to one table and takes effect when rows are read, so it is set before
    // each fromTable call. The object named hidden keeps the two rows it has already read after
    // the switch goes off.
    dbf::setHideDeleted(false);
    PayStandards shown = PayStandards::fromTable(t);
    ASSERT_EQ(hidden.rows().size(), 2);
    EXPECT_EQ(hidden.rows()[1].grade, u"780"_s);
    // The record is the position in the file and not in the list: 780 is second among the rows
    // read but is still record 2, counted from 0.
    EXPECT_EQ(hidden.rows()[1].record, 2);
    // With 790 hidden, the row before 780 is 800, so a deleted grade does not count as a step.
    EXPECT_EQ(hidden.gradeAbove(u"公", u"780")->grade, u"800"_s);
    EXPECT_EQ(shown.rows().size(), 3);
    EXPECT_EQ(shown.basePay(u"公", u"790").pay, 2);
}
