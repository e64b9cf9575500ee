#pragma once

#include "server/state/ApiKeys.h"
#include "server/web/ReportServer.h"

#include <optional>

// "Chaves de acesso" (/chaves): a logged-in user makes, names and revokes the access keys of
// the API. A new key is shown once, in the answer to the form that made it.
class KeysPage {
public:
    explicit KeysPage(ApiKeys& keys) : keys_(keys) {}

    // A session route of ReportServer for /chaves.
    std::optional<ReportServer::Reply> handle(const QHttpServerRequest& request,
                                              const SessionStore::Session& session,
                                              const QList<QPair<QString, QString>>* fields);

private:
    ApiKeys& keys_;
};
