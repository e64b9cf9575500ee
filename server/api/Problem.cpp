/*
 * Builds the replies the API sends: problem documents for errors, plain JSON for the rest, and
 * times as JSON values. Each call fills a fresh reply and keeps no state. Error replies go through
 * make(), which methodNotAllowed() also uses before it adds its own header, so they share one body
 * layout.
 */
#include "server/api/Problem.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A status outside the list still gets a title, the general "Erro", so make() accepts any number.
QString title(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("Pedido inválido");
    case 401:
        return QStringLiteral("Chave de acesso necessária");
    case 404:
        return QStringLiteral("Não encontrado");
    case 405:
        return QStringLiteral("Método não permitido");
    case 409:
        return QStringLiteral("Conflito com o estado da execução");
    case 415:
        return QStringLiteral("Tipo de conteúdo não aceito");
    case 500:
        return QStringLiteral("Erro interno");
    case 503:
        return QStringLiteral("Serviço indisponível");
    default:
        return QStringLiteral("Erro");
    }
}

} // namespace

namespace Problem {

ReportServer::Reply make(int status, const QString& type, const QString& detail,
                         const QString& instance, const QJsonArray& errors) {
    // The caller passes just the last part of the type: "metodo" becomes
    // "/api/v1/problemas/metodo". The status goes into both the body and the HTTP reply.
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("/api/v1/problemas/") + type},
                  {QStringLiteral("title"), title(status)},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("detail"), detail},
                  {QStringLiteral("instance"), instance}};
    // Left out when empty, so a client finds "erros" only where there are entries to read.
    if (!errors.isEmpty())
        o.insert(QStringLiteral("erros"), errors);
    ReportServer::Reply r;
    r.status = status;
    r.contentType = "application/problem+json";
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

ReportServer::Reply methodNotAllowed(const QString& instance, const QByteArray& allowed) {
    ReportServer::Reply r =
        make(405, QStringLiteral("metodo"),
             QStringLiteral("Use %1 neste endereço.").arg(QString::fromLatin1(allowed)), instance);
    r.headers.emplace_back("Allow", allowed);
    return r;
}

} // namespace Problem

namespace ApiAnswer {

ReportServer::Reply json(const QJsonObject& o, int status) {
    ReportServer::Reply r;
    r.status = status;
    r.contentType = "application/json";
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

// 09:00 at UTC-3 is written as 12:00:00Z; milliseconds are dropped.
QJsonValue isoOrNull(const QDateTime& t) {
    return t.isValid() ? QJsonValue(t.toUTC().toString(Qt::ISODate)) : QJsonValue();
}

} // namespace ApiAnswer
