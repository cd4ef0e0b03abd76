// Pay-sheet corners: the twelfth slot and the unused thirteenth, one item name on both
// sides, and the order of appending.
#include "reports/paysheet.h"
#include "reports/sheet_support.h"
#include <gtest/gtest.h>

namespace lorq::reports::test {
namespace {

class PaySheetCorners : public SheetFixture {
protected:
    const PaySheetRow* person(const PaySheet& s, const char* no) {
        for (const PaySheetRow& r : s.rows)
            if (r.no == QString::fromUtf8(no)) return &r;
        return nullptr;
    }
};

TEST_F(PaySheetCorners, SlotTwelveIsReadSlotThirteenNeverAndEachSideReadsItsOwnItems) {
    staff("00001", "甲", "總務處", "組長", "1");
    staff("00002", "乙", "總務處", "幹事", "1");
    fixedRow("11305", "00001", {{"月支薪額", 30000}});
    ColumnLayout l;
    l.pay[0] = {QStringLiteral("月支薪額"), 1};
    l.pay[11] = {QStringLiteral("加班費"), 3};
    l.pay[12] = {QStringLiteral("值班費"), 3};
    l.deduct[0] = {QStringLiteral("伙食費"), 3};
    l.deduct[11] = {QStringLiteral("加班費"), 3};
    {
        dbf::Table d1 = table("d1");
        writeLayout(d1, l);
    }
    item("11305", "00001", "加班費", 1, 2000, 2000, 100);
    item("11305", "00001", "加班費", 2, 300); // a payable item taken back as a deduction
    item("11305", "00001", "值班費", 1, 700, 700, 35);
    item("11305", "00002", "伙食費", 2, 800); // 乙 enters through deduction slot 1 ...
    item("11305", "00002", "加班費", 1, 1000); // ... before payable slot 12 finds him
    const PaySheet s = buildPaySheet(Caller::Register, QStringLiteral("11305"));
    const PaySheetRow* a = person(s, "00001");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->發n[11], 2000);
    EXPECT_EQ(a->扣n[11], 300);
    EXPECT_EQ(a->發, 32000);
    EXPECT_EQ(a->稅, 100) << "the thirteenth slot's item is outside the layout";
    EXPECT_EQ(a->扣, 300 + 100);
    const PaySheetRow* b = person(s, "00002");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->發n[11], 1000);
    EXPECT_EQ(b->扣n[0], 800);
    EXPECT_EQ(b->職, QString()) << "appended for a deduction first: no title order";
}

} // namespace
} // namespace lorq::reports::test
