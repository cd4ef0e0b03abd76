#include "master/standards.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QSet>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::master;
using namespace Qt::StringLiterals;

namespace {

PayStandards shipped() {
    dbf::Table t = dbf::Table::open(QStringLiteral(LORQ_TEST_RELEASE_DIR "/dbf/a2"));
    return PayStandards::fromTable(t);
}

} // namespace

// The 健保 column of a new installation is the health insurance grading, ascending from the
// first row, and nothing stored after it hides or adds a bracket.
TEST(ShippedStandards, BracketListIsTheGradingAscendingFromTheFirstRow) {
    PayStandards s = shipped();
    ASSERT_FALSE(s.isEmpty());
    QList<int64_t> list = s.bracketList();
    ASSERT_FALSE(list.isEmpty());
    for (int i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1], list[i]) << "at bracket " << i;
    // The run starts on the first row and leaves no stray value after it.
    EXPECT_EQ(s.rows().first().healthInsured, list.first());
    EXPECT_EQ(s.healthInsuredAmounts(), list);
    // The grading in force from 114/01/01: 59 grades from 28590 to 313000.
    EXPECT_EQ(list.size(), 59);
    EXPECT_EQ(list.first(), 28590);
    EXPECT_EQ(list.last(), 313000);
    EXPECT_EQ(s.insuredBracket(0), 28590);
    EXPECT_EQ(s.insuredBracket(1'000'000), 313000);
    // The login refresh leaves a list that already holds its top brackets alone.
    EXPECT_TRUE(list.contains(156400));
    EXPECT_TRUE(list.contains(189500));
    // Leaving the pay standards screen removes rows without pay: none may carry a bracket.
    for (const StandardRow& r : s.rows())
        EXPECT_TRUE(r.carriesPay()) << r.category.toStdString() << " " << r.grade.toStdString() << r.post.toStdString();
}

// Grade rows of a category stand in one stretch, highest grade first.
TEST(ShippedStandards, GradesOfEachCategoryAreOneStretchHighestFirst) {
    PayStandards s = shipped();
    QSet<QString> finished;
    QString current;
    int previousGrade = 0;
    for (const StandardRow& r : s.rows()) {
        if (r.grade.isEmpty()) continue;
        if (r.category != current) {
            ASSERT_FALSE(finished.contains(r.category)) << "second stretch of " << r.category.toStdString();
            if (!current.isEmpty()) finished.insert(current);
            current = r.category;
            previousGrade = 0;
        }
        bool ok = false;
        int grade = r.grade.toInt(&ok);
        ASSERT_TRUE(ok) << r.grade.toStdString();
        if (previousGrade) {
            EXPECT_LT(grade, previousGrade) << r.category.toStdString() << " " << grade;
        }
        previousGrade = grade;
        // Staff insured under 公保 take the grade's base pay as their insured amount.
        EXPECT_EQ(r.civilInsured, r.basePay) << r.category.toStdString() << " " << grade;
        // The civil servants' standard ships without an earlier one; the teachers' 114
        // standard carries the 113 table as its previous standard.
        if (r.category == u"教") {
            EXPECT_GT(r.prevBasePay, 0) << grade;
            EXPECT_LE(r.prevBasePay, r.basePay) << grade;
        } else {
            EXPECT_EQ(r.prevBasePay, 0);
        }
    }
    // The whole teacher table, 770 down to 120.
    const QStringList teacher = s.grades(u"教");
    ASSERT_EQ(teacher.size(), 36);
    EXPECT_EQ(teacher.first(), u"770"_s);
    EXPECT_EQ(teacher.last(), u"120"_s);
    EXPECT_EQ(s.gradeRowBeginning(u"教", u"770")->basePay, 63570);
    EXPECT_EQ(s.gradeRowBeginning(u"教", u"770")->prevBasePay, 61660);
    // The grade step order: one step up from the lowest grade to the top.
    QStringList grades = s.grades(u"公");
    ASSERT_EQ(grades.size(), 46);
    EXPECT_EQ(grades.first(), u"800"_s);
    EXPECT_EQ(grades.last(), u"160"_s);
    EXPECT_EQ(s.gradeAbove(u"公", u"160")->grade, grades[grades.size() - 2]);
    EXPECT_EQ(s.gradeAbove(u"公", u"800"), nullptr);
}

// A new installation carries the 113 standard, so the yearly update to it stays disabled.
TEST(ShippedStandards, CarriesTheStandardTheUpdateLooksFor) {
    PayStandards s = shipped();
    const StandardRow* top = s.gradeRowBeginning(u"公", u"800");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->basePay, 61660);
    EXPECT_TRUE(s.supervisoryPosts(u"公").contains(u"簡14"_s));
    EXPECT_GT(s.professional(u"公", u"委1", u"").amount, 0);
}
