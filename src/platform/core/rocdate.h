#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace lorq::roc {

// Years of the Republic of China calendar: Gregorian year minus 1911.
inline int rocYear(int gregorianYear) { return gregorianYear - 1911; }
inline int gregorianYear(int rocYear) { return rocYear + 1911; }

QDate fromRoc(int rocYear, int month, int day);

// Pay month key: the ROC year without leading blanks followed by the two-digit month:
// "9912" before ROC year 100, "11401" from then on.
QString monthKey(int rocYear, int month);
// Parses a month key (trimmed); returns false when it is not one.
bool parseMonthKey(QStringView key, int* rocYear, int* month);
// Numeric value of a month key (11401), 0 for one that does not parse.
int monthKeyValue(QStringView key);

// Days in a month of an ROC year.
int daysInMonth(int rocYear, int month);
// 0 for Sunday .. 6 for Saturday.
int weekday(const QDate& d);

// The display form of dates in the run environment: ROC year with two digits (the last
// two of the ROC year), "yy/mm/dd".
QString shortText(const QDate& d);
// "114/01/31" and "1140131".
QString longText(const QDate& d);
QString compactText(const QDate& d);
// A date as the clerk types it: 114/01/31, 114.1.31, 114-1-31, 1140131 or 140131 (blanks
// around it ignored); an invalid date when the text is none of these.
QDate parseTyped(const QString& typed);

// The clock. Everything that asks for "today" goes through it so tests can fix the day.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Tests set a fixed time; an invalid value restores the real clock.
    static void set(const QDateTime& fixed);
    static void reset() { set(QDateTime()); }
};

} // namespace lorq::roc
