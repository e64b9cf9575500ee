/*
 * Holds the process-wide print dialog hook and the redirection of the printer to a PDF file.
 * runDialog asks an installed handler first and falls back to Qt's dialog.
 */
#include "platform/report/PrinterDevice.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

namespace pendrec::report {

namespace {
PrinterDevice::DialogHandler& handler() {
    // Created on first use, so a handler can be installed even during static initialisation.
    static PrinterDevice::DialogHandler h;
    return h;
}
} // namespace

void PrinterDevice::setDialogHandler(DialogHandler h) {
    handler() = std::move(h);
}

bool PrinterDevice::runDialog(QPrinter& printer, int pageCount) {
    if (handler())
        return handler()(printer, pageCount);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true; // no widgets to show a dialog with: print to the default printer
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The maximum stays at least 1 for an empty report.
    dialog.setMinMax(1, std::max(1, pageCount));
    return dialog.exec() == QDialog::Accepted;
}

QString PrinterDevice::pdfRedirect() {
    return qEnvironmentVariable("PENDREC_PRINTER_PDF");
}

} // namespace pendrec::report
