/*
 * Serves the signed-in user's key page under /chaves: listing keys, making one and revoking one.
 * The path and method choose the branch, and a request that fits none gives nullopt, so the caller
 * can tell it was not handled here. The listing, the new key and the refusals are all rendered by
 * one lambda, which reads the user's keys afresh at each call. Only a successful revocation
 * answers with a redirect.
 */
#include "server/web/KeysPage.h"

#include "server/log/ServerLog.h"
#include "server/web/Pages.h"

#include <QHttpServerRequest>
#include <QRegularExpression>
#include <cstdio>

namespace {

using Reply = ReportServer::Reply;

// The first of repeated fields wins; a missing one reads as empty, which the checks on name and
// days then refuse with 400.
QString field(const QList<QPair<QString, QString>>& fields, const QString& name) {
    for (const auto& [k, v] : fields)
        if (k == name)
            return v;
    return QString();
}

Reply html(const QString& text, int status = 200) {
    Reply r;
    r.status = status;
    r.body = text.toUtf8();
    return r;
}

} // namespace

std::optional<Reply> KeysPage::handle(const QHttpServerRequest& request,
                                      const SessionStore::Session& session,
                                      const QList<QPair<QString, QString>>* fields) {
    static const QRegularExpression revokePath(QStringLiteral("^/chaves/([0-9a-f]{16})/revogar$"));
    const QString path = request.url().path();
    const QString csrf = QString::fromLatin1(session.csrf);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto page = [&](const QString& newKey, const QString& message, int status = 200) {
        return html(Pages::keys(keys_.store().keysOf(session.user), csrf, newKey, message, now),
                    status);
    };
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    if (path == QLatin1String("/chaves")) {
        if (!post)
            return page(QString(), QString());
        // A POST here must come with non-null fields; other methods may pass null, having returned
        // above.
        const QString name = field(*fields, QStringLiteral("nome")).trimmed();
        bool ok = false;
        // Empty, non-numeric or overflowing text clears ok: " 30 " gives 30, "abc" fails here, and
        // "0" parses but fails the range check.
        const int days = field(*fields, QStringLiteral("validade_dias")).trimmed().toInt(&ok);
        if (name.isEmpty() || name.size() > ApiKeys::kLongestName)
            return page(QString(),
                        QStringLiteral("Dê à chave um nome de até %1 caracteres.")
                            .arg(ApiKeys::kLongestName),
                        400);
        if (!ok || days < 1 || days > ApiKeys::kLongestLifeDays)
            return page(
                QString(),
                QStringLiteral("A validade vai de 1 a %1 dias.").arg(ApiKeys::kLongestLifeDays),
                400);
        const ApiKeys::Issued issued = keys_.issue(session.user, name, days, now);
        ServerLog::write(QStringLiteral("key %1 of %2 made").arg(issued.key.id, session.user));
        // The secret goes into this reply's body, so there is no redirect; the log gets only the
        // key's id.
        return page(QString::fromLatin1(issued.secret), QString());
    }
    const auto m = revokePath.match(path);
    if (!m.hasMatch() || !post)
        return std::nullopt;
    // Another user's key is as unknown as one that never was.
    if (!keys_.store().revoke(m.captured(1), session.user, now))
        return page(QString(), QStringLiteral("Chave não encontrada."), 404);
    ServerLog::write(QStringLiteral("key %1 of %2 revoked").arg(m.captured(1), session.user));
    Reply r;
    // 303 makes the browser fetch the list with GET, so a reload does not repeat the revocation.
    r.status = 303;
    r.contentType = "text/plain; charset=utf-8";
    r.headers.emplace_back("Location", "/chaves");
    return r;
}
