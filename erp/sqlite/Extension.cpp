// Entry points of libkovra_erp.so, the routines as a loadable SQLite extension.
#include "erp/sqlite/Routines.h"

#include <cstring>

SQLITE_EXTENSION_INIT1

namespace {

int init(sqlite3* db, char** errorMessage, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    std::string error;
    const int rc = kovra::registerAllRoutines(db, &error);
    if (rc != SQLITE_OK && errorMessage)
        *errorMessage = sqlite3_mprintf("%s", error.c_str());
    return rc;
}

} // namespace

#define KOVRA_EXPORT extern "C" __attribute__((visibility("default")))

// The name SQLite derives from the file name libkovra_erp.so.
KOVRA_EXPORT int sqlite3_kovraerp_init(sqlite3* db, char** errorMessage,
                                       const sqlite3_api_routines* api) {
    return init(db, errorMessage, api);
}

KOVRA_EXPORT int sqlite3_extension_init(sqlite3* db, char** errorMessage,
                                        const sqlite3_api_routines* api) {
    return init(db, errorMessage, api);
}
