#pragma once

// A private SMTP server for the mail tests: python3-aiosmtpd on a free loopback port, keeping
// every message it receives in a maildir of a temporary folder; stopped with the object, also
// when the test fails.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class SmtpSink {
public:
    SmtpSink();
    ~SmtpSink();

    bool started() const { return port_ != 0; }
    QString url() const { return QStringLiteral("smtp://127.0.0.1:%1").arg(port_); }

    struct Message {
        QString envelopeTo; // the recipients the relay was given (X-RcptTo)
        QString headers;    // the message's headers, as received
        QString text;       // the text part
        QByteArray attachment;
        QString attachmentName;
        QString attachmentType;
    };
    // The messages received so far, read by Python's email package (not by the code under test).
    QList<Message> messages() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};
