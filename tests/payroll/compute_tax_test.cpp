// The withholding step: taxable income, tax and the supplementary premium.
#include "payroll/compute_support.h"

namespace lorq::payroll::test {
namespace {

// Runs computeTax over a table of arranged inputs and compares the taxable income, tax and premium
// it leaves on the row. Each case starts from a fresh row and from the default staff and unit
// records, which its function then alters, so a case states only what differs from the defaults.
// Two further tests check the table method before the withholding rules, and the pension extra as
// it reaches taxable income through the whole fixed pay computation.
struct TaxCase {
    const char* why;
    // Changes the three inputs in place before computeTax sees them.
    std::function<void(FixedPayRow&, StaffRecord&, UnitRates&)> arrange;
    int64_t taxable;
    int64_t tax;
    int64_t premium;
};

// A row whose pay is only base pay, of a person insured for health at the unit.
void pay(FixedPayRow& r, int64_t amount) {
    r.月支薪額 = amount;
    // A non-zero 健額 keeps the expected premium at 0. Cases about the premium set 月支薪額 alone and
    // leave this field untouched.
    r.健額 = 45800;
}

// Every kind of amount that enters taxable income, and the values of the switches.
void everything(FixedPayRow& r, StaffRecord& s) {
    // The amounts differ from one another, so one that is left out or counted twice shows in the
    // sum.
    r.月支薪額 = 30000;
    r.專業加給 = 20000;
    r.主管加給 = 5000;
    r.地域加給 = 3000;
    r.技術 = 2000;
    r.警勤 = 1000;
    r.原月支薪額 = 700;
    r.原專業加給 = 600;
    // Counted together with 主管加給, as the 5400 in the sums below; 主稅 = 0 removes both.
    r.原主管加給 = 400;
    r.退自 = 1500;
    r.自提勞退 = 900;
    r.自提儲金 = 800;
    r.健額 = 45800;
    s.抵扣 = 1000;
    // With 公 the 800 of 自提儲金 is subtracted; the case that changes this to 員 ends 800 higher, at
    // 59300.
    s.區月 = QStringLiteral("公");
    s.退 = 1;
    s.離儲 = 1;
}

const std::vector<TaxCase> kTax = {
    {"100000 with no dependants: A = 623000, b = 33460",
     [](FixedPayRow& r, StaffRecord&, UnitRates&) { pay(r, 100000); }, 100000, 2780, 0},
    {"100499 is taken down to 100000", [](FixedPayRow& r, StaffRecord&, UnitRates&) { pay(r, 100499); },
     100499, 2780, 0},
    {"two dependants: A = 429000, b = 21450, and 1780 is under the 2000 rule",
     [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         pay(r, 100000);
         s.扶養 = 2;
     },
     100000, 0, 0},
    {"an A above 稅_a5 is taxed in the fifth bracket",
     [](FixedPayRow& r, StaffRecord&, UnitRates&) { pay(r, 500000); },
     // A = 5423000: INT((5423000 × 0.40 − 911700) / 120) × 10
     500000, 104790, 0},
    {"the second bracket at A = 599000", [](FixedPayRow& r, StaffRecord&, UnitRates&) { pay(r, 98000); },
     98000, 2540, 0},
    {"an A in a gap between the brackets is not taxed",
     [](FixedPayRow& r, StaffRecord&, UnitRates& u) {
         pay(r, 98000);
         // A stays 599000 as in the case before, but the raised bound leaves it in no bracket, so
         // the tax falls from 2540 to 0.
         u.稅_a2 = 600000;
     },
     98000, 0, 0},
    {"a negative A gives a negative b and no tax", [](FixedPayRow& r, StaffRecord&, UnitRates&) { pay(r, 30000); },
     30000, 0, 0},
    {"the personal minimum over a computed 0", [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         pay(r, 30000);
         s.稅 = 3000;
     },
     30000, 3000, 0},
    {"the personal minimum does not lower a higher tax", [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         pay(r, 100000);
         s.稅 = 2500;
     },
     100000, 2780, 0},
    {"method 0 is the table method", [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         pay(r, 100000);
         s.扣方 = 0;
     },
     100000, 2780, 0},
    {"the flat rate truncates: 45999 gives 2299", [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         pay(r, 45999);
         // 45999 × 0.05 = 2299.95, cut to 2299. The income is not first taken down to a full
         // thousand as in the table method.
         s.扣方 = 2;
     },
     45999, 2299, 0},
    {"the flat rate on 40000 gives 2000, which is not withheld", [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         pay(r, 40000);
         // Exactly 2000 is still dropped, so withholding starts above it.
         s.扣方 = 2;
     },
     40000, 0, 0},
    {"method 3 withholds nothing and leaves no taxable income, minimum or not",
     [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         pay(r, 100000);
         s.扣方 = 3;
         s.稅 = 3000;
     },
     0, 0, 0},
    {"an unknown method withholds nothing", [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         pay(r, 100000);
         // Unlike method 3, the taxable income stays on the row.
         s.扣方 = 4;
     },
     100000, 0, 0},
    {"every addition and subtraction with every switch on",
     [](FixedPayRow& r, StaffRecord& s, UnitRates&) { everything(r, s); },
     // 30000 + 20000 − 1000 + 700 + 600 − 900 − 1500 + 5400 + 3000 + 2000 + 1000 − 800
     58500, 0, 0},
    {"switches off: no pension subtraction, no taxable allowances",
     [](FixedPayRow& r, StaffRecord& s, UnitRates& u) {
         everything(r, s);
         u.撫 = 0;
         u.主稅 = 0;
         u.地稅 = 0;
         u.技稅 = 0;
         u.警稅 = 0;
     },
     // 30000 + 20000 − 1000 + 700 + 600 − 900 − 800
     48600, 0, 0},
    {"savings stay in taxable income unless a civil servant outside the fund",
     [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         everything(r, s);
         s.區月 = QStringLiteral("員");
     },
     59300, 0, 0},
    {"免稅比 0.2 taxes ROUND(80 %) of the sum", [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         everything(r, s);
         s.免稅比 = dec("0.2");
         // The extra 1 gives the product a fraction: 58500 × 0.8 is a whole number and could not
         // tell rounding from truncation.
         r.月支薪額 += 1; // 58501 × 0.8 = 46800.8
     },
     46801, 0, 0},
    {"a sum below 0 is taxed as 0", [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         pay(r, 500);
         s.抵扣 = 1000;
     },
     0, 0, 0},
    {"a person not insured at the unit pays the supplementary premium",
     [](FixedPayRow& r, StaffRecord&, UnitRates&) { r.月支薪額 = 30000; },
     // ROUND(30000 × 0.0211)
     30000, 0, 633},
    {"at exactly the minimum wage", [](FixedPayRow& r, StaffRecord&, UnitRates&) { r.月支薪額 = 28590; },
     28590, 0, 603},
    {"below the minimum wage", [](FixedPayRow& r, StaffRecord&, UnitRates&) { r.月支薪額 = 28589; }, 28589, 0, 0},
    {"exempt from the supplementary premium", [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         r.月支薪額 = 30000;
         s.免二 = 1;
     },
     30000, 0, 0},
    {"a row with no taxable income never pays it", [](FixedPayRow& r, StaffRecord& s, UnitRates&) {
         r.月支薪額 = 30000;
         s.扣方 = 3;
     },
     0, 0, 0},
    {"a unit that does not withhold keeps the row's income and tax; the premium is still computed",
     [](FixedPayRow& r, StaffRecord&, UnitRates& u) {
         u.稅 = 0;
         r.月支薪額 = 100000;
         // The premium follows this kept income, not the 100000 of pay: 40000 × 0.0211 = 844. The
         // 99 set below is overwritten.
         r.所得 = 40000;
         r.稅 = 1234;
         r.補充保費 = 99;
     },
     40000, 1234, 844},
};

TEST(ComputeTax, TaxableIncomeTaxAndSupplementaryPremium) {
    for (const TaxCase& c : kTax) {
        // Built anew for each case, so nothing a case arranges reaches the next.
        FixedPayRow row;
        StaffRecord staff = staffRecord();
        UnitRates unit = unitRates();
        c.arrange(row, staff, unit);
        computeTax(row, staff, unit);
        EXPECT_EQ(row.所得, c.taxable) << c.why;
        EXPECT_EQ(row.稅, c.tax) << c.why;
        EXPECT_EQ(row.補充保費, c.premium) << c.why;
    }
}

TEST(ComputeTax, TableMethodBeforeTheWithholdingRules) {
    // The annual tax's monthly share, cut to tens, before the 2000 rule: the figures of the
    // worked examples.
    const UnitRates u = unitRates();
    // INT(33460 / 120) = 278, times 10.
    EXPECT_EQ(tableMethodTax(100000, 0, u), 2780);
    EXPECT_EQ(tableMethodTax(100000, 2, u), 1780);
    // The quotient, about −90.4, is cut toward zero; rounding down would give −910.
    EXPECT_EQ(tableMethodTax(30000, 0, u), -900); // INT(−10850 / 120) × 10
}

TEST(ComputeTax, ThePensionExtraLowersTaxableIncome) {
    // 退自 holds the voluntary extra of a new-scheme member, and the whole of it is taken off.
    const auto a2 = standards();
    Scenario s;
    s.staff.區月 = QStringLiteral("公");
    s.staff.月支 = QStringLiteral("590");
    s.staff.新制退撫 = 1;
    s.staff.私退撫自付 = 1000;
    // Goes through computeFixedPay, so 退自 has to be filled before taxable income is derived from
    // it: 44970 − 5722 = 39248.
    const FixedPayRow row = computeFixedPay(inputsOf(s, a2), s.month);
    EXPECT_EQ(row.退自, 5722);
    EXPECT_EQ(row.所得, 44970 - 5722);
}

} // namespace
} // namespace lorq::payroll::test
