/*
 * Answers the report site's HTTP requests: login, filter form, report runs, result files and
 * type-ahead search. handleRequest() passes a request to route(), which serves the public paths
 * and added routes itself and hands the rest to withSession(); that checks the session and, on a
 * POST, the form token before it picks a page. Handlers never touch the socket: they return a
 * Reply, and send() turns it into bytes with the common headers. A Reply holds a body, an open
 * file, or a function to run on the search pool whose result is sent later. Sessions, the login
 * throttle and the run queue are shared by the handlers, and a timer expires old sessions and runs
 * once a minute.
 */
#include "server/web/ReportServer.h"

#include "server/http/FileSender.h"
#include "server/http/HttpListener.h"
#include "server/log/ServerLog.h"
#include "server/web/FilterForm.h"
#include "server/web/LookupSearch.h"
#include "server/web/Pages.h"

#include <QFile>
#include <QFutureWatcher>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtConcurrent>
#include <cstdio>

namespace {

const QByteArray kCookie = "pendrec_sessao";
// The login form's own cookie, before any session.
const QByteArray kLoginCookie = "pendrec_login";
const QString kNoCompanies =
    QStringLiteral("Não foi possível ler as empresas que você pode escolher; tente de novo.");

using Method = QHttpServerRequest::Method;
using Reply = ReportServer::Reply;

void log(const QString& line) {
    ServerLog::write(line);
}

// Only the exact value "1" turns the attribute on. With Secure set, a browser returns the cookie
// over HTTPS only, so a server reached through plain HTTP would normally see no session after a
// login.
QByteArray secureCookie() {
    return qEnvironmentVariable("PENDREC_SERVER_SECURE_COOKIE") == QLatin1String("1")
               ? QByteArray("; Secure")
               : QByteArray();
}

Reply html(const QString& text, int status = 200) {
    Reply r;
    r.status = status;
    r.body = text.toUtf8();
    return r;
}

Reply json(const QJsonObject& o, int status = 200) {
    Reply r;
    r.status = status;
    r.contentType = "application/json";
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

Reply plain(const QByteArray& text, int status) {
    Reply r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = text;
    return r;
}

// 303 makes the browser fetch the target with GET whatever method it used before, so reloading the
// page reached after a POST does not send the form again.
Reply redirect(const QByteArray& to) {
    Reply r;
    r.status = 303;
    r.contentType = "text/plain; charset=utf-8";
    r.headers.emplace_back("Location", to);
    return r;
}

Reply notFound() {
    return html(Pages::notFound(), 404);
}

// The fields of a form body (application/x-www-form-urlencoded), in order; null when the body
// is not such a form.
std::optional<FilterForm::Fields> formFields(const QHttpServerRequest& request) {
    // Only the start of the type is compared, in lower case, so a value with parameters such as ";
    // charset=UTF-8" passes too.
    const QByteArray type = request.value("Content-Type").toLower();
    if (!type.startsWith("application/x-www-form-urlencoded"))
        return std::nullopt;
    QByteArray body = request.body();
    // In this encoding a plus stands for a space. It must be replaced before percent-decoding,
    // because a real plus arrives as %2B: "a+b%2Bc" becomes "a%20b%2Bc" and then "a b+c". The
    // other order would turn both into spaces.
    body.replace('+', "%20");
    FilterForm::Fields out;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // The pair is cut at its first equals sign and decoded only afterwards, so "x=a=b" gives x
        // the value "a=b", and a bare "x" gives an empty value.
        const int eq = int(pair.indexOf('='));
        const QByteArray k = eq < 0 ? pair : pair.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(k)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(v))});
    }
    return out;
}

// The first field of that name wins when it is repeated. A missing field gives a null string,
// which for "csrf" becomes an empty token that sameToken() refuses.
QString field(const FilterForm::Fields& fields, const QString& name) {
    for (const auto& [k, v] : fields)
        if (k == name)
            return v;
    return QString();
}

// Compares in a time that does not depend on where the texts first differ.
bool sameToken(const QByteArray& a, const QByteArray& b) {
    // Two empty texts do not match, so a missing form token can never equal a missing expected
    // one. Only the length may end the comparison early.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    // Each pair of bytes is XORed and the differing bits gathered in diff, with no early exit;
    // diff is zero at the end only if the bytes were all equal.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

// A status without a case here goes out as "Error": the 500 replies in this file read "500 Error".
// Clients act on the number, so the text matters only to people reading it.
QByteArray statusText(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// Group 1 is the run's id of 32 lower-case hex digits; group 2 is what follows it, with its slash,
// or empty for the run's own page. For "/relatorios/<id>/cancelar" group 2 is "/cancelar". The
// alternatives of ReportView are put in through %1, so allowedMethods() and withSession()
// recognise the same paths. The expression is built once, at the first call.
const QRegularExpression& runPath() {
    static const QRegularExpression re(
        QStringLiteral("^/relatorios/([0-9a-f]{32})(/arquivo|/cancelar|%1)?$")
            .arg(ReportView::routePattern()));
    return re;
}

// The methods each path answers, for 405 and its Allow header; HEAD wherever GET. Empty for a
// path the server does not have (404 whatever the method).
QByteArray allowedMethods(const QString& path) {
    static const QStringList readable = {QStringLiteral("/saude"), QStringLiteral("/busca.js"),
                                         QStringLiteral("/estilo.css"), QStringLiteral("/"),
                                         QStringLiteral("/busca")};
    if (readable.contains(path))
        return "GET, HEAD";
    if (path == QLatin1String("/login") || path == QLatin1String("/relatorios"))
        return "GET, HEAD, POST";
    if (path == QLatin1String("/logout"))
        return "POST";
    // Cancelling changes state, so it takes POST only, which brings it under the form token check
    // in withSession(). The other paths under a run only read.
    if (const auto m = runPath().match(path); m.hasMatch())
        return m.captured(2) == QLatin1String("/cancelar") ? "POST" : "GET, HEAD";
    return QByteArray();
}

// "OTHER" stands in no list of allowedMethods(), so a method such as PUT or DELETE on a known path
// fails allows() and gets a 405.
QByteArray methodName(Method m) {
    switch (m) {
    case Method::Get:
        return "GET";
    case Method::Head:
        return "HEAD";
    case Method::Post:
        return "POST";
    default:
        return "OTHER";
    }
}

bool allows(const QByteArray& allowed, Method m) {
    // The list is the same text that goes into the Allow header, so "GET, HEAD" splits into "GET"
    // and " HEAD"; the trim removes the blank that would keep HEAD from matching.
    for (const QByteArray& name : allowed.split(','))
        if (name.trimmed() == methodName(m))
            return true;
    return false;
}

// A HEAD is answered as its GET is, without the body.
Method asGet(Method m) {
    return m == Method::Head ? Method::Get : m;
}

} // namespace

// The session's longest life is given in hours and passed on in seconds: 8 hours become 28800. The
// cast to qint64 comes before the product, so that a large setting does not overflow an int.
ReportServer::ReportServer(const ServerSettings& settings, QObject* parent)
    : QAbstractHttpServer(parent), settings_(settings), database_(settings.database),
      sessions_(settings.idleSeconds, qint64(settings.sessionHours) * 3600), runs_(settings),
      loginKey_(SessionStore::randomToken()) {
    // Searches have their own small pool, so slow ones queue behind each other and do not take
    // threads from Qt's global pool.
    searches_.setMaxThreadCount(kSearchThreads);
    housekeeping_.setInterval(60 * 1000);
    connect(&housekeeping_, &QTimer::timeout, this, [this] {
        sessions_.expire();
        runs_.expire();
    });
    housekeeping_.start();
}

// The listener is a child of this server and lives as long as it does; one that fails to listen is
// deleted at once. serve() is called only after listen() has worked. The returned port is the one
// really bound, which matters when the caller asks for port 0 and the system chooses.
quint16 ReportServer::start(const QHostAddress& address, quint16 port) {
    auto* listener = new HttpListener(settings_.http, this);
    if (!listener->listen(address, port)) {
        delete listener;
        return 0;
    }
    listener->serve(this);
    return listener->serverPort();
}

namespace {

// The slash keeps a prefix from matching a longer name: "/api" covers "/api" and "/api/x", but not
// "/apis".
bool under(const QString& path, const QString& prefix) {
    return path == prefix || path.startsWith(prefix + QLatin1Char('/'));
}

} // namespace

// Order of registration counts: route() asks the matching entries in turn and the first that
// returns a reply wins. A nullopt lets the search go on to later entries and then to the built-in
// paths. Session routes work the same way inside withSession().
void ReportServer::addRoute(const QString& prefix, Route route) {
    routes_.append({prefix, std::move(route)});
}

void ReportServer::addSessionRoute(const QString& prefix, SessionRoute route) {
    sessionRoutes_.append({prefix, std::move(route)});
}

bool ReportServer::wantsJson(const QHttpServerRequest& request) {
    return request.value("Accept").contains("application/json");
}

// Returns the first cookie of that name, or an empty text when there is none. The equals sign is
// part of the comparison, so a cookie whose name merely begins with the wanted one is passed over.
QByteArray ReportServer::cookie(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [header, value] : request.headers()) {
        if (header.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& part : value.split(';')) {
            const QByteArray c = part.trimmed();
            if (c.startsWith(name + '='))
                return c.mid(name.size() + 1);
        }
    }
    return QByteArray();
}

QByteArray ReportServer::sessionToken(const QHttpServerRequest& request) {
    return cookie(request, kCookie);
}

bool ReportServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Sizes and framing were checked by the listener's gate as the bytes arrived.
    const bool head = request.method() == Method::Head;
    Reply reply = route(request);
    // The QPointer turns null if the socket is destroyed while the work runs, and the answer is
    // then dropped. The signal is connected before setFuture(), so a very quick result is not
    // missed. takeResult() moves the Reply out, since its unique_ptr makes it impossible to copy.
    if (reply.later) {
        // Answered from a worker thread's result, on this thread, if the client is still there.
        QPointer<QTcpSocket> client(socket);
        auto work = std::move(reply.later);
        auto* watcher = new QFutureWatcher<Reply>(this);
        connect(watcher, &QFutureWatcher<Reply>::finished, this, [this, watcher, client, head] {
            watcher->deleteLater();
            if (client)
                send(client, head, watcher->future().takeResult());
        });
        watcher->setFuture(QtConcurrent::run(&searches_, std::move(work)));
        return true;
    }
    send(socket, head, std::move(reply));
    return true;
}

void ReportServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    send(socket, request.method() == Method::Head, notFound());
}

void ReportServer::send(QTcpSocket* socket, bool head, Reply reply) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + statusText(reply.status) + "\r\n";
    auto header = [&out](const QByteArray& name, const QByteArray& value) {
        out += name + ": " + value + "\r\n";
    };
    header("Content-Type", reply.contentType);
    // The length is that of the file when there is one, otherwise that of the body. The body is
    // appended below in either case, so a reply with a file must leave its body empty or the
    // length would not fit what is sent.
    header("Content-Length",
           QByteArray::number(reply.file ? reply.file->size() : reply.body.size()));
    // No script, style or frame from anywhere but this server; no page of it inside a frame.
    header("Content-Security-Policy", "default-src 'none'; style-src 'self'; script-src 'self'; "
                                      "img-src 'self'; connect-src 'self'; form-action 'self'; "
                                      "frame-ancestors 'none'; base-uri 'none'");
    header("X-Content-Type-Options", "nosniff");
    header("X-Frame-Options", "DENY");
    header("Referrer-Policy", "no-referrer");
    bool cacheSet = false;
    // Names and values are written as they are, so a handler must not put line breaks in them. The
    // comparison respects case: a handler that wants its own caching must write exactly
    // "Cache-Control", or the default no-store is added beside it.
    for (const auto& [name, value] : reply.headers) {
        header(name, value);
        cacheSet = cacheSet || name == "Cache-Control";
    }
    if (!cacheSet)
        header("Cache-Control", "no-store");
    out += "\r\n";
    // A HEAD gets the headers a GET would, and no body.
    if (!head)
        out += reply.body;
    // The headers must be written before FileSender starts, since it writes to the same socket.
    // The file moves to the sender, which owns it from here on; for a HEAD it is closed when the
    // reply goes out of scope.
    socket->write(out);
    if (reply.file && !head)
        FileSender::start(std::move(reply.file), socket);
}

ReportServer::Reply ReportServer::route(const QHttpServerRequest& request) {
    const QString path = request.url().path();
    // An empty list means the path is not one of the fixed ones; it may still belong to an added
    // route or an asset, so it goes on without a method check here and ends in a 404 if nobody
    // serves it.
    const QByteArray allowed = allowedMethods(path);
    if (!allowed.isEmpty() && !allows(allowed, request.method())) {
        Reply r = plain("Método não permitido aqui.\n", 405);
        r.headers.emplace_back("Allow", allowed);
        return r;
    }
    const Method method = asGet(request.method());
    if (path == QLatin1String("/saude")) {
        return database_.answers() ? plain("ok\n", 200)
                                   : plain("o banco de dados não responde\n", 503);
    }
    if (path == QLatin1String("/busca.js")) {
        Reply r = plain(Pages::typeAheadScript().toUtf8(), 200);
        r.contentType = "text/javascript; charset=utf-8";
        r.headers.emplace_back("Cache-Control", "max-age=3600");
        return r;
    }
    if (const auto asset = ReportView::asset(path)) {
        Reply r = plain(asset->body, 200);
        r.contentType = asset->contentType;
        r.headers.emplace_back("Cache-Control", "max-age=3600");
        return r;
    }
    if (path == QLatin1String("/estilo.css")) {
        Reply r = plain(Pages::styleSheet().toUtf8(), 200);
        r.contentType = "text/css; charset=utf-8";
        r.headers.emplace_back("Cache-Control", "max-age=3600");
        return r;
    }
    // These routes run before the session lookup, so nothing has been checked for them yet. They
    // also come before "/login", and a prefix that covers it would take the login page over.
    for (const auto& [prefix, other] : routes_)
        if (under(path, prefix))
            if (std::optional<Reply> r = other(request))
                return std::move(*r);
    if (path == QLatin1String("/login")) {
        if (method == Method::Get)
            return loginPage(request, QString(), QString(), 200);
        return loginPost(request);
    }
    return withSession(request, path);
}

// An HMAC of the browser's cookie under loginKey_, in hex. The server need not remember the forms
// it gave out: loginPost() computes the token again from the cookie and compares. As the key
// changes at each start, a form opened before a restart is refused.
QByteArray ReportServer::loginToken(const QByteArray& preSession) const {
    return QMessageAuthenticationCode::hash(preSession, loginKey_, QCryptographicHash::Sha256)
        .toHex();
}

ReportServer::Reply ReportServer::loginPage(const QHttpServerRequest& request,
                                            const QString& message, const QString& user,
                                            int status) {
    // The form's token is tied to a cookie of this browser that no other site can send with
    // a post (SameSite=Strict): a foreign page cannot log a browser in as someone else.
    QByteArray preSession = cookie(request, kLoginCookie);
    static const QRegularExpression wellFormed(QStringLiteral("^[0-9a-f]{64}$"));
    // A cookie that is not exactly 64 lower-case hex digits is replaced. A good one is kept and
    // not set again, so login forms open in several tabs share one cookie and all stay valid.
    const bool fresh = !wellFormed.match(QString::fromLatin1(preSession)).hasMatch();
    if (fresh)
        preSession = SessionStore::randomToken();
    Reply r =
        html(Pages::login(message, user, QString::fromLatin1(loginToken(preSession))), status);
    if (fresh)
        r.headers.emplace_back("Set-Cookie", kLoginCookie + '=' + preSession +
                                                 "; Path=/login; HttpOnly; SameSite=Strict" +
                                                 secureCookie());
    return r;
}

ReportServer::Reply ReportServer::loginPost(const QHttpServerRequest& request) {
    const QString address = request.remoteAddress().toString();
    const auto fields = formFields(request);
    if (!fields)
        return loginPage(request, QStringLiteral("Envie o formulário de login."), QString(), 400);
    const QString user = field(*fields, QStringLiteral("usuario")).trimmed().toUpper();
    const QByteArray preSession = cookie(request, kLoginCookie);
    // The token comes first: a post without a valid one neither counts as a failed attempt nor
    // reaches the database. The refusal carries a form with a token that fits the browser's
    // cookie, so sending it again can work without a reload.
    if (preSession.isEmpty() ||
        !sameToken(field(*fields, QStringLiteral("csrf")).toLatin1(), loginToken(preSession))) {
        log(QStringLiteral("login of %1 from %2 refused: no valid form token")
                .arg(user.left(64), address));
        return loginPage(request, QStringLiteral("O formulário de login expirou: entre de novo."),
                         user, 403);
    }
    // The wait is counted by client address and checked before the password, so during it even the
    // right password gets a 429 and the database is not asked.
    if (const int wait = throttle_.waitFor(address); wait > 0) {
        Reply r = loginPage(request,
                            QStringLiteral("Muitas tentativas sem sucesso. Aguarde %1 "
                                           "segundos antes de tentar de novo.")
                                .arg(wait),
                            user, 429);
        r.headers.emplace_back("Retry-After", QByteArray::number(wait));
        return r;
    }
    QByteArray password = field(*fields, QStringLiteral("senha")).toUtf8();
    QString why;
    // Names over 64 characters or passwords over 128 bytes are refused without asking the
    // database, but still count as failed attempts. The password limit is in UTF-8 bytes, so 65
    // letters such as "ã", two bytes each, are already too long.
    if (user.size() > 64 || password.size() > 128 ||
        !database_.login(user, QString::fromUtf8(password), &why)) {
        password.fill('\0');
        throttle_.failed(address);
        log(QStringLiteral("login refused for %1 from %2").arg(user.left(64), address));
        // The same words whether the user exists or not.
        return loginPage(request, QStringLiteral("Usuário ou senha inválidos."), user, 401);
    }
    throttle_.succeeded(address);
    // A login ends whatever session the browser had: its old cookie opens nothing any more.
    if (const QByteArray earlier = sessionToken(request); !earlier.isEmpty())
        sessions_.close(earlier);
    // The session keeps the password because later searches, company lists and report runs use it
    // together with the user's name. It has to be handed over before the local copy is
    // overwritten.
    const QByteArray token = sessions_.open(user, password);
    password.fill('\0');
    log(QStringLiteral("login of %1 from %2").arg(user, address));
    Reply r = redirect("/");
    r.headers.emplace_back("Set-Cookie", kCookie + '=' + token +
                                             "; Path=/; HttpOnly; SameSite=Strict" +
                                             secureCookie());
    // The pre-session cookie has served: a new login form gets a new one.
    r.headers.emplace_back("Set-Cookie", kLoginCookie + "=; Path=/login; HttpOnly; "
                                                        "SameSite=Strict; Max-Age=0");
    return r;
}

ReportServer::Reply ReportServer::withSession(const QHttpServerRequest& request,
                                              const QString& path) {
    const QByteArray token = sessionToken(request);
    const SessionStore::Session* session = token.isEmpty() ? nullptr : sessions_.use(token);
    const bool wantJson = wantsJson(request);
    // A client that asked for JSON gets a plain 401, since a redirect would lead it to the HTML of
    // the login form; a browser page is sent to log in.
    if (!session) {
        if (wantJson)
            return json({{QStringLiteral("erro"), QStringLiteral("sessão necessária")}}, 401);
        return redirect("/login");
    }
    const Method method = asGet(request.method());
    // Every POST of a session proves it comes from this server's own form.
    std::optional<FilterForm::Fields> fields;
    if (method == Method::Post) {
        // A body that is not a form, a missing token and a wrong one all end in the same 403. This
        // stands before the session routes and the built-in paths, so none of them needs to check
        // the token again.
        fields = formFields(request);
        if (!fields ||
            !sameToken(field(*fields, QStringLiteral("csrf")).toLatin1(), session->csrf)) {
            log(QStringLiteral("POST %1 of %2 refused: no valid form token")
                    .arg(path.left(100), session->user));
            return plain("Formulário inválido ou expirado: recarregue a página.\n", 403);
        }
    }
    for (const auto& [prefix, other] : sessionRoutes_)
        if (under(path, prefix))
            if (std::optional<Reply> r = other(request, *session, fields ? &*fields : nullptr))
                return std::move(*r);
    const QString csrf = QString::fromLatin1(session->csrf);
    if (path == QLatin1String("/")) {
        FilterForm form;
        if (!withCompanies(form, *session))
            return html(Pages::filters(session->user, csrf, QString(), kNoCompanies), 500);
        return html(Pages::filters(session->user, csrf, form.html(csrf), QString()));
    }
    if (path == QLatin1String("/busca"))
        return typeAhead(request, *session);
    if (path == QLatin1String("/logout")) {
        // The name is logged before the session is closed, and the session pointer is not used
        // after close().
        log(QStringLiteral("logout of %1").arg(session->user));
        sessions_.close(token);
        Reply r = redirect("/login");
        r.headers.emplace_back("Set-Cookie",
                               kCookie + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
        return r;
    }
    if (path == QLatin1String("/relatorios")) {
        if (method == Method::Post)
            return submit(request, *session);
        const auto list = runs_.runsOf(session->user);
        if (!wantJson)
            return html(Pages::runs(list, csrf));
        QJsonArray a;
        for (const ReportRun* r : list) {
            QJsonObject o = r->status();
            o.insert(QStringLiteral("id"), r->id);
            o.insert(QStringLiteral("formato"), r->format);
            a.append(o);
        }
        return json({{QStringLiteral("relatorios"), a}});
    }
    const auto m = runPath().match(path);
    if (!m.hasMatch())
        return notFound();
    const QString id = m.captured(1);
    const QString what = m.captured(2);
    // The lookup takes the user as well as the id, and everything below works on the run it
    // returns, so a new path under a run should stay after this check.
    const ReportRun* run = runs_.find(id, session->user);
    // Another user's run is as unknown as one that never was.
    if (!run)
        return wantJson ? json({{QStringLiteral("erro"), QStringLiteral("não encontrado")}}, 404)
                        : notFound();
    if (what == QLatin1String("/cancelar")) {
        runs_.cancel(id, session->user);
        return redirect(("/relatorios/" + id).toLatin1());
    }
    if (what == QLatin1String("/arquivo"))
        return resultFile(*run);
    if (!what.isEmpty()) {
        const ReportView::Answer a =
            view_.answer(*run, runs_.filePath(*run), what, request.query(), csrf);
        Reply r;
        r.status = a.status;
        r.contentType = a.contentType;
        r.body = a.body;
        r.headers.emplace_back("Cache-Control", "no-store, private");
        return r;
    }
    return runPage(request, id, *session, wantJson);
}

ReportServer::Reply ReportServer::runPage(const QHttpServerRequest&, const QString& id,
                                          const SessionStore::Session& session, bool wantJson) {
    // Looked up without a null check: withSession() has just found this id for the same user, and
    // a caller has to have done so.
    const ReportRun* run = runs_.find(id, session.user);
    if (wantJson)
        return json(run->status());
    Reply r = html(Pages::run(*run, QString::fromLatin1(session.csrf)));
    // The page reloads every 2 seconds only while the run is waiting or working. In any other
    // state the header is left out and the reloading stops.
    if (run->state == ReportRun::State::Queued || run->state == ReportRun::State::Running)
        r.headers.emplace_back("Refresh", "2");
    return r;
}

ReportServer::Reply ReportServer::submit(const QHttpServerRequest& request,
                                         const SessionStore::Session& session) {
    FilterForm form;
    QString problem;
    // withSession() has already refused a POST whose body is not a form, so the fields are present
    // here and may be read without a test.
    const auto fields = formFields(request);
    const QString csrf = QString::fromLatin1(session.csrf);
    // Without the user's companies no company code can be checked: no run.
    if (!withCompanies(form, session)) {
        if (wantsJson(request))
            return json({{QStringLiteral("erro"), kNoCompanies}}, 500);
        return html(Pages::filters(session.user, csrf, QString(), kNoCompanies), 500);
    }
    if (!form.read(*fields, &problem)) {
        if (wantsJson(request))
            return json({{QStringLiteral("erro"), problem}}, 400);
        return html(Pages::filters(session.user, csrf, form.html(csrf), problem), 400);
    }
    const QString id = runs_.submit(session.user, session.password, form.format(),
                                    form.hostArguments(), form.summary());
    // An empty id means that the queue did not take the run. The user gets the form back with a
    // 503, and Retry-After suggests a pause of 30 seconds.
    if (id.isEmpty()) {
        const QString busy =
            QStringLiteral("O servidor está ocupado com outros relatórios; tente de novo em "
                           "alguns instantes.");
        Reply r = wantsJson(request)
                      ? json({{QStringLiteral("erro"), busy}}, 503)
                      : html(Pages::filters(session.user, csrf, form.html(csrf), busy), 503);
        r.headers.emplace_back("Retry-After", "30");
        return r;
    }
    return redirect(("/relatorios/" + id).toLatin1());
}

// The list is read anew for each form shown or posted, under the user's own login. Exceptions end
// here: their text goes to the log, while the callers show the general message in kNoCompanies and
// must not go on with the form.
bool ReportServer::withCompanies(FilterForm& form, const SessionStore::Session& session) {
    try {
        FilterForm::Companies companies;
        for (const LookupSearch::Item& item :
             LookupSearch::companies(settings_.database, session.user, session.password))
            companies.append({item.code, item.description});
        form.setCompanies(std::move(companies));
        return true;
    } catch (const std::exception& e) {
        log(QStringLiteral("the companies of %1 could not be read: %2")
                .arg(session.user, QString::fromLocal8Bit(e.what())));
        return false;
    }
}

ReportServer::Reply ReportServer::resultFile(const ReportRun& run) {
    if (run.state != ReportRun::State::Done)
        return plain("O relatório ainda não está pronto.\n", 404);
    // The file is opened here, not in send(), so that one that is gone can still be answered with
    // a 404; once headers are written the status can no longer change.
    auto file = std::make_unique<QFile>(runs_.filePath(run));
    if (!file->open(QIODevice::ReadOnly))
        return plain("O arquivo do relatório não existe mais.\n", 404);
    Reply r;
    r.file = std::move(file);
    // A PDF opens in the browser, while the other formats are downloaded. A format that is neither
    // "pdf" nor "json" is sent as a spreadsheet, so a new format needs its own case here. The
    // format is also the file's extension: "pdf" gives "pendentes-receber.pdf".
    const bool pdf = run.format == QLatin1String("pdf");
    r.contentType = pdf ? "application/pdf"
                    : run.format == QLatin1String("json")
                        ? "application/json"
                        : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    r.headers.emplace_back("Content-Disposition",
                           (pdf ? "inline" : "attachment") +
                               QByteArray("; filename=\"pendentes-receber.") +
                               run.format.toLatin1() + '"');
    r.headers.emplace_back("Cache-Control", "no-store, private");
    return r;
}

ReportServer::Reply ReportServer::typeAhead(const QHttpServerRequest& request,
                                            const SessionStore::Session& session) {
    const QUrlQuery query = request.query();
    const QString field = query.queryItemValue(QStringLiteral("campo"), QUrl::FullyDecoded);
    const QString text = query.queryItemValue(QStringLiteral("texto"), QUrl::FullyDecoded);
    // The field and the text are checked here, before a worker thread is used, so a bad request
    // gets its 400 at once even when all search threads are busy.
    if (!LookupSearch::knows(field))
        return json({{QStringLiteral("erro"), QStringLiteral("Campo sem pesquisa.")}}, 400);
    if (text.size() > LookupSearch::kLongestText)
        return json({{QStringLiteral("erro"),
                      QStringLiteral("Texto de pesquisa longo demais (até %1 caracteres).")
                          .arg(LookupSearch::kLongestText)}},
                    400);
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return json({{QStringLiteral("erro"), QStringLiteral("Texto de pesquisa inválido.")}},
                        400);
    // The search logs in and queries the database: a worker thread runs it, so that a slow one
    // holds up no other request.
    Reply r;
    // Everything is captured by value, because the session may be closed or expire while the
    // search waits for a thread. The function runs outside the server's thread, so it must not use
    // this object or its members. It catches std::exception itself, so that a failed search
    // becomes a 500 with a general message and its details go only to the log.
    r.later = [database = settings_.database, user = session.user, password = session.password,
               field, text]() -> Reply {
        try {
            QJsonArray items;
            for (const LookupSearch::Item& item :
                 LookupSearch::search(database, user, password, field, text))
                items.append(QJsonObject{{QStringLiteral("codigo"), item.code},
                                         {QStringLiteral("descricao"), item.description}});
            return json({{QStringLiteral("itens"), items}});
        } catch (const std::exception& e) {
            log(QStringLiteral("search of %1 in %2 failed: %3")
                    .arg(user, field, QString::fromLocal8Bit(e.what())));
            return json({{QStringLiteral("erro"), QStringLiteral("A pesquisa falhou.")}}, 500);
        }
    };
    return r;
}
