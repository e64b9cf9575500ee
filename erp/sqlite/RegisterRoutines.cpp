/*
 * Public entry points that register the routines on a connection and switch the simulated
 * accounting failure on or off through a temporary trigger.
 */
#include "erp/sqlite/KovraErp.h"
#include "erp/sqlite/Routines.h"

#include <string>

namespace kovra {

int registerRoutines(sqlite3* db) {
    return registerAllRoutines(db, nullptr);
}

int armAccountingFailure(sqlite3* db, int inconsistencies) {
    // Dropping first lets a second call change the count, since the number is fixed in the
    // trigger's text.
    int rc = sqlite3_exec(db, "DROP TRIGGER IF EXISTS temp.\"KOVRA.CTB_ONLINE_DEMO\"", nullptr,
                          nullptr, nullptr);
    if (rc != SQLITE_OK || inconsistencies <= 0)
        return rc;
    const std::string sql =
        "CREATE TEMP TRIGGER \"KOVRA.CTB_ONLINE_DEMO\" BEFORE INSERT ON \"KOVRA.CLAUSULA_IN\" "
        "BEGIN SELECT \"KOVRA_FIS.PKG_CONTABILIZACAO.SIMULA_FALHA\"(" +
        std::to_string(inconsistencies) + "); END";
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

} // namespace kovra

extern "C" int kovra_erp_register(sqlite3* db) {
    return kovra::registerRoutines(db);
}
