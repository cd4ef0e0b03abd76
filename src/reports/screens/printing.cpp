/*
 * Turns a print request into a report job and sends it to the printer or the preview, directly or
 * through a callback for run contexts.
 */
#include "reports/screens/printing.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"

namespace lorq::reports::screens {

report::Job jobOf(const PrintRequest& request) {
    report::Job job(report::loadLayout(request.layout), request.rows);
    for (auto it = request.values.begin(); it != request.values.end(); ++it) job.setValue(it.key(), it.value());
    for (auto it = request.records.begin(); it != request.records.end(); ++it) job.setRecord(it.key(), it.value());
    return job;
}

void printRequest(const PrintRequest& request, QWidget* parent) {
    const QList<report::Job> jobs{jobOf(request)};
    // A positive count prints at once and ignores the preview flag; zero leaves the choice to
    // previewOrPrint().
    if (request.copies > 0) {
        report::printCopies(jobs, request.copies);
        return;
    }
    report::previewOrPrint(jobs, request.preview, parent);
}

std::function<void(const PrintRequest&)> printerFor(QWidget* parent) {
    // The widget pointer is captured as it is, so the widget must outlive the callback.
    return [parent](const PrintRequest& r) { printRequest(r, parent); };
}

} // namespace lorq::reports::screens
