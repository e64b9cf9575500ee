/*
 * Loads the mail relay's settings from the environment and decides which recipients may be written
 * to. fromEnvironment() throws on a bad combination, while an empty URL is accepted and leaves
 * configured() false. refusal() relies on the domains having been stored in lower case at loading.
 */
#include "server/delivery/MailSettings.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>
#include <sys/stat.h>

MailSettings MailSettings::fromEnvironment() {
    MailSettings s;
    s.url = qEnvironmentVariable("PENDREC_SERVER_SMTP_URL").trimmed();
    s.startTls = qEnvironmentVariable("PENDREC_SERVER_SMTP_STARTTLS") == QLatin1String("1");
    s.user = qEnvironmentVariable("PENDREC_SERVER_SMTP_USER");
    s.from = qEnvironmentVariable("PENDREC_SERVER_MAIL_FROM").trimmed();
    for (const QString& d : qEnvironmentVariable("PENDREC_SERVER_MAIL_DOMAINS")
                                .split(QLatin1Char(','), Qt::SkipEmptyParts))
        s.domains << d.trimmed().toLower();
    if (!s.url.isEmpty() && !s.url.startsWith(QLatin1String("smtp://")) &&
        !s.url.startsWith(QLatin1String("smtps://")))
        throw std::invalid_argument("PENDREC_SERVER_SMTP_URL: smtp://HOST:PORT or smtps://");
    if (!s.url.isEmpty() && s.from.isEmpty())
        throw std::invalid_argument("PENDREC_SERVER_MAIL_FROM is needed with an SMTP relay");
    if (const QString file = qEnvironmentVariable("PENDREC_SERVER_SMTP_PASSWORD_FILE");
        !file.isEmpty()) {
        struct stat st {};
        QFile f(file);
        // The mask 077 covers the group and other bits: mode 0600 leaves 0 and passes, 0640 leaves
        // 040 and is refused.
        if (::stat(QFile::encodeName(file).constData(), &st) != 0 || (st.st_mode & 077) != 0 ||
            !f.open(QIODevice::ReadOnly))
            throw std::invalid_argument("PENDREC_SERVER_SMTP_PASSWORD_FILE: " + file.toStdString() +
                                        " cannot be read or may be read by others (0600)");
        // Only the first line counts, and trimming drops its line end along with any blanks around
        // the password.
        s.password = f.readLine(4096).trimmed();
    }
    return s;
}

QString MailSettings::refusal(const QStringList& recipients) const {
    // A plain address only: nothing a mail header could be made of, no display name.
    static const QRegularExpression address(QStringLiteral(
        "^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]{1,64}@([A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+)$"));
    if (recipients.isEmpty())
        return QStringLiteral("Informe ao menos um destinatário.");
    // Stops at the first bad address. The pattern wants a dot in the domain, so "a@localhost"
    // fails.
    for (const QString& r : recipients) {
        const auto m = address.match(r);
        if (!m.hasMatch())
            return QStringLiteral("Endereço de e-mail inválido: \"%1\".").arg(r.left(100));
        // The whole domain must match an entry: allowing "example.com" does not allow
        // "mail.example.com".
        if (!domains.contains(m.captured(1).toLower()))
            return QStringLiteral("O domínio de \"%1\" não está entre os permitidos para envio.")
                .arg(r);
    }
    return QString();
}
