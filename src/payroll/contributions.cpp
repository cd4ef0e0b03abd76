#include "payroll/fixed_pay.h"
#include "platform/core/big5.h"

namespace lorq::payroll {

namespace {
// The employee's part of the separation savings of a civil servant outside the pension fund.
const Decimal kCivilSavingsEmployeeShare = Decimal::fromRaw(35, 2);
} // namespace

void computeLabourPension(FixedPayRow& row, const PersonInputs& in) {
    const StaffRecord& s = in.staff;
    const UnitRates& u = in.unit;
    if (s.勞退 == 1) {
        // New system: on the given wage, else on the health insured amount.
        const Decimal base = s.勞退額 != 0 ? s.勞退額 : Decimal(row.健額);
        row.公提勞退 = store(base * u.勞退);
        row.自提勞退 = store(base * s.勞退比);
    } else if (s.勞退 == 2) {
        // Old system: on the given wage, else on the current parts of the pay items.
        const Decimal base = s.勞退額 != 0 ? s.勞退額 : Decimal(row.月支薪額 + row.專業加給 + row.地域加給);
        row.勞退舊 = store(base * u.勞退舊);
    }
}

void computeSeparationSavings(FixedPayRow& row, const PersonInputs& in) {
    const StaffRecord& s = in.staff;
    const UnitRates& u = in.unit;
    if (s.離儲 != 1) return;
    if (text::beginsLiteral(s.區月, u"公") && s.退 == 1) {
        // A civil servant outside the pension fund: twice the current part of base pay.
        const int64_t total = store(Decimal(row.月支薪額) * Decimal(2) * u.離儲);
        row.自提儲金 = store(Decimal(total) * kCivilSavingsEmployeeShare);
        row.公提儲金 = total - row.自提儲金;
    } else {
        const int64_t pay = row.月支薪額 + row.專業加給 + row.原月支薪額 + row.原專業加給 + row.地域加給;
        const int64_t total = store(Decimal(pay) * u.離儲);
        row.自提儲金 = store(Decimal(total).divided(Decimal(2), 1));
        row.公提儲金 = total - row.自提儲金;
    }
}

} // namespace lorq::payroll
