#include "platform/report/printer/PrinterJob.h"

#include "platform/report/pipeline/ReportError.h"

#include <QDir>
#include <QPrinter>

namespace pendrec::report {

PrinterJob::PrinterJob(QPrinter& printer)
    : printer_(printer), file_(QDir::temp().filePath(QStringLiteral("pendrec-print-XXXXXX.pdf"))) {
    if (!printer.outputFileName().isEmpty())
        return;
    if (printer.printerName().isEmpty())
        throw ReportError("No printer: the print system has no queue to print on");
    queue_.emplace(printer.printerName());
    queue_->checkReady();
    // The copies are the print system's to make; the file holds each page once.
    copies_ = std::max(1, printer.copyCount());
    collate_ = printer.collateCopies();
    if (!file_.open())
        throw ReportError("Cannot create a temporary file for the print job: " +
                          file_.errorString().toStdString());
    file_.close();
    const QPageLayout layout = printer.pageLayout();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file_.fileName());
    printer.setCopyCount(1);
    printer.setPageLayout(layout);
}

int PrinterJob::submit(const QString& title) {
    if (!queue_)
        return 0;
    PrintQueue::JobOptions options;
    options.title = title;
    options.copies = copies_;
    options.collate = collate_;
    const QSizeF paper = printer_.pageLayout().fullRect(QPageLayout::Millimeter).size();
    options.paperWidthMm = paper.width();
    options.paperHeightMm = paper.height();
    return queue_->submit(file_.fileName(), options);
}

} // namespace pendrec::report
