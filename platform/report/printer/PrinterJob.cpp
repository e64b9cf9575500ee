/*
 * Routes a print job either straight to the printer, when that writes to a file, or through a
 * temporary PDF to a print queue. The constructor makes the choice, the caller paints on the
 * device it is given, and submission flushes the PDF, verifies its structure and hands its
 * descriptor to the queue. An unset queue marks the direct route, on which submission does
 * nothing.
 */
#include "platform/report/printer/PrinterJob.h"

#include "platform/report/pipeline/ReportError.h"
#include "platform/report/printer/SpoolFile.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

namespace pendrec::report {

namespace {

// Why the job's file is no complete PDF, or empty: it must start as one, end with its cross-
// reference table, and every object that table lists must stand where it says. A file cut short
// or with a hole fails one of these.
QString pdfDamage(const SpoolFile& file) {
    const qint64 size = file.size();
    if (!file.readAt(0, 5).startsWith("%PDF-"))
        return QStringLiteral("it does not start as a PDF");
    // The closing keyword, the table's offset and the end mark fit well within the last 64 bytes.
    // A smaller file is read from its start.
    const qint64 tailStart = std::max<qint64>(0, size - 64);
    static const QRegularExpression tailPattern(
        QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch tail =
        tailPattern.match(QString::fromLatin1(file.readAt(tailStart, size - tailStart)));
    if (!tail.hasMatch())
        return QStringLiteral("it does not end as a PDF");
    const qint64 xref = tail.captured(1).toLongLong();
    // Expects a plain table introduced by the word "xref". A PDF that keeps its cross-references
    // in a compressed stream would be reported as damaged.
    if (xref <= 0 || xref >= size || !file.readAt(xref, 4).startsWith("xref"))
        return QStringLiteral("its cross-reference table is missing");
    const QList<QByteArray> lines = file.readAt(xref, size - xref).split('\n');
    static const QRegularExpression entry(QStringLiteral("^(\\d{10}) (\\d{5}) ([nf])\\s*$"));
    // Number of the object the next entry describes; -1 until a section header has set it, so an
    // entry before any header counts as damage.
    int object = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromLatin1(lines[i]);
        if (line.startsWith(QLatin1String("trailer")))
            return QString();
        const QStringList section = line.split(QLatin1Char(' '));
        // A header such as "0 3" splits into two parts, an entry into at least three. After "0 3"
        // the following entries describe objects 0, 1 and 2.
        if (section.size() == 2) { // "first count"
            object = section[0].toInt();
            continue;
        }
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch() || object < 0)
            return QStringLiteral("its cross-reference table is damaged");
        // Free entries ("f") point to no object, so they are only counted.
        if (m.captured(3) == QLatin1String("n")) {
            const qint64 offset = m.captured(1).toLongLong();
            // For object 1 the entry "0000000015 00000 n" requires "1 " at byte 15. The space
            // keeps object 12 from passing as object 1.
            const QByteArray head = QByteArray::number(object) + ' ';
            if (offset >= size || !file.readAt(offset, head.size()).startsWith(head))
                return QStringLiteral("object %1 is missing").arg(object);
        }
        ++object;
    }
    return QStringLiteral("its trailer is missing");
}

} // namespace

PrinterJob::PrinterJob(QPrinter& printer) : printer_(printer) {
    if (!printer.outputFileName().isEmpty())
        return;
    if (printer.printerName().isEmpty())
        throw ReportError("No printer: the print system has no queue to print on");
    queue_.emplace(printer.printerName());
    // Checked before the temporary file is made, so an unusable queue fails without any work done.
    queue_->checkReady();
    // The copies are the print system's to make; the file holds each page once.
    copies_ = std::max(1, printer.copyCount());
    collate_ = printer.collateCopies();
    // The writer keeps a pointer to this file, so the file is made first. In the class it is also
    // declared first and therefore destroyed last.
    file_ = std::make_unique<SpoolFile>();
    pdf_ = std::make_unique<QPdfWriter>(file_.get());
    pdf_->setTitle(printer.docName());
    pdf_->setCreator(printer.creator());
    pdf_->setPageLayout(printer.pageLayout());
}

// Defined here because the header only forward-declares the types its unique_ptr members must
// delete.
PrinterJob::~PrinterJob() = default;

QPagedPaintDevice& PrinterJob::device() {
    if (pdf_)
        return *pdf_;
    return printer_;
}

int PrinterJob::submit(const QString& title) {
    if (!queue_)
        return 0;
    // Must come before the check: pdfDamage() reads from disk, and the last bytes may still be in
    // the buffer.
    file_->finish();
    if (const QString damage = pdfDamage(*file_); !damage.isEmpty())
        throw ReportError(
            QStringLiteral("Print queue \"%1\": the job's PDF is not whole (%2); nothing was sent")
                .arg(queue_->name(), damage)
                .toStdString());
    PrintQueue::JobOptions options;
    options.title = title;
    options.copies = copies_;
    options.collate = collate_;
    // The size follows the orientation, so landscape A4 gives 297 x 210; PrintQueue::submit()
    // sorts the two sides itself.
    const QSizeF paper = pdf_->pageLayout().fullRect(QPageLayout::Millimeter).size();
    options.paperWidthMm = paper.width();
    options.paperHeightMm = paper.height();
    return queue_->submit(file_->descriptor(), options);
}

} // namespace pendrec::report
