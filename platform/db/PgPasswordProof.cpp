#include "platform/db/PgPasswordProof_p.h"

#include <QList>
#include <QMessageAuthenticationCode>

namespace pendrec::db {

namespace {

constexpr auto kSha256 = QCryptographicHash::Sha256;

// PBKDF2-HMAC-SHA256 with a key of one block (32 bytes).
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    QMessageAuthenticationCode mac(kSha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray key = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype k = 0; k < key.size(); ++k)
            key[k] = char(key[k] ^ u[k]);
    }
    return key;
}

} // namespace

QByteArray pgChallengeAnswer(const QByteArray& challenge, const QString& password) {
    const QList<QByteArray> parts = challenge.split(':');
    if (parts.size() != 3)
        return {};
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray nonce = QByteArray::fromHex(parts[2]);
    if (!ok || iterations < 1 || iterations > 10000000 || parts[0].isEmpty() || nonce.isEmpty())
        return {};
    const QByteArray key = pbkdf2(password.toUtf8(), parts[0], iterations);
    return QMessageAuthenticationCode::hash(nonce, key, kSha256).toHex();
}

} // namespace pendrec::db
