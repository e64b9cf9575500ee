#pragma once
// Internal to platform/db.

#include <QByteArray>
#include <QString>

namespace pendrec::db {

// The answer to the ERP's login challenge on PostgreSQL, "salt:iterations:challenge in hex" as
// sys.desafio gives it: the hex HMAC-SHA256 of the challenge's bytes keyed by the password's
// PBKDF2-HMAC-SHA256 key (32 bytes, the salt's text taken as the salt bytes), which is what the
// server stores. The password itself never leaves the client. A challenge that asks for the
// stored hash to be made anew ("salt:iterations:challenge:new salt:new iterations") is answered
// "proof:key", the new key masked with the HMAC-SHA256 of the challenge and "renova" keyed by the
// old one. Empty for a malformed challenge.
QByteArray pgChallengeAnswer(const QByteArray& challenge, const QString& password);

} // namespace pendrec::db
