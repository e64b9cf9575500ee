#pragma once

// The routines are compiled twice: into kovra_erp_core, linked against the system SQLite, and
// into the loadable extension, where every call must go through the API table the loading
// connection hands over (the extension may live in a process with its own SQLite copy).
#ifdef KOVRA_ERP_LOADABLE
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif
