#pragma once
#include "platform/report/render.h"
#include "reports/catalogue.h"

class QWidget;

// How the report screens put a catalogue program's request on paper: its layout from
// `paper`, its rows, values and records, previewed or printed after the printer dialog.
namespace lorq::reports::screens {

report::Job jobOf(const PrintRequest& request);
void printRequest(const PrintRequest& request, QWidget* parent = nullptr);
// The printer of a run context that prints over `parent`.
std::function<void(const PrintRequest&)> printerFor(QWidget* parent);

} // namespace lorq::reports::screens
