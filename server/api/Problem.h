#pragma once

#include "server/web/ReportServer.h"

#include <QJsonArray>
#include <QString>

// An error answer of the API as RFC 9457 writes it (application/problem+json): a type (a URI
// reference of this server's problem kinds), the status's title, what went wrong for this
// request, and the request's path as its instance.
namespace Problem {

ReportServer::Reply make(int status, const QString& type, const QString& detail,
                         const QString& instance, const QJsonArray& errors = {});

} // namespace Problem
