#pragma once
#include <QString>
#include <QStringList>

namespace lorq::dbf {
class Table;
}

// The income lines of a range of years for the online inquiry service: every taxable
// payment of every staff member as one line, a total line per person and year, joined with
// the person's identity data and written as the table "ff" into a folder the clerk picks.
namespace lorq::master::income_lines {

// The folder of the export, kept in the one-row table sql/網 (created with one blank row when
// missing, or widened when an earlier layout is narrower than a path can be).
QString storedFolder();
void storeFolder(const QString& folder);

// The distinct years of the fixed-pay month keys, latest first.
QStringList fixedPayYears(const dbf::Table& fixedPay);

struct Result {
    int lines = 0;      // lines of tax/明細, totals included
    int written = 0;    // lines written to ff
    QString ffPath;     // the table written
};

// Rebuilds tax/明細 and sql/明 for the years from `startYear` to `endYear` (an empty end
// year takes the start year; years compare as numbers) and writes `folder`/ff, replacing
// one there; an empty folder writes into the installation root. A payment of format 9A or
// 9B gives its person the business code 98 when the staff record has none. Nothing happens
// for an empty start year (an empty result). Throws lorq::Error when a table cannot be read
// or written.
Result exportLines(const QString& startYear, const QString& endYear, const QString& folder);

} // namespace lorq::master::income_lines
