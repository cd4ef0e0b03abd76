#pragma once
#include "platform/core/decimal.h"
#include <QList>
#include <QString>
#include <cstdint>
#include <utility>

namespace lorq::data {

// A statutory rate of the release that the clerk is offered at login when the unit record
// holds another value.
struct OfferedRate {
    QString field;     // the unit-record field compared and written
    Decimal value;     // the release's value
    QString effective; // from when, as the question states it
    QString question;
    QList<std::pair<QString, Decimal>> alsoWritten; // further unit-record fields that Yes writes
    // Insured amounts of the pay standards that Yes moves, in this order (from, to).
    QList<std::pair<Decimal, Decimal>> bracketMoves;
};

// Insured amounts appended to the bracket list when it lacks them: the rows after the first
// row that holds `after` get `values`.
struct BracketExtension {
    Decimal after;
    QList<Decimal> values;
};

// The statutory values and the defaults that a release brings: what the login writes or
// offers, and the statutory amounts that the computation reads. A later release changes this
// table, not the steps that use it.
struct ReleaseValues {
    // Income-tax exemption, deductions, brackets and flat rate, written at every login.
    QList<std::pair<QString, Decimal>> incomeTax;
    // The withholding floor replaces the previous release's value only.
    Decimal withholdingFloor;
    Decimal previousWithholdingFloor;
    QList<OfferedRate> rates; // in the order they are asked
    QList<BracketExtension> bracketExtensions;
    QString smtpServer; // written into an empty server field
    int smtpPort = 0;   // written over a port of 0

    // Civil-service insurance annuity rates by the unit-record field that holds each
    // (公年_比, 公年_比A, 公年_比F, 公年_比L); the withholding screen lists them.
    QList<std::pair<QString, Decimal>> annuityRates;

    // Labour insurance: the highest insured salary.
    int64_t labourMaxInsured = 0;
    // Occupational-accident insurance: the highest insured salary (in force from ROC 111/05/01).
    int64_t occupationalMaxInsured = 0;
    // The unit whose pay class 3 contributes to the pension fund at a rate of its own, and
    // that rate.
    QString provincialUnitName;
    Decimal provincialClass3PensionRate;
};

const ReleaseValues& releaseValues();

} // namespace lorq::data
