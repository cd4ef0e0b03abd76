#pragma once
#include "platform/report/render.h"
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// Where a report goes: a preview window, the printer after the printer dialog, the printer
// for several copies without the dialog, or a PDF file. Every target paints the same pages,
// laid out in millimetres and points.
namespace lorq::report {

// A PDF file of the jobs, one after another (replacing the file).
void writePdf(const QList<Job>& jobs, const QString& path);

// The jobs in Qt's print preview window (modal); printing from there goes to the printer
// the clerk picks in it.
void preview(const QList<Job>& jobs, QWidget* parent = nullptr);

// The printer dialog, then the printer. Returns false when the clerk cancels the dialog.
bool printWithDialog(const QList<Job>& jobs, QWidget* parent = nullptr);

// The printer, `copies` times, without the dialog: each copy is its own print, laid out
// with copy() giving its number (1, 2, ...).
void printCopies(const QList<Job>& jobs, int copies);

// The two ways a screen prints: preview, or the printer after its dialog.
void previewOrPrint(const QList<Job>& jobs, bool preview, QWidget* parent = nullptr);

// The printer that every print uses: the system's default printer unless replaced (tests
// replace it with a PDF printer). Throws lorq::Error when there is no printer.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
void setPrinterFactory(PrinterFactory factory); // an empty factory restores the default
std::unique_ptr<QPrinter> makePrinter();

} // namespace lorq::report
