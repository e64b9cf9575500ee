#pragma once

#include <QString>
#include <functional>

class QPrinter;

namespace pendrec::report {

class Report;

// Settings of the "Printer" device that belong to the deployment, not to a report.
class PrinterDevice {
public:
    // Shows the print dialog for a printer and a report of pageCount pages (for the page
    // range); returns false when the user cancels. A chosen page range is left in the printer
    // (printRange, fromPage, toPage). By default the dialog goes through the library's dialogs
    // seam (forms::printDialog); a handler set here replaces it.
    using DialogHandler = std::function<bool(QPrinter& printer, int pageCount)>;
    static void setDialogHandler(DialogHandler handler);
    static bool runDialog(QPrinter& printer, int pageCount);

    // The PDF file the printer is directed to (environment PENDREC_PRINTER_PDF), or empty for a
    // real printer.
    static QString pdfRedirect();
    // The JSON file the printer is directed to (environment PENDREC_PRINTER_JSON): the run is
    // written there as data, like "JSONFile". Empty for none.
    static QString jsonRedirect();
    // True when the PDF the printer is directed to is asked for with its summary linked to its
    // detail (environment PENDREC_PRINTER_PDF_DRILL=1; Report::setDrillDown).
    static bool pdfDrillDown();

    // Takes "Printer" output before any paper or PDF is involved (a deployment that wants the
    // report's rows written elsewhere installs one). Returns true when it produced the output;
    // false leaves the run to the printer.
    using OutputHandler = std::function<bool(Report& report)>;
    static void setOutputHandler(OutputHandler handler);
    static const OutputHandler& outputHandler();

    // The print queue the printer is directed to without the print dialog, for printing with
    // nobody at the screen (environment PENDREC_PRINTER_QUEUE), or empty.
    static QString queueRedirect();
    // Copies printed on that queue (environment PENDREC_PRINTER_COPIES, default 1). Throws
    // ReportError unless it is a whole number from 1 to 999.
    static int queueCopies();
};

} // namespace pendrec::report
