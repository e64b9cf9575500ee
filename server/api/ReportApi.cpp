/*
 * Answers one request under /api/v1 with JSON, a problem or a report file. The request's key is
 * turned into a user name first, and the path and then the method choose the handler. That name
 * goes along to the queue, the company list and the searches, so each of them works for that user.
 * A run begins in submit(), which checks the body in stages and hands it to the queue; later
 * requests find it there by its id to follow, download or cancel it. Handlers that read the
 * database first check that a server login is configured.
 */
#include "server/api/ReportApi.h"

#include "server/api/Problem.h"
#include "server/api/ScheduleApi.h"
#include "server/log/ServerLog.h"
#include "server/web/FilterForm.h"
#include "server/web/LookupSearch.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <cmath>
#include <cstdio>

namespace {

using Method = QHttpServerRequest::Method;
using Reply = ReportServer::Reply;

// Shared by unknown addresses, unknown search fields and runs the caller may not see, so the reply
// does not tell these cases apart.
Reply notFound(const QString& instance) {
    return Problem::make(404, QStringLiteral("nao-encontrado"),
                         QStringLiteral("Nada foi encontrado neste endereço."), instance);
}

// The bearer key of the Authorization header; empty without one.
QByteArray bearer(const QHttpServerRequest& request) {
    // The scheme is compared without regard to case. "bearer  abc" splits at index 6, and the
    // second trim removes the extra space, leaving "abc". A lone "Bearer" has no space after
    // trimming and counts as no key, as does another scheme such as Basic.
    const QByteArray value = request.value("Authorization").trimmed();
    const int space = int(value.indexOf(' '));
    if (space < 0 || value.left(space).toLower() != "bearer")
        return QByteArray();
    return value.mid(space + 1).trimmed();
}

const QRegularExpression& runPath() {
    // Group 1 is the run's id, exactly 32 lowercase hex digits; group 2 is there only when the
    // address ends in /arquivo. An id with uppercase letters does not match and ends as a 404.
    // Being static, the expression is built once, on first use.
    static const QRegularExpression re(
        QStringLiteral("^/api/v1/execucoes/([0-9a-f]{32})(/arquivo)?$"));
    return re;
}

// Group 1 is the control's name as typed in the address. The pattern limits its characters and
// length; whether such a search exists is decided in typeAhead().
const QRegularExpression& searchPath() {
    static const QRegularExpression re(QStringLiteral(
        "^/api/v1/relatorios/pendentes-receber/controles/([A-Za-z0-9_]{1,64})/busca$"));
    return re;
}

} // namespace

// The queue and the key store are held by reference, so both must outlive this object. The
// database name and the login are its own copies.
ReportApi::ReportApi(QString database, RunQueue& runs, ApiKeys& keys, ServerLogin login)
    : database_(std::move(database)), runs_(runs), keys_(keys), login_(std::move(login)) {}

// The API description is answered before the key is looked at, so a client can read it without
// one. Every other path needs a key, even one that does not exist: without it the answer is 401
// and not 404.
std::optional<Reply> ReportApi::handle(const QHttpServerRequest& request) {
    const QString path = request.url().path();
    if (path == QLatin1String("/api/v1/openapi.json")) {
        if (request.method() != Method::Get)
            return Problem::methodNotAllowed(path, "GET");
        QFile doc(QStringLiteral(":/api/openapi.json"));
        doc.open(QIODevice::ReadOnly);
        Reply r;
        r.contentType = "application/json";
        r.body = doc.readAll();
        return r;
    }
    // An empty key skips the lookup and counts as no user. The current time is passed in UTC so
    // that the key store can judge expiry.
    const QByteArray key = bearer(request);
    const std::optional<QString> user =
        key.isEmpty() ? std::nullopt : keys_.userOf(key, QDateTime::currentDateTimeUtc());
    if (!user) {
        // One answer for a missing, unknown, revoked or expired key.
        Reply r = Problem::make(401, QStringLiteral("chave"),
                                QStringLiteral("Envie uma chave de acesso válida em "
                                               "\"Authorization: Bearer\"."),
                                path);
        // The challenge names an error only when a key was sent and refused. A request with no
        // key, or with another scheme, gets just the realm.
        r.headers.emplace_back("WWW-Authenticate", key.isEmpty()
                                                       ? QByteArray("Bearer realm=\"pendrec\"")
                                                       : QByteArray("Bearer realm=\"pendrec\", "
                                                                    "error=\"invalid_token\""));
        return r;
    }
    return authorized(request, *user);
}

// Expects a user already established by handle(). Fixed addresses are compared first, then the
// patterns. A known address with the wrong method gives 405 and the methods it takes; an address
// that matches nothing gives 404.
Reply ReportApi::authorized(const QHttpServerRequest& request, const QString& user) {
    const QString path = request.url().path();
    const Method method = request.method();
    if (path == QLatin1String("/api/v1/relatorios"))
        return method == Method::Get ? reports() : Problem::methodNotAllowed(path, "GET");
    if (path == QLatin1String("/api/v1/relatorios/pendentes-receber/controles"))
        return method == Method::Get ? controls(user, path)
                                     : Problem::methodNotAllowed(path, "GET");
    if (const auto m = searchPath().match(path); m.hasMatch())
        return method == Method::Get ? typeAhead(request, user, m.captured(1))
                                     : Problem::methodNotAllowed(path, "GET");
    // The slash in the prefix keeps an address like /api/v1/agendamentosx out. Without a schedule
    // handler set, these addresses fall through to the run pattern, which they cannot match, and
    // end as 404.
    if (schedules_ && (path == QLatin1String("/api/v1/agendamentos") ||
                       path.startsWith(QLatin1String("/api/v1/agendamentos/"))))
        return schedules_->handle(request, user);
    if (path == QLatin1String("/api/v1/execucoes")) {
        if (method == Method::Post)
            return submit(request, user);
        return method == Method::Get ? history(request, user)
                                     : Problem::methodNotAllowed(path, "GET, POST");
    }
    const auto m = runPath().match(path);
    if (!m.hasMatch())
        return notFound(path);
    // Another user's run is as unknown as one that never was.
    const ReportRun* run = runs_.find(m.captured(1), user);
    if (!run)
        return notFound(path);
    // The file address takes GET alone. Cancelling goes to the run's own address, so DELETE on
    // /arquivo gives 405.
    if (m.hasCaptured(2))
        return method == Method::Get ? file(*run, path) : Problem::methodNotAllowed(path, "GET");
    if (method == Method::Delete)
        return cancel(*run, path);
    return method == Method::Get ? ApiAnswer::json(runJson(*run))
                                 : Problem::methodNotAllowed(path, "GET, DELETE");
}

Reply ReportApi::reports() const {
    return ApiAnswer::json(
        {{QStringLiteral("relatorios"),
          QJsonArray{QJsonObject{
              {QStringLiteral("id"), QString::fromLatin1(kReport)},
              {QStringLiteral("titulo"), QStringLiteral("Relatório de Pendentes a Receber V2")},
              {QStringLiteral("formatos"), QJsonArray{"pdf", "xlsx", "json"}},
              {QStringLiteral("controles"),
               QStringLiteral("/api/v1/relatorios/pendentes-receber/controles")}}}}});
}

// Each pair is the code first and the description second, the order in which controls() writes
// them out as "valor" and "rotulo".
QList<QPair<QString, QString>> ReportApi::companiesOf(const QString& user) const {
    QList<QPair<QString, QString>> out;
    for (const LookupSearch::Item& item :
         LookupSearch::companies(database_, login_.user, login_.password, user))
        out.append({item.code, item.description});
    return out;
}

// Describes the form's controls so that a client can build a valid submit(). The companies are
// read for each request, since they depend on the user.
Reply ReportApi::controls(const QString& user, const QString& instance) {
    if (!login_.configured())
        return Problem::make(503, QStringLiteral("login-delegado"),
                             QStringLiteral("O servidor não tem login próprio no ERP."), instance);
    QList<QPair<QString, QString>> companies;
    try {
        companies = companiesOf(user);
    } catch (const std::exception& e) {
        // The exception's text goes to the log alone; the client gets a general message without
        // database details.
        ServerLog::write(QStringLiteral("API: the companies of %1 could not be read: %2")
                             .arg(user, QString::fromLocal8Bit(e.what())));
        return Problem::make(500, QStringLiteral("banco"),
                             QStringLiteral("Não foi possível ler as empresas do usuário."),
                             instance);
    }
    QJsonArray list;
    for (const FilterForm::Control& c : FilterForm::controls()) {
        QJsonObject o{{QStringLiteral("nome"), c.name},
                      {QStringLiteral("rotulo"), c.caption},
                      {QStringLiteral("tipo"), c.kind},
                      {QStringLiteral("obrigatorio"), c.required}};
        // A check control's default is sent as a JSON boolean, true for "1" and false for anything
        // else. Other kinds keep their default as text.
        if (c.kind == QLatin1String("check"))
            o.insert(QStringLiteral("padrao"), c.initial == QLatin1String("1"));
        else
            o.insert(QStringLiteral("padrao"), c.initial);
        // A list control offers the user's companies in place of choices of its own. With nothing
        // to choose from, "opcoes" is left out.
        auto choices = c.kind == QLatin1String("list") ? companies : c.choices;
        if (!choices.isEmpty()) {
            QJsonArray a;
            for (const auto& [value, caption] : choices)
                a.append(QJsonObject{{QStringLiteral("valor"), value},
                                     {QStringLiteral("rotulo"), caption}});
            o.insert(QStringLiteral("opcoes"), a);
        }
        // The search address is given only for fields LookupSearch knows, the same test
        // typeAhead() makes before it searches.
        if (c.kind == QLatin1String("code") && LookupSearch::knows(c.name))
            o.insert(QStringLiteral("busca"),
                     QStringLiteral("/api/v1/relatorios/pendentes-receber/controles/%1/busca")
                         .arg(c.name));
        list.append(o);
    }
    return ApiAnswer::json({{QStringLiteral("relatorio"), QString::fromLatin1(kReport)},
                            {QStringLiteral("controles"), list}});
}

// Checks run from cheap to costly: the field, the login, the text, and only then the database.
Reply ReportApi::typeAhead(const QHttpServerRequest& request, const QString& user,
                           const QString& field) {
    const QString instance = request.url().path();
    if (!LookupSearch::knows(field))
        return notFound(instance);
    if (!login_.configured())
        return Problem::make(503, QStringLiteral("login-delegado"),
                             QStringLiteral("O servidor não tem login próprio no ERP."), instance);
    // Decoded fully so that the check below sees the real characters: %0A arrives as a line feed
    // and is refused. A missing "texto" gives an empty text, which passes the check and is
    // searched as it is.
    const QString text =
        QUrlQuery(request.url()).queryItemValue(QStringLiteral("texto"), QUrl::FullyDecoded);
    bool control = false;
    for (const QChar c : text)
        control = control || c.category() == QChar::Other_Control;
    if (text.size() > LookupSearch::kLongestText || control)
        return Problem::make(400, QStringLiteral("texto"),
                             QStringLiteral("Texto de pesquisa inválido (até %1 caracteres).")
                                 .arg(LookupSearch::kLongestText),
                             instance);
    try {
        QJsonArray items;
        for (const LookupSearch::Item& item :
             LookupSearch::search(database_, login_.user, login_.password, field, text, user))
            items.append(QJsonObject{{QStringLiteral("codigo"), item.code},
                                     {QStringLiteral("descricao"), item.description}});
        return ApiAnswer::json({{QStringLiteral("itens"), items}});
    } catch (const std::exception& e) {
        ServerLog::write(QStringLiteral("API: search of %1 in %2 failed: %3")
                             .arg(user, field, QString::fromLocal8Bit(e.what())));
        return Problem::make(500, QStringLiteral("banco"), QStringLiteral("A pesquisa falhou."),
                             instance);
    }
}

// Errors are collected in stages, and a stage with errors ends the request. The report, format and
// shape of "controles" come first, as they need no database; then the single controls; then the
// form as a whole. Within the first two stages a client sees all the errors at once.
Reply ReportApi::submit(const QHttpServerRequest& request, const QString& user) {
    const QString instance = request.url().path();
    // Compared by its beginning, so "application/json; charset=utf-8" is accepted too.
    if (!request.value("Content-Type").toLower().startsWith("application/json"))
        return Problem::make(415, QStringLiteral("tipo"),
                             QStringLiteral("Envie o pedido como application/json."), instance);
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return Problem::make(400, QStringLiteral("json"),
                             QStringLiteral("O corpo do pedido não é um objeto JSON."), instance);
    const QJsonObject body = doc.object();
    QJsonArray errors;
    auto error = [&errors](const QString& control, const QString& message) {
        errors.append(QJsonObject{{QStringLiteral("controle"), control},
                                  {QStringLiteral("mensagem"), message}});
    };
    // A missing or non-string value reads as an empty text and fails here too.
    if (body.value(QStringLiteral("relatorio")).toString() != QLatin1String(kReport))
        error(QStringLiteral("relatorio"),
              QStringLiteral("Relatório desconhecido: use \"%1\".").arg(kReport));
    // Only an absent "formato" means PDF. A null or a number turns into an empty text and is
    // reported as an invalid format.
    const QJsonValue formatValue = body.value(QStringLiteral("formato"));
    const QString format =
        formatValue.isUndefined() ? QStringLiteral("pdf") : formatValue.toString();
    if (format != QLatin1String("pdf") && format != QLatin1String("xlsx") &&
        format != QLatin1String("json"))
        error(QStringLiteral("formato"),
              QStringLiteral("Formato inválido: escolha PDF, planilha (xlsx) ou dados (JSON)."));
    // "controles" may be left out, which counts as an empty object, but a null is refused because
    // it is neither undefined nor an object.
    const QJsonValue controlsValue = body.value(QStringLiteral("controles"));
    if (!controlsValue.isUndefined() && !controlsValue.isObject())
        error(QStringLiteral("controles"), QStringLiteral("\"controles\" deve ser um objeto."));
    const QJsonObject given = controlsValue.toObject();
    if (!errors.isEmpty())
        return Problem::make(400, QStringLiteral("controles"),
                             QStringLiteral("O pedido tem valores inválidos."), instance, errors);
    if (!login_.configured())
        return Problem::make(503, QStringLiteral("login-delegado"),
                             QStringLiteral("O servidor não tem login próprio no ERP."), instance);
    QList<QPair<QString, QString>> companies;
    try {
        companies = companiesOf(user);
    } catch (const std::exception& e) {
        ServerLog::write(QStringLiteral("API: the companies of %1 could not be read: %2")
                             .arg(user, QString::fromLocal8Bit(e.what())));
        return Problem::make(500, QStringLiteral("banco"),
                             QStringLiteral("Não foi possível ler as empresas do usuário."),
                             instance);
    }
    // The companies the user may choose are handed over with the values, and each faulty control
    // comes back with its own message.
    FilterForm::Fields faulty;
    const FilterForm::Fields fields = FilterForm::fromControls(given, companies, &faulty);
    for (const auto& [control, message] : faulty)
        error(control, message);
    const FilterForm::Fields formatField{{QStringLiteral("formato"), format}};
    FilterForm form;
    form.setCompanies(companies);
    QString problem;
    // The form is read only when every control passed by itself. Its message goes out with an
    // empty control name, as the form returns one text without naming a control.
    if (errors.isEmpty() && !form.read(fields + formatField, &problem))
        error(QString(), problem);
    if (!errors.isEmpty())
        return Problem::make(400, QStringLiteral("controles"),
                             QStringLiteral("O pedido tem valores inválidos."), instance, errors);
    // The queue gets the format and arguments as the form worked them out, along with the controls
    // as the client sent them. An empty id means the run was not taken, and the client is told to
    // try again in 30 seconds.
    const QString id =
        runs_.submitDelegated(user, login_, form.format(), form.hostArguments(), given);
    if (id.isEmpty()) {
        Reply r = Problem::make(503, QStringLiteral("ocupado"),
                                QStringLiteral("O servidor está ocupado com outros relatórios; "
                                               "tente de novo em alguns instantes."),
                                instance);
        r.headers.emplace_back("Retry-After", "30");
        return r;
    }
    ServerLog::write(QStringLiteral("API: run %1 of %2 queued").arg(id, user));
    // 202 because the run is accepted but its report is not made yet. Location gives the address
    // where the client can follow it.
    Reply r = ApiAnswer::json(runJson(*runs_.find(id, user)), 202);
    r.headers.emplace_back("Location", ("/api/v1/execucoes/" + id).toLatin1());
    return r;
}

Reply ReportApi::history(const QHttpServerRequest& request, const QString& user) const {
    const QUrlQuery query(request.url());
    // An absent or empty parameter gives the default and leaves ok true. Text such as "abc" sets
    // ok to false, so it is refused below instead of being taken as 0.
    auto number = [&query](const char* name, int initial, bool* ok) {
        const QString v = query.queryItemValue(QString::fromLatin1(name));
        if (v.isEmpty())
            return initial;
        return v.toInt(ok);
    };
    bool pageOk = true, sizeOk = true;
    const int page = number("pagina", 1, &pageOk);
    const int size = number("por_pagina", 20, &sizeOk);
    if (!pageOk || !sizeOk || page < 1 || size < 1 || size > kLongestPage)
        return Problem::make(
            400, QStringLiteral("pagina"),
            QStringLiteral("Use pagina a partir de 1 e por_pagina de 1 a %1.").arg(kLongestPage),
            request.url().path());
    const QList<const ReportRun*> all = runs_.runsOf(user);
    QJsonArray items;
    // Page 3 of 20 starts at index 40; with 45 runs it holds the 5 at indexes 40 to 44. A page
    // past the end gives an empty list, still with the total. The cast comes before the product so
    // that it is not worked out as an int, which a very large page would overflow.
    for (qsizetype i = qsizetype(page - 1) * size; i < all.size() && items.size() < size; ++i)
        items.append(runJson(*all.at(i)));
    return ApiAnswer::json({{QStringLiteral("execucoes"), items},
                            {QStringLiteral("pagina"), page},
                            {QStringLiteral("por_pagina"), size},
                            {QStringLiteral("total"), int(all.size())}});
}

Reply ReportApi::cancel(const ReportRun& run, const QString& instance) {
    // Queued and running runs can be cancelled; any other state counts as ended and gives 409.
    if (run.state != ReportRun::State::Queued && run.state != ReportRun::State::Running)
        return Problem::make(409, QStringLiteral("terminada"),
                             QStringLiteral("A execução já terminou."), instance);
    // Copied first because the run is a reference to the queue's own data, which cancel() may
    // change. The run is then looked up again, so the answer shows its state after the call.
    const QString id = run.id, user = run.user;
    runs_.cancel(id, user);
    return ApiAnswer::json(runJson(*runs_.find(id, user)), 202);
}

Reply ReportApi::file(const ReportRun& run, const QString& instance) const {
    // A run in any other state gives 409, with the state's name in the message so that the client
    // can tell waiting from failure.
    if (run.state != ReportRun::State::Done)
        return Problem::make(409, QStringLiteral("sem-arquivo"),
                             QStringLiteral("A execução não tem arquivo: está \"%1\".")
                                 .arg(ReportRun::stateName(run.state)),
                             instance);
    auto f = std::make_unique<QFile>(runs_.filePath(run));
    // A finished run may outlive its file, so this gives 404 although the run itself is still
    // found.
    if (!f->open(QIODevice::ReadOnly))
        return Problem::make(404, QStringLiteral("nao-encontrado"),
                             QStringLiteral("O arquivo do relatório não existe mais."), instance);
    Reply r;
    // The open file passes to the reply, which owns it from here on.
    r.file = std::move(f);
    // Whatever is neither pdf nor json is sent as a spreadsheet; submit() lets in no format but
    // these two and xlsx.
    r.contentType = run.format == QLatin1String("pdf") ? "application/pdf"
                    : run.format == QLatin1String("json")
                        ? "application/json"
                        : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"pendentes-receber." +
                                                      run.format.toLatin1() + '"');
    // The report belongs to one user, so neither the client nor a proxy between may keep a copy.
    r.headers.emplace_back("Cache-Control", "no-store, private");
    return r;
}

// The one form in which a run is shown, shared by the submit, history, status and cancel answers.
// Times that have not come yet are null. The file's address is given in the Done state alone, the
// same state file() asks for, so a client can wait for "arquivo" to stop being null.
QJsonObject ReportApi::runJson(const ReportRun& run) {
    const bool done = run.state == ReportRun::State::Done;
    return {{QStringLiteral("id"), run.id},
            {QStringLiteral("relatorio"), QString::fromLatin1(kReport)},
            {QStringLiteral("formato"), run.format},
            {QStringLiteral("estado"), ReportRun::stateName(run.state)},
            {QStringLiteral("enfileirada"), ApiAnswer::isoOrNull(run.created)},
            {QStringLiteral("iniciada"), ApiAnswer::isoOrNull(run.started)},
            {QStringLiteral("terminada"), ApiAnswer::isoOrNull(run.ended)},
            {QStringLiteral("linhas"), double(run.rows)},
            {QStringLiteral("paginas"), run.pages},
            {QStringLiteral("mensagem"), run.message},
            {QStringLiteral("controles"), run.controls},
            {QStringLiteral("arquivo"),
             done ? QJsonValue(QStringLiteral("/api/v1/execucoes/%1/arquivo").arg(run.id))
                  : QJsonValue()}};
}
