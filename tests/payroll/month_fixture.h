#pragma once
// The hand-worked month (fixtures/month and fixtures/month_expected.txt), shared by the
// computation's test and the month screen's tests.
#include "support/fixture.h"
#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>
#include <utility>

namespace lorq::payroll::test {

inline QString monthFixtures() { return lorq::test::sourceDir() + QStringLiteral("/tests/payroll/fixtures"); }

// The rows the hand-worked month expects: staff number, then the amounts by field; a field
// not named is 0.
inline QList<std::pair<QString, QHash<QString, int64_t>>> expectedMonthRows() {
    QFile f(monthFixtures() + QStringLiteral("/month_expected.txt"));
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "month_expected.txt missing";
    QList<std::pair<QString, QHash<QString, int64_t>>> rows;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString line = raw.section(u'#', 0, 0).trimmed();
        if (line.isEmpty()) continue;
        const QStringList t = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (t.size() != 3) {
            ADD_FAILURE() << "bad line: " << raw.toStdString();
            continue;
        }
        if (rows.isEmpty() || rows.last().first != t[0]) rows.append({t[0], {}});
        rows.last().second.insert(t[1], t[2].toLongLong());
    }
    return rows;
}

} // namespace lorq::payroll::test
