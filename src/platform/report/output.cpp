/*
 * Sends jobs to a PDF file, the preview window or a printer. Each route first has paginate() lay
 * out the pages, so a fault in a layout shows before anything is opened or printed, and then gives
 * them to paint(). Printers come from the function set with setPrinterFactory() or, when that is
 * empty, from the system.
 */
#include "platform/report/output.h"
#include "platform/core/error.h"
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace lorq::report {

namespace {

// The one factory of the process, empty until set. In factory()() the first call fetches it and
// the second makes a printer.
PrinterFactory& factory() {
    static PrinterFactory f;
    return f;
}

QString documentName(const QList<Job>& jobs) {
    QStringList names;
    for (const Job& job : jobs) names << QFileInfo(job.layout().name).completeBaseName();
    return names.join(QStringLiteral("、"));
}

// The printer for a preview: the one tests give, else the default one (a preview needs no
// installed printer).
std::unique_ptr<QPrinter> previewPrinter() {
    if (factory()) return factory()();
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

} // namespace

void setPrinterFactory(PrinterFactory f) { factory() = std::move(f); }

std::unique_ptr<QPrinter> makePrinter() {
    if (factory()) return factory()();
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Without a default printer the first installed one serves.
    if (info.isNull()) {
        const auto all = QPrinterInfo::availablePrinters();
        if (all.isEmpty()) throw Error(QStringLiteral("找不到印表機，無法列印"));
        info = all.first();
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void writePdf(const QList<Job>& jobs, const QString& path) {
    QList<Page> pages = paginate(jobs);
    QPdfWriter pdf(path);
    pdf.setResolution(600);
    pdf.setTitle(documentName(jobs));
    pdf.setCreator(QStringLiteral("晏衡"));
    // paginate() stays outside the try, so its own messages reach the caller; a failure to paint
    // is reported with the path instead.
    try {
        paint(pages, pdf);
    } catch (const Error&) {
        throw Error(QStringLiteral("無法寫入 PDF 檔 %1").arg(path));
    }
}

void preview(const QList<Job>& jobs, QWidget* parent) {
    QList<Page> pages = paginate(jobs);
    auto printer = previewPrinter();
    printer->setDocName(documentName(jobs));
    printer->setFullPage(true);
    QPrintPreviewDialog dialog(printer.get(), parent);
    dialog.setWindowTitle(QStringLiteral("預覽列印"));
    // The lambda may hold pages by reference because exec() returns only once the window is
    // closed. The preview can ask for painting repeatedly and gets the same pages each time.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&pages](QPrinter* p) { paint(pages, *p, true); });
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

bool printWithDialog(const QList<Job>& jobs, QWidget* parent) {
    QList<Page> pages = paginate(jobs);
    auto printer = makePrinter();
    printer->setDocName(documentName(jobs));
    printer->setFullPage(true);
    // paginate() throws rather than return an empty list, so first() is valid.
    printer->setPageLayout(pages.first().pageLayout);
    QPrintDialog dialog(printer.get(), parent);
    dialog.setMinMax(1, int(pages.size()));
    if (dialog.exec() != QDialog::Accepted) return false;
    // The range counts pages across all jobs. Pages 2 to 3 of 5 give from = 1 and to = 3, so
    // mid(1, 2); a last page of 0 means up to the end. Texts are already worked out, so page()
    // keeps its numbers.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        int from = std::max(printer->fromPage(), 1) - 1;
        int to = std::min(printer->toPage() > 0 ? printer->toPage() : int(pages.size()), int(pages.size()));
        pages = pages.mid(from, std::max(to - from, 0));
        if (pages.isEmpty()) throw Error(QStringLiteral("選擇的頁數範圍沒有任何頁"));
    }
    paint(pages, *printer);
    return true;
}

void printCopies(const QList<Job>& jobs, int copies) {
    QList<QList<Page>> all;
    for (int c = 1; c <= copies; ++c) all.append(paginate(jobs, c)); // every copy checked before any prints
    for (const auto& pages : all) {
        // A printer of its own makes each copy a separate print. With copies below 1 nothing is
        // printed.
        auto printer = makePrinter();
        printer->setDocName(documentName(jobs));
        printer->setFullPage(true);
        paint(pages, *printer);
    }
}

void previewOrPrint(const QList<Job>& jobs, bool showPreview, QWidget* parent) {
    if (showPreview) preview(jobs, parent);
    else printWithDialog(jobs, parent);
}

} // namespace lorq::report
