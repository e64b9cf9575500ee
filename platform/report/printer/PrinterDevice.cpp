/*
 * Holds the process-wide choices for printer output: two replaceable handlers and a set of
 * environment variables. An installed dialog handler takes over the print dialog completely;
 * without one, the build decides between the forms dialog and Qt's own. The redirects are read
 * from the environment at each call, so a changed variable takes effect at the next one.
 */
#include "platform/report/printer/PrinterDevice.h"

#include "platform/report/pipeline/ReportError.h"

#ifdef PENDREC_REPORT_WITH_FORMS
#include "platform/forms/Dialogs.h"
#endif

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

namespace pendrec::report {

namespace {
// A local static is built on first use, so a handler can be set even while other files' static
// objects are still being initialised.
PrinterDevice::DialogHandler& handler() {
    static PrinterDevice::DialogHandler h;
    return h;
}
PrinterDevice::OutputHandler& outputHandlerSlot() {
    static PrinterDevice::OutputHandler h;
    return h;
}
} // namespace

// Setting an empty function brings the built-in dialog back, since runDialog() tests the handler
// before calling it.
void PrinterDevice::setDialogHandler(DialogHandler h) {
    handler() = std::move(h);
}

bool PrinterDevice::runDialog(QPrinter& printer, int pageCount) {
    if (handler())
        return handler()(printer, pageCount);
#ifdef PENDREC_REPORT_WITH_FORMS
    // The library's one dialogs seam (scripted in tests).
    forms::PrintDialogRequest request;
    request.allowPageRange = true;
    // A report of 0 pages still offers the range 1 to 1, so the upper limit never falls below the
    // first page.
    request.maxPage = std::max(1, pageCount);
    request.printerName = printer.printerName();
    request.copies = printer.copyCount();
    if (!forms::printDialog(&printer, request))
        return false;
    // An empty or unchanged name leaves the printer on its present queue.
    if (!request.printerName.isEmpty() && request.printerName != printer.printerName())
        printer.setPrinterName(request.printerName);
    printer.setCopyCount(std::max(1, request.copies));
    if (request.pageRange && request.fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        // The end is raised to the start when it lies before it: from 5 to 2 prints page 5 only. A
        // start of 0 or less means all pages.
        printer.setFromTo(request.fromPage, std::max(request.fromPage, request.toPage));
    } else {
        printer.setPrintRange(QPrinter::AllPages);
    }
    return true;
#else
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true; // no widgets to show a dialog with: print to the default printer
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, std::max(1, pageCount));
    return dialog.exec() == QDialog::Accepted;
#endif
}

void PrinterDevice::setOutputHandler(OutputHandler h) {
    outputHandlerSlot() = std::move(h);
}

// Returns the slot itself, which is empty until a handler is set, so test it before calling.
const PrinterDevice::OutputHandler& PrinterDevice::outputHandler() {
    return outputHandlerSlot();
}

QString PrinterDevice::pdfRedirect() {
    return qEnvironmentVariable("PENDREC_PRINTER_PDF");
}

QString PrinterDevice::jsonRedirect() {
    return qEnvironmentVariable("PENDREC_PRINTER_JSON");
}

bool PrinterDevice::pdfDrillDown() {
    // Only the exact text "1" turns this on; "true" or "yes" leaves it off.
    return qEnvironmentVariable("PENDREC_PRINTER_PDF_DRILL") == QLatin1String("1");
}

QString PrinterDevice::queueRedirect() {
    return qEnvironmentVariable("PENDREC_PRINTER_QUEUE");
}

// Unset and empty both mean one copy. "3" gives 3, while "0", "1000" and "2x" throw instead of
// falling back to a default, so a mistyped setting stops the run.
int PrinterDevice::queueCopies() {
    const QString text = qEnvironmentVariable("PENDREC_PRINTER_COPIES");
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const int copies = text.toInt(&ok);
    if (!ok || copies < 1 || copies > 999)
        throw ReportError("PENDREC_PRINTER_COPIES must be a number of copies from 1 to 999, not '" +
                          text.toStdString() + "'");
    return copies;
}

} // namespace pendrec::report
