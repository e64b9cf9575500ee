#pragma once

#include <QString>
#include <functional>

class QPrinter;

namespace pendrec::report {

// Settings of the "Printer" device that belong to the deployment, not to a report.
class PrinterDevice {
public:
    // Shows the print dialog for a printer; returns false when the user cancels. The windows
    // layer installs its dialogs seam here; by default a QPrintDialog is shown (when a widget
    // application runs) and tests install a scripted answer.
    using DialogHandler = std::function<bool(QPrinter&)>;
    static void setDialogHandler(DialogHandler handler);
    static bool runDialog(QPrinter& printer);

    // The PDF file the printer is directed to (environment PENDREC_PRINTER_PDF), or empty for a
    // real printer.
    static QString pdfRedirect();
};

} // namespace pendrec::report
