/*
 * Turns a server challenge and a password into the text sent back as proof. The challenge is split
 * at its colons, a key is derived from the password and salt, and that key signs the decoded
 * nonce. With five fields, a second key is derived and appended, masked under the first. A failure
 * at any step gives an empty result.
 */
#include "platform/db/PgPasswordProof_p.h"

#include <QList>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace pendrec::db {

namespace {

constexpr int kKeyBytes = 32;

// PBKDF2-HMAC-SHA256 with a key of one block (32 bytes); OpenSSL's, about three times as fast as
// one built on QMessageAuthenticationCode, which matters at 600,000 iterations a login.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    QByteArray key(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kKeyBytes,
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        return {};
    return key;
}

QByteArray hmac(const QByteArray& key, const QByteArray& data) {
    QByteArray out(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()),
              reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()),
              reinterpret_cast<unsigned char*>(out.data()), &length))
        return {};
    // The buffer has room for the largest digest; SHA-256 fills 32 bytes, and the mask's length
    // check relies on the rest being cut.
    out.truncate(int(length));
    return out;
}

// Zero means refused: "600000" gives 600000, while "abc", "-5" and "100000001" give 0.
int iterationCount(const QByteArray& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 1 && n <= 100000000 ? n : 0;
}

} // namespace

QByteArray pgChallengeAnswer(const QByteArray& challenge, const QString& password) {
    const QList<QByteArray> parts = challenge.split(':');
    if (parts.size() != 3 && parts.size() != 5)
        return {};
    const int iterations = iterationCount(parts[1]);
    const QByteArray nonce = QByteArray::fromHex(parts[2]);
    if (iterations == 0 || parts[0].isEmpty() || nonce.isEmpty())
        return {};
    const QByteArray key = pbkdf2(password.toUtf8(), parts[0], iterations);
    if (key.isEmpty())
        return {};
    QByteArray answer = hmac(key, nonce).toHex();
    if (parts.size() == 5) {
        const int renewedIterations = iterationCount(parts[4]);
        if (renewedIterations == 0 || parts[3].isEmpty())
            return {};
        QByteArray renewed = pbkdf2(password.toUtf8(), parts[3], renewedIterations);
        // The suffix makes the mask differ from the proof, which is sent unmasked beside it.
        const QByteArray mask = hmac(key, nonce + QByteArrayLiteral("renova"));
        if (renewed.isEmpty() || mask.size() != renewed.size())
            return {};
        // XOR undoes itself, so whoever holds the old key can rebuild the mask and recover the new
        // one.
        for (qsizetype i = 0; i < renewed.size(); ++i)
            renewed[i] = char(renewed[i] ^ mask[i]);
        answer += ':' + renewed.toHex();
    }
    return answer;
}

} // namespace pendrec::db
