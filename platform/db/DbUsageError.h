#pragma once

#include "platform/db/DbError.h"

namespace pendrec::db {

// Misuse of the engine's interface by the calling code (a closed dataset read, a parameter or
// field that the statement does not have, a null handle): a programming error, not a failure of
// the database. Callers that handle any DbError still catch it.
class DbUsageError : public DbError {
public:
    using DbError::DbError;
};

} // namespace pendrec::db
