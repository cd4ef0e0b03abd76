#include "allowance_support.h"
#include "allowances/leave.h"

using namespace lorq;
using namespace lorq::test;
using dbf::Table;

namespace {

// Two persons whose pay sum is S = 45,800: the 240-hour rate ROUND(190.83) × 8 = 1,528, the
// 30-day rate ROUND(1,526.67) = 1,527. 王一 is civil-service insured, 林二 labour-insured.
class LeaveLedger : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        writeCodeTables();
        writeTable("a2", {{{u8("區分"), v("員")}, {u8("薪額"), v("458")}, {u8("月支"), n("45800")}}});
        Row person{{u8("支薪"), v("1")}, {u8("區月"), v("員")}, {u8("月支"), v("458")}, {u8("月支比"), n("1")},
                   {u8("單位"), v("總務處")}, {u8("職稱"), v("幹事")}};
        Row one = person, two = person;
        one << std::pair{u8("no"), v("00001")} << std::pair{u8("姓名"), v("王一")} << std::pair{u8("保險"), v("公保")};
        two << std::pair{u8("no"), v("00002")} << std::pair{u8("姓名"), v("林二")} << std::pair{u8("保險"), v("勞保")};
        writeTable("b1", {one, two});
        writeTable("c5", {});
        setUnit({{u8("休_月"), n("1")}, {u8("休_專"), n("0")}, {u8("休_主"), n("0")}, {u8("休_地"), n("0")},
                 {u8("休_技"), n("0")}, {u8("休_警"), n("0")}, {u8("休_稅"), n("1")}, {u8("補單"), n("600")}});
        auto o = [](const char* t, dbf::OpenMode m = dbf::OpenMode::Shared) {
            return Table::open(root::table(QStringLiteral("dbf/") + u8(t)), m);
        };
        a1 = o("a1"), a2 = o("a2"), b1 = o("b1"), c5 = o("c5", dbf::OpenMode::Exclusive);
        a6 = o("a6"), a7 = o("a7"), a9 = o("a9");
        work = std::make_unique<allowances::LeaveWork>(a1, a2, b1, c5, a6, a7, a9);
    }
    void taxableSwitch(const char* on) { a1.setValues(a1.visibleRows().first(), {{u8("休_稅"), n(on)}}); }
    // 年月/no: 單 × 天 + 補單 × 補天 = 應稅 of every row.
    QStringList rows() const {
        QStringList out;
        for (int r : c5.visibleRows())
            out << c5.trimmed(r, u"年月") + u'/' + c5.trimmed(r, u"no") + u':' + QString::number(c5.integer(r, u"單")) +
                       u'x' + c5.number(r, u"天").normalized().toString() + u'+' +
                       QString::number(c5.integer(r, u"補單")) + u'x' + c5.number(r, u"補天").normalized().toString() +
                       u'=' + QString::number(c5.integer(r, u"應稅"));
        return out;
    }
    Table a1, a2, b1, c5, a6, a7, a9;
    std::unique_ptr<allowances::LeaveWork> work;
};

} // namespace

// A rate of 1,528 with 2.5 days and 1.5 subsidy days at 600: 3,820 + 900 = 4,720 taxable when
// the days' pay is taxable, the subsidy's 900 alone when it is not.
TEST_F(LeaveLedger, DaysAndSubsidyDaysMakeTheTaxableAmount) {
    EXPECT_EQ(work->editDays(u8("11412"), u8("00001"), Decimal::fromString(u"2.5")), 1528);
    work->editSubsidyDays(u8("11412"), u8("00001"), Decimal::fromString(u"1.5"));
    EXPECT_EQ(rows(), QStringList{u8("11412/00001:1528x2.5+600x1.5=4720")});
    taxableSwitch("0");
    work->editSubsidyDays(u8("11412"), u8("00001"), Decimal::fromString(u"1.5"));
    EXPECT_EQ(rows(), QStringList{u8("11412/00001:1528x2.5+600x1.5=900")});
    taxableSwitch("1");
    // Days back to 0: the row stays for its subsidy day, with the subsidy alone taxable.
    EXPECT_EQ(work->editDays(u8("11412"), u8("00001"), Decimal()), 0);
    EXPECT_EQ(rows(), QStringList{u8("11412/00001:1528x0+600x1.5=900")});
    // A row without subsidy days goes when its days go.
    work->editDays(u8("11412"), u8("00002"), Decimal(1));
    work->editDays(u8("11412"), u8("00002"), Decimal());
    EXPECT_EQ(rows(), QStringList{u8("11412/00001:1528x0+600x1.5=900")});
}

// The default days replace every listed person's days and keep the subsidy days; the
// labour-insured employee of a category other than 工 gets the 30-day rate with the box
// "依勞基法" unticked, while a days edit gives him the 240-hour rate.
TEST_F(LeaveLedger, DefaultDaysAndTheThirtyDayRate) {
    work->editDays(u8("11412"), u8("00001"), Decimal(5));
    work->editSubsidyDays(u8("11412"), u8("00001"), Decimal(1));
    EXPECT_EQ(work->editDays(u8("11412"), u8("00002"), Decimal(1)), 1528);
    work->defaultDays(u8("11412"), work->personList(b1.visibleRows(), u8("11412")), Decimal(2));
    EXPECT_EQ(rows(), (QStringList{u8("11412/00001:1528x2+600x1=3656"), u8("11412/00002:1527x2+0x0=3054")}));
}
