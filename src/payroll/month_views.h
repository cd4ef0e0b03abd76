#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The three views of a pay month's fixed-pay rows on the month screen: which field of the
// row each of the columns 3 to 13 shows, under which header, and which of them a correction
// in the grid stores back into the row. The columns 1 and 2 are always the staff number and
// the name.
namespace lorq::payroll {

enum class MonthView { None, Payable, Deductions, Other };

struct ViewColumn {
    QString field;   // field of b4 (and of the grid table); empty: an empty column
    QString caption; // header
    bool stored = false; // a correction in the grid is written into the row
};

inline constexpr int kViewColumns = 11; // columns 3 to 13

// The option of the view: "應發", "應扣", "其他" (empty for None).
QString viewCaption(MonthView view);
// Columns 3 to 13 of the view, always kViewColumns of them (None: all empty).
const QList<ViewColumn>& viewColumns(MonthView view);
// The fields the view shows, in column order, without the empty columns.
QStringList shownFields(MonthView view);
// The fields a correction of the view writes into the row.
QStringList storedFields(MonthView view);

} // namespace lorq::payroll
