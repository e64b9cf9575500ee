/*
 * Works out the server's settings and throws std::invalid_argument for those it cannot accept.
 * parse() starts from defaults, lays the environment variables over them and then the command
 * line, so an argument wins over a variable. Only after that does it check the database, the
 * locale and the host program and fill in the paths still empty. The order matters, because the
 * default result folder is derived from the final database.
 */
#include "server/settings/ServerSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <clocale>
#include <locale.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Callers count on this never returning: the code after a call takes the check as passed.
[[noreturn]] void refuse(const QString& why) {
    throw std::invalid_argument(why.toStdString());
}

int number(const QString& name, const QString& text, int low, int high) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Both bounds are allowed, and ok is false also for a number too large for an int. The text
    // goes into the message last, so a "%1" inside it is not replaced by a later arg().
    if (!ok || n < low || n > high)
        refuse(QStringLiteral("%1 needs a whole number from %2 to %3, not \"%4\"")
                   .arg(name)
                   .arg(low)
                   .arg(high)
                   .arg(text));
    return n;
}

// Minutes, whole or not (0.5 is half a minute), up to `high`; in whole seconds, at least one.
qint64 seconds(const QString& name, const QString& text, int high) {
    bool ok = false;
    const double m = text.trimmed().toDouble(&ok);
    // Written as !(m > 0) and not m <= 0 so that NaN is refused too, since any ordered comparison
    // with it is false.
    if (!ok || !(m > 0) || m > high)
        refuse(QStringLiteral("%1 needs a number of minutes above 0 and up to %2, not \"%3\"")
                   .arg(name)
                   .arg(high)
                   .arg(text));
    // Rounds to the nearest second: 0.5 minutes gives 30, while 0.001 would round to 0 and is
    // raised to 1.
    return std::max<qint64>(1, qint64(m * 60 + 0.5));
}

// HOST:PORT, [V6]:PORT or PORT alone (loopback).
void listenOn(ServerSettings& s, const QString& name, const QString& text) {
    // The last colon parts host from port, so in "[::1]:8080" the colons of the address stay with
    // the host. Without a colon the whole text is the port.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon < 0 ? QStringLiteral("127.0.0.1") : text.left(colon);
    // The brackets only set an IPv6 address apart from the port; setAddress() needs it bare, so
    // "[::1]" becomes "::1".
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    QHostAddress address;
    // No name is looked up: "localhost" is the only one accepted, and it stands for the IPv4
    // loopback address.
    if (host == QLatin1String("localhost"))
        address = QHostAddress::LocalHost;
    else if (!address.setAddress(host))
        refuse(QStringLiteral("%1: not an address: %2 (write HOST:PORT)").arg(name, text));
    s.address = address;
    s.port = quint16(number(name, colon < 0 ? text : text.mid(colon + 1), 0, 65535));
}

QString defaultHostProgram() {
    const QDir here(QCoreApplication::applicationDirPath());
    const QString sibling = here.filePath(QStringLiteral("pendrec-host"));
    // A program beside the server comes first. The fallback path is returned untested, since
    // parse() checks whichever path it ends up with.
    if (QFileInfo(sibling).isExecutable())
        return sibling;
    return QDir::cleanPath(here.filePath(QStringLiteral("../host/pendrec-host")));
}

// One folder per user and per database, so that servers of different databases (the SQLite
// and the PostgreSQL demo, say) can run side by side. A URI's password is no part of its name.
QString defaultResultFolder(const ServerSettings& s) {
    QString database;
    if (s.postgresql()) {
        QUrl uri(s.database);
        uri.setPassword(QString());
        database = uri.toString();
    } else {
        // The canonical path gives one folder to a database file whether it is named by a relative
        // path, an absolute one or a link. It would be empty for a missing file, so parse() has to
        // check that the file exists before calling this.
        database = QFileInfo(s.database).canonicalFilePath();
    }
    // The digest turns a path or URI, slashes included, into 16 hex digits that fit in a single
    // folder name.
    const QByteArray digest =
        QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(QDir::tempPath())
        .filePath(
            QStringLiteral("pendrec-server-%1-%2").arg(::getuid()).arg(QLatin1String(digest)));
}

} // namespace

// The prefix alone decides, in lower case; any other text is treated as the path of a database
// file.
bool ServerSettings::postgresql() const {
    return database.startsWith(QLatin1String("postgresql://")) ||
           database.startsWith(QLatin1String("postgres://"));
}

ServerSettings ServerSettings::parse(const QStringList& arguments) {
    ServerSettings s;
    s.workers = std::max(1, QThread::idealThreadCount());
    auto setting = [](const char* name) { return qEnvironmentVariable(name); };
    // An empty variable counts as unset, here and in the checks like this one below, so the
    // default stays.
    if (const QString v = setting("PENDREC_SERVER_DB"); !v.isEmpty())
        s.database = v;
    if (const QString v = setting("PENDREC_SERVER_LISTEN"); !v.isEmpty())
        listenOn(s, QStringLiteral("PENDREC_SERVER_LISTEN"), v);
    if (const QString v = setting("PENDREC_SERVER_WORKERS"); !v.isEmpty())
        s.workers = number(QStringLiteral("PENDREC_SERVER_WORKERS"), v, 1, 256);
    if (const QString v = setting("PENDREC_SERVER_QUEUE"); !v.isEmpty())
        s.queue = number(QStringLiteral("PENDREC_SERVER_QUEUE"), v, 0, 10000);
    if (const QString v = setting("PENDREC_SERVER_IDLE_MINUTES"); !v.isEmpty())
        s.idleSeconds = seconds(QStringLiteral("PENDREC_SERVER_IDLE_MINUTES"), v, 24 * 60);
    if (const QString v = setting("PENDREC_SERVER_KEEP_MINUTES"); !v.isEmpty())
        s.keepMinutes = number(QStringLiteral("PENDREC_SERVER_KEEP_MINUTES"), v, 1, 90 * 24 * 60);
    if (const QString v = setting("PENDREC_SERVER_USER_RESULTS_KB"); !v.isEmpty())
        s.userResultsKb =
            number(QStringLiteral("PENDREC_SERVER_USER_RESULTS_KB"), v, 1, 1024 * 1024 * 1024);
    if (const QString v = setting("PENDREC_SERVER_SESSION_HOURS"); !v.isEmpty())
        s.sessionHours = number(QStringLiteral("PENDREC_SERVER_SESSION_HOURS"), v, 1, 24 * 30);
    if (const QString v = setting("PENDREC_SERVER_RESULTS"); !v.isEmpty())
        s.resultFolder = v;
    if (const QString v = setting("PENDREC_SERVER_REQUEST_SECONDS"); !v.isEmpty())
        s.http.requestSeconds =
            number(QStringLiteral("PENDREC_SERVER_REQUEST_SECONDS"), v, 1, 3600);
    if (const QString v = setting("PENDREC_SERVER_KEEPALIVE_SECONDS"); !v.isEmpty())
        s.http.keepAliveSeconds =
            number(QStringLiteral("PENDREC_SERVER_KEEPALIVE_SECONDS"), v, 1, 3600);
    if (const QString v = setting("PENDREC_SERVER_CONNECTIONS"); !v.isEmpty())
        s.http.mostConnections = number(QStringLiteral("PENDREC_SERVER_CONNECTIONS"), v, 1, 100000);
    s.hostProgram = setting("PENDREC_SERVER_HOST");
    s.plugin = setting("PENDREC_SERVER_PLUGIN");
    if (const QString v = setting("PENDREC_SERVER_LOCALE"); !v.isEmpty())
        s.runLocale = v;

    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Moves i onto the value it returns, so that the loop's own step goes on to the next
        // option: with "--db a.db --listen 8080", i is 0, then 1 inside next(), then 2.
        auto next = [&]() -> QString {
            if (i + 1 >= arguments.size())
                refuse(arg + QStringLiteral(" needs a value"));
            return arguments.at(++i);
        };
        if (arg == QLatin1String("--db"))
            s.database = next();
        else if (arg == QLatin1String("--listen"))
            listenOn(s, arg, next());
        else
            refuse(QStringLiteral("unknown argument ") + arg);
    }
    // Checked only now, so that --db can supply or replace what the environment gave.
    if (s.database.isEmpty())
        refuse(QStringLiteral("--db FILE|URI (or PENDREC_SERVER_DB) is required"));
    if (!s.postgresql() && !QFileInfo(s.database).isFile())
        refuse(QStringLiteral("no database file %1: the server opens an existing ERP database "
                              "(kovra-erp create makes one)")
                   .arg(s.database));
    // A locale the system lacks would silently print amounts the C way ("1,909.56").
    if (locale_t l = newlocale(LC_ALL_MASK, s.runLocale.toLocal8Bit().constData(), nullptr))
        freelocale(l);
    else
        refuse(QStringLiteral("PENDREC_SERVER_LOCALE: the locale %1 is not installed here "
                              "(locale -a lists those that are)")
                   .arg(s.runLocale));
    if (s.resultFolder.isEmpty())
        s.resultFolder = defaultResultFolder(s);
    if (s.hostProgram.isEmpty())
        s.hostProgram = defaultHostProgram();
    if (!QFileInfo(s.hostProgram).isExecutable())
        refuse(QStringLiteral("pendrec-host not found at %1 (set PENDREC_SERVER_HOST)")
                   .arg(s.hostProgram));
    return s;
}
