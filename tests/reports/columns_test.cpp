// The editor rules of the report column layout, from the clerk's actions to the slots.
#include "reports/columns.h"
#include <gtest/gtest.h>

namespace lorq::reports {
namespace {

// "n name" for every filled slot 1..12 of a side, joined by ", ".
QString slotText(const ColumnLayout& l, Side side) {
    QStringList out;
    for (int n = 1; n <= kSlots; ++n)
        if (l.slot(side, n).filled()) out << QStringLiteral("%1 %2").arg(n).arg(l.slot(side, n).name);
    return out.join(QStringLiteral(", "));
}

TEST(ColumnLayoutRules, FixedDeductionSetsFollowTheUnitSwitchesAndTheMonth) {
    struct Case {
        FixedConditions c;
        const char* expected;
    };
    auto cond = [](bool pension, bool aid, bool police, bool savings, bool labour, bool supplementary) {
        FixedConditions c;
        c.pensionFund = pension;
        c.mutualAid = aid;
        c.policeAid = police;
        c.savings = savings;
        c.labourPension = labour;
        c.supplementary = supplementary;
        return c;
    };
    const QList<Case> cases = {
        // Nothing added: no re-placing, 應扣勞保 stays in slot 2.
        {cond(0, 0, 0, 0, 0, 0), "1 應扣公保, 2 應扣勞保, 3 應扣健保"},
        {cond(1, 0, 0, 0, 0, 0), "1 應扣公保, 2 應扣退撫, 3 應扣健保, 4 應扣勞保"},
        // 福利互助 has its own slot 5; slot 2 stays free.
        {cond(0, 1, 0, 0, 0, 0), "1 應扣公保, 3 應扣健保, 4 應扣勞保, 5 福利互助"},
        {cond(0, 1, 1, 0, 0, 0), "1 應扣公保, 2 警察互助, 3 應扣健保, 4 應扣勞保, 5 福利互助"},
        {cond(0, 0, 0, 1, 0, 1), "1 應扣公保, 2 自提儲金, 3 應扣健保, 4 應扣勞保, 5 補充保費"},
        {cond(1, 1, 1, 1, 1, 1),
         "1 應扣公保, 2 應扣退撫, 3 應扣健保, 4 應扣勞保, 5 福利互助, 6 警察互助, 7 自提儲金, 8 自提勞退, 9 補充保費"},
    };
    for (const Case& c : cases) {
        ColumnLayout l;
        WorkList work;
        chooseDeduction(l, work, kFixedDeductions, c.c);
        EXPECT_EQ(slotText(l, Side::Deduction), QString::fromUtf8(c.expected));
    }
}

TEST(ColumnLayoutRules, RemovalsAndAdditionsKeepFixedSlotsAndCloseUpTheRest) {
    FixedConditions police;
    police.policeAid = true;
    ColumnLayout l;
    WorkList work;
    chooseDeduction(l, work, kFixedDeductions, police);
    ASSERT_EQ(slotText(l, Side::Deduction), QStringLiteral("1 應扣公保, 2 警察互助, 3 應扣健保, 4 應扣勞保"));
    removeSlot(l, work, Side::Deduction, 1);
    EXPECT_EQ(slotText(l, Side::Deduction), QStringLiteral("1 警察互助, 3 應扣健保, 4 應扣勞保"));

    // A non-fixed 福利互助 takes slot 5 from 警察互助, which drops out.
    FixedConditions pension;
    pension.pensionFund = true;
    chooseDeduction(l, work, kFixedDeductions, pension);
    chooseDeduction(l, work, QStringLiteral("警察互助"), {});
    ASSERT_EQ(slotText(l, Side::Deduction), QStringLiteral("1 應扣公保, 2 應扣退撫, 3 應扣健保, 4 應扣勞保, 5 警察互助"));
    chooseDeduction(l, work, QStringLiteral("福利互助"), {});
    EXPECT_EQ(slotText(l, Side::Deduction), QStringLiteral("1 應扣公保, 2 應扣退撫, 3 應扣健保, 4 應扣勞保, 5 福利互助"));
    EXPECT_EQ(l.slot(Side::Deduction, 5).kind, int(SlotKind::NonFixed));
    // A name already laid out is not added again, whatever its kind.
    chooseDeduction(l, work, QStringLiteral("應扣健保"), {});
    EXPECT_EQ(slotText(l, Side::Deduction), QStringLiteral("1 應扣公保, 2 應扣退撫, 3 應扣健保, 4 應扣勞保, 5 福利互助"));

    // A click on an empty box after a bare fixed set re-places it.
    chooseDeduction(l, work, kFixedDeductions, {});
    removeSlot(l, work, Side::Deduction, 9);
    EXPECT_EQ(slotText(l, Side::Deduction), QStringLiteral("1 應扣公保, 3 應扣健保, 4 應扣勞保"));
    EXPECT_EQ(work.size(), 3);
}

TEST(ColumnLayoutRules, PayableSideWithThePreviousStandardFillsFreeSlotsBelowSevenFirst) {
    FixedConditions c;
    c.previousStandard = true;
    ColumnLayout l;
    WorkList work;
    choosePayable(l, work, QStringLiteral("考績獎金"), c);
    choosePayable(l, work, kFixedPayable, c); // the fixed set starts the side afresh
    EXPECT_EQ(slotText(l, Side::Payable), QStringLiteral("1 月支薪額, 2 專業加給, 3 主管加給, 7 原月支薪額, 8 原專業加給, 9 原主管加給"));
    for (const char* item : {"甲", "乙", "丙", "丁", "戊", "己", "庚"}) choosePayable(l, work, QString::fromUtf8(item), c);
    EXPECT_EQ(slotText(l, Side::Payable),
              QStringLiteral("1 月支薪額, 2 專業加給, 3 主管加給, 4 甲, 5 乙, 6 丙, 7 原月支薪額, 8 原專業加給, "
                             "9 原主管加給, 10 丁, 11 戊, 12 己"));
    EXPECT_FALSE(l.slot(Side::Payable, 13).filled());

    // A non-fixed item named like a fixed one is a column of its own.
    ColumnLayout m;
    choosePayable(m, work, kFixedPayable, {});
    choosePayable(m, work, QStringLiteral("主管加給"), {});
    choosePayable(m, work, QStringLiteral("主管加給"), {});
    EXPECT_EQ(slotText(m, Side::Payable), QStringLiteral("1 月支薪額, 2 專業加給, 3 主管加給, 4 主管加給"));
    EXPECT_EQ(m.slot(Side::Payable, 3).kind, 1);
    EXPECT_EQ(m.slot(Side::Payable, 4).kind, 3);

    FixedConditions all;
    all.regional = all.technical = all.danger = true;
    choosePayable(m, work, kFixedPayable, all);
    EXPECT_EQ(slotText(m, Side::Payable), QStringLiteral("1 月支薪額, 2 專業加給, 3 主管加給, 4 地域加給, 5 技術加給, 6 危險加給"));
    FixedConditions technicalOnly;
    technicalOnly.technical = true;
    choosePayable(m, work, kFixedPayable, technicalOnly);
    EXPECT_EQ(slotText(m, Side::Payable), QStringLiteral("1 月支薪額, 2 專業加給, 3 主管加給, 4 技術加給"));
}

TEST(ColumnLayoutRules, NameToFieldRule) {
    EXPECT_EQ(fixedField(Side::Payable, QStringLiteral("技術加給")), QStringLiteral("技術"));
    EXPECT_EQ(fixedField(Side::Payable, QStringLiteral("危險加給 ")), QStringLiteral("警勤"));
    EXPECT_EQ(fixedField(Side::Payable, QStringLiteral("月支薪額")), QStringLiteral("月支薪額"));
    EXPECT_EQ(fixedField(Side::Deduction, QStringLiteral("應扣退撫")), QStringLiteral("自付退撫"));
    EXPECT_EQ(fixedField(Side::Deduction, QStringLiteral("補充保費")), QStringLiteral("補充保費"));
}

} // namespace
} // namespace lorq::reports
