#pragma once
#include "master/standards.h"
#include "payroll/fixed_pay_row.h"
#include "payroll/records.h"
#include "platform/core/decimal.h"

// The monthly fixed-pay computation of one person: the pay items and dues, the insurance
// premiums, the pension and savings contributions and the withholding, in a fixed order;
// the withholding step alone, for corrections; and the partial-month proration.
//
// Every function reads only the person's staff record and override, the unit record and
// the pay standards it is given, so the order in which persons are computed changes no
// result. Amounts are exact decimals throughout; ROUND below means half away from zero.
namespace lorq::payroll {

// The pay month: ROC year and month number.
struct PayMonth {
    int rocYear = 0;
    int month = 0;
    // The month key: the year without leading blanks and the two-digit month ("11402").
    QString key() const;
    // Days of the month of the ROC calendar (February 29 days in a leap year).
    int days() const;
};

// What the computation of one person works from.
struct PersonInputs {
    const UnitRates& unit;
    const master::PayStandards& standards;
    const StaffRecord& staff;
    const InsuredOverride* override = nullptr; // the person's b2 row, nullptr when none
};

// The whole computation (計算): a new row for the month, every step in order, ending with
// the withholding step.
FixedPayRow computeFixedPay(const PersonInputs& in, const PayMonth& month);
// The same with the month's key made once by the caller, which a month of staff shares.
FixedPayRow computeFixedPay(const PersonInputs& in, const PayMonth& month, const QString& monthKey);

// The steps, in the order computeFixedPay runs them.
// Base pay, dues and pension fund; professional and supervisory allowances; regional,
// technical and police-duty allowances.
void computePayItems(FixedPayRow& row, const PersonInputs& in, const PayMonth& month);
// The regional allowance of the person in the month, given the row's base pay.
int64_t regionalAllowance(const FixedPayRow& row, const PersonInputs& in, const PayMonth& month);
// The seniority factor: 2 % per full year of service from the hire month to the pay month.
Decimal senioritySteps(const QDate& hired, const PayMonth& month);
// The health insured amount; the civil-service and labour insurance with the share
// factor; the health premiums.
void computeInsurance(FixedPayRow& row, const PersonInputs& in);
// The labour pension and the separation savings.
void computeLabourPension(FixedPayRow& row, const PersonInputs& in);
void computeSeparationSavings(FixedPayRow& row, const PersonInputs& in);
// The labour insurance premiums on `days` of 30 (30 for the full month), from the row's
// 健額 and the override.
void computeLabourInsurance(FixedPayRow& row, const PersonInputs& in, const Decimal& days);

// The withholding step (稅計): taxable income 所得 and tax 稅 when the unit withholds,
// and the supplementary premium 補充保費 at every call, from the row's current amounts.
void computeTax(FixedPayRow& row, const StaffRecord& staff, const UnitRates& unit);
// The table method's tax on a month's taxable income with the given dependants, before
// the 2000 rule and the personal minimum.
int64_t tableMethodTax(int64_t taxable, const Decimal& dependants, const UnitRates& unit);

// The day counts of a partial month.
struct DayCounts {
    Decimal monthDays = 30; // N: the divisor of the three counts below
    Decimal paid = 30;      // d: pay items, dues, pension fund, civil-service insurance
    Decimal health = 30;    // h: health premiums
    Decimal savings = 30;   // s: separation savings
    Decimal pension = 30;   // L: labour pension, of 30
    Decimal labour = 30;    // I: labour insurance, of 30
    // Every count at its default for the month: N = d = h = s = the month's days, L = I = 30.
    static DayCounts fullMonth(const PayMonth& month);
};

// The partial-month proration (調整) of a row that computeFixedPay has just computed for
// the whole month, with the same inputs.
void prorate(FixedPayRow& row, const PersonInputs& in, const DayCounts& days);
// The remark of a partial month: "本月薪資實發 " with d in 8 places and 4 decimals,
// " / " and N in 2 places.
QString partialMonthRemark(const Decimal& paid, const Decimal& monthDays);

} // namespace lorq::payroll
