#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// What the yearly screens share: the years they offer, their ledgers made on first use and
// the step guard.
namespace lorq::annual {

// The four years offered: the current ROC year minus 2 to plus 1.
QStringList offeredYears();

// The path of the table with schema `name`, created empty (with its folder) when missing so
// that a year with nothing written yet still has a table to read and correct.
QString ensuredTable(QStringView name);

// Runs a screen step; a failure it reports is shown as a warning and the step ends there.
void guarded(const std::function<void()>& step);

} // namespace lorq::annual
