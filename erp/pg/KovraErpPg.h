#pragma once

// The ERP database stand-in on PostgreSQL (library kovra_erp_pg, linked with libpq): the same
// schema, routines and demo data as on SQLite, in the database a postgresql:// URI names.
// Nothing here includes libpq-fe.h.

#include "erp/DemoOptions.h"

#include <cstdint>
#include <string>

struct pg_conn;

namespace kovra {

// Creates the schemas, routines and role and loads the demo data (COPY), all in one transaction,
// so a failure leaves the database as it was. A database that already holds one of the schemas
// is refused unless options.overwrite, which drops and recreates them. The same titles, seed and
// options give the same data as createDemoDatabase on SQLite. Throws std::runtime_error; the
// message never carries the URI.
DemoSummary createPostgresDemoDatabase(const std::string& uri, long long titles, std::uint64_t seed,
                                       const DemoOptions& options = DemoOptions::fromEnvironment());

// Makes a PostgreSQL login a member of kovra_user, the logins that may use the ERP: such a login
// may log in to the ERP and set the role KOVRA_USER with its password, and sees the ERP's rows only
// then. Throws std::runtime_error.
void grantErpRole(const std::string& uri, const std::string& login);

// Makes a PostgreSQL login a report server's (kovra_user and kovra_servidor): it may open ERP
// sessions as any user with erpDelegatedLogin, without that user's password. Throws.
void grantServerRole(const std::string& uri, const std::string& login);
// Makes a PostgreSQL login one of the ERP's administrators (kovra_admin), who read the audit of
// delegated sessions (kovra.sessao_delegada). Throws.
void grantAdminRole(const std::string& uri, const std::string& login);
// sys.login_delegado: this session, whose login is a report server's, becomes the ERP user
// with that user's restrictions; reference (a run or schedule ID, may be empty) goes into the
// audit row. Throws std::runtime_error with the server's message (ORA-01031 for any other
// login, ORA-01918 for an unknown user).
void erpDelegatedLogin(pg_conn* conn, const std::string& user, const std::string& reference);

// The ERP's login (sys.login) and role (sys.set_role, role KOVRA_USER) on a libpq session, each
// password proven by answering the server's challenge (sys.desafio), so that no password reaches
// the server. Throw std::runtime_error with the server's message (ORA-01017, ORA-01979, ...).
void erpLogin(pg_conn* conn, const std::string& user, const std::string& password);
void erpSetRole(pg_conn* conn, const std::string& role, const std::string& password);
// The answer to a challenge "salt:iterations:challenge in hex": the hex HMAC-SHA256 of the
// challenge's bytes keyed by the password's PBKDF2-HMAC-SHA256 key (PasswordHash::derive).
std::string challengeAnswer(const std::string& challenge, const std::string& password);

// For the demo, as armAccountingFailure on SQLite: every later write into this session's
// KOVRA.CLAUSULA_IN fails the online accounting check with that many inconsistencies; 0 or less
// disarms it. Returns false when the server refused (PQerrorMessage tells why).
bool armAccountingFailure(pg_conn* conn, int inconsistencies);

} // namespace kovra
