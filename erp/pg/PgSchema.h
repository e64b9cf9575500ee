#pragma once

#include <string>

// The ERP's objects on PostgreSQL: the schemas kovra, kovra_fis, kovra_fin, kovra_ger, kovra_ven,
// kovra_rh and sys, names in lower case so that the Oracle text reaches them unchanged, routines
// in PL/pgSQL (a package routine PKG.NAME is the function pkg$name).
namespace kovra::PgSchema {

// The schemas every create makes, and --force drops.
inline constexpr const char* schemas[] = {"kovra",     "kovra_fis", "kovra_fin", "kovra_ger",
                                          "kovra_ven", "kovra_rh",  "sys",       "kovra_dados"};

// The roles kovra_dono (owns every object; nobody logs in as it) and kovra_user (the logins that
// may use the ERP), made when the cluster lacks them. The creating login joins kovra_dono for
// the create only: ownerRoleDropped() ends that.
std::string roles();
std::string ownerRoleDropped();
// Schemas, tables, views, the session state and the session-private scratch tables, empty but
// for reference rows; run as the creating login, and leaves the session acting as kovra_dono.
std::string tables();
// The routines; pgcryptoSchema (quoted as needed) holds pgcrypto's hmac and random bytes.
std::string routines(const std::string& pgcryptoSchema);
// Secondary indexes and the settlement trigger, made after the bulk load.
std::string indexes();
// Moves the ERP's tables into kovra_dados, out of every login's reach, and leaves in their place
// views that show their rows only to a session holding the role; run after the load, as
// kovra_dono. views() then makes the ERP's own views over them.
std::string hiddenTables();
std::string views();
// What kovra_user may read, write and call, and the row policies that show the ERP's rows only
// to a session that set the role with its password.
std::string grants();

// Parts of the above, kept in PgSessionSchema.cpp.
std::string sessionTables();
std::string credentialRoutines(const std::string& pgcryptoSchema);

// The delegated login, kept in PgDelegatedLogin.cpp: the roles kovra_servidor (report servers'
// logins) and kovra_admin (who reads the audit), made when the cluster lacks them, run as the
// creating login; and, after grants(), as kovra_dono, the audit table and sys.login_delegado.
std::string delegatedLoginRoles();
std::string delegatedLogin();

} // namespace kovra::PgSchema
