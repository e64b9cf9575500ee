/*
 * Registers the ERP's SQL routines on an SQLite connection, for C++ and C callers.
 */
#include "erp/KovraErp.h"
#include "erp/Routines.h"

namespace kovra {

int registerRoutines(sqlite3* db) {
    return registerAllRoutines(db, nullptr);
}

} // namespace kovra

extern "C" int kovra_erp_register(sqlite3* db) {
    return kovra::registerRoutines(db);
}
