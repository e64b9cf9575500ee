#include "platform/report/PrinterDevice.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace pendrec::report {

namespace {
PrinterDevice::DialogHandler& handler() {
    static PrinterDevice::DialogHandler h;
    return h;
}
} // namespace

void PrinterDevice::setDialogHandler(DialogHandler h) {
    handler() = std::move(h);
}

bool PrinterDevice::runDialog(QPrinter& printer) {
    if (handler())
        return handler()(printer);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true; // no widgets to show a dialog with: print to the default printer
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

QString PrinterDevice::pdfRedirect() {
    return qEnvironmentVariable("PENDREC_PRINTER_PDF");
}

} // namespace pendrec::report
