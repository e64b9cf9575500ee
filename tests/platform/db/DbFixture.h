#pragma once

#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>
#include <memory>

struct sqlite3;

namespace pendrec::db::test {

// An in-memory database attached as "Data_Base", with small stand-ins for the routines the ERP
// extension provides: "SYS.SYSDATE" (a fixed clock), "SYS.USER", "SYS.SET_ROLE" (accepts one
// password) and two KOVRA routines.
class DbFixture : public ::testing::Test {
public:
    static constexpr const char* kClock = "2024-03-15 10:30:00";
    static constexpr const char* kUser = "ANA";
    static constexpr const char* kRolePassword = "ROLEPW123";

protected:
    void SetUp() override;
    void TearDown() override;

    // Runs plain SQLite SQL on the handle, bypassing the engine.
    void exec(const char* sql);
    // Opens `sql` through the engine and returns the first column of the first row.
    Variant scalar(const QString& sql);
    std::unique_ptr<Query> query(const QString& sql);

    sqlite3* handle_ = nullptr;
    std::unique_ptr<Database> db_;
};

} // namespace pendrec::db::test
