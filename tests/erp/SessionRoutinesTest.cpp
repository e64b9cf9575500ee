// Login, role, clock, current company and the private IN-list table of a connection.
#include "erp/DateText.h"
#include "erp/PasswordHash.h"
#include "erp/sqlite/Schema.h"
#include "tests/erp/ErpTestDb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

const char* const rolePassword = "Q7RZ2KX9WMB4TN8VC3HJ5LD6PF1GS"; // 29 characters, test only

class SessionRoutines : public ::testing::Test {
protected:
    void SetUp() override {
        kovra::Schema::createTables(db.handle());
        store("USUARIO_SENHA", "DEMO", "demo-secret");
        store("ROLE_SENHA", "KOVRA_USER", rolePassword);
    }
    void store(const std::string& table, const std::string& name, const std::string& password) {
        const auto h = kovra::PasswordHash::make(password, 64);
        db.exec("INSERT INTO \"KOVRA." + table + "\" VALUES ('" + name + "', '" + h.salt + "', " +
                std::to_string(h.iterations) + ", '" + h.hash + "')");
    }
    ErpTestDb db;
};

TEST_F(SessionRoutines, LoginChecksThePasswordAndSetsUser) {
    EXPECT_EQ(db.text("SELECT \"SYS.USER\"()"), std::nullopt);
    EXPECT_NE(db.error("SELECT \"SYS.LOGIN\"('demo', 'wrong')").find("ORA-01017"),
              std::string::npos);
    EXPECT_NE(db.error("SELECT \"SYS.LOGIN\"('nobody', 'demo-secret')").find("ORA-01017"),
              std::string::npos);
    EXPECT_EQ(db.text("SELECT \"SYS.USER\"()"), std::nullopt);
    EXPECT_EQ(db.error("SELECT \"SYS.LOGIN\"('demo', 'demo-secret')"), "");
    // Oracle user names are upper case; the library compares USER with stored user names.
    EXPECT_EQ(db.text("SELECT \"SYS.USER\"()"), "DEMO");
}

TEST_F(SessionRoutines, RoleNeedsItsPasswordAndNeverShowsIt) {
    const std::string wrong = "WRONGPASSWORD0000000000000000";
    const std::string message = db.error("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', '" + wrong + "')");
    EXPECT_EQ(message, "ORA-01979: missing or invalid password for role 'KOVRA_USER'");
    EXPECT_EQ(message.find(wrong), std::string::npos);
    EXPECT_EQ(db.text("SELECT \"SYS.SESSION_STATE\"('ROLE')"), std::nullopt);
    EXPECT_NE(db.error("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', NULL)").find("ORA-01979"),
              std::string::npos);

    EXPECT_EQ(
        db.error(std::string("SELECT \"SYS.SET_ROLE\"('kovra_user', '") + rolePassword + "')"), "");
    EXPECT_EQ(db.text("SELECT \"SYS.SESSION_STATE\"('ROLE')"), "KOVRA_USER");
    EXPECT_NE(db.error("SELECT \"SYS.SET_ROLE\"('DBA', 'x')").find("ORA-01919"), std::string::npos);
}

// A hash of fewer iterations than the database's count still verifies, and the login or role
// that proves it makes it anew with that count and a fresh salt; a refused password changes
// nothing. The new hash is checked by deriving it again from the stored salt and count.
TEST_F(SessionRoutines, WeakerHashesAreMadeAnewAtTheNextLogin) {
    db.exec("INSERT INTO \"KOVRA.POLITICA_SENHA\" VALUES (200)");
    struct Case {
        const char* table;
        const char* key;
        const char* name;
        std::string password;
        std::string call;
    };
    const Case cases[] = {
        {"USUARIO_SENHA", "USERNAME", "DEMO", "demo-secret", "\"SYS.LOGIN\"('demo', ?)"},
        {"ROLE_SENHA", "ROLE", "KOVRA_USER", rolePassword, "\"SYS.SET_ROLE\"('KOVRA_USER', ?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string stored = std::string("SELECT SALT || ':' || ITERACOES || ':' || HASH "
                                               "FROM \"KOVRA.") +
                                   c.table + "\" WHERE " + c.key + " = '" + c.name + "'";
        const std::string before = db.text(stored).value_or("");
        ASSERT_EQ(before.substr(33, 3), "64:") << before;
        auto call = [&](const std::string& password) {
            std::string sql = "SELECT " + c.call;
            sql.replace(sql.find('?'), 1, "'" + password + "'");
            return db.error(sql);
        };
        EXPECT_NE(call("not-the-password"), "");
        EXPECT_EQ(db.text(stored), before);
        EXPECT_EQ(call(c.password), "");
        const std::string after = db.text(stored).value_or("");
        const std::string salt = after.substr(0, 32);
        EXPECT_NE(salt, before.substr(0, 32));
        EXPECT_EQ(after, salt + ":200:" + kovra::PasswordHash::derive(c.password, salt, 200));
        EXPECT_EQ(call(c.password), "") << "the new hash verifies";
        EXPECT_EQ(db.text(stored), after) << "and is not made again";
        EXPECT_NE(call("not-the-password"), "");
    }
}

// What the login and the role protect on SQLite. The file's owner opens it with any SQLite tool
// and reads every table, role or not: the file's permissions guard the data there. The routines
// still tell no name from a wrong password, leave nothing set after a refusal, take no stored hash
// for a password, and cannot be called from a view or trigger stored in the file, where whoever
// wrote the file would have them run by a reader's statement.
TEST_F(SessionRoutines, RefusalsTellNothingAndLeaveNothingSet) {
    const std::string denied = "ORA-01017: invalid username/password; logon denied";
    EXPECT_EQ(db.error("SELECT \"SYS.LOGIN\"('demo', 'wrong')"), denied);
    EXPECT_EQ(db.error("SELECT \"SYS.LOGIN\"('nobody', 'wrong')"), denied);
    EXPECT_EQ(db.error("SELECT \"SYS.LOGIN\"('nobody', 'demo-secret')"), denied);
    const auto stored = db.text("SELECT HASH FROM \"KOVRA.ROLE_SENHA\"");
    ASSERT_TRUE(stored);
    const std::string roleDenied = "ORA-01979: missing or invalid password for role 'KOVRA_USER'";
    EXPECT_EQ(db.error("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', '" + *stored + "')"), roleDenied);
    EXPECT_EQ(db.text("SELECT \"SYS.USER\"()"), std::nullopt);
    EXPECT_EQ(db.text("SELECT \"SYS.SESSION_STATE\"('ROLE')"), std::nullopt);

    for (const char* indirect :
         {"CREATE VIEW v AS SELECT \"SYS.SET_ROLE\"('KOVRA_USER', 'x') AS r",
          "CREATE VIEW w AS SELECT \"SYS.LOGIN\"('DEMO', 'demo-secret') AS r"}) {
        db.exec(indirect);
    }
    EXPECT_NE(db.error("SELECT r FROM v").find("unsafe use"), std::string::npos);
    EXPECT_NE(db.error("SELECT r FROM w").find("unsafe use"), std::string::npos);
    EXPECT_EQ(db.text("SELECT \"SYS.USER\"()"), std::nullopt);

    // The role, once set, goes with the next login, as a new Oracle session's would.
    ASSERT_EQ(
        db.error(std::string("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', '") + rolePassword + "')"), "");
    ASSERT_EQ(db.error("SELECT \"SYS.LOGIN\"('demo', 'demo-secret')"), "");
    EXPECT_EQ(db.text("SELECT \"SYS.SESSION_STATE\"('ROLE')"), std::nullopt);
    // No such protection on the file itself: its tables read the same without the role.
    EXPECT_EQ(db.text("SELECT COUNT(*) FROM \"KOVRA.ROLE_SENHA\""), "1");
}

TEST_F(SessionRoutines, RoleWithoutStoredPasswordAlwaysFails) {
    db.exec("DELETE FROM \"KOVRA.ROLE_SENHA\"");
    EXPECT_EQ(
        db.error(std::string("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', '") + rolePassword + "')"),
        "ORA-01979: missing or invalid password for role 'KOVRA_USER'");
}

TEST_F(SessionRoutines, SysdateIsLocalTimeShiftedPerConnection) {
    const auto parse = [](const std::optional<std::string>& t) {
        EXPECT_TRUE(t.has_value());
        EXPECT_EQ(t->size(), 19u) << *t;
        const auto s = kovra::DateText::parse(*t);
        EXPECT_TRUE(s.has_value()) << *t;
        return s.value_or(0);
    };
    const std::int64_t now = kovra::DateText::now();
    EXPECT_LE(std::llabs(parse(db.text("SELECT \"SYS.SYSDATE\"()")) - now), 5);

    db.exec("SELECT \"SYS.SET_CLOCK_OFFSET\"(2.5)");
    EXPECT_LE(std::llabs(parse(db.text("SELECT \"SYS.SYSDATE\"()")) - now - 216000), 5);
    ErpTestDb other;
    EXPECT_LE(std::llabs(parse(other.text("SELECT \"SYS.SYSDATE\"()")) - now), 5);

    ::setenv("KOVRA_CLOCK_OFFSET_DAYS", "-1", 1);
    EXPECT_LE(std::llabs(parse(other.text("SELECT \"SYS.SYSDATE\"()")) - now + 86400), 5);
    ::unsetenv("KOVRA_CLOCK_OFFSET_DAYS");
}

TEST_F(SessionRoutines, CurrentCompanyAndNationalSettingsBelongToTheConnection) {
    EXPECT_EQ(db.text("SELECT \"KOVRA.PKG_KOVRA.GET_EMPRESA\"()"), std::nullopt);
    EXPECT_EQ(db.text("SELECT \"SYS.SESSION_STATE\"('NLS')"), "0");
    db.exec("SELECT \"KOVRA.SET_NLS_PARAMETERS\"()");
    db.exec("SELECT \"kovra.pkg_kovra.set_empresa\"(12.0)");
    EXPECT_EQ(db.text("SELECT \"KOVRA.PKG_KOVRA.GET_EMPRESA\"()"), "12");
    EXPECT_EQ(db.text("SELECT \"SYS.SESSION_STATE\"('NLS')"), "1");
    db.exec("SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"('3')");
    EXPECT_EQ(db.text("SELECT \"KOVRA.PKG_KOVRA.GET_EMPRESA\"()"), "3");
    EXPECT_NE(db.error("SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"('abc')").find("ORA-06502"),
              std::string::npos);

    ErpTestDb other;
    EXPECT_EQ(other.text("SELECT \"KOVRA.PKG_KOVRA.GET_EMPRESA\"()"), std::nullopt);
}

TEST_F(SessionRoutines, InListRowsArePrivateToTheirConnection) {
    TempPath file("inlist.db");
    ErpTestDb a(file.str());
    ErpTestDb b(file.str());
    a.exec("INSERT INTO \"KOVRA.CLAUSULA_IN\" (CHAVE, CARACTER) VALUES (5, 'A'), (5, 'F')");
    a.exec("INSERT INTO \"kovra.clausula_in\" (CHAVE, NUMERO) VALUES (6, 12.5)");
    b.exec("INSERT INTO \"KOVRA.CLAUSULA_IN\" (CHAVE, CARACTER) VALUES (5, 'T')");
    EXPECT_EQ(a.text("SELECT group_concat(CARACTER, '') FROM \"KOVRA.CLAUSULA_IN\""
                     " WHERE CHAVE = '5'"),
              "AF");
    EXPECT_EQ(b.text("SELECT group_concat(CARACTER, '') FROM \"KOVRA.CLAUSULA_IN\""
                     " WHERE CHAVE = 5"),
              "T");
    a.exec("DELETE FROM \"KOVRA.CLAUSULA_IN\" WHERE CHAVE = 5");
    EXPECT_EQ(a.number("SELECT COUNT(*) FROM \"KOVRA.CLAUSULA_IN\""), 1.0);
    EXPECT_EQ(b.number("SELECT COUNT(*) FROM \"KOVRA.CLAUSULA_IN\""), 1.0);
    // Nothing of it reaches the database file.
    EXPECT_EQ(a.number("SELECT COUNT(*) FROM main.sqlite_master WHERE name LIKE '%CLAUSULA%'"),
              0.0);
}

// Two hosts on one file each write their session parameter rows before the library reads and
// deletes every "*BDE*" row: each must see and delete its own only.
TEST_F(SessionRoutines, SessionParameterRowsArePrivateToTheirConnection) {
    TempPath file("session.db");
    {
        ErpTestDb schema(file.str(), false);
        kovra::Schema::createTables(schema.handle());
    }
    ErpTestDb a(file.str());
    ErpTestDb b(file.str());
    a.exec("INSERT INTO \"KOVRA.KOVRA_SESSION\" VALUES ('*BDE*LANGUAGE', '3', 1)");
    b.exec("INSERT INTO \"KOVRA.KOVRA_SESSION\" VALUES ('*BDE*LANGUAGE', '2', 1)");
    EXPECT_EQ(a.text("SELECT group_concat(C_VALUE) FROM \"kovra.kovra_session\""), "3");
    a.exec("DELETE FROM \"KOVRA.KOVRA_SESSION\" WHERE NAME LIKE '*BDE*%'");
    EXPECT_EQ(b.text("SELECT group_concat(C_VALUE) FROM \"kovra.kovra_session\""), "2");
    // Nothing of it reaches the file's own table.
    EXPECT_EQ(a.number("SELECT COUNT(*) FROM main.\"KOVRA.KOVRA_SESSION\""), 0.0);
}

// A credentials table that cannot be read (another connection holds the file's exclusive lock)
// is reported as the lock, with SQLite's code, never as a wrong password.
TEST_F(SessionRoutines, UnreadableCredentialsAreNoWrongPassword) {
    TempPath file("locked.db");
    ErpTestDb reader(file.str());
    kovra::Schema::createTables(reader.handle());
    const auto h = kovra::PasswordHash::make("demo-secret", 64);
    reader.exec("INSERT INTO \"KOVRA.USUARIO_SENHA\" VALUES ('DEMO', '" + h.salt + "', 64, '" +
                h.hash + "')");
    reader.exec("INSERT INTO \"KOVRA.ROLE_SENHA\" VALUES ('KOVRA_USER', '" + h.salt + "', 64, '" +
                h.hash + "')");
    ErpTestDb locker(file.str(), false);
    locker.exec("BEGIN EXCLUSIVE");
    const std::string calls[] = {"SELECT \"SYS.LOGIN\"('DEMO', 'demo-secret')",
                                 "SELECT \"SYS.SET_ROLE\"('KOVRA_USER', 'demo-secret')",
                                 "SELECT \"SYS.LOGIN\"('DEMO', 'wrong')"};
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        char* msg = nullptr;
        const int rc = sqlite3_exec(reader.handle(), call.c_str(), nullptr, nullptr, &msg);
        EXPECT_EQ(rc & 0xff, SQLITE_BUSY);
        EXPECT_STREQ(msg, "database is locked");
        sqlite3_free(msg);
    }
    locker.exec("ROLLBACK");
    EXPECT_EQ(reader.error("SELECT \"SYS.LOGIN\"('DEMO', 'demo-secret')"), "");
    EXPECT_EQ(reader.error("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', 'demo-secret')"), "");
    EXPECT_NE(reader.error("SELECT \"SYS.LOGIN\"('DEMO', 'wrong')").find("ORA-01017"),
              std::string::npos);
}

TEST_F(SessionRoutines, InListStoresValuesWrittenWithNationalSettings) {
    db.exec("INSERT INTO \"KOVRA.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (1, '12,5'), (1, '1.234,56'),"
            " (1, '7'), (1, 3.25)");
    db.exec("INSERT INTO \"KOVRA.CLAUSULA_IN\" (CHAVE, DATA) VALUES (2, '15/03/2026'),"
            " (2, '15/03/2026 10:20'), (2, '15/03/2026 10:20:30'), (2, '2026-03-16 00:00:00')");
    EXPECT_EQ(db.text("SELECT group_concat(NUMERO || ':' || typeof(NUMERO), ' ') FROM"
                      " \"KOVRA.CLAUSULA_IN\" WHERE CHAVE = 1"),
              "12.5:real 1234.56:real 7.0:real 3.25:real");
    EXPECT_EQ(db.text("SELECT group_concat(DATA, '|') FROM \"KOVRA.CLAUSULA_IN\" WHERE CHAVE = 2"),
              "2026-03-15 00:00:00|2026-03-15 10:20:00|2026-03-15 10:20:30|2026-03-16 00:00:00");
}

TEST_F(SessionRoutines, LikeComparesCaseAsOracleDoes) {
    db.exec("INSERT INTO \"KOVRA.KOVRA_SESSION\" VALUES ('*BDE*LANGUAGE', '3', 1),"
            " ('*bde*LANGUAGE', '2', 2)");
    EXPECT_EQ(db.text("SELECT group_concat(C_VALUE) FROM \"kovra.kovra_session\""
                      " WHERE name LIKE '*BDE*%'"),
              "3");
}

TEST(PasswordHashes, StoreNoClearTextAndUseFreshSalts) {
    const auto a = kovra::PasswordHash::make("segredo", 32);
    const auto b = kovra::PasswordHash::make("segredo", 32);
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
    EXPECT_TRUE(a.matches("segredo"));
    EXPECT_FALSE(a.matches("segredO"));
    EXPECT_FALSE(a.matches(""));
    EXPECT_EQ(a.hash.find("segredo"), std::string::npos);
}

} // namespace
