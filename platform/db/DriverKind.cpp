/*
 * Recognises which database a setting or server text names, and masks or removes the password in a
 * connection URI. The functions share no state and work on text alone, without checking that a URI
 * is complete.
 */
#include "platform/db/DriverKind.h"

#include <QRegularExpression>

namespace pendrec::db {

// *out is written only on success, so a caller's default survives a false return.
bool parseDriverKind(const QString& text, DriverKind* out) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0) {
        *out = DriverKind::Sqlite;
        return true;
    }
    if (t.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0) {
        *out = DriverKind::Postgresql;
        return true;
    }
    return false;
}

QString driverKindName(DriverKind kind) {
    return kind == DriverKind::Postgresql ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

bool isPostgresqlUri(const QString& server) {
    const QString t = server.trimmed();
    return t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString maskUriPassword(const QString& server, const QString& mask) {
    QString s = server;
    // user:password@host; the password itself may not hold '@' unencoded, nor '/'.
    static const QRegularExpression userInfo(QStringLiteral("(://[^:/@?#]*):[^@/?#]*@"));
    s.replace(userInfo, mask.isEmpty() ? QStringLiteral("\\1@")
                                       : QStringLiteral("\\1:") + mask + QLatin1Char('@'));
    // The '&' after the value is consumed too, so removal turns "?password=x&a=1" into "?a=1".
    static const QRegularExpression param(QStringLiteral("([?&])password=[^&#]*&?"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (mask.isEmpty())
        s.replace(param, QStringLiteral("\\1"));
    else
        s.replace(param, QStringLiteral("\\1password=") + mask + QStringLiteral("&"));
    // A password that came last leaves a dangling separator: "?password=x" is cut to "?" and then
    // to nothing.
    if (s.endsWith(QLatin1Char('&')) || s.endsWith(QLatin1Char('?')))
        s.chop(1);
    return s;
}

} // namespace pendrec::db
