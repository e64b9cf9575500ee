// Who reads what on the PostgreSQL stand-in: a login sees the ERP's rows only after setting the
// role with its password, no password reaches the server or its log, the password checks tell
// nothing about which names exist, the hashes are readable by no login, and a session's scratch
// rows are keyed by a number never handed out twice.
#include "erp/pg/KovraErpPg.h"
#include "tests/erp/pg/PgTestDb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

const char* const kSecurityDemoPassword = "security-demo-password-7Q";
const char* const kSecurityRolePassword = "SECURITYROLEPASSWORD987654321";
const char* const kClerkPassword = "clerk-login-password-5";
const char* const kOutsiderPassword = "outsider-login-password-6";

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The URI of another login on the cluster's database.
std::string loginUri(const std::string& login, const std::string& password) {
    return "postgresql://" + login + ":" + password + "@/" + env("PENDREC_PG_DATABASE") +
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

class PgSecurity : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (PgTestDb::uri().empty())
            return;
        PgTestDb::createDemo(150, 9, kSecurityDemoPassword, kSecurityRolePassword);
        // clerk may use the ERP (kovra-erp grant); outsider is a login nobody granted anything.
        PgTestDb creator(PgTestDb::As::Login);
        creator.exec("DROP ROLE IF EXISTS kovra_sec_clerk");
        creator.exec("DROP ROLE IF EXISTS kovra_sec_outsider");
        creator.exec(std::string("CREATE ROLE kovra_sec_clerk LOGIN PASSWORD '") + kClerkPassword +
                     "'");
        creator.exec(std::string("CREATE ROLE kovra_sec_outsider LOGIN PASSWORD '") +
                     kOutsiderPassword + "'");
        kovra::grantErpRole(PgTestDb::uri(), "kovra_sec_clerk");
    }
    void SetUp() override {
        if (PgTestDb::uri().empty())
            GTEST_SKIP() << "no PostgreSQL cluster (run under scripts/pg-cluster)";
    }

    // Every table and view of the ERP's schemas, as the catalogue lists them.
    static std::vector<std::string> relations(PgTestDb& db) {
        std::vector<std::string> out;
        for (const auto& r :
             db.rows("SELECT c.oid::regclass::text FROM pg_class c JOIN pg_namespace n "
                     "ON n.oid = c.relnamespace WHERE n.nspname IN ('kovra', 'kovra_fis', "
                     "'kovra_fin', 'kovra_ger', 'kovra_ven', 'kovra_rh', 'sys', 'kovra_dados') "
                     "AND c.relkind IN ('r', 'p', 'v', 'm') ORDER BY 1"))
            out.push_back(*r[0]);
        return out;
    }

    // Rows each relation shows to db: its count, or "denied" when the server refuses.
    static std::map<std::string, std::string> visibleRows(PgTestDb& db,
                                                          const std::vector<std::string>& names) {
        std::map<std::string, std::string> out;
        for (const std::string& name : names) {
            const std::string error = db.error("SELECT count(*) FROM " + name);
            out[name] = error.empty() ? db.text("SELECT count(*) FROM " + name).value_or("?")
                        : error.find("permission denied") != std::string::npos ? "denied"
                                                                               : error;
        }
        return out;
    }
};

// A session without the role, whatever it tried, reads and writes nothing of the ERP: each table
// and view answers "permission denied" or no rows, and the routines that read data find none.
TEST_F(PgSecurity, WithoutTheRoleNoSessionReadsOrWritesTheErpsRows) {
    PgTestDb admin(PgTestDb::As::Admin);
    const std::vector<std::string> names = relations(admin);
    ASSERT_GT(names.size(), 25u);
    const auto all = visibleRows(admin, names);
    ASSERT_EQ(all.at("kovra_fin.titulo_receber"), "150");
    ASSERT_EQ(all.at("kovra_dados.\"kovra_fin$titulo_receber\""), "150") << "the base table";

    struct Case {
        const char* what;
        std::string uri;
        std::function<void(PGconn*)> attempt;
    };
    const Case cases[] = {
        {"the creating login, no role", PgTestDb::uri(), [](PGconn*) {}},
        {"after the ERP login alone", PgTestDb::uri(),
         [](PGconn* c) { kovra::erpLogin(c, "DEMO", kSecurityDemoPassword); }},
        {"after a wrong role password", PgTestDb::uri(),
         [](PGconn* c) {
             kovra::erpLogin(c, "DEMO", kSecurityDemoPassword);
             EXPECT_NE(failure([c] { kovra::erpSetRole(c, "KOVRA_USER", "WRONG"); }), "");
         }},
        {"after SET ROLE kovra_user by hand", PgTestDb::uri(),
         [](PGconn* c) { PQclear(PQexec(c, "SET ROLE kovra_user")); }},
        {"after forging the old settings", PgTestDb::uri(),
         [](PGconn* c) {
             PQclear(PQexec(c, "SELECT set_config('kovra.sessao', '1', false), "
                               "set_config('kovra.login_user', 'GERENTE', false)"));
             PQclear(PQexec(c, "CREATE TEMPORARY TABLE kovra_papel ()"));
         }},
        {"a login granted the ERP, no role", loginUri("kovra_sec_clerk", kClerkPassword),
         [](PGconn*) {}},
        {"a login granted nothing", loginUri("kovra_sec_outsider", kOutsiderPassword),
         [](PGconn*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PgTestDb db({}, PgTestDb::As::Login, c.uri);
        c.attempt(db.handle());
        for (const auto& [name, count] : visibleRows(db, names))
            EXPECT_TRUE(count == "0" || count == "denied") << name << ": " << count;
        for (const char* write :
             {"INSERT INTO kovra.clausula_in (chave, numero) VALUES (1, 1)",
              "INSERT INTO kovra.kovra_session (name, c_value) VALUES ('*BDE*X', 'y')",
              "INSERT INTO kovra_fis.inconsistencia_contabilizacao (chave) VALUES (1)",
              "INSERT INTO kovra.usuario_senha VALUES ('X', 'aa', 1, 'bb')",
              "INSERT INTO kovra.clausula_in_dados (sessao, chave) VALUES (1, 1)"})
            EXPECT_NE(db.error(write), "") << write;
        // Routines that read the ERP's rows find none (or may not be called at all).
        for (const char* call :
             {"kovra_fin.pkg_titulo_receber$valor_aberto(1, '2026-06-30')",
              "kovra_fis.pkg_conta_contabil$possui_filhos(10001)", "kovra.sessao_atual()"}) {
            const std::string error = db.error(std::string("SELECT ") + call);
            if (error.empty())
                EXPECT_EQ(db.text(std::string("SELECT ") + call), std::nullopt) << call;
            else
                EXPECT_NE(error.find("permission denied"), std::string::npos) << error;
        }
        const std::string role = "SELECT sys.session_state('ROLE')";
        if (db.error(role).empty())
            EXPECT_EQ(db.text(role), std::nullopt);
    }
    // Not one of the tables could be read above because none were readable: with the role, the
    // same login sees every row the superuser counts (the credential and state tables aside).
    PgTestDb withRole;
    for (const auto& [name, count] : visibleRows(withRole, names)) {
        if (count != "denied")
            EXPECT_EQ(count, all.at(name)) << name;
    }
    EXPECT_EQ(visibleRows(withRole, {"kovra_fin.v_titulo_receber_geral"}).begin()->second, "150");
}

// What EXPLAIN ANALYZE tells of a probe: the scans of ERP tables that ran and counted rows
// (matched, removed by a filter or a recheck, fetched from the heap). A session without the role
// must get none, whatever its conditions: a comparison that PostgreSQL may run before a row
// policy (leakproof, as >= on text) would otherwise become an index condition, and the counts
// would answer a binary search for each value.
std::string scansThatCounted(PgTestDb& db, const std::string& probe) {
    const std::string plan = db.text("EXPLAIN (ANALYZE, FORMAT JSON) " + probe).value_or("");
    return db
        .text("SELECT coalesce(string_agg(DISTINCT n->>'Relation Name', ','), '') "
              "FROM jsonb_path_query($1::jsonb, 'strict $.**') n "
              "WHERE jsonb_typeof(n) = 'object' AND n ? 'Relation Name' "
              "AND n->>'Relation Name' NOT IN ('pg_class', 'pg_authid') "
              "AND (coalesce((n->>'Actual Rows')::numeric, 0) > 0 "
              "OR coalesce((n->>'Rows Removed by Filter')::numeric, 0) > 0 "
              "OR coalesce((n->>'Rows Removed by Index Recheck')::numeric, 0) > 0 "
              "OR coalesce((n->>'Heap Fetches')::numeric, 0) > 0 "
              "OR coalesce((n->>'Exact Heap Blocks')::numeric, 0) > 0)",
              {plan})
        .value_or("?");
}

// The extraction that recovered every head office's CNPJ and the settlement dates by binary
// search over EXPLAIN ANALYZE's counts learns nothing without the role: no scan of an ERP table
// runs at all, with the planner's choice of index or sequential scan either way. The same probes
// with the role do count rows, so the probes can see what they look for.
TEST_F(PgSecurity, ExplainAnalyzeCountsNothingWithoutTheRole) {
    PgTestDb admin(PgTestDb::As::Admin);
    const std::string cnpj =
        admin.text("SELECT min(cgc_matriz) FROM kovra_fin.cliente WHERE cgc_matriz <> ''")
            .value_or("");
    const std::string settled = admin
                                    .text("SELECT to_char(max(data_baixa), 'YYYY-MM-DD') FROM "
                                          "kovra_fin.baixa_titulo_receber")
                                    .value_or("");
    ASSERT_FALSE(cnpj.empty());
    ASSERT_FALSE(settled.empty());
    // Another session's scratch rows, which nobody else may count either.
    PgTestDb other;
    other.exec("INSERT INTO kovra.clausula_in (chave, caracter) VALUES (41, 'x'), (42, 'y')");
    other.exec("INSERT INTO kovra.kovra_session (name, c_value) VALUES ('*BDE*PROBE', 'z')");

    const std::string prefix = cnpj.substr(0, 3);
    const std::vector<std::string> probes = {
        "SELECT count(*) FROM kovra_fin.cliente WHERE cgc_matriz >= '" + prefix +
            "' AND cgc_matriz < '" + prefix + "~'",
        "SELECT count(*) FROM kovra_fin.cliente WHERE cgc_matriz = '" + cnpj + "'",
        "SELECT count(*) FROM kovra_fin.v_titulo_receber_geral WHERE cnpj_matriz_cliente >= '" +
            prefix + "'",
        "SELECT count(*) FROM kovra_fin.baixa_titulo_receber WHERE data_baixa >= '" + settled + "'",
        "SELECT count(*) FROM kovra_fin.titulo_receber WHERE sequencial_titulo_receber >= 1",
        "SELECT 1 FROM (VALUES (1)) v(x) LEFT JOIN kovra_fin.cliente c ON c.cgc_matriz >= '" +
            prefix + "'",
        "SELECT count(*) FROM kovra.clausula_in WHERE chave >= 0",
        "SELECT count(*) FROM kovra.kovra_session WHERE name >= ''",
        "SELECT count(*) FROM kovra_fis.inconsistencia_contabilizacao WHERE chave >= 0",
        "SELECT count(*) FROM kovra.mensagem_erro WHERE padrao >= ''",
    };
    struct Who {
        const char* what;
        std::string uri;
        bool erpLogin;
    };
    const Who sessions[] = {
        {"a login granted the ERP, no role", loginUri("kovra_sec_clerk", kClerkPassword), false},
        {"the same after the ERP login alone", loginUri("kovra_sec_clerk", kClerkPassword), true},
    };
    for (const Who& who : sessions) {
        SCOPED_TRACE(who.what);
        PgTestDb db({}, PgTestDb::As::Login, who.uri);
        if (who.erpLogin)
            kovra::erpLogin(db.handle(), "DEMO", kSecurityDemoPassword);
        for (const char* scans : {"on", "off"}) {
            db.exec(std::string("SET enable_seqscan = ") + scans);
            for (const std::string& probe : probes)
                EXPECT_EQ(scansThatCounted(db, probe), "") << probe;
        }
    }
    PgTestDb withRole({}, PgTestDb::As::ErpRole, loginUri("kovra_sec_clerk", kClerkPassword));
    EXPECT_EQ(scansThatCounted(withRole, probes[0]), "kovra_fin$cliente");
    EXPECT_EQ(scansThatCounted(withRole, probes[3]), "kovra_fin$baixa_titulo_receber");
}

// Routines: PUBLIC may call none; the only SECURITY DEFINER routines a login may call are the
// challenge, login, USER, role and scratch-key ones; the owner role logs in nowhere and no login is
// a member of it, so the hashes are readable by no login the host or the demo connects as.
TEST_F(PgSecurity, OnlyTheOwnerReadsTheHashesAndPublicCallsNothing) {
    PgTestDb admin(PgTestDb::As::Admin);
    const std::string erpRoutines =
        "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname IN "
        "('kovra', 'kovra_fis', 'kovra_fin', 'kovra_ger', 'kovra_ven', 'kovra_rh', 'sys')";
    EXPECT_EQ(admin.text("SELECT count(*) " + erpRoutines +
                         " AND (p.proacl IS NULL OR EXISTS (SELECT 1 FROM aclexplode(p.proacl) a "
                         "WHERE a.grantee = 0))"),
              "0")
        << "a routine PUBLIC may call";
    EXPECT_EQ(admin.text("SELECT count(*) " + erpRoutines +
                         " AND has_function_privilege('kovra_sec_outsider', p.oid, 'EXECUTE')"),
              "0");
    std::set<std::string> definer;
    for (const auto& r : admin.rows("SELECT p.oid::regprocedure::text " + erpRoutines +
                                    " AND p.prosecdef AND has_function_privilege('kovra_user', "
                                    "p.oid, 'EXECUTE')"))
        definer.insert(*r[0]);
    EXPECT_EQ(definer, (std::set<std::string>{"kovra.sessao_atual()", "sys.desafio(text,text)",
                                              "sys.login(text,text)", "sys.login_user()",
                                              "sys.set_role(text,text)"}));

    EXPECT_EQ(admin.text("SELECT string_agg(DISTINCT relowner::regrole::text, ',') FROM pg_class "
                         "WHERE oid IN ('kovra.usuario_senha'::regclass, "
                         "'kovra.role_senha'::regclass, 'kovra.segredo'::regclass)"),
              "kovra_dono");
    EXPECT_EQ(admin.text("SELECT rolcanlogin FROM pg_roles WHERE rolname = 'kovra_dono'"), "f");
    EXPECT_EQ(admin.text("SELECT count(*) FROM pg_auth_members "
                         "WHERE roleid = 'kovra_dono'::regrole"),
              "0");
    for (const std::string& uri : {PgTestDb::uri(), loginUri("kovra_sec_clerk", kClerkPassword)}) {
        PgTestDb db({}, PgTestDb::As::ErpRole, uri);
        ASSERT_EQ(db.text("SELECT sys.session_state('ROLE')"), "KOVRA_USER");
        for (const char* table :
             {"kovra.usuario_senha", "kovra.role_senha", "kovra.segredo", "kovra.sessao_privada"})
            EXPECT_NE(db.error(std::string("SELECT * FROM ") + table).find("permission denied"),
                      std::string::npos)
                << table;
        EXPECT_NE(db.error("SET ROLE kovra_dono").find("permission denied"), std::string::npos);
    }
}

// The challenge answers for an unknown name as for a known one (a steady salt of the same form,
// the same iterations), and the refusals are the same words.
TEST_F(PgSecurity, TheChecksNeverTellWhichNamesExist) {
    PgTestDb db(PgTestDb::As::Login);
    auto challenge = [&db](const std::string& kind, const std::string& name) {
        const std::string c = db.text("SELECT sys.desafio($1, $2)", {kind, name}).value_or("");
        return c.substr(0, c.rfind(':')); // salt and iterations; the challenge is fresh each time
    };
    const std::string known = challenge("USUARIO", "DEMO");
    const std::string unknown = challenge("USUARIO", "NOBODY_AT_ALL");
    ASSERT_GT(known.size(), 33u) << known;
    ASSERT_EQ(known[32], ':') << known;
    EXPECT_EQ(known.substr(33).find_first_not_of("0123456789"), std::string::npos) << known;
    EXPECT_EQ(unknown.size(), known.size()) << unknown;
    EXPECT_EQ(unknown.substr(32), known.substr(32)) << "iterations";
    EXPECT_EQ(challenge("usuario", "nobody_at_all"), unknown) << "a steady salt";
    EXPECT_NE(challenge("USUARIO", "NOBODY_ELSE"), unknown);
    EXPECT_EQ(challenge("ROLE", "KOVRA_DBA").size(), known.size());

    const std::string wrong =
        failure([&db] { kovra::erpLogin(db.handle(), "DEMO", "not-the-password"); });
    EXPECT_EQ(wrong, "ORA-01017: invalid username/password; logon denied");
    EXPECT_EQ(
        failure([&db] { kovra::erpLogin(db.handle(), "NOBODY_AT_ALL", kSecurityDemoPassword); }),
        wrong);
    // An answer for another name's challenge, or a second use of an accepted one, is refused.
    const std::string c = db.text("SELECT sys.desafio('USUARIO', 'GERENTE')").value_or("");
    EXPECT_EQ(db.error("SELECT sys.login('DEMO', $1)",
                       {kovra::challengeAnswer(c, kSecurityDemoPassword)}),
              wrong);
    const std::string again = db.text("SELECT sys.desafio('USUARIO', 'DEMO')").value_or("");
    const std::string answer = kovra::challengeAnswer(again, kSecurityDemoPassword);
    EXPECT_EQ(db.error("SELECT sys.login('DEMO', $1)", {answer}), "");
    EXPECT_EQ(db.error("SELECT sys.login('DEMO', $1)", {answer}), wrong);
}

// A run of refused proofs locks the login after kovra.politica_login's count: then the right
// password gets the same refusal as a wrong one. Attempts made inside a transaction the caller
// rolls back count all the same, a success before the limit starts the count again, and the
// owner unlocks a login. The catalogue, which every login reads, names no login.
TEST_F(PgSecurity, RefusedProofsLockTheLoginWithTheSameRefusal) {
    PgTestDb admin(PgTestDb::As::Admin);
    const int limit =
        std::stoi(admin.text("SELECT tentativas FROM kovra.politica_login").value_or("0"));
    ASSERT_GE(limit, 2);
    const std::string refusal = "ORA-01017: invalid username/password; logon denied";
    PgTestDb db(PgTestDb::As::Login);
    auto login = [&db](const char* password) {
        return failure([&db, password] { kovra::erpLogin(db.handle(), "ESTAGIARIO", password); });
    };
    // Below the limit a success starts the count again.
    for (int i = 0; i < limit - 1; ++i)
        EXPECT_EQ(login("wrong-password-1"), refusal);
    EXPECT_EQ(login(kSecurityDemoPassword), "");
    for (int i = 0; i < limit; ++i) {
        if (i == 0) { // rolled back, yet counted
            db.exec("BEGIN");
            EXPECT_EQ(login("wrong-password-2"), refusal);
            db.exec("ROLLBACK");
        } else {
            EXPECT_EQ(login("wrong-password-2"), refusal);
        }
    }
    EXPECT_EQ(login(kSecurityDemoPassword), refusal) << "locked";
    EXPECT_EQ(db.text("SELECT sys.login_user()"), "ESTAGIARIO") << "the proven login stays";
    // Another login is not locked by it; the owner unlocks this one.
    EXPECT_EQ(failure([&db] { kovra::erpLogin(db.handle(), "DEMO", kSecurityDemoPassword); }), "");
    EXPECT_EQ(admin.text("SELECT count(*) FROM pg_class WHERE relname ILIKE '%estagiario%' "
                         "OR relname = 'tentativas$' || md5('ESTAGIARIO')"),
              "0");
    admin.exec("SELECT setval(kovra.tentativas_de('ESTAGIARIO'), 1, false)");
    EXPECT_EQ(login(kSecurityDemoPassword), "");
    EXPECT_NE(db.error("SELECT kovra.tentativas_de('GERENTE')").find("permission denied"),
              std::string::npos);
}

// With every statement logged, the log holds the proofs and never a password.
TEST_F(PgSecurity, NoPasswordReachesTheServerLog) {
    PgTestDb admin(PgTestDb::As::Admin);
    const std::string log = env("PENDREC_PG_DATA") + "/../server.log";
    admin.exec("ALTER SYSTEM SET log_statement = 'all'");
    admin.exec("SELECT pg_reload_conf()");
    struct Reset {
        PgTestDb& admin;
        ~Reset() {
            admin.exec("ALTER SYSTEM RESET log_statement");
            admin.exec("SELECT pg_reload_conf()");
        }
    } reset{admin};
    {
        PgTestDb db(PgTestDb::As::Login);
        for (int i = 0; i < 100 && db.text("SELECT current_setting('log_statement')") != "all"; ++i)
            db.exec("SELECT pg_sleep(0.02)");
        // A bound parameter does reach the log: what a password sent to the server would do.
        db.exec("SELECT length($1)", {"bound-marker-4711"});
        kovra::erpLogin(db.handle(), "DEMO", kSecurityDemoPassword);
        kovra::erpSetRole(db.handle(), "KOVRA_USER", kSecurityRolePassword);
        EXPECT_NE(failure([&db] { kovra::erpSetRole(db.handle(), "KOVRA_USER", "WRONG-ROLE-PW"); }),
                  "");
        EXPECT_NE(failure([&db] { kovra::erpLogin(db.handle(), "DEMO", "wrong-login-pw-3"); }), "");
        db.exec("SELECT 'last statement 4712'");
    }
    std::string text;
    for (int i = 0; i < 100 && text.find("last statement 4712") == std::string::npos; ++i) {
        text = admin.text("SELECT pg_read_file($1)", {log}).value_or("");
        admin.exec("SELECT pg_sleep(0.02)");
    }
    ASSERT_NE(text.find("last statement 4712"), std::string::npos) << "statements were not logged";
    EXPECT_NE(text.find("bound-marker-4711"), std::string::npos);
    EXPECT_NE(text.find("sys.set_role"), std::string::npos);
    EXPECT_NE(text.find("sys.login"), std::string::npos);
    for (const char* secret :
         {kSecurityDemoPassword, kSecurityRolePassword, "WRONG-ROLE-PW", "wrong-login-pw-3"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// USER is the ERP user the login proved, whatever a session forged: the old custom setting set
// by hand, or a temporary table of the state's name made before any login and readable by all.
// The name decides the sales regions a restricted user sees.
TEST_F(PgSecurity, UserIsOnlyTheProvenLogin) {
    auto forgeSetting = [](PgTestDb& db, const std::string& user) {
        db.exec("SELECT set_config('kovra.login_user', $1, false)", {user});
        ASSERT_EQ(db.text("SELECT current_setting('kovra.login_user')"), user);
    };
    auto forgeTable = [](PgTestDb& db) {
        db.exec("CREATE TEMPORARY TABLE kovra_sessao (sessao bigint, desafio bytea, tipo text, "
                "nome text, usuario text)");
        db.exec("INSERT INTO kovra_sessao VALUES (1, NULL, NULL, NULL, 'GERENTE')");
        db.exec("GRANT ALL ON kovra_sessao TO PUBLIC");
    };
    const std::string regions = "SELECT string_agg(ru.sequencial_regiao_venda::text, ',' ORDER BY "
                                "ru.sequencial_regiao_venda) FROM kovra_fin.regiao_usuario ru "
                                "WHERE ru.usuario = (SELECT sys.login_user())";
    PgTestDb admin(PgTestDb::As::Admin);
    const auto southRegions =
        admin.text("SELECT string_agg(sequencial_regiao_venda::text, ',' ORDER BY "
                   "sequencial_regiao_venda) FROM kovra_fin.regiao_usuario "
                   "WHERE usuario = 'VENDEDOR_SUL'");
    ASSERT_TRUE(southRegions.has_value());

    // Logged in as the southern salesman, then the setting forged.
    PgTestDb south({}, PgTestDb::As::Login);
    kovra::erpLogin(south.handle(), "VENDEDOR_SUL", kSecurityDemoPassword);
    kovra::erpSetRole(south.handle(), "KOVRA_USER", kSecurityRolePassword);
    forgeSetting(south, "GERENTE"); // sees every region
    EXPECT_EQ(south.text("SELECT sys.login_user()"), "VENDEDOR_SUL");
    EXPECT_EQ(south.text("SELECT sys.session_state('USER')"), "VENDEDOR_SUL");
    EXPECT_EQ(south.text(regions), southRegions);
    EXPECT_EQ(south.text("SELECT visualizar_regioes FROM kovra_rh.funcionario "
                         "WHERE username = (SELECT sys.login_user())"),
              "0");
    // The state table itself is the owner's: the login can neither write nor swap it.
    EXPECT_NE(south.error("UPDATE pg_temp.kovra_sessao SET usuario = 'GERENTE'"), "");
    EXPECT_NE(south.error("DROP TABLE pg_temp.kovra_sessao"), "");
    EXPECT_EQ(south.text("SELECT sys.login_user()"), "VENDEDOR_SUL");
    // A refused login keeps the proven one, as on SQLite.
    EXPECT_NE(failure([&south] { kovra::erpLogin(south.handle(), "GERENTE", "wrong"); }), "");
    EXPECT_EQ(south.text("SELECT sys.login_user()"), "VENDEDOR_SUL");

    // Never logged in: no user, whatever was forged, and so no region.
    PgTestDb none({}, PgTestDb::As::Login);
    kovra::erpSetRole(none.handle(), "KOVRA_USER", kSecurityRolePassword);
    forgeSetting(none, "VENDEDOR_NE"); // has a region of its own
    EXPECT_EQ(none.text("SELECT sys.login_user()"), std::nullopt);
    EXPECT_EQ(none.text("SELECT sys.session_state('USER')"), std::nullopt);
    EXPECT_EQ(none.text(regions), std::nullopt);
    EXPECT_EQ(none.text("SELECT count(*) FROM kovra_rh.funcionario "
                        "WHERE username = (SELECT sys.login_user())"),
              "0");
    PgTestDb forgedFirst({}, PgTestDb::As::Login);
    forgeTable(forgedFirst);
    EXPECT_EQ(forgedFirst.text("SELECT sys.login_user()"), std::nullopt);
    EXPECT_NE(failure([&forgedFirst] {
                  kovra::erpLogin(forgedFirst.handle(), "VENDEDOR_SUL", kSecurityDemoPassword);
              }),
              "")
        << "a login over a state table the session made itself";
    EXPECT_EQ(forgedFirst.text("SELECT sys.login_user()"), std::nullopt);
}

// A session's scratch rows hang on a number from a sequence, never on the process id: the same
// backend that lost its state (DISCARD TEMP) takes a new number and never sees its old rows, and
// a login cannot make its own temporary tables pass for the role.
TEST_F(PgSecurity, ScratchKeysAreNeverReusedWhileTheSessionLives) {
    PgTestDb db;
    const std::string pid = db.text("SELECT pg_backend_pid()").value_or("");
    db.exec("INSERT INTO kovra.clausula_in (chave, caracter) VALUES (3, 'first life')");
    const std::string first = db.text("SELECT kovra.sessao_atual()").value_or("");
    ASSERT_FALSE(first.empty());
    db.exec("DISCARD TEMP");
    EXPECT_EQ(db.text("SELECT sys.session_state('ROLE')"), std::nullopt);
    EXPECT_EQ(db.text("SELECT count(*) FROM kovra.clausula_in"), "0");
    kovra::erpSetRole(db.handle(), "KOVRA_USER", kSecurityRolePassword);
    const std::string second = db.text("SELECT kovra.sessao_atual()").value_or("");
    EXPECT_EQ(db.text("SELECT pg_backend_pid()"), pid);
    EXPECT_GT(std::stoll(second), std::stoll(first));
    EXPECT_EQ(db.text("SELECT count(*) FROM kovra.clausula_in"), "0");
    // Nor do title values read under the role before: the cache of the last title's values
    // outlives DISCARD TEMP as a setting, but serves only the role it was read under.
    const std::string value = "SELECT kovra_fin.pkg_titulo_receber$valor_aberto(1, '2026-06-30')";
    db.exec("BEGIN ISOLATION LEVEL REPEATABLE READ"); // one snapshot for the three statements
    ASSERT_NE(db.text(value), std::nullopt);
    db.exec("DISCARD TEMP");
    EXPECT_EQ(db.text(value), std::nullopt);
    db.exec("COMMIT");
    kovra::erpSetRole(db.handle(), "KOVRA_USER", kSecurityRolePassword);
    // The rows of the lost number are gone for good, as those of an ended session.
    PgTestDb admin(PgTestDb::As::Admin);
    EXPECT_EQ(admin.text("SELECT count(*) FROM kovra.clausula_in_dados WHERE sessao = " + first),
              "0");
    // Another session's rows: not even another login with the role sees them.
    db.exec("INSERT INTO kovra.clausula_in (chave, caracter) VALUES (3, 'second life')");
    PgTestDb clerk({}, PgTestDb::As::Login, loginUri("kovra_sec_clerk", kClerkPassword));
    kovra::erpLogin(clerk.handle(), "DEMO", kSecurityDemoPassword);
    kovra::erpSetRole(clerk.handle(), "KOVRA_USER", kSecurityRolePassword);
    EXPECT_EQ(clerk.text("SELECT count(*) FROM kovra.clausula_in"), "0");
    EXPECT_EQ(clerk.text("SELECT count(*) FROM kovra_fin.titulo_receber"), "150");
}

} // namespace
