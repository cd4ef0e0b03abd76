#pragma once
#include "reports/pension_statistics.h"

namespace lorq::report {
class Job;
}

// Printing the bracket statistics: 統計_公保 and the pension-fund statements.
namespace lorq::reports::pension {

// The job of 統計_公保: the row of 退_2 with 退_1 and a1 as records.
report::Job insuranceJob(const InsuranceSpread& s, const dbf::Table& a1);
// Builds the month's spread, writes its scratch tables and prints it (preview or the printer
// after its dialog).
void printInsuranceStatistics(const Tables& t, const Run& run);

// The job of one statement: the change records as rows, 退_2 (printedCounts) and the bracket
// headings 級距 as records, and the run values 組別 (the group's caption), az (the copy
// number, 0 for a single print) and 聯別 (the copy's caption, empty for a single print).
report::Job statementJob(const Statement& s, const dbf::Table& a1, int copy);
// The statements of the month, each written to its scratch tables and printed before the
// next is built: previewed once, or printed once after the printer dialog, or with three
// copies three times without it.
void printPensionStatistics(const Tables& t, const Run& run);

} // namespace lorq::reports::pension
