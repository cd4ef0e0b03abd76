#include "payroll/fixed_pay.h"
#include "platform/core/big5.h"
#include "data/release_values.h"
#include "platform/core/rocdate.h"

namespace lorq::payroll {

QString PayMonth::key() const { return roc::monthKey(rocYear, month); }

int PayMonth::days() const {
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return (1911 + rocYear) % 4 == 0 ? 29 : 28;
    default: return 31;
    }
}

namespace {

// With the previous standard shown apart, the current part of a pay item is what lies above
// the previous standard; otherwise the previous part is not kept.
void splitPrevious(int64_t& current, int64_t& previous, const UnitRates& unit) {
    if (unit.上 == 1)
        current -= previous;
    else
        previous = 0;
}

// The civil-service pension fund contribution, from the grade's standard amount of this year
// (neither multiplied by 月支比 nor split by 上).
void pensionFund(FixedPayRow& row, const PersonInputs& in, const master::BasePay& grade) {
    const UnitRates& u = in.unit;
    const StaffRecord& s = in.staff;
    const bool member = text::beginsLiteral(s.區月, u"公") || text::beginsLiteral(s.區月, u"警") ||
                        text::beginsLiteral(s.區月, u"軍") || text::beginsLiteral(s.區月, u"教");
    if (u.撫 != 1 || !member || s.退 != 0) return;
    const data::ReleaseValues& rv = data::releaseValues();
    const Decimal rate = (u.校名 == rv.provincialUnitName && text::beginsLiteral(s.支薪, u"3"))
                             ? rv.provincialClass3PensionRate
                             : u.撫_比;
    const int64_t total = store(Decimal(grade.pay) * u.撫_倍 * rate);
    row.退自 = store(Decimal(total) * u.撫_自);
    row.補助退撫 = total - row.退自;
    if (s.新制退撫 == 1) row.退自 = store(Decimal(row.退自) + s.私退撫自付);
}

// Days of a month told by its number alone: February has 28 in every year.
int daysByMonthNumber(int month) {
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return 28;
    default: return 31;
    }
}

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

} // namespace

Decimal senioritySteps(const QDate& hired, const PayMonth& month) {
    if (!hired.isValid()) return Decimal();
    int year = 0, hiredMonth = 0;
    hired.getDate(&year, &hiredMonth, nullptr);
    // The hire year is read from its two-digit form: 00 to 49 are ROC 100 to 149, 50 to 99
    // are ROC 50 to 99.
    const int twoDigits = ((roc::rocYear(year) % 100) + 100) % 100;
    const int hireYear = twoDigits <= 49 ? 100 + twoDigits : twoDigits;
    const int64_t months = 12 * int64_t(month.rocYear - hireYear) + (month.month - hiredMonth);
    return Decimal::fromRaw(2, 2) * Decimal(floorDiv(months, 12));
}

int64_t regionalAllowance(const FixedPayRow& row, const PersonInputs& in, const PayMonth& month) {
    const UnitRates& u = in.unit;
    const StaffRecord& s = in.staff;
    Decimal k = senioritySteps(s.日, month);

    // In the anniversary month the year just completed counts only from the hire day on.
    int monthDays = 0, daysBefore = 0;
    if (s.日.isValid()) {
        int hiredMonth = 0, hiredDay = 0;
        s.日.getDate(nullptr, &hiredMonth, &hiredDay);
        if (month.month == hiredMonth) {
            monthDays = daysByMonthNumber(month.month);
            daysBefore = hiredDay - 1;
        }
    }

    Decimal amount, cap;
    bool level = true;
    if (s.地加級別 == 1) {
        amount = u.地;
        cap = u.地上;
    } else if (s.地加級別 == 2) {
        amount = u.地2;
        cap = u.地上2;
    } else if (s.地加級別 == 3) {
        amount = u.地3;
        cap = u.地上3;
    } else {
        level = false;
    }

    int64_t result = 0;
    if (level) {
        const Decimal pay = Decimal(row.月支薪額 + row.原月支薪額);
        const Decimal step = Decimal::fromRaw(2, 2);
        if (daysBefore != 0 && k <= cap) {
            // P × (k − 0.02 × d1 / d), as one exact quotient before the rounding.
            const Decimal numerator = pay * (k * Decimal(monthDays) - step * Decimal(daysBefore));
            result = store(amount + numerator.divided(Decimal(monthDays), 16).roundHalfAway(0));
        } else {
            if (k > cap) k = cap;
            result = store(amount + (pay * k).roundHalfAway(0));
        }
    }
    if (Decimal(result) < u.地) result = store(u.地);
    return result;
}

void computePayItems(FixedPayRow& row, const PersonInputs& in, const PayMonth& month) {
    const UnitRates& u = in.unit;
    const StaffRecord& s = in.staff;
    const master::PayStandards& a2 = in.standards;

    // Base pay, dues and the pension fund, from the base grade row.
    if (!s.區月.isEmpty() && !s.月支.isEmpty()) {
        const master::BasePay grade = a2.basePay(s.區月, s.月支);
        row.月支薪額 = store(Decimal(grade.pay) * s.月支比);
        row.原月支薪額 = store(Decimal(grade.previous) * s.月支比);
        splitPrevious(row.月支薪額, row.原月支薪額, u);
        if (u.警 == 1 && s.警 != 1) row.警察互助 = store(Decimal(grade.policeMutualAid) * u.警_比);
        if (u.助 == 1 && s.福 != 1) row.福利互助 = store(Decimal(grade.mutualAid) * u.助_比);
        if (grade.found) pensionFund(row, in, grade);
    }

    // Professional allowance.
    if (!s.區專.isEmpty() && !s.專業.isEmpty()) {
        const master::Allowance a = a2.professional(s.區專, s.專業, s.月支);
        row.專業加給 = store(Decimal(a.amount) * s.專業比);
        row.原專業加給 = store(Decimal(a.previous) * s.專業比);
        splitPrevious(row.專業加給, row.原專業加給, u);
    }

    // Supervisory allowance.
    if (!s.區主.isEmpty() && !s.主管.isEmpty()) {
        const master::Supervisory a = a2.supervisory(s.區主, s.主管);
        row.主管加給 = store(Decimal(a.amount) * s.主管比);
        row.原主管加給 = store(Decimal(a.previous) * s.主管比);
        splitPrevious(row.主管加給, row.原主管加給, u);
    }

    // Regional allowance.
    if (u.地 > 0 && s.地 == 0 && !text::isLiteral(s.no, u"00000"))
        row.地域加給 = regionalAllowance(row, in, month);

    // Technical and police-duty allowances of a police post, as stored.
    if (!s.技術.isEmpty()) row.技術 = a2.technical(s.技術);
    if (!s.警勤.isEmpty()) row.警勤 = a2.danger(s.警勤);
}

FixedPayRow computeFixedPay(const PersonInputs& in, const PayMonth& month) {
    return computeFixedPay(in, month, month.key());
}

FixedPayRow computeFixedPay(const PersonInputs& in, const PayMonth& month, const QString& monthKey) {
    FixedPayRow row;
    row.年月 = monthKey;
    row.no = in.staff.no;
    computePayItems(row, in, month);
    computeInsurance(row, in);
    computeLabourPension(row, in);
    computeSeparationSavings(row, in);
    computeTax(row, in.staff, in.unit);
    return row;
}

} // namespace lorq::payroll
