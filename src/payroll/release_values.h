#pragma once
#include "platform/core/decimal.h"
#include <QString>
#include <cstdint>

namespace lorq::payroll {

// Statutory amounts and rules that are fixed with each release of the rates. A later
// release changes this table, not the steps of the computation that read it.
struct ReleaseValues {
    // Labour insurance: the highest insured salary.
    int64_t labourMaxInsured;
    // Occupational-accident insurance: the highest insured salary (in force from 2022-05-01,
    // ROC 111/05/01).
    int64_t occupationalMaxInsured;
    // The unit whose pay class 3 contributes to the pension fund at a rate of its own, and
    // that rate.
    QString provincialUnitName;
    Decimal provincialClass3PensionRate;
};

// The values of this release.
const ReleaseValues& releaseValues();

} // namespace lorq::payroll
