#pragma once

#include <QString>

namespace pendrec::db {

// The database a connection speaks to, and so the kind of native handle it holds: a sqlite3*
// or a PGconn*.
enum class DriverKind { Sqlite, Postgresql };

// "sqlite" (also for an empty text) or "postgresql", without regard to case; false for
// anything else.
bool parseDriverKind(const QString& text, DriverKind* out);
QString driverKindName(DriverKind kind);

// True for a PostgreSQL connection URI (postgresql://... or postgres://...).
bool isPostgresqlUri(const QString& server);
// The URI with its password (user:password@, password=...) replaced by `mask` ("***" for
// messages), or taken out when the mask is empty.
QString maskUriPassword(const QString& server, const QString& mask = QStringLiteral("***"));

} // namespace pendrec::db
