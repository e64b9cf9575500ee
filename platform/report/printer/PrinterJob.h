#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/report/printer/PrintQueue.h"

#include <QString>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

namespace pendrec::report {

class SpoolFile;

// One print job of the "Printer" device on a print queue. Qt's own CUPS engine sends whatever
// was painted when the painter ends, also after a failed run, and drops the print system's
// answer; so the pages are painted into a PDF in an unnamed temporary file first, which reaches
// the queue only once the run is complete and the file checked whole, and a refusal is an error.
class PrinterJob {
public:
    // Takes the printer as the print dialog (or the deployment) left it. A printer directed to
    // a file by the user prints there, as Qt does; otherwise its queue is checked now, before
    // anything is produced, and the job's file is made.
    explicit PrinterJob(QPrinter& printer);
    ~PrinterJob();

    // Where the pages are painted: the printer itself when it prints to a file, else the job's
    // PDF. Its page layout is the caller's to set.
    QPagedPaintDevice& device();

    // Sends the finished pages to the queue; returns the job id (0 when printed to a file).
    // Call once the painter has ended. A job file that was not written whole (a full temporary
    // folder, a size limit) or is not a complete PDF is never sent: ReportError says why.
    int submit(const QString& title);

private:
    QPrinter& printer_;
    std::optional<PrintQueue> queue_;
    int copies_ = 1;
    bool collate_ = true;
    std::unique_ptr<SpoolFile> file_;
    std::unique_ptr<QPdfWriter> pdf_;
};

} // namespace pendrec::report
