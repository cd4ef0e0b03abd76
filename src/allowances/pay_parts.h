#pragma once
#include "master/standards.h"
#include "payroll/records.h"
#include "platform/core/decimal.h"
#include <QDate>

// The monthly pay parts from which the hourly overtime rate and the untaken-leave daily
// rate are made, each part switched on by the unit, and the two rates themselves.
namespace lorq::allowances {

struct PayParts {
    int64_t base = 0;         // 月
    int64_t professional = 0; // 專
    int64_t supervisory = 0;  // 主
    int64_t regional = 0;     // 地
    int64_t technical = 0;    // 技
    int64_t danger = 0;       // 警
    int64_t sum() const { return base + professional + supervisory + regional + technical + danger; }
};

// Which parts count.
struct PartSwitches {
    bool base = false, professional = false, supervisory = false, regional = false, technical = false,
         danger = false;
};

// The regional allowance amounts and seniority caps of the three levels (a1.地, 地2, 地3 and
// a1.地上, 地上2, 地上3).
struct RegionalLevels {
    Decimal amount[3];
    Decimal cap[3];
};

// Whole 365-day years from the hire date to `today`, rounded down (0 without a hire date).
int64_t serviceYears(const QDate& hired, const QDate& today);

// The professional allowance's standard row of a person: 員 by grade 薪額; 公 職 工 醫 軍 警 by
// post 職務; any other category (教, 保) the row of the person's base pay. With
// `categoryBegins` the category is read as the beginning of 區專, else as the whole of it.
const master::StandardRow* professionalRow(const master::PayStandards& a2, const payroll::StaffRecord& s,
                                           bool categoryBegins);

// The parts of the hourly overtime rate: base pay, professional, supervisory allowance and
// the level-1 regional allowance ROUND(a1.地 × (1 + k)) for every person not excluded.
PayParts overtimeParts(const payroll::StaffRecord& s, const master::PayStandards& a2, const PartSwitches& on,
                       const RegionalLevels& regional, const QDate& today);

// The parts of the untaken-leave pay sum: the four of overtime (the regional one by the
// person's level, L + k × the grade's 月支) and the technical and danger allowances.
PayParts leaveParts(const payroll::StaffRecord& s, const master::PayStandards& a2, const PartSwitches& on,
                    const RegionalLevels& regional, const QDate& today);

// The rounding options of the hourly rate.
enum class RateRounding { Whole = 1, Round = 2, TwoPlaces = 3 };

// The hourly rate S / divisor by the option; 0 when the divisor is not above 0.
Decimal hourlyRate(int64_t sum, const Decimal& divisor, RateRounding rounding);

// The amount of one overtime row: ordinary hours at the rate (rounded up for a labour-insured
// person), extended hours 1-2 at four thirds and 3-4 at five thirds of the rate, each
// extended rate first rounded to whole dollars.
struct OvertimeAmount {
    int64_t ordinary = 0;  // R1
    int64_t extended1 = 0; // R2
    int64_t extended2 = 0; // R3
    int64_t total() const { return ordinary + extended1 + extended2; }
};
OvertimeAmount overtimeAmount(const Decimal& rate, const Decimal& hours, const Decimal& hours1, const Decimal& hours2,
                              QStringView insurance);

// The untaken-leave daily rates: ROUND(S / 240) × 8, and ROUND(S / 30).
int64_t rate240Hours(int64_t sum);
int64_t rate30Days(int64_t sum);

// The leave rate rules of the three callers.
enum class LeaveCaller { DaysEdit, DefaultDays, RateTable };
// Whether the 30-day rate applies: a labour-insured person (code beginning 勞保) and, by
// caller, the box "依勞基法" and a base-pay category other than 工.
bool uses30DayRate(LeaveCaller caller, QStringView insurance, QStringView baseCategory, bool labourStandardsTicked);
int64_t leaveDailyRate(LeaveCaller caller, const PayParts& parts, QStringView insurance, QStringView baseCategory,
                       bool labourStandardsTicked);

// Leading digits of a text as a number ("5兵役" reads 5, "A" and "" read 0).
int leadingNumber(QStringView text);

} // namespace lorq::allowances
