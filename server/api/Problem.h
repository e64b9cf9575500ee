#pragma once

#include "server/web/ReportServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// An error answer of the API as RFC 9457 writes it (application/problem+json): a type (a URI
// reference of this server's problem kinds), the status's title, what went wrong for this
// request, and the request's path as its instance.
namespace Problem {

ReportServer::Reply make(int status, const QString& type, const QString& detail,
                         const QString& instance, const QJsonArray& errors = {});
// 405 with the methods the address takes in `Allow`.
ReportServer::Reply methodNotAllowed(const QString& instance, const QByteArray& allowed);

} // namespace Problem

// The API's answers that are no problem.
namespace ApiAnswer {

ReportServer::Reply json(const QJsonObject& o, int status = 200);
// A time in UTC, ISO 8601, or null when it has not happened.
QJsonValue isoOrNull(const QDateTime& t);

} // namespace ApiAnswer
