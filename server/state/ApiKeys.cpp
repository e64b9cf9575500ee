/*
 * Makes access keys and resolves a presented key to its user. issue() hands the whole key out once
 * and gives the store a record holding only the secret's hash; userOf() goes the other way,
 * splitting the text, finding the record by ID, then checking hash and dates. Nothing is cached
 * here, so each check asks the store again.
 */
#include "server/state/ApiKeys.h"

#include "server/state/SessionStore.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

QByteArray secretHash(const QByteArray& secret) {
    return QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex();
}

// Compares in a time that does not depend on where the texts first differ.
bool sameHash(const QByteArray& a, const QByteArray& b) {
    // Two empty texts count as different, so a record without a hash matches no key.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

ApiKeys::Issued ApiKeys::issue(const QString& user, const QString& name, int days,
                               const QDateTime& now) {
    Q_ASSERT(days >= 1 && days <= kLongestLifeDays);
    Issued out;
    // The ID comes from a token of its own, so showing it gives away no digit of the secret.
    out.key.id = QString::fromLatin1(SessionStore::randomToken().left(16));
    const QByteArray secret = SessionStore::randomToken();
    out.key.user = user;
    out.key.name = name.left(kLongestName);
    out.key.created = now.toUTC();
    out.key.expires = now.toUTC().addDays(days);
    out.key.hash = secretHash(secret);
    out.secret = "pdk_" + out.key.id.toLatin1() + '.' + secret;
    store_.add(out.key);
    return out;
}

std::optional<QString> ApiKeys::userOf(const QByteArray& bearer, const QDateTime& now) const {
    // The lengths are those issue() makes: the secret is a whole randomToken(), 64 hex digits, and
    // the ID the first 16 of another.
    static const QRegularExpression shape(QStringLiteral("^pdk_([0-9a-f]{16})\\.([0-9a-f]{64})$"));
    const auto m = shape.match(QString::fromLatin1(bearer));
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<ApiKey> key = store_.find(m.captured(1));
    if (!key || !sameHash(secretHash(m.captured(2).toLatin1()), key->hash) || !key->inForce(now))
        return std::nullopt;
    return key->user;
}
