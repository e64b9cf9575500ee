#pragma once

// The delegated login on SQLite, for kovra-erp and tests: which ERP logins are a report server's.

#include <string>

namespace kovra {

// Marks the ERP login (which must exist) of the database file as a report server's: after its own
// SYS.LOGIN it may call SYS.LOGIN_DELEGADO(USER[, REFERENCE]) to open the session as USER without
// USER's password. Makes the server-login and audit tables on first use, so that a database
// created before them takes them too. Throws std::runtime_error.
void grantServerLogin(const std::string& path, const std::string& login);

} // namespace kovra
