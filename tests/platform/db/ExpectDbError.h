#pragma once

#include "platform/db/DbError.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace pendrec::db::test {

// Runs `run`, which must throw a DbError whose message contains `code` (an Oracle code such as
// "ORA-01847", or the driver's own words). Records a failure naming `what` otherwise; returns the
// error for further checks on its statement or wording.
template <class Run>
std::optional<DbError> expectDbError(Run&& run, const QString& code, const QString& what) {
    try {
        std::forward<Run>(run)();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(code))
            << "expected " << code.toStdString() << ", got " << e.what();
        return e;
    }
    ADD_FAILURE() << "no error for " << what.toStdString();
    return std::nullopt;
}

} // namespace pendrec::db::test
