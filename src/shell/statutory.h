#pragma once
#include "platform/core/decimal.h"
#include <QList>
#include <QString>
#include <utility>

namespace lorq::shell {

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

// The statutory values and the defaults that a release brings. A later release changes this
// table, not the steps that apply it.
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
};

const ReleaseValues& releaseValues();

} // namespace lorq::shell
