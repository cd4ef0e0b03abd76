/*
 * Converts between Gregorian dates and ROC years, writes and reads them as text, and provides a
 * clock that can be fixed. QDate does the calendar work, so years are shifted by 1911 on the way
 * in and out, and an impossible date surfaces as an invalid QDate. The date formatters turn that
 * into an empty string.
 */
#include "platform/core/rocdate.h"
#include <QRegularExpression>

namespace lorq::roc {

QDate fromRoc(int y, int m, int d) { return QDate(gregorianYear(y), m, d); }

QString monthKey(int y, int m) {
    QString key = QString::number(y);
    if (m >= 0 && m < 10) key += u'0';
    return key += QString::number(m);
}

bool parseMonthKey(QStringView key, int* y, int* m) {
    QStringView k = key.trimmed();
    if (k.size() < 3 || k.size() > 5) return false;
    for (QChar c : k)
        if (!c.isDigit()) return false;
    // The last two digits are the month and the rest the year: "9912" gives 99 and 12, "11401"
    // gives 114 and 1.
    int month = k.right(2).toInt();
    int year = k.left(k.size() - 2).toInt();
    if (month < 1 || month > 12 || year < 1) return false;
    if (y) *y = year;
    if (m) *m = month;
    return true;
}

int monthKeyValue(QStringView key) {
    int y, m;
    if (!parseMonthKey(key, &y, &m)) return 0;
    // Unlike the key texts, these numbers sort by time across year 100: 9912 < 10001.
    return y * 100 + m;
}

int daysInMonth(int y, int m) { return QDate(gregorianYear(y), m, 1).daysInMonth(); }

// Qt counts Monday as 1 to Sunday as 7; the remainder changes only Sunday, to 0.
int weekday(const QDate& d) { return d.dayOfWeek() % 7; }

static QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); }

QString shortText(const QDate& d) {
    if (!d.isValid()) return QString();
    return two(rocYear(d.year()) % 100) + u'/' + two(d.month()) + u'/' + two(d.day());
}

QString longText(const QDate& d) {
    if (!d.isValid()) return QString();
    return QString::number(rocYear(d.year())) + u'/' + two(d.month()) + u'/' + two(d.day());
}

QString compactText(const QDate& d) {
    if (!d.isValid()) return QString();
    return QStringLiteral("%1").arg(rocYear(d.year()), 3, 10, QChar(u'0')) + two(d.month()) + two(d.day());
}

namespace {
QDateTime& fixedTime() {
    static QDateTime t;
    return t;
}
} // namespace

QDateTime Clock::now() {
    const QDateTime& f = fixedTime();
    return f.isValid() ? f : QDateTime::currentDateTime();
}

void Clock::set(const QDateTime& fixed) { fixedTime() = fixed; }

QDate parseTyped(const QString& typed) {
    const QString t = typed.trimmed();
    int y = 0, m = 0, d = 0;
    bool ok = false;
    static const QRegularExpression separators(QStringLiteral("[/.\\-]"));
    const QStringList parts = t.split(separators);
    if (parts.size() == 3) {
        bool a = false, b = false, c = false;
        y = parts[0].toInt(&a);
        m = parts[1].toInt(&b);
        d = parts[2].toInt(&c);
        ok = a && b && c;
    } else if ((t.size() == 7 || t.size() == 6) && t.toInt(&ok) >= 0 && ok) {
        // The last four digits are month and day, so 990131 splits into 99, 01 and 31.
        y = t.left(t.size() - 4).toInt();
        m = t.mid(t.size() - 4, 2).toInt();
        d = t.right(2).toInt();
    }
    // When neither form applied, y is still 0, even if toInt left ok true for a negative number.
    if (!ok || y <= 0) return QDate();
    return fromRoc(y, m, d);
}

} // namespace lorq::roc
