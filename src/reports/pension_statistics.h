#pragma once
#include "platform/dbf/query.h"
#include "reports/bracket_spread.h"
#include "reports/catalogue.h"
#include <QList>
#include <QString>
#include <functional>

namespace lorq::dbf {
class Table;
}

// The month's civil-service insurance bracket statistics (統計_公保) and pension-fund
// contribution statements (統計_退撫, printed with 退撫_公 and 退撫_軍): the month's fixed-pay
// rows spread over the insured amounts or contribution bases of the pay grades.
namespace lorq::reports::pension {

// The tables the monthly report screen keeps open for its programs.
struct Tables {
    const dbf::Table& a1;
    const dbf::Table& a2;
    const dbf::Table& a6;
    const dbf::Table& b1;
    const dbf::Table& b4;
    const dbf::Table& d3;
};

struct Run {
    QString monthKey;   // the pay month
    StaffFilter staff;  // the staff range
};

// ---- 統計_公保 ----------------------------------------------------------------------------

struct InsuranceSpread {
    dbf::RowSet persons;                 // 清冊: no, 姓名, 保額, 公自, 補助公保, 職稱
    QList<int64_t> brackets;             // the insured amounts of the 公 grades, by grade key
    QList<spread::Standard> standards;   // of the first fifty
    spread::Counts counts;
};
// The person list, brackets, standards and counts of the month.
InsuranceSpread insuranceSpread(const Tables& t, const Run& run);
// Writes its 清冊, 退_1 and 退_2 in the scratch folder.
void writeInsuranceSpread(const InsuranceSpread& s);
// What 統計_公保 hands its layout: the row of 退_2, with 退_1 as a record.
PrintRequest insuranceRequest(const InsuranceSpread& s, const RunContext& context);

// ---- 統計_退撫 ----------------------------------------------------------------------------

struct Statement {
    QString group;              // 公, 警, 教, 軍
    QString layout;             // 退撫_公 or 退撫_軍
    dbf::RowSet persons;        // 清冊: 區月, 標準, 退自, 補助退撫
    QList<int64_t> brackets;    // the contribution bases of the group's grade list
    spread::Counts counts;      // labelled with the group
    dbf::RowSet changes;        // 退_3: the group's change records, one blank row when none
    int64_t changeTotal = 0;    // the sum of their amounts
    QString amountText;         // contributions plus changes in capital numerals; empty when nobody is counted
};
// The statements of the month in the order 公, 警, 教, 軍; the teachers' and the military
// statement only when their person list is not empty.
QList<Statement> pensionStatements(const Tables& t, const Run& run);
// Writes one statement's 清冊, 退_2 (no row when nobody is counted) and 退_3 in the scratch folder.
void writeStatement(const Statement& s);
// The row of 退_2 that the statement's layout prints: the group's counts, change total and
// amount text; a row of zeros with the change total when nobody is counted.
dbf::RowSet printedCounts(const Statement& s);
// The bracket headings as the layouts read them: one row, a1..a50 (0 for no entry).
dbf::RowSet headings(const QList<int64_t>& brackets);
// What one statement hands its layout: the change records as rows, 退_2 (printedCounts) and
// the headings 級距 as records, and the run values 組別 (the group's caption), az (the copy
// number) and 聯別 (its caption). Previewed: one request, az 0; printed: one request after
// the printer dialog, az 0; with three copies, three requests without the dialog, az 1 to 3.
QList<PrintRequest> statementRequests(const Statement& s, const RunContext& context);

// The catalogue programs 統計_公保 and 統計_退撫 over the tables of the installation.
void runInsuranceStatistics(RunContext& context);
void runPensionStatistics(RunContext& context);
} // namespace lorq::reports::pension
