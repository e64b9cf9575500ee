#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The SMTP relay the server mails reports through, from the PENDREC_SERVER_SMTP_* and
// PENDREC_SERVER_MAIL_* settings. The relay's password is read from an owner-only file.
struct MailSettings {
    QString url;           // smtp://host:port, or smtps://host:port
    bool startTls = false; // require STARTTLS on an smtp:// relay
    QString user;
    QByteArray password;
    QString from;
    QStringList domains; // recipients' allowed domains, lower case

    bool configured() const { return !url.isEmpty() && !from.isEmpty(); }

    // Throws std::invalid_argument naming the setting at fault.
    static MailSettings fromEnvironment();

    // Empty when every address is a plain address of an allowed domain; else why not, naming
    // the first one refused (in Portuguese, for the user saving a schedule).
    QString refusal(const QStringList& recipients) const;
};
