#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/report/printer/PrintQueue.h"

#include <QString>
#include <QTemporaryFile>
#include <optional>

class QPrinter;

namespace pendrec::report {

// One print job of the "Printer" device on a print queue. Qt's own CUPS engine sends whatever
// was painted when the painter ends, also after a failed run, and drops the print system's
// answer; so the pages go into a temporary PDF file first and reach the queue only once the run
// is complete, and a refusal is an error.
class PrinterJob {
public:
    // Takes the printer as the print dialog (or the deployment) left it. A printer directed to
    // a file by the user prints there, as Qt does; otherwise its queue is checked now, before
    // anything is produced, and the printer is pointed at the temporary file.
    explicit PrinterJob(QPrinter& printer);

    // Sends the finished pages to the queue; returns the job id (0 when printed to a file).
    int submit(const QString& title);

private:
    QPrinter& printer_;
    std::optional<PrintQueue> queue_;
    int copies_ = 1;
    bool collate_ = true;
    QTemporaryFile file_;
};

} // namespace pendrec::report
