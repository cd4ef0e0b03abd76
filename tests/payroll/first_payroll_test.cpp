// The first payroll of a new installation, computed with the unit record and the pay
// standards as they ship, before the clerk has edited anything.
#include "master/standards.h"
#include "payroll/fixed_pay.h"
#include "payroll/records.h"
#include "platform/dbf/table.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::payroll;

TEST(FirstPayroll, ACivilServantOfGrade800IsInsuredOnTheWholePayAndContributesToThePensionFund) {
    dbf::Table a1 = dbf::Table::open(QStringLiteral(LORQ_TEST_RELEASE_DIR "/dbf/a1"));
    dbf::Table a2 = dbf::Table::open(QStringLiteral(LORQ_TEST_RELEASE_DIR "/dbf/a2"));
    const UnitRates unit = UnitRates::fromTable(a1);
    const master::PayStandards standards = master::PayStandards::fromTable(a2);

    StaffRecord s;
    s.no = QStringLiteral("00001");
    s.姓名 = QStringLiteral("王大明");
    s.支薪 = QStringLiteral("1");
    s.區月 = QStringLiteral("公");
    s.月支 = QStringLiteral("800");
    s.月支比 = 1;
    s.專業比 = 1;
    s.主管比 = 1;
    s.保險 = QStringLiteral("公保");
    s.保比 = 1;
    s.健保口 = 1;
    s.地 = 1;
    s.地加級別 = 1;
    s.扣方 = 1;
    const FixedPayRow row = computeFixedPay({unit, standards, s, nullptr}, PayMonth{114, 3});

    ASSERT_EQ(row.月支薪額, 61660);
    // The whole pay forms the insured amount: the bracket of 61660, not the lowest one.
    EXPECT_EQ(row.健額, standards.insuredBracket(61660));
    EXPECT_EQ(row.健額, 63800);
    EXPECT_EQ(row.健自, 990) << "63800 x 5.17% x 30%";
    EXPECT_EQ(row.補助健保, 3602) << "63800 x 5.17% x 70% x (1 + 0.56)";
    // The pension fund: 61660 x 2 x 15%, of which the person pays 35%.
    EXPECT_EQ(row.退自 + row.補助退撫, 18498);
    EXPECT_EQ(row.退自, 6474);
    EXPECT_EQ(row.補助退撫, 12024);
}
