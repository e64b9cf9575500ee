#pragma once

#include "server/runs/ReportRun.h"
#include "server/state/ApiKeyStore.h"
#include "server/state/Schedule.h"

#include <QList>
#include <QString>

// The server's HTML: small pages in Portuguese that work without scripts (a page that follows a
// run reloads itself with a refresh header) and keep every style in /estilo.css, so that the
// content security policy allows no inline script or style.
namespace Pages {

// The login form; `user` is the name typed last, kept after a refused attempt; `csrf` its token.
QString login(const QString& message, const QString& user, const QString& csrf);
QString filters(const QString& user, const QString& csrf, const QString& formHtml,
                const QString& message);
QString run(const ReportRun& run, const QString& csrf);
QString runs(const QList<const ReportRun*>& runs, const QString& csrf);
QString notFound();
// A page of a logged-in user: `body` under its title and the navigation, `head` (script and
// style links) in its head.
QString framed(const QString& title, const QString& body, const QString& csrf, const QString& head);
QString styleSheet();
// /busca.js: the code fields' type-ahead over GET /busca.
QString typeAheadScript();
// "Chaves de acesso": the user's keys, a form for a new one, and a key just made (shown this
// once: it is never stored in the clear).
// "Agendamentos": the user's schedules with their next and last fires, and a form for a new
// one from simple choices (`next` holds each schedule's next fire, in the schedules' zone).
QString schedules(const QList<Schedule>& list, const QList<QDateTime>& next, const QString& csrf,
                  const QString& message);
QString keys(const QList<ApiKey>& keys, const QString& csrf, const QString& newKey,
             const QString& message, const QDateTime& now);

} // namespace Pages
