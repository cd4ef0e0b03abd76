#pragma once
#include <QStringList>

namespace lorq::shell {

// What every successful login does before the clerk can open a screen, in this order: the
// scratch folder restored from the template archive, the unit record brought to its current
// layout, the SMTP defaults, the release's income-tax values, the questions on the statutory
// rates of the release, the copies of missing tables, the layouts of the other permanent
// tables with the data fixes between them, and the back-pay notice templates.
//
// The questions go through the prompt service (title "朔禾蒼籬"). What could not be done
// (a table held by another program, a value that a narrower field could not take) is shown
// in one warning at the end and returned; everything else goes on.
QStringList refreshAfterLogin();

// The archive of scratch-table templates in the installation root.
QString templateArchivePath();

} // namespace lorq::shell
