#pragma once

#include "server/delivery/MailSettings.h"

#include <QString>
#include <QStringList>

// Mails a report through the configured SMTP relay with libcurl's SMTP and MIME support: a text
// part and, when given, the file attached.
class MailDelivery {
public:
    explicit MailDelivery(MailSettings settings) : settings_(std::move(settings)) {}

    // Empty when the relay took the message; else why not. Recipients must have passed
    // MailSettings::refusal (checked again here).
    QString send(const QStringList& to, const QString& subject, const QString& text,
                 const QString& attachment = QString(),
                 const QString& attachmentName = QString()) const;

private:
    MailSettings settings_;
};
