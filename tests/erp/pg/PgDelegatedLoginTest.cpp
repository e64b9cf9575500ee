// The delegated login on PostgreSQL: a login granted as a report server's (kovra-erp grant
// --server) opens an ERP session as a user without the user's password; a clerk's login and an
// ungranted one may not; each session is audited where only the ERP's administrators read it.
#include "erp/pg/KovraErpPg.h"
#include "tests/erp/pg/PgTestDb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

const char* const kDemoPassword = "delegated-demo-password-3W";
const char* const kRolePassword = "DELEGATEDROLEPASSWORD24680";
const char* const kLoginPassword = "delegated-login-password-8";

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string loginUri(const std::string& login) {
    return "postgresql://" + login + ":" + kLoginPassword + "@/" + env("PENDREC_PG_DATABASE") +
           "?host=" + env("PENDREC_PG_HOST") + "&port=" + env("PENDREC_PG_PORT");
}

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class PgDelegatedLogin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (PgTestDb::uri().empty())
            return;
        PgTestDb::createDemo(150, 9, kDemoPassword, kRolePassword);
        PgTestDb creator(PgTestDb::As::Login);
        for (const char* login : {"kovra_dl_server", "kovra_dl_clerk", "kovra_dl_admin"}) {
            creator.exec(std::string("DROP ROLE IF EXISTS ") + login);
            creator.exec(std::string("CREATE ROLE ") + login + " LOGIN PASSWORD '" +
                         kLoginPassword + "'");
        }
        kovra::grantServerRole(PgTestDb::uri(), "kovra_dl_server");
        kovra::grantErpRole(PgTestDb::uri(), "kovra_dl_clerk");
        kovra::grantAdminRole(PgTestDb::uri(), "kovra_dl_admin");
    }
    void SetUp() override {
        if (PgTestDb::uri().empty())
            GTEST_SKIP() << "no PostgreSQL cluster (run under scripts/pg-cluster)";
    }
    static std::string audit() {
        PgTestDb admin({}, PgTestDb::As::Login, loginUri("kovra_dl_admin"));
        std::string out;
        for (const auto& r : admin.rows("SELECT login_servidor, usuario, "
                                        "coalesce(referencia, '-') FROM kovra.sessao_delegada "
                                        "WHERE momento <= now() ORDER BY id"))
            out += *r[0] + "/" + *r[1] + "/" + *r[2] + ";";
        return out;
    }
};

TEST_F(PgDelegatedLogin, OnlyTheServersLoginDelegatesAndTheSessionIsTheUsers) {
    const std::string before = audit();
    // A clerk logged in to the ERP with the role, and a login that only the ERP's audit may be
    // read by: neither opens a session as another user.
    for (const char* login : {"kovra_dl_clerk", "kovra_dl_admin"}) {
        SCOPED_TRACE(login);
        PgTestDb db({}, PgTestDb::As::Login, loginUri(login));
        if (std::string(login) == "kovra_dl_clerk") {
            kovra::erpLogin(db.handle(), "DEMO", kDemoPassword);
            kovra::erpSetRole(db.handle(), "KOVRA_USER", kRolePassword);
        }
        const std::string refused =
            failure([&] { kovra::erpDelegatedLogin(db.handle(), "VENDEDOR_SUL", "run-1"); });
        EXPECT_NE(refused.find("permission denied"), std::string::npos) << refused;
        if (db.error("SELECT sys.login_user()").empty())
            EXPECT_EQ(db.text("SELECT sys.login_user()"), "DEMO");
    }
    EXPECT_EQ(audit(), before);

    PgTestDb server({}, PgTestDb::As::Login, loginUri("kovra_dl_server"));
    EXPECT_EQ(failure([&] { kovra::erpDelegatedLogin(server.handle(), "ninguem", "run-2"); }),
              "ORA-01918: user 'NINGUEM' does not exist");
    EXPECT_EQ(audit(), before);
    ASSERT_EQ(failure([&] { kovra::erpDelegatedLogin(server.handle(), "vendedor_sul", "run-3"); }),
              "");
    EXPECT_EQ(audit(), before + "kovra_dl_server/VENDEDOR_SUL/run-3;");
    // The user's identity, and no role until the session proves it: as after sys.login.
    EXPECT_EQ(server.text("SELECT sys.session_state('USER')"), "VENDEDOR_SUL");
    EXPECT_EQ(server.text("SELECT count(*) FROM kovra_fin.regiao_usuario"), "0");
    kovra::erpSetRole(server.handle(), "KOVRA_USER", kRolePassword);
    // The user's restriction rows are the ones the report joins on USER.
    EXPECT_EQ(server.text("SELECT string_agg(sequencial_regiao_venda::text, ',' ORDER BY 1) "
                          "FROM kovra_fin.regiao_usuario WHERE usuario = "
                          "(SELECT sys.session_state('USER'))"),
              "2,3");

    // The audit is the administrators' alone: neither the server nor a clerk reads it.
    PgTestDb clerk({}, PgTestDb::As::Login, loginUri("kovra_dl_clerk"));
    for (PgTestDb* db : {&server, &clerk})
        EXPECT_NE(db->error("SELECT count(*) FROM kovra.sessao_delegada").find("permission denied"),
                  std::string::npos);
    EXPECT_NE(server.error("DELETE FROM kovra.sessao_delegada"), "");
}

} // namespace
