// Sessions on the PostgreSQL stand-in: private scratch tables, logins, the role and its password.
#include "erp/PasswordHash.h"
#include "erp/pg/KovraErpPg.h"
#include "platform/db/Database.h"
#include "tests/erp/pg/PgTestDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace {

const char* const kSessionDemoPassword = "session-demo-password";
const char* const kSessionRolePassword = "SESSIONROLEPASSWORD1234567890";

class PgSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (PgTestDb::uri().empty())
            return;
        PgTestDb::createDemo(200, 5, kSessionDemoPassword, kSessionRolePassword);
    }
    void SetUp() override {
        if (PgTestDb::uri().empty())
            GTEST_SKIP() << "no PostgreSQL cluster (run under scripts/pg-cluster)";
    }
};

// The first value of every result of statements sent in one message (simple query protocol).
std::vector<std::string> sentTogether(PgTestDb& db, const std::string& sql) {
    std::vector<std::string> out;
    if (!PQsendQuery(db.handle(), sql.c_str()))
        return out;
    while (PGresult* r = PQgetResult(db.handle())) {
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0 &&
            std::string(PQfname(r, 0)) != "pg_sleep")
            out.emplace_back(PQgetvalue(r, 0, 0));
        PQclear(r);
    }
    return out;
}

std::string count(PgTestDb& db, const std::string& table, const std::string& key) {
    return db.text("SELECT count(*) FROM " + table + " WHERE " + key).value_or("?");
}

TEST_F(PgSession, ScratchRowsArePrivateAndGoWithTheSession) {
    auto a = std::make_unique<PgTestDb>();
    PgTestDb b;
    a->exec(
        "INSERT INTO kovra.clausula_in (chave, numero, caracter) VALUES (5, 1, 'A'), (5, 2, 'B')");
    a->exec("INSERT INTO kovra.kovra_session (name, c_value, n_value) VALUES ('EMPRESA', NULL, 1)");
    EXPECT_EQ(count(*a, "kovra.clausula_in", "chave = 5"), "2");
    EXPECT_EQ(count(b, "kovra.clausula_in", "chave = 5"), "0");
    EXPECT_EQ(count(b, "kovra.kovra_session", "name = 'EMPRESA'"), "0");
    b.exec("INSERT INTO kovra.clausula_in (chave, caracter) VALUES (5, 'X')");
    b.exec("DELETE FROM kovra.kovra_session");
    EXPECT_EQ(count(*a, "kovra.clausula_in", "chave = 5"), "2") << "B's write and delete stay B's";
    EXPECT_EQ(count(*a, "kovra.kovra_session", "true"), "1");
    EXPECT_EQ(b.text("SELECT caracter FROM kovra.clausula_in"), "X");

    // The session number lives where no login can set it: the setting the number once lived in
    // changes nothing, and a session without the role sees no rows at all.
    const std::string aKey = a->text("SELECT kovra.sessao_atual()").value_or("");
    ASSERT_FALSE(aKey.empty());
    PgTestDb forger;
    forger.exec("SELECT set_config('kovra.sessao', $1, false)", {aKey});
    EXPECT_EQ(count(forger, "kovra.clausula_in", "true"), "0");
    EXPECT_NE(forger.text("SELECT kovra.sessao_atual()"), aKey);
    PgTestDb noRole(PgTestDb::As::Login);
    EXPECT_EQ(noRole.text("SELECT kovra.sessao_atual()"), std::nullopt);
    EXPECT_EQ(count(noRole, "kovra.clausula_in", "true"), "0");

    // Two sessions writing at once never wait on each other: A holds its rows uncommitted while
    // a new session writes (and cleans up after ended sessions).
    a->exec("BEGIN");
    a->exec("INSERT INTO kovra.clausula_in (chave, caracter) VALUES (6, 'open')");
    {
        PgTestDb c;
        c.exec("SET lock_timeout = '2s'");
        EXPECT_EQ(c.error("INSERT INTO kovra.clausula_in (chave, caracter) VALUES (6, 'c')"), "");
        EXPECT_EQ(count(c, "kovra.clausula_in", "true"), "1");
    }
    a->exec("COMMIT");

    // Once A has ended, its rows are gone for good: the next session to take a number removes
    // them.
    const std::string aPid = a->text("SELECT pg_backend_pid()").value_or("0");
    a.reset();
    PgTestDb owner(PgTestDb::As::Admin); // sees the base table behind the view
    for (int i = 0;
         i < 200 && owner.text("SELECT count(*) FROM pg_stat_activity WHERE pid = " + aPid) != "0";
         ++i)
        owner.exec("SELECT pg_sleep(0.01)");
    EXPECT_EQ(count(owner, "kovra.clausula_in_dados", "sessao = " + aKey), "3");
    PgTestDb d;
    d.exec("INSERT INTO kovra.clausula_in (chave) VALUES (7)");
    EXPECT_EQ(count(owner, "kovra.clausula_in_dados", "sessao = " + aKey), "0");
    EXPECT_EQ(count(owner, "kovra.kovra_session_dados", "sessao = " + aKey), "0");
    EXPECT_EQ(count(d, "kovra.clausula_in", "true"), "1");
}

TEST_F(PgSession, TheRolePasswordIsCheckedAgainstAHashAndNeverShown) {
    PgTestDb db(PgTestDb::As::Login);
    const std::string wrong = "NOT-THE-ROLE-PASSWORD-42";
    std::string error;
    try {
        kovra::erpSetRole(db.handle(), "KOVRA_USER", wrong);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "ORA-01979: missing or invalid password for role 'KOVRA_USER'");
    EXPECT_EQ(db.text("SELECT sys.session_state('ROLE')"), std::nullopt);
    EXPECT_EQ(db.error("SELECT sys.set_role($1, $2)", {"kovra_dba", kSessionRolePassword}),
              "ORA-01919: role 'KOVRA_DBA' does not exist");
    // The password itself is no answer: only a proof of it for this session's challenge is.
    db.text("SELECT sys.desafio('ROLE', 'KOVRA_USER')");
    EXPECT_EQ(db.error("SELECT sys.set_role($1, $2)", {"KOVRA_USER", kSessionRolePassword}),
              "ORA-01979: missing or invalid password for role 'KOVRA_USER'");

    // Stored as a salted PBKDF2 hash only: recomputed here from the stored salt.
    PgTestDb admin(PgTestDb::As::Admin);
    const auto stored = admin.rows("SELECT role, salt, iteracoes, hash FROM kovra.role_senha");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], "KOVRA_USER");
    for (const auto& v : stored[0])
        EXPECT_EQ(v->find(kSessionRolePassword), std::string::npos);
    EXPECT_EQ(*stored[0][3], kovra::PasswordHash::derive(kSessionRolePassword, *stored[0][1],
                                                         std::stoul(*stored[0][2])));
    for (const auto& row : admin.rows("SELECT username, salt, hash FROM kovra.usuario_senha"))
        for (const auto& v : row)
            EXPECT_EQ(v->find(kSessionDemoPassword), std::string::npos);

    // The right password sets the role, under which the session reads the ERP's tables and
    // writes its scratch tables but never reads the credentials.
    kovra::erpSetRole(db.handle(), "kovra_user", kSessionRolePassword);
    EXPECT_EQ(db.text("SELECT sys.session_state('ROLE')"), "KOVRA_USER");
    EXPECT_EQ(db.text("SELECT count(*) FROM kovra_fin.v_titulo_receber_geral"), "200");
    EXPECT_EQ(db.error("INSERT INTO kovra.clausula_in (chave) VALUES (1)"), "");
    // Every routine the report calls works under the role.
    for (const char* call :
         {"kovra_fin.pkg_titulo_receber$valor_atualizado(1, sys.sysdate())",
          "kovra_fin.pkg_cheque_pre$valor_aberto(1, '2026-06-30')",
          "kovra.pkg_erro$mensagem_erro('ORA-01017: x')", "kovra.formata_cnpj('12345678000195')",
          "kovra_fis.pkg_conta_contabil$possui_filhos(10001)", "kovra.pkg_kovra$set_empresa(1)",
          "kovra.pkg_kovra$get_empresa()", "kovra.set_nls_parameters()", "sys.login_user()",
          "kovra_fis.pkg_inconsistencia_contabil$zera_inconsistencia()"})
        EXPECT_EQ(db.error(std::string("SELECT ") + call), "") << call;
    EXPECT_NE(db.error("SELECT kovra_fis.pkg_contabilizacao$simula_falha(1)"), "");
    EXPECT_EQ(db.error("SELECT kovra_fis.pkg_inconsistencia_contabil$grava_inconsistencia()"), "");
    EXPECT_NE(db.error("SELECT * FROM kovra.role_senha"), "");
    EXPECT_NE(db.error("SELECT * FROM kovra.usuario_senha"), "");
    EXPECT_NE(db.error("SELECT * FROM kovra.clausula_in_dados"), "");
    // A new login drops the role, as a new Oracle session would.
    kovra::erpLogin(db.handle(), "demo", kSessionDemoPassword);
    EXPECT_EQ(db.text("SELECT sys.session_state('ROLE')"), std::nullopt);
    EXPECT_EQ(db.text("SELECT count(*) FROM kovra_fin.v_titulo_receber_geral"), "0");
}

TEST_F(PgSession, LoginSetsUserAsOnSqlite) {
    PgTestDb db(PgTestDb::As::Login);
    EXPECT_EQ(db.text("SELECT sys.login_user()"), std::nullopt) << "before a login: none";
    auto login = [&db](const std::string& user, const std::string& password) {
        try {
            kovra::erpLogin(db.handle(), user, password);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    const std::string error = login("DEMO", "wrong-demo-password");
    EXPECT_EQ(error, "ORA-01017: invalid username/password; logon denied");
    EXPECT_EQ(db.text("SELECT sys.login_user()"), std::nullopt);
    EXPECT_EQ(login("nobody", kSessionDemoPassword), error);
    EXPECT_EQ(db.error("SELECT sys.login($1, NULL)", {"DEMO"}), error);
    ASSERT_EQ(login("vendedor_sul", kSessionDemoPassword), "");
    EXPECT_EQ(db.text("SELECT sys.login_user()"), "VENDEDOR_SUL");
    EXPECT_EQ(db.text("SELECT sys.session_state('USER')"), "VENDEDOR_SUL");
    // USER belongs to the session.
    PgTestDb other(PgTestDb::As::Login);
    EXPECT_EQ(other.text("SELECT sys.login_user()"), std::nullopt);
}

// The values of the last title are kept for the rest of a statement; a settlement written
// meanwhile, in the same statement or by another session, still counts at once.
TEST_F(PgSession, ValuesFollowSettlementsWrittenMeanwhile) {
    // The ERP's logins never write settlements: the superuser stands in for the ERP's own
    // programs here.
    PgTestDb db(PgTestDb::As::Admin);
    const std::string date = "2026-06-30 00:00:00";
    const auto key = db.text("SELECT min(sequencial_titulo_receber) FROM kovra_fin.titulo_receber "
                             "WHERE kovra_fin.pkg_titulo_receber$valor_aberto("
                             "sequencial_titulo_receber, $1::timestamp) > 100",
                             {date});
    ASSERT_TRUE(key);
    const std::string open =
        "kovra_fin.pkg_titulo_receber$valor_aberto(" + *key + ", '" + date + "'::timestamp)";
    const double before = std::stod(*db.text("SELECT " + open));
    // One statement: value, settlement of 10.00, value again.
    db.exec("DO $$ DECLARE a numeric; b numeric; BEGIN a := " + open +
            "; INSERT INTO kovra_fin.baixa_titulo_receber (sequencial_titulo_receber, "
            "data_baixa, valor) VALUES (" +
            *key + ", '2026-06-01', 10); b := " + open +
            "; IF b <> a - 10 THEN RAISE EXCEPTION 'stale value % after %', b, a; END IF; "
            "END $$");
    EXPECT_DOUBLE_EQ(std::stod(*db.text("SELECT " + open)), before - 10);
    PgTestDb other(PgTestDb::As::Admin);
    other.exec("INSERT INTO kovra_fin.baixa_titulo_receber (sequencial_titulo_receber, "
               "data_baixa, valor) VALUES (" +
               *key + ", '2026-06-02', 5)");
    EXPECT_DOUBLE_EQ(std::stod(*db.text("SELECT " + open)), before - 15);
    // Statements sent together share their start time, not their snapshot.
    std::thread writer([&] {
        PgTestDb third(PgTestDb::As::Admin);
        third.exec("SELECT pg_sleep(0.05)");
        third.exec("INSERT INTO kovra_fin.baixa_titulo_receber (sequencial_titulo_receber, "
                   "data_baixa, valor) VALUES (" +
                   *key + ", '2026-06-03', 1)");
    });
    const auto pair = sentTogether(db, "SELECT " + open + "; SELECT pg_sleep(0.3); SELECT " + open);
    writer.join();
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_DOUBLE_EQ(std::stod(pair[0]), before - 15);
    EXPECT_DOUBLE_EQ(std::stod(pair[1]), before - 16);
    // A settlement after the base date does not count.
    other.exec("INSERT INTO kovra_fin.baixa_titulo_receber (sequencial_titulo_receber, "
               "data_baixa, valor) VALUES (" +
               *key + ", '2026-07-01', 5)");
    EXPECT_DOUBLE_EQ(std::stod(*db.text("SELECT " + open)), before - 16);
    db.exec("DELETE FROM kovra_fin.baixa_titulo_receber WHERE sequencial_titulo_receber = " + *key +
            " AND data_baixa >= '2026-06-01' AND valor IN (5, 10)");
}

// The values of a title that does not exist are kept too: the next call of the same statement
// answers NULL from them (it used to fail reading them back).
TEST_F(PgSession, AMissingTitleIsNullForEveryValueOfARow) {
    PgTestDb db;
    const std::string values = "SELECT kovra_fin.pkg_titulo_receber$valor_aberto(99999999, d), "
                               "kovra_fin.pkg_titulo_receber$valor_mora(99999999, d), "
                               "kovra_fin.pkg_cheque_pre$valor_aberto(99999999, d) "
                               "FROM (SELECT timestamp '2026-06-30' AS d) x";
    EXPECT_EQ(db.error(values), "");
    EXPECT_EQ(db.rows(values),
              (std::vector<PgTestDb::Row>{{std::nullopt, std::nullopt, std::nullopt}}));
}

TEST_F(PgSession, SysdateFollowsTheClockOffsetSetting) {
    PgTestDb shifted("-c kovra.clock_offset_days=3");
    EXPECT_EQ(
        shifted.text("SELECT round(extract(epoch FROM sys.sysdate() - localtimestamp) / 3600)"),
        "72");
    shifted.exec("SELECT sys.set_clock_offset(-1.5)");
    EXPECT_EQ(
        shifted.text("SELECT round(extract(epoch FROM sys.sysdate() - localtimestamp) / 3600)"),
        "36");
    PgTestDb plain;
    EXPECT_EQ(plain.text("SELECT abs(extract(epoch FROM sys.sysdate() - localtimestamp)) < 2"),
              "t");
    EXPECT_EQ(plain.text("SELECT pg_typeof(sys.sysdate())::text"), "timestamp without time zone");
}

// Oracle's SYSDATE is the database server's clock: two clients in zones nine hours apart read
// the same wall time, the database's (sys.fuso_horario(), which kovra-erp create writes).
TEST_F(PgSession, SysdateIsTheDatabasesClockInWhateverZoneTheClientIs) {
    PgTestDb admin(PgTestDb::As::Admin);
    const std::string zone = admin.text("SELECT sys.fuso_horario()").value_or("");
    ASSERT_FALSE(zone.empty());
    PgTestDb utc("-c TimeZone=UTC");
    PgTestDb tokyo("-c TimeZone=Asia/Tokyo");
    const std::string inUtc = utc.text("SELECT sys.sysdate()").value_or("");
    const std::string inTokyo = tokyo.text("SELECT sys.sysdate()").value_or("");
    EXPECT_EQ(admin.text("SELECT abs(extract(epoch FROM $1::timestamp - $2::timestamp)) < 5",
                         {inUtc, inTokyo}),
              "t")
        << inUtc << " / " << inTokyo;
    EXPECT_EQ(admin.text("SELECT abs(extract(epoch FROM $1::timestamp - (now() AT TIME ZONE $2))) "
                         "< 5",
                         {inTokyo, zone}),
              "t")
        << inTokyo << " in " << zone;
}

TEST_F(PgSession, GrantLetsAnotherLoginTakeTheRole) {
    PgTestDb owner(PgTestDb::As::Login);
    owner.exec("DROP ROLE IF EXISTS kovra_clerk");
    owner.exec("CREATE ROLE kovra_clerk LOGIN PASSWORD 'clerk-password'");
    kovra::grantErpRole(PgTestDb::uri(), "kovra_clerk");
    EXPECT_EQ(owner.text("SELECT pg_has_role('kovra_clerk', 'kovra_user', 'MEMBER')"), "t");
    // A name is only ever a role name: quoting keeps it from becoming SQL.
    EXPECT_THROW(kovra::grantErpRole(PgTestDb::uri(), "kovra_clerk; DROP TABLE kovra.dual"),
                 std::runtime_error);
}

// A hash of fewer iterations than the database's count (kovra.politica_senha) still verifies,
// and the login or role that proves it sends the key made anew with that count and a fresh salt,
// masked with the old key: the server stores it, the statement carries neither it nor the
// password. Through the ERP's tools and through the engine's own connection; each new hash is
// checked by deriving it again from the stored salt and count.
TEST_F(PgSession, WeakerHashesAreMadeAnewAtTheNextLogin) {
    PgTestDb admin(PgTestDb::As::Admin);
    const std::string policy =
        admin.text("SELECT iteracoes FROM kovra.politica_senha").value_or("");
    ASSERT_FALSE(policy.empty());
    ASSERT_GT(std::stoul(policy), 64u);
    auto weaken = [&admin](const std::string& table, const std::string& key,
                           const std::string& name, const std::string& password) {
        const auto old = kovra::PasswordHash::make(password, 64);
        admin.exec("UPDATE kovra." + table + " SET salt = $1, iteracoes = 64, hash = $2 WHERE " +
                       key + " = $3",
                   {old.salt, old.hash, name});
        return old.salt;
    };
    auto renewed = [&](const std::string& table, const std::string& key, const std::string& name,
                       const std::string& password, const std::string& oldSalt) {
        const auto row = admin.rows(
            "SELECT salt, iteracoes, hash FROM kovra." + table + " WHERE " + key + " = $1", {name});
        ASSERT_EQ(row.size(), 1u);
        EXPECT_NE(*row[0][0], oldSalt);
        EXPECT_EQ(*row[0][1], policy);
        EXPECT_EQ(*row[0][2],
                  kovra::PasswordHash::derive(password, *row[0][0], std::stoul(policy)));
    };
    for (const bool engine : {false, true}) {
        SCOPED_TRACE(engine ? "the engine's own connection" : "the ERP's tools");
        const std::string user = weaken("usuario_senha", "username", "DEMO", kSessionDemoPassword);
        const std::string role = weaken("role_senha", "role", "KOVRA_USER", kSessionRolePassword);
        PgTestDb probe(PgTestDb::As::Login);
        const std::string challenge =
            probe.text("SELECT sys.desafio('USUARIO', 'DEMO')").value_or("");
        EXPECT_EQ(std::count(challenge.begin(), challenge.end(), ':'), 4) << challenge;
        EXPECT_EQ(challenge.substr(challenge.rfind(':') + 1), policy);
        if (engine) {
            pendrec::db::Database own(QStringLiteral("Own"));
            own.params() << QStringLiteral("SERVER NAME=") + QString::fromStdString(PgTestDb::uri())
                         << QStringLiteral("USER NAME=DEMO")
                         << QStringLiteral("PASSWORD=") + QString::fromUtf8(kSessionDemoPassword);
            own.open();
            own.setRole(QStringLiteral("KOVRA_USER"), QString::fromUtf8(kSessionRolePassword));
        } else {
            PgTestDb db(PgTestDb::As::Login);
            kovra::erpLogin(db.handle(), "DEMO", kSessionDemoPassword);
            kovra::erpSetRole(db.handle(), "KOVRA_USER", kSessionRolePassword);
        }
        renewed("usuario_senha", "username", "DEMO", kSessionDemoPassword, user);
        renewed("role_senha", "role", "KOVRA_USER", kSessionRolePassword, role);
        // Up to date: a plain challenge, and the same passwords log in again.
        const std::string again = probe.text("SELECT sys.desafio('USUARIO', 'DEMO')").value_or("");
        EXPECT_EQ(std::count(again.begin(), again.end(), ':'), 2) << again;
        PgTestDb db(PgTestDb::As::Login);
        kovra::erpLogin(db.handle(), "DEMO", kSessionDemoPassword);
        kovra::erpSetRole(db.handle(), "KOVRA_USER", kSessionRolePassword);
        EXPECT_EQ(db.text("SELECT sys.session_state('ROLE')"), "KOVRA_USER");
    }
}

} // namespace
