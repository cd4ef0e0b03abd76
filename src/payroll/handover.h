#pragma once
#include <QString>

// The two public values that the fixed-pay month screen sets before it opens the
// employment-savings hand-over: the hand-over works on the month they name and reads
// nothing else from that screen.
namespace lorq::payroll::handover {

// 年a: the chosen ROC year as text without blanks ("99", "114"); 月a: the chosen month as
// two-digit text ("01" to "12").
void setMonth(const QString& year, const QString& month);
QString year();
QString month();
// The month key of the hand-over: 年a followed by 月a.
QString monthKey();

} // namespace lorq::payroll::handover
