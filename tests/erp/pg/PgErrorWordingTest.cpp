// The ERP words errors by Oracle's codes, and on PostgreSQL the driver gives each failure the
// Oracle code its SQLSTATE stands for. Every entry of that table is provoked here for real on the
// cluster, through the engine on a session of the ERP's (a login with the role), and the error
// window's text is what the ERP's own routine makes of the message. Not provoked: 57P02 (another
// backend's crash restarts the whole cluster), 57P03 (a server starting or in recovery refuses
// the connection itself, and libpq gives no SQLSTATE for a connection it could not make) and
// 08000 (no server or libpq failure carries it).
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/erp/pg/PgTestDb.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

using pendrec::db::Database;
using pendrec::db::DbError;
using pendrec::db::DriverKind;
using pendrec::db::Query;

const char* const kWordingDemoPassword = "wording-demo-password-3";
const char* const kWordingRolePassword = "WORDINGROLEPASSWORD12345678";

const char* const kLocked =
    "O registro está bloqueado por outro usuário.\nAguarde alguns instantes e tente novamente.";
const char* const kLost = "A conexão com o banco de dados foi perdida. Entre novamente no sistema.";
const char* const kMissingObject =
    "Campo ou rotina inexistente no banco de dados. Contate o suporte.";

class PgErrorWording : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!PgTestDb::uri().empty())
            PgTestDb::createDemo(60, 5, kWordingDemoPassword, kWordingRolePassword);
    }
    void SetUp() override {
        if (PgTestDb::uri().empty())
            GTEST_SKIP() << "no PostgreSQL cluster (run under scripts/pg-cluster)";
    }

    // A statement through the engine on the host's session; the error it must raise.
    static DbError failure(const char* alias, const std::string& sql,
                           const std::optional<QString>& x = std::nullopt) {
        Query q(QString::fromLatin1(alias));
        q.setSql(QString::fromStdString(sql));
        if (x)
            q.paramByName(QStringLiteral("X")).setValue(*x);
        try {
            if (sql.rfind("SELECT", 0) == 0)
                q.open();
            else
                q.execSql();
        } catch (const DbError& e) {
            return e;
        }
        ADD_FAILURE() << "no error: " << sql;
        return DbError(QString());
    }
};

TEST_F(PgErrorWording, EverySqlStateGetsItsOracleCodeAndTheWindowsWords) {
    PgTestDb wording; // the ERP's routine, on a session of its own that stays up throughout
    PgTestDb admin(PgTestDb::As::Admin);
    auto windowText = [&wording](const QString& message) {
        return QString::fromStdString(
            wording.text("SELECT kovra.pkg_erro$mensagem_erro($1)", {message.toStdString()})
                .value_or(""));
    };

    struct Case {
        const char* what;
        const char* sqlState;
        const char* oracle;
        // The window's words; null where the ERP has none for the code and shows the server's.
        const char* window;
        std::function<DbError(PgTestDb& host)> provoke;
    };
    auto statement = [](std::string sql, std::optional<QString> x = std::nullopt) {
        return [sql, x](PgTestDb&) { return failure("Host", sql, x); };
    };
    const Case cases[] = {
        {"unique key", "23505", "ORA-00001",
         "Registro já cadastrado. Verifique os dados informados.",
         statement("INSERT INTO T_CHAVE (K, NN) VALUES (1, 1)")},
        {"foreign key", "23503", "ORA-02291",
         "Registro relacionado não encontrado. Verifique os códigos informados.",
         statement("INSERT INTO T_CHAVE (K, REF, NN) VALUES (5, 99, 1)")},
        {"not null", "23502", "ORA-01400", "Campo obrigatório não informado.",
         statement("INSERT INTO T_CHAVE (K) VALUES (6)")},
        {"privilege", "42501", "ORA-01031", nullptr,
         statement(
             "INSERT INTO KOVRA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL) VALUES (9999, 'x')")},
        {"not a number", "22P02", "ORA-01722", "Número inválido.",
         statement("SELECT CAST(:X AS INTEGER) FROM DUAL", QStringLiteral("abc"))},
        {"not a date", "22007", "ORA-01861", "Data inválida.",
         statement("SELECT CAST(:X AS TIMESTAMP) FROM DUAL", QStringLiteral("abc"))},
        {"date out of range", "22008", "ORA-01843", "Data inválida.",
         statement("SELECT TO_DATE(:X, 'DD/MM/YYYY') FROM DUAL", QStringLiteral("31/02/2024"))},
        {"division by zero", "22012", "ORA-01476", nullptr,
         statement("SELECT 1 / (CAST(:X AS INTEGER) - 1) FROM DUAL", QStringLiteral("1"))},
        {"no table", "42P01", "ORA-00942",
         "Tabela ou visão inexistente no banco de dados. Contate o suporte.",
         statement("SELECT COUNT(*) FROM KOVRA_FIN.NADA")},
        {"no column", "42703", "ORA-00904", kMissingObject,
         statement("SELECT NADA FROM KOVRA_FIN.CLIENTE")},
        {"no routine", "42883", "ORA-00904", kMissingObject,
         statement("SELECT KOVRA.NAO_EXISTE(1) FROM DUAL")},
        {"syntax", "42601", "ORA-00933",
         "Erro na instrução enviada ao banco de dados. Contate o suporte.",
         statement("SELECT 1 FROM DUAL WHERE")},
        // Another session holds the customers' table past the host's lock_timeout.
        {"lock timeout", "55P03", "ORA-00054", kLocked,
         [&admin](PgTestDb& host) {
             host.exec("SET lock_timeout = '200ms'");
             admin.exec("BEGIN");
             admin.exec("LOCK TABLE kovra_dados.\"kovra_fin$cliente\" IN ACCESS EXCLUSIVE MODE");
             const DbError e = failure("Host", "SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE");
             admin.exec("ROLLBACK");
             return e;
         }},
        // The host holds lock 1 and wants 2, which another session holds while it waits for 1.
        // That session waits longer before it looks for a deadlock, so the host finds it.
        {"deadlock", "40P01", "ORA-00060", nullptr,
         [&admin](PgTestDb& host) {
             host.exec("SELECT pg_advisory_lock(7101)");
             admin.exec("SET deadlock_timeout = '20s'");
             admin.exec("SELECT pg_advisory_lock(7102)");
             PQsendQuery(admin.handle(), "SELECT pg_advisory_lock(7101)");
             PgTestDb watcher(PgTestDb::As::Admin);
             for (int i = 0;
                  i < 200 && watcher.text("SELECT count(*) FROM pg_locks WHERE "
                                          "locktype = 'advisory' AND NOT granted") != "1";
                  ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             const DbError e = failure("Host", "SELECT PG_ADVISORY_LOCK(7102) FROM DUAL");
             host.exec("SELECT pg_advisory_unlock_all()");
             while (PGresult* r = PQgetResult(admin.handle()))
                 PQclear(r);
             admin.exec("SELECT pg_advisory_unlock_all()");
             admin.exec("RESET deadlock_timeout");
             return e;
         }},
        // The server ends the session while the host's statement runs.
        {"session ended by the server", "57P01", "ORA-03113", kLost,
         [](PgTestDb& host) {
             const std::string pid = host.text("SELECT pg_backend_pid()").value_or("0");
             std::thread ender([pid] {
                 PgTestDb admin(PgTestDb::As::Admin);
                 for (int i = 0; i < 500 && admin.text("SELECT state FROM pg_stat_activity "
                                                       "WHERE pid = " +
                                                       pid) != "active";
                      ++i)
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 admin.exec("SELECT pg_terminate_backend(" + pid + ", 5000)");
             });
             const DbError e = failure("Host", "SELECT PG_SLEEP(10) FROM DUAL");
             ender.join();
             return e;
         }},
        // The connection breaks on the client's side while the statement is under way...
        {"connection lost", "08006", "ORA-03113", kLost,
         [](PgTestDb& host) {
             shutdown(PQsocket(host.handle()), SHUT_RDWR);
             return failure("Host", "SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE");
         }},
        // ... and the next statement finds none.
        {"no connection", "08003", "ORA-03114", kLost,
         [](PgTestDb& host) {
             shutdown(PQsocket(host.handle()), SHUT_RDWR);
             failure("Host", "SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE");
             return failure("Host", "SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host's session: the ERP's login and role, a table of its own for the constraints.
        PgTestDb host;
        host.exec("CREATE TEMPORARY TABLE t_chave (k integer PRIMARY KEY, "
                  "ref integer REFERENCES t_chave (k), nn integer NOT NULL)");
        host.exec("INSERT INTO t_chave (k, nn) VALUES (1, 1)");
        Database db(QStringLiteral("Host"));
        db.attach(DriverKind::Postgresql, host.handle());
        const DbError e = c.provoke(host);
        EXPECT_EQ(e.sqlState(), QString::fromLatin1(c.sqlState)) << e.what();
        EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.oracle) + QStringLiteral(": ")))
            << e.what();
        const QString window = windowText(e.message());
        if (c.window)
            EXPECT_EQ(window, QString::fromUtf8(c.window)) << e.what();
        else // the server's own words, without the code
            EXPECT_EQ(window, e.message().section(QLatin1Char('\n'), 0, 0).mid(11)) << e.what();
        db.detach();
    }
}

} // namespace
