/*
 * Keeps one chosen year and month in process-wide variables, trimmed on entry; both are empty
 * until setMonth runs.
 */
#include "payroll/handover.h"

namespace lorq::payroll::handover {

namespace {
QString g_year;
QString g_month;
} // namespace

void setMonth(const QString& year, const QString& month) {
    g_year = year.trimmed();
    g_month = month.trimmed();
}

QString year() { return g_year; }
QString month() { return g_month; }
QString monthKey() { return g_year + g_month; }

} // namespace lorq::payroll::handover
