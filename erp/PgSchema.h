#pragma once

#include <string>

// The ERP's objects on PostgreSQL: the schemas kovra, kovra_fis, kovra_fin, kovra_ger, kovra_ven,
// kovra_rh and sys, names in lower case so that the Oracle text reaches them unchanged, routines
// in PL/pgSQL (a package routine PKG.NAME is the function pkg$name).
namespace kovra::PgSchema {

// The schemas every create makes, and --force drops.
inline constexpr const char* schemas[] = {"kovra",     "kovra_fis", "kovra_fin", "kovra_ger",
                                          "kovra_ven", "kovra_rh",  "sys"};

// Schemas, tables, views and the session-private scratch tables, empty but for reference rows.
std::string tables();
// The routines; pgcryptoSchema (quoted as needed) holds pgcrypto's hmac.
std::string routines(const std::string& pgcryptoSchema);
// Secondary indexes and the settlement trigger, made after the bulk load.
std::string indexes();
// The role kovra_user (made when the cluster lacks it, granted to the creating login) and what it
// may read and write.
std::string grants();

} // namespace kovra::PgSchema
