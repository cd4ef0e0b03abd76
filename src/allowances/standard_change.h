#pragma once
#include "platform/dbf/table.h"
#include <QString>
#include <QStringList>

// The change of the national pay standard that this release brings: its constants, the
// merge of the shipped new standard 標準/標 into the pay standards a2 with a backup of a2 as
// it was, and the guard that tells a merged a2.
namespace lorq::allowances {

struct StandardChange {
    QString newYear;      // the standard the release brings
    QString replacedYear; // the standard it replaces
    QString backup;       // 標準/<backup>.dbf: a2 before the merge
    // The row whose presence in a2 tells that the merge was made: category beginning with
    // sentinelCategory, grade key beginning with sentinelGrade, 月支 equal to sentinelPay.
    QString sentinelCategory;
    QString sentinelGrade;
    int64_t sentinelPay = 0;
    // The pay month the back pay is loaded into, and the months of the year whose back pay
    // the notices show side by side.
    QString loadMonth;
    QStringList backPayMonths;
};
const StandardChange& standardChange();

// Whether a2 holds the sentinel row.
bool standardMerged(const dbf::Table& a2);

struct MergeResult {
    int updated = 0;  // rows of the new standard that found their a2 row
    int appended = 0; // rows appended to a2
};

// Merges the new standard at `newStandard` into a2. The backup of a2's undeleted rows is
// written at `backup` when no backup is there yet (a second merge keeps the first one's).
// lorq::Error, with nothing written, when the new standard cannot be opened.
MergeResult mergeStandard(dbf::Table& a2, const QString& newStandard, const QString& backup);

} // namespace lorq::allowances
