#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include <QString>

namespace pendrec::report {

// A queue of the print system (CUPS), found through the client library's own settings
// (CUPS_SERVER, client.conf). Every failure is a ReportError whose text names the queue.
class PrintQueue {
public:
    // "queue/instance" names an instance of a queue (as Qt's printer names do); jobs go to the
    // queue. Throws when the name cannot be a queue name.
    explicit PrintQueue(const QString& name);
    const QString& name() const { return name_; }

    // Checks, before anything is produced, that the print system answers and that the queue
    // exists, is not stopped and accepts jobs.
    void checkReady() const;

    struct JobOptions {
        QString title;
        int copies = 1;
        bool collate = true;
        double paperWidthMm = 0, paperHeightMm = 0; // 0 = the queue's default paper
    };
    // Sends the complete PDF file open as `pdfFile` (read from its start) as one job and returns
    // the job's id. The print system accepts the whole file or nothing: a failed submission
    // cancels the job it began.
    int submit(int pdfFile, const JobOptions& options) const;

    // The print system's default queue; empty when there is none or no print system answers.
    static QString defaultQueue();

private:
    QString name_;
};

} // namespace pendrec::report
