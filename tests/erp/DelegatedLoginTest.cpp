// The delegated login on SQLite: only a login granted as a report server's opens a session as
// another user, which then is that user in every way the routines see, and each such session is
// audited.
#include "erp/sqlite/DelegatedLogin.h"
#include "erp/PasswordHash.h"
#include "erp/sqlite/Schema.h"
#include "tests/erp/ErpTestDb.h"

#include <gtest/gtest.h>

namespace {

class DelegatedLogin : public ::testing::Test {
protected:
    void SetUp() override {
        {
            ErpTestDb maker(file.str());
            kovra::Schema::createTables(maker.handle());
            for (const char* name : {"SERVIDOR", "DEMO", "VENDEDOR_SUL"}) {
                const auto h = kovra::PasswordHash::make(std::string(name) + "-secret", 64);
                maker.exec(std::string("INSERT INTO \"KOVRA.USUARIO_SENHA\" VALUES ('") + name +
                           "', '" + h.salt + "', " + std::to_string(h.iterations) + ", '" + h.hash +
                           "')");
            }
        }
        kovra::grantServerLogin(file.str(), "servidor");
    }
    std::string audit(ErpTestDb& db) {
        std::string out;
        for (const auto& r :
             db.rows("SELECT LOGIN_SERVIDOR, USUARIO, ifnull(REFERENCIA, '-'), "
                     "MOMENTO IS NOT NULL FROM \"KOVRA.SESSAO_DELEGADA\" ORDER BY ID"))
            out += *r[0] + "/" + *r[1] + "/" + *r[2] + "/" + *r[3] + ";";
        return out;
    }
    TempPath file{"delegated-login.db"};
};

TEST_F(DelegatedLogin, OnlyTheServersLoginMayDelegateAndEachSessionIsAudited) {
    const std::string denied = "ORA-01031: insufficient privileges";
    {
        ErpTestDb db(file.str());
        // Nobody logged in, and a clerk's own login: both refused, nothing audited.
        EXPECT_EQ(db.error("SELECT \"SYS.LOGIN_DELEGADO\"('VENDEDOR_SUL')"), denied);
        ASSERT_EQ(db.error("SELECT \"SYS.LOGIN\"('DEMO', 'DEMO-secret')"), "");
        EXPECT_EQ(db.error("SELECT \"SYS.LOGIN_DELEGADO\"('VENDEDOR_SUL', 'run-1')"), denied);
        EXPECT_EQ(db.text("SELECT \"SYS.USER\"()"), "DEMO");
        EXPECT_EQ(audit(db), "");
    }
    ErpTestDb db(file.str());
    ASSERT_EQ(db.error("SELECT \"SYS.LOGIN\"('SERVIDOR', 'SERVIDOR-secret')"), "");
    // An unknown user is no session either.
    EXPECT_EQ(db.error("SELECT \"SYS.LOGIN_DELEGADO\"('ninguem', 'run-0')"),
              "ORA-01918: user 'NINGUEM' does not exist");
    EXPECT_EQ(db.text("SELECT \"SYS.USER\"()"), "SERVIDOR");
    EXPECT_EQ(audit(db), "");

    ASSERT_EQ(db.error("SELECT \"SYS.LOGIN_DELEGADO\"('vendedor_sul', 'run-7')"), "");
    EXPECT_EQ(db.text("SELECT \"SYS.USER\"()"), "VENDEDOR_SUL");
    EXPECT_EQ(audit(db), "SERVIDOR/VENDEDOR_SUL/run-7/1;");
    // The session is the user's now: it may not delegate again, as the user could not.
    EXPECT_EQ(db.error("SELECT \"SYS.LOGIN_DELEGADO\"('DEMO', 'run-8')"), denied);
    EXPECT_EQ(audit(db), "SERVIDOR/VENDEDOR_SUL/run-7/1;");
}

TEST_F(DelegatedLogin, TheDelegatedSessionStartsWithoutTheRole) {
    const auto h = kovra::PasswordHash::make("ROLEPASSWORD", 64);
    ErpTestDb db(file.str());
    db.exec("INSERT INTO \"KOVRA.ROLE_SENHA\" VALUES ('KOVRA_USER', '" + h.salt + "', " +
            std::to_string(h.iterations) + ", '" + h.hash + "')");
    ASSERT_EQ(db.error("SELECT \"SYS.LOGIN\"('SERVIDOR', 'SERVIDOR-secret')"), "");
    ASSERT_EQ(db.error("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', 'ROLEPASSWORD')"), "");
    ASSERT_EQ(db.error("SELECT \"SYS.LOGIN_DELEGADO\"('DEMO')"), "");
    EXPECT_EQ(db.text("SELECT \"SYS.SESSION_STATE\"('ROLE')"), std::nullopt);
    EXPECT_EQ(audit(db), "SERVIDOR/DEMO/-/1;");
}

TEST_F(DelegatedLogin, GrantRefusesALoginTheErpDoesNotHave) {
    EXPECT_THROW(kovra::grantServerLogin(file.str(), "NINGUEM"), std::runtime_error);
    ErpTestDb db(file.str());
    EXPECT_EQ(db.text("SELECT group_concat(USERNAME) FROM \"KOVRA.LOGIN_SERVIDOR\""), "SERVIDOR");
}

} // namespace
