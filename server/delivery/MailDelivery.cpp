/*
 * Builds one e-mail and hands it to an SMTP relay through libcurl. send() first checks the
 * settings and the recipients, then fills an easy handle with the connection options, the
 * envelope, the visible headers and the MIME parts, and performs the transfer while the caller
 * waits. Every early return frees what was made so far, since the handle, lists and MIME tree are
 * held by unique_ptr. A call shares nothing with another but the one-time library start.
 */
#include "server/delivery/MailDelivery.h"

#include <QFile>
#include <curl/curl.h>
#include <memory>

namespace {

// One deleter type for all three libcurl resources; the pointer's type picks the overload.
struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A header value that cannot end its line: line breaks become spaces, and any text outside
// ASCII travels as an RFC 2047 encoded word.
QByteArray headerText(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray utf8 = t.toUtf8();
    // One byte above 126 turns the whole text into an encoded word: "Café" becomes
    // "=?UTF-8?B?Q2Fmw6k=?=", while plain ASCII passes as it is.
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) > 126)
            return "=?UTF-8?B?" + utf8.toBase64() + "?=";
    return utf8;
}

} // namespace

QString MailDelivery::send(const QStringList& to, const QString& subject, const QString& text,
                           const QString& attachment, const QString& attachmentName) const {
    if (!settings_.configured())
        return QStringLiteral("O servidor não tem relay de e-mail configurado.");
    if (const QString refused = settings_.refusal(to); !refused.isEmpty())
        return refused;
    // Runs once per process, on the first call that gets this far. The result is remembered, so a
    // failed start is not tried again.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return QStringLiteral("A biblioteca de e-mail não iniciou.");
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl)
        return QStringLiteral("A biblioteca de e-mail não iniciou.");
    CURL* c = curl.get();
    const QByteArray url = settings_.url.toUtf8();
    const QByteArray from = settings_.from.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // libcurl copies string options, so the temporary may go right after the call.
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + from + ">").constData());
    // CURLUSESSL_ALL makes the transfer fail when TLS cannot be had, instead of going on in plain
    // text.
    if (settings_.startTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = settings_.user.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, settings_.password.constData());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // This limit covers the whole transfer, the 20 seconds for connecting included.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    // Keeps libcurl from using signals for its timeouts, which is unsafe in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    curl_slist* rcpt = nullptr;
    QByteArray toHeader = "To: ";
    for (const QString& r : to) {
        rcpt = curl_slist_append(rcpt, ("<" + r.toUtf8() + ">").constData());
        // "To: " is 4 characters long, so a longer value already holds an address and needs a
        // comma first.
        toHeader += (toHeader.size() > 4 ? ", " : "") + r.toUtf8();
    }
    // libcurl keeps only a pointer to a list, so the lists must live until the transfer ends.
    // Declared after the handle, they are freed before it.
    std::unique_ptr<curl_slist, CurlCleanup> recipients(rcpt);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_slist* h = nullptr;
    h = curl_slist_append(h, ("From: " + from).constData());
    h = curl_slist_append(h, toHeader.constData());
    h = curl_slist_append(h, ("Subject: " + headerText(subject)).constData());
    std::unique_ptr<curl_slist, CurlCleanup> headers(h);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);

    std::unique_ptr<curl_mime, CurlCleanup> mime(curl_mime_init(c));
    curl_mimepart* body = curl_mime_addpart(mime.get());
    const QByteArray bodyText = text.toUtf8();
    curl_mime_data(body, bodyText.constData(), size_t(bodyText.size()));
    curl_mime_type(body, "text/plain; charset=utf-8");
    curl_mime_encoder(body, "quoted-printable");
    if (!attachment.isEmpty()) {
        curl_mimepart* file = curl_mime_addpart(mime.get());
        if (curl_mime_filedata(file, QFile::encodeName(attachment).constData()) != CURLE_OK)
            return QStringLiteral("O arquivo do relatório não abre.");
        // Any name not ending in ".pdf", in lower case, is sent as a spreadsheet.
        const bool pdf = attachment.endsWith(QLatin1String(".pdf"));
        curl_mime_type(file, pdf ? "application/pdf"
                                 : "application/vnd.openxmlformats-officedocument."
                                   "spreadsheetml.sheet");
        // Must follow curl_mime_filedata, which sets the part's name from the path on disk.
        curl_mime_filename(file, attachmentName.toUtf8().constData());
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    // The buffer starts out zeroed, so an empty one means libcurl left no detail and its general
    // text for the code is used.
    if (rc != CURLE_OK)
        return QStringLiteral("O envio do e-mail falhou: %1")
            .arg(QString::fromUtf8(*error ? error : curl_easy_strerror(rc)));
    return QString();
}
