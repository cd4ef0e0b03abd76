#pragma once
// Prints of a screen test: to numbered PDF files instead of a printer, with the printer
// dialog accepted as soon as it shows (it is modal and would wait for a clerk).
#include "platform/report/output.h"
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace lorq::test {

// Every print from now on goes to print1.pdf, print2.pdf, ... in the folder; `count` counts them.
inline void printIntoFolder(const QTemporaryDir& folder, int& count) {
    report::setPrinterFactory([&folder, &count] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(folder.filePath(QStringLiteral("print%1.pdf").arg(++count)));
        return p;
    });
}

// Accepts the next printer dialog when it shows.
inline void acceptPrintDialogWhenShown() {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                d->accept();
                return;
            }
    });
    timer->start(20);
}

} // namespace lorq::test
