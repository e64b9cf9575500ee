/*
 * Runs aiosmtpd as a child process and reads back the mail it stored. The constructor picks a
 * port, starts the server over a maildir in the object's temporary folder and records the port
 * once a connection succeeds, so a port of zero means the server did not come up. Reading starts a
 * second Python process each time, which parses the maildir and prints JSON that becomes the
 * message list. The maildir is all that the two processes share.
 */
#include "SmtpSink.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// Reads the maildir with Python's own mail parser, one JSON object per message.
const char* const kReader = R"PY(
import base64, json, mailbox, sys
out = []
for key, msg in mailbox.Maildir(sys.argv[1], create=False).items():
    m = {"envelopeTo": msg.get("X-RcptTo", ""), "text": "", "attachment": "",
         "attachmentName": "", "attachmentType": "",
         "headers": "".join("%s: %s\n" % (k, v) for k, v in msg.items())}
    for part in msg.walk():
        if part.is_multipart():
            continue
        if part.get_filename():
            m["attachment"] = base64.b64encode(part.get_payload(decode=True)).decode()
            m["attachmentName"] = part.get_filename()
            m["attachmentType"] = part.get_content_type()
        elif part.get_content_type() == "text/plain":
            m["text"] = part.get_payload(decode=True).decode(part.get_content_charset() or "utf-8")
    out.append(m)
print(json.dumps(out))
)PY";

// Port 0 lets the system choose. The probe stops listening on return, which has to happen before
// the child can bind the same port.
int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

SmtpSink::SmtpSink() {
    const int port = freePort();
    // The -n option keeps aiosmtpd from switching to the user nobody, which fails unless it runs
    // as root.
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"),
                    QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(port),
                    QStringLiteral("-c"), QStringLiteral("aiosmtpd.handlers.Mailbox"),
                    dir_.filePath(QStringLiteral("maildir"))});
    // Python needs a moment to load and bind, so early connections are refused and tried again
    // until 15 s have passed.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (s.waitForConnected(200)) {
            port_ = port;
            return;
        }
        QThread::msleep(100);
    }
}

SmtpSink::~SmtpSink() {
    process_.kill();
    // The child should be gone before dir_ is destroyed and removes the maildir it writes to.
    process_.waitForFinished(5000);
}

QList<SmtpSink::Message> SmtpSink::messages() const {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kReader),
                  dir_.filePath(QStringLiteral("maildir"))});
    reader.waitForFinished(30000);
    QList<Message> out;
    // Output that is not a JSON array, or no output, gives an empty list.
    for (const QJsonValue& v : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
        const QJsonObject o = v.toObject();
        // Filled by position: the values must follow the order of Message's fields, and as most
        // are strings a swap would still compile.
        out.append({o.value("envelopeTo").toString(), o.value("headers").toString(),
                    o.value("text").toString(),
                    QByteArray::fromBase64(o.value("attachment").toString().toLatin1()),
                    o.value("attachmentName").toString(), o.value("attachmentType").toString()});
    }
    return out;
}
