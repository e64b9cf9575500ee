/*
 * Talks to CUPS through its client library: checks a queue, sends it a PDF and looks up the
 * default queue. The constructor settles the queue name, so the later calls put an already checked
 * name into their requests. The readiness check and the submission each open their own connection,
 * and it closes by itself when they return or throw. A submission creates the job, starts its
 * single document, streams the bytes and finishes the document. Once the job exists, each failing
 * step cancels it before throwing.
 */
#include "platform/report/printer/PrintQueue.h"

#include "platform/report/pipeline/ReportError.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cups/cups.h>
#include <memory>
#include <unistd.h>

namespace pendrec::report {

namespace {

// The characters CUPS refuses in a queue name; the name also becomes part of a request URI.
bool validQueueName(const QString& name) {
    // An empty name is refused here, which also catches an input such as "/duplex" once the
    // constructor has cut it at the slash.
    if (name.isEmpty() || name.size() > 127)
        return false;
    for (QChar c : name) {
        // The first test covers the space as well as the control characters, since 0x20 is
        // included. Letters outside ASCII pass and later travel as UTF-8.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/') ||
            c == QLatin1Char('\\') || c == QLatin1Char('?') || c == QLatin1Char('#') ||
            c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return false;
    }
    return true;
}

// Being noreturn, it lets callers go on after a failed test without an else, as connect() does
// before it wraps the handle.
[[noreturn]] void fail(const QString& queue, const QString& what) {
    throw ReportError(QStringLiteral("Print queue \"%1\": %2").arg(queue, what).toStdString());
}

using Http = std::unique_ptr<http_t, decltype(&httpClose)>;
using Ipp = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

// A connection of its own per call: the client library's default connection is shared
// process-wide and would keep a socket to a server that has since gone.
Http connect(const QString& queue) {
    // Connects in blocking mode and gives up after 10000 milliseconds, so a silent server delays
    // the caller by a bounded time here.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                10000, nullptr);
    if (!http)
        fail(queue, QStringLiteral("no print system answers (CUPS server %1)")
                        .arg(QString::fromLocal8Bit(cupsServer())));
    return Http(http, &httpClose);
}

// CUPS keeps one last error per thread and later calls overwrite it, so read this before making
// another CUPS call.
QString lastError() {
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

// Cuts at the first slash: "office/duplex" becomes the queue "office". The error quotes the name
// as given, not the shortened one.
PrintQueue::PrintQueue(const QString& name) : name_(name.section(QLatin1Char('/'), 0, 0)) {
    if (!validQueueName(name_))
        fail(name, QStringLiteral("not a valid print queue name"));
}

void PrintQueue::checkReady() const {
    Http http = connect(name_);
    const QByteArray queue = name_.toUtf8();
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    // The request is not held in an Ipp because cupsDoRequest() frees it, whether or not the call
    // succeeds. Only the response needs an owner.
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const kWanted[] = {"printer-state", "printer-is-accepting-jobs",
                                          "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(kWanted)), nullptr, kWanted);
    Ipp response(cupsDoRequest(http.get(), request, "/"), &ippDelete);
    const ipp_status_t status = cupsLastError();
    // Tested before the general failure so that a mistyped queue name gets its own message rather
    // than "did not answer".
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        fail(name_, QStringLiteral("no such queue on the print system"));
    // Status codes up to IPP_STATUS_OK_EVENTS_COMPLETE are the successful ones, including those
    // that carry a warning; anything above is an error.
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE)
        fail(name_, QStringLiteral("the print system did not answer: %1").arg(lastError()));

    // Optional text from the queue, added to the two refusals below. It stays empty when the
    // attribute is absent or blank, so no bare "()" appears.
    QString message;
    if (ipp_attribute_t* a =
            ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT);
        a && ippGetString(a, 0, nullptr) && *ippGetString(a, 0, nullptr))
        message = QStringLiteral(" (%1)").arg(QString::fromUtf8(ippGetString(a, 0, nullptr)));
    ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    // Only an explicit stopped state refuses the queue. An idle or busy queue passes, and so does
    // a response without this attribute; the accepting-jobs test below treats absence the same
    // way.
    if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
        fail(name_, QStringLiteral("the queue is stopped") + message);
    ipp_attribute_t* accepting =
        ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting && !ippGetBoolean(accepting, 0))
        fail(name_, QStringLiteral("the queue does not accept jobs") + message);
}

int PrintQueue::submit(int pdfFile, const JobOptions& options) const {
    Http http = connect(name_);
    cups_option_t* list = nullptr;
    int count = 0;
    // For a single copy neither option is sent, so collation has no effect then.
    if (options.copies > 1) {
        count =
            cupsAddOption("copies", QByteArray::number(options.copies).constData(), count, &list);
        count = cupsAddOption("multiple-document-handling",
                              options.collate ? "separate-documents-collated-copies"
                                              : "separate-documents-uncollated-copies",
                              count, &list);
    }
    if (options.paperWidthMm > 0 && options.paperHeightMm > 0) {
        // Paper is named portrait; the pages' own size tells the landscape ones.
        const auto hundredths = [](double mm) { return int(std::lround(mm * 100)); };
        // pwgMediaForSize() takes hundredths of a millimetre, width first. A landscape A4 page of
        // 297 x 210 mm is looked up as 21000 x 29700 and so finds the portrait name. With no
        // match, no media option is sent and the queue's default paper applies.
        if (pwg_media_t* media =
                pwgMediaForSize(hundredths(std::min(options.paperWidthMm, options.paperHeightMm)),
                                hundredths(std::max(options.paperWidthMm, options.paperHeightMm))))
            count = cupsAddOption("media", media->pwg, count, &list);
    }
    // The pages already carry their orientation; the queue must not turn them again.
    count = cupsAddOption("fit-to-page", "false", count, &list);
    const QByteArray queue = name_.toUtf8();
    const QByteArray title = options.title.toUtf8();
    const int job = cupsCreateJob(http.get(), queue.constData(), title.constData(), count, list);
    // The list is freed before the result is tested, so the refusal below does not leak it. The
    // options have already gone out with the job.
    cupsFreeOptions(count, list);
    if (job <= 0)
        fail(name_, QStringLiteral("the print system refused the job: %1").arg(lastError()));
    // From here on a failure cancels the job, so that the queue never prints part of the file.
    const auto abandon = [&](const QString& why) {
        // An empty reason means "ask CUPS". It is fetched before the cancel, because the cancel
        // request replaces the last error.
        const QString reason = why.isEmpty() ? lastError() : why;
        cupsCancelJob2(http.get(), queue.constData(), job, 0);
        fail(name_, QStringLiteral("the print system refused the job: %1").arg(reason));
    };
    if (cupsStartDocument(http.get(), queue.constData(), job, title.constData(), CUPS_FORMAT_PDF,
                          1) != HTTP_STATUS_CONTINUE)
        abandon(QString());
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        // pread() takes its own offset, so the file position left at the end by writing does not
        // matter. A file of 150000 bytes goes out as 65536, 65536 and 18928 bytes, and the next
        // read returns 0 and ends the loop.
        const ssize_t n = ::pread(pdfFile, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            abandon(QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            break;
        if (cupsWriteRequestData(http.get(), buffer, size_t(n)) != HTTP_STATUS_CONTINUE)
            abandon(QString());
        offset += n;
    }
    // The server's verdict on the document arrives only here; the writes before it show merely
    // that the data was taken.
    if (cupsFinishDocument(http.get(), queue.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        abandon(QString());
    return job;
}

QString PrintQueue::defaultQueue() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QString name;
    // With neither name nor instance given, cupsGetDest() picks the default destination. The name
    // is copied because cupsFreeDests() releases the entry it points into.
    if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests))
        name = QString::fromUtf8(d->name);
    cupsFreeDests(n, dests);
    return name;
}

} // namespace pendrec::report
