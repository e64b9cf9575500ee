#pragma once

#include "server/runs/ReportRun.h"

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

} // namespace Pages
