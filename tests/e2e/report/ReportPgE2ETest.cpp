// The report end to end on PostgreSQL (the throwaway cluster of scripts/pg-cluster): pendrec-host
// on a postgresql:// URI with the real plug-in, against the same demo data in an SQLite file. The
// expected figures come from the title-by-title computation run directly on each database.

#include "ErpFixture.h"
#include "Esperado.h"
#include "RelatorioBase.h"
#include "TestSupport.h"

#include "erp/pg/KovraErpPg.h"
#include "erp/sqlite/KovraErp.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "reports/pendente_receber_v2/FiltroSql.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <postgresql/libpq-fe.h>

#include <algorithm>

namespace {

QString pgUri() {
    return qEnvironmentVariable("PENDREC_PG_URI");
}

// The same demo data in an SQLite file and in the cluster's database.
const QString& sqliteDb() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const kovra::DemoOptions options = opcoesDemo();
        const QString p = dir.filePath(QStringLiteral("demo.db"));
        kovra::createDemoDatabase(p.toStdString(), 300, 7, options);
        kovra::createPostgresDemoDatabase(pgUri().toStdString(), 300, 7, options);
        return p;
    }();
    return path;
}

Execucao executaHost(const QString& banco, QTemporaryDir& dir, const QStringList& acoes) {
    QProcess host;
    const QString pdf = dir.filePath(QStringLiteral("pendentes.pdf"));
    inicia(host, banco, pdf, acoes);
    return termina(host, pdf);
}

const QStringList kBase = acoesBase();

// ERROR lines in the throwaway cluster's log so far.
qsizetype linhasDeErroDoServidor() {
    QFile log(qEnvironmentVariable("PENDREC_PG_HOST") + QStringLiteral("/server.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll().count("ERROR:") : 0;
}

class RelatorioNoPostgres : public ::testing::Test {
protected:
    void SetUp() override {
        if (pgUri().isEmpty())
            GTEST_SKIP() << "PENDREC_PG_URI is not set (run under scripts/pg-cluster)";
        sqliteDb();
    }
};

TEST_F(RelatorioNoPostgres, TotaisIguaisAosDeUmaSomaDiretaEmCadaBanco) {
    // In autocommit, and inside a transaction the host keeps open for the whole run (where status
    // 0 also says that the host's own row and savepoint survived it).
    for (const QStringList& modo :
         {QStringList(), QStringList{QStringLiteral("--in-transaction")}}) {
        SCOPED_TRACE(modo.isEmpty() ? "autocommit" : "inside the host's transaction");
        QTemporaryDir dirPg, dirSqlite;
        const qsizetype errosAntes = linhasDeErroDoServidor();
        const Execucao pg = executaHost(pgUri(), dirPg, kBase + modo);
        ASSERT_EQ(pg.status, 0) << pg.erro.toStdString();
        // Nothing the report sent failed on the server, not even to be tried again.
        EXPECT_EQ(linhasDeErroDoServidor(), errosAntes);
        const Execucao lite = executaHost(sqliteDb(), dirSqlite, kBase + modo);
        ASSERT_EQ(lite.status, 0) << lite.erro.toStdString();

        struct Banco {
            const Execucao& e;
            QString caminho;
        };
        for (const Banco& b : {Banco{pg, pgUri()}, Banco{lite, sqliteDb()}}) {
            ErpFixture erp(b.caminho, QString::fromLatin1(kRole));
            const ResultadoEsperado r = calculaEsperado(erp, filtroBase());
            ASSERT_FALSE(r.titulos.empty());
            const QString resumo = linhaResumo(b.e.texto);
            for (const QString& valor : {dinheiro(r.soma(&TituloEsperado::atualizado, "N,X")),
                                         dinheiro(r.soma(&TituloEsperado::bruto, "N,X")),
                                         dinheiro(r.soma(&TituloEsperado::aberto, "N"))})
                EXPECT_TRUE(resumo.contains(valor))
                    << b.caminho.left(10).toStdString() << ": " << valor.toStdString() << " not in "
                    << resumo.toStdString();
            for (const auto& [k, t] : r.titulos)
                EXPECT_TRUE(b.e.texto.contains(QStringLiteral(" %1 ").arg(t.chave))) << t.chave;
        }
        EXPECT_EQ(linhaResumo(pg.texto), linhaResumo(lite.texto));
    }
}

// Behind a pooler in session mode (scripts/pg-bouncer): each host gets a server session that
// the one before left and the pooler reset (DISCARD ALL), with nothing of the other's prepared,
// kept or set. With --in-transaction, status 0 also says that the host's own row and savepoint
// survived the run (pendrec-host fails the run otherwise). Transaction pooling cannot carry the
// role and the session's private rows.
TEST_F(RelatorioNoPostgres, AtrasDeUmPoolEmModoSessaoComoDireto) {
    const QString pool = qEnvironmentVariable("PENDREC_PGBOUNCER_URI");
    if (pool.isEmpty())
        GTEST_SKIP() << "PENDREC_PGBOUNCER_URI is not set (run under scripts/pg-bouncer)";
    ErpFixture erp(pgUri(), QString::fromLatin1(kRole));
    const QString total =
        dinheiro(calculaEsperado(erp, filtroBase()).soma(&TituloEsperado::atualizado, "N,X"));
    for (const QStringList& modo :
         {QStringList(), QStringList{QStringLiteral("--in-transaction")}, QStringList()}) {
        SCOPED_TRACE(modo.isEmpty() ? "autocommit" : "inside the host's transaction");
        QTemporaryDir dir;
        const Execucao e = executaHost(pool, dir, kBase + modo);
        ASSERT_EQ(e.status, 0) << e.erro.toStdString();
        EXPECT_TRUE(linhaResumo(e.texto).contains(total)) << linhaResumo(e.texto).toStdString();
    }
}

TEST_F(RelatorioNoPostgres, ServidorQueCaiNoMeioDoRelatorioDaAMensagemESemPdf) {
    for (const QStringList& modo :
         {QStringList(), QStringList{QStringLiteral("--in-transaction")}}) {
        SCOPED_TRACE(modo.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir dir;
        // One session holds the lock; another watches (a transaction sees pg_stat_activity frozen).
        PGconn* admin = PQconnectdb(qgetenv("PENDREC_PG_ADMIN_URI").constData());
        PGconn* watcher = PQconnectdb(qgetenv("PENDREC_PG_ADMIN_URI").constData());
        const auto closeAdmin = qScopeGuard([&admin, watcher] {
            PQfinish(admin);
            PQfinish(watcher);
        });
        ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
        ASSERT_EQ(PQstatus(watcher), CONNECTION_OK) << PQerrorMessage(watcher);
        // The titles table (behind its view) is held locked: the report's query, the first
        // statement that reads it, waits there and its session is ended while it waits, however
        // fast the machine is (ending it between two fetches raced with the last fetch). Closing
        // the admin session unlocks.
        for (const char* sql :
             {"BEGIN",
              "LOCK TABLE kovra_dados.\"kovra_fin$titulo_receber\" IN ACCESS EXCLUSIVE MODE"}) {
            PGresult* r = PQexec(admin, sql);
            ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(admin);
            PQclear(r);
        }
        QProcess host;
        const QString pdf = dir.filePath(QStringLiteral("pendentes.pdf"));
        inicia(host, pgUri(), pdf,
               kBase + modo +
                   QStringList{QStringLiteral("--check"), QStringLiteral("CHK_ImprimirDados")});
        int terminated = 0;
        QElapsedTimer clock;
        clock.start();
        while (terminated == 0 && host.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
            PGresult* r =
                PQexec(watcher, "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                "WHERE application_name = 'pendrec-host' AND state = 'active' AND "
                                "wait_event_type = 'Lock'");
            terminated = PQresultStatus(r) == PGRES_TUPLES_OK ? atoi(PQgetvalue(r, 0, 0)) : -1;
            PQclear(r);
            if (terminated == 0)
                host.waitForFinished(2);
        }
        PQfinish(admin);
        admin = nullptr;
        const Execucao e = termina(host, pdf);
        ASSERT_EQ(terminated, 1) << "the report ended before its session could be ended";
        EXPECT_EQ(e.status, 1);
        // The error window got the database's words.
        EXPECT_TRUE(e.erro.contains(QRegularExpression(
            QStringLiteral("pendrec-host: message: .*(terminating connection|server closed the "
                           "connection)"))))
            << e.erro.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList())
            << "a partial file was left";
        // Inside the host's transaction the last line names the lost connection, not the host.
        if (!modo.isEmpty()) {
            const QString ultima = e.erro.trimmed().split(QLatin1Char('\n')).last();
            EXPECT_TRUE(ultima.startsWith(QStringLiteral("pendrec-host: the connection to the "
                                                         "database postgresql://")) &&
                        ultima.contains(QLatin1String(" was lost")))
                << ultima.toStdString();
            EXPECT_FALSE(ultima.contains(qEnvironmentVariable("PENDREC_PG_PASSWORD")));
        }
    }
}

// Another session keeps the titles locked past the host's wait (five seconds): the run gives up
// with the status of a run that may succeed later (75) and the database named without its
// password, as on a locked file; inside the host's transaction too. The lock is let go after
// 30 seconds, so a host that waits on sees it and prints.
TEST_F(RelatorioNoPostgres, BloqueioAlemDaEsperaTerminaComOStatusDeTenteMaisTarde) {
    for (const QStringList& modo :
         {QStringList(), QStringList{QStringLiteral("--in-transaction")}}) {
        SCOPED_TRACE(modo.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir dir;
        PGconn* admin = PQconnectdb(qgetenv("PENDREC_PG_ADMIN_URI").constData());
        const auto fecha = qScopeGuard([&admin] { PQfinish(admin); });
        ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
        for (const char* sql :
             {"BEGIN",
              "LOCK TABLE kovra_dados.\"kovra_fin$titulo_receber\" IN ACCESS EXCLUSIVE MODE"}) {
            PGresult* r = PQexec(admin, sql);
            ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(admin);
            PQclear(r);
        }
        QProcess host;
        const QString pdf = dir.filePath(QStringLiteral("pendentes.pdf"));
        inicia(host, pgUri(), pdf, kBase + modo);
        host.waitForFinished(30000);
        PQfinish(admin);
        admin = nullptr;
        if (host.state() != QProcess::NotRunning)
            host.waitForFinished(120000);
        Execucao e;
        e.status = host.exitCode();
        e.erro = QString::fromLocal8Bit(host.readAllStandardError());
        EXPECT_EQ(e.status, 75) << e.erro.toStdString();
        const QString ultima = e.erro.trimmed().split(QLatin1Char('\n')).last();
        EXPECT_TRUE(ultima.startsWith(QStringLiteral("pendrec-host: the database postgresql://")) &&
                    ultima.contains(QLatin1String(" stayed locked by another session")))
            << ultima.toStdString();
        EXPECT_FALSE(ultima.contains(qEnvironmentVariable("PENDREC_PG_PASSWORD")));
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// A failed accounting check, as a login that kovra-erp grant made (no owner, no superuser): the
// inconsistency list shows the same three rows on both databases every time, in and out of the
// host's transaction, and the window's clean-up leaves no row behind for the next run or for
// another session.
TEST_F(RelatorioNoPostgres, VerificacaoContabilFalhaIgualNosDoisBancosACadaExecucao) {
    PGconn* admin = PQconnectdb(qgetenv("PENDREC_PG_ADMIN_URI").constData());
    const auto fecha = qScopeGuard([admin] { PQfinish(admin); });
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
    auto escalar = [admin](const char* sql) {
        PGresult* r = PQexec(admin, sql);
        const QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                              ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                              : QString::fromUtf8(PQerrorMessage(admin));
        PQclear(r);
        return v;
    };
    escalar("DROP ROLE IF EXISTS kovra_e2e_contador");
    escalar("CREATE ROLE kovra_e2e_contador LOGIN PASSWORD 'contador-e2e-senha-9'");
    kovra::grantErpRole(pgUri().toStdString(), "kovra_e2e_contador");
    QString contador = pgUri();
    contador.replace(QRegularExpression(QStringLiteral("^postgresql://[^@]*@")),
                     QStringLiteral("postgresql://kovra_e2e_contador:contador-e2e-senha-9@"));

    const QString falha = QStringLiteral(
        "the accounting check failed with 3 inconsistencies: ORA-20100: CTB_ONLINE - A "
        "contabilização on-line encontrou 3 inconsistência(s).");
    for (const QString& banco : {sqliteDb(), contador}) {
        for (const QStringList& modo :
             {QStringList(), QStringList{QStringLiteral("--in-transaction")}}) {
            for (int vez = 1; vez <= 2; ++vez) {
                SCOPED_TRACE((banco.left(10) + QLatin1Char(' ') + modo.join(QLatin1Char(' ')) +
                              QStringLiteral(" run %1").arg(vez))
                                 .toStdString());
                QTemporaryDir dir;
                const Execucao e = executaHost(
                    banco, dir,
                    kBase + modo +
                        QStringList{QStringLiteral("--ctb-online"), QStringLiteral("3")});
                EXPECT_EQ(e.status, 1) << e.erro.toStdString();
                const QString ultima = e.erro.trimmed().split(QLatin1Char('\n')).last();
                EXPECT_TRUE(ultima.endsWith(falha)) << e.erro.toStdString();
                EXPECT_FALSE(e.erro.contains(QLatin1String("ORA-01031"))) << e.erro.toStdString();
                // Counted by the owner's base table: the window's DELETE removed the session's
                // rows.
                EXPECT_EQ(escalar("SELECT count(*) FROM kovra.inconsistencia_dados"),
                          QStringLiteral("0"));
            }
        }
    }
}

// A lock met while the host logs in (the challenge clears the rows of ended sessions) ends the
// run as any other lock does: status 75 and the database named without its password.
TEST_F(RelatorioNoPostgres, BloqueioDuranteOLoginTambemTerminaComOStatusDeTenteMaisTarde) {
    PGconn* admin = PQconnectdb(qgetenv("PENDREC_PG_ADMIN_URI").constData());
    const auto fecha = qScopeGuard([admin] { PQfinish(admin); });
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
    for (const char* sql : {"BEGIN", "LOCK TABLE kovra.sessao_privada IN ACCESS EXCLUSIVE MODE"}) {
        PGresult* r = PQexec(admin, sql);
        ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(admin);
        PQclear(r);
    }
    QTemporaryDir dir;
    const Execucao e = executaHost(pgUri(), dir, kBase);
    PQclear(PQexec(admin, "ROLLBACK"));
    EXPECT_EQ(e.status, 75) << e.erro.toStdString();
    const QString ultima = e.erro.trimmed().split(QLatin1Char('\n')).last();
    EXPECT_TRUE(ultima.startsWith(QStringLiteral("pendrec-host: the database postgresql://")) &&
                ultima.contains(QLatin1String(" stayed locked by another session")))
        << ultima.toStdString();
    EXPECT_FALSE(ultima.contains(qEnvironmentVariable("PENDREC_PG_PASSWORD")));
    EXPECT_FALSE(QFile::exists(e.pdf));
}

TEST_F(RelatorioNoPostgres, DuasSessoesNaoVeemAsLinhasDaListaUmaDaOutra) {
    using pendrec::db::Database;
    using pendrec::db::Query;
    Database a(QStringLiteral("SessaoA")), b(QStringLiteral("SessaoB"));
    for (Database* d : {&a, &b}) {
        d->params() << QStringLiteral("SERVER NAME=") + pgUri() << QStringLiteral("USER NAME=DEMO")
                    << QStringLiteral("PASSWORD=") + QString::fromLatin1(ErpFixture::kDemoPassword);
        // As the data module does: the IN-list is the ERP's, written only under the role.
        d->setAfterConnect([](Database& s) {
            s.setRole(QStringLiteral("KOVRA_USER"), QString::fromLatin1(kRole));
        });
    }
    auto insere = [](const QString& alias, int chave, int n) {
        Query q(alias);
        q.setSql(QStringLiteral("INSERT INTO KOVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:C, :N)"));
        q.paramByName(QStringLiteral("C")).setValue(chave);
        q.paramByName(QStringLiteral("N")).setValue(n);
        q.execSql();
    };
    auto linhas = [](const QString& alias) {
        Query q(alias);
        q.setSql(QStringLiteral("SELECT COUNT(*), NVL(SUM(NUMERO), 0) FROM KOVRA.CLAUSULA_IN"));
        q.open();
        return std::make_pair(q.value(0).toInt(), q.value(1).toInt());
    };
    insere(QStringLiteral("SessaoA"), 1, 10);
    insere(QStringLiteral("SessaoA"), 1, 11);
    EXPECT_EQ(linhas(QStringLiteral("SessaoB")), std::make_pair(0, 0));
    insere(QStringLiteral("SessaoB"), 1, 500);
    EXPECT_EQ(linhas(QStringLiteral("SessaoA")), std::make_pair(2, 21));
    EXPECT_EQ(linhas(QStringLiteral("SessaoB")), std::make_pair(1, 500));
    a.close();
    // A new session starts with an empty list.
    EXPECT_EQ(linhas(QStringLiteral("SessaoA")), std::make_pair(0, 0));
}

// USER names the ERP user proven by the login and nobody else: a login may set any custom
// setting by hand, and one who set the old one (kovra.login_user) to the manager's name still
// gets its own name, its own permission and only its own regions in the pickers; a session that
// never logged in gets no user and no region.
TEST_F(RelatorioNoPostgres, UsuarioForjadoNaoMudaUserNemAsRegioes) {
    using pendrec::db::Database;
    using pendrec::db::Query;
    namespace FiltroSql = pendrec::pendentes::FiltroSql;
    // Expected from the tables themselves, read by the superuser.
    PGconn* admin = PQconnectdb(qgetenv("PENDREC_PG_ADMIN_URI").constData());
    const auto fecha = qScopeGuard([admin] { PQfinish(admin); });
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
    auto direto = [admin](const char* sql) {
        QStringList out;
        PGresult* r = PQexec(admin, sql);
        for (int i = 0; i < PQntuples(r); ++i)
            out << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    };
    const QStringList regioesSul = direto("SELECT sequencial_regiao_venda FROM "
                                          "kovra_fin.regiao_usuario WHERE usuario = 'VENDEDOR_SUL' "
                                          "ORDER BY sequencial_regiao_venda::text");
    const QStringList clientesSul =
        direto("SELECT count(*) FROM kovra_fin.cliente c WHERE c.sequencial_regiao_venda IN "
               "(SELECT sequencial_regiao_venda FROM kovra_fin.regiao_usuario "
               "WHERE usuario = 'VENDEDOR_SUL')");
    ASSERT_FALSE(regioesSul.isEmpty());
    ASSERT_EQ(direto("SELECT visualizar_regioes FROM kovra_rh.funcionario "
                     "WHERE username IN ('VENDEDOR_SUL', 'GERENTE') ORDER BY username"),
              (QStringList{QStringLiteral("1"), QStringLiteral("0")}))
        << "the forged name must be one that sees every region";

    struct Caso {
        const char* nome;
        const char* usuario; // nullptr: no ERP login
        std::string user, permissao, regioes, clientes;
    };
    const Caso casos[] = {
        {"VENDEDOR_SUL", "VENDEDOR_SUL", "VENDEDOR_SUL", "0",
         regioesSul.join(QLatin1Char(',')).toStdString(), clientesSul.value(0).toStdString()},
        {"sem login", nullptr, "(null)", "", "", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Database d(QStringLiteral("SessaoForjada"));
        d.params() << QStringLiteral("SERVER NAME=") + pgUri();
        if (c.usuario)
            d.params() << QStringLiteral("USER NAME=") + QString::fromLatin1(c.usuario)
                       << QStringLiteral("PASSWORD=") +
                              QString::fromLatin1(ErpFixture::kDemoPassword);
        d.setAfterConnect([](Database& s) {
            s.setRole(QStringLiteral("KOVRA_USER"), QString::fromLatin1(kRole));
        });
        // Column `coluna` of every row, sorted and joined: a readable answer when a case fails.
        auto linhas = [](const QString& sql, int coluna = 0) {
            Query q(QStringLiteral("SessaoForjada"));
            q.setSql(sql);
            q.open();
            QStringList out;
            for (; !q.eof(); q.next())
                out << q.value(coluna).toString();
            std::sort(out.begin(), out.end());
            return out.join(QLatin1Char(',')).toStdString();
        };
        linhas(QStringLiteral("SELECT set_config('kovra.login_user', 'GERENTE', false) FROM DUAL"));
        ASSERT_EQ(linhas(QStringLiteral("SELECT current_setting('kovra.login_user') FROM DUAL")),
                  "GERENTE")
            << "the setting was not forged";
        EXPECT_EQ(linhas(QStringLiteral("SELECT NVL(USER, '(null)') FROM DUAL")), c.user);
        EXPECT_EQ(linhas(QStringLiteral(
                      "SELECT VISUALIZAR_REGIOES FROM KOVRA_RH.FUNCIONARIO WHERE USERNAME = USER")),
                  c.permissao);
        EXPECT_EQ(linhas(FiltroSql::pesquisaRegiao(true), 1), c.regioes);
        Query clientes(QStringLiteral("SessaoForjada"));
        clientes.setSql(FiltroSql::pesquisaCliente(true, nullptr, QStringLiteral("CNPJ")));
        clientes.open();
        EXPECT_EQ(std::to_string(clientes.recordCount()), c.clientes);
    }
}

// With every statement logged, neither the host (ERP login and role) nor the plug-in's own
// connection (USER NAME, PASSWORD and the role) leaves a password in the server's log.
TEST_F(RelatorioNoPostgres, NenhumaSenhaChegaAoLogDoServidor) {
    using pendrec::db::Database;
    PGconn* admin = PQconnectdb(qgetenv("PENDREC_PG_ADMIN_URI").constData());
    const auto fecha = qScopeGuard([admin] {
        PQclear(PQexec(admin, "ALTER SYSTEM RESET log_statement"));
        PQclear(PQexec(admin, "SELECT pg_reload_conf()"));
        PQfinish(admin);
    });
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
    PQclear(PQexec(admin, "ALTER SYSTEM SET log_statement = 'all'"));
    PQclear(PQexec(admin, "SELECT pg_reload_conf()"));
    QThread::msleep(300); // the server rereads its settings before the next sessions start

    QTemporaryDir dir;
    const Execucao e = executaHost(pgUri(), dir, kBase);
    ASSERT_EQ(e.status, 0) << e.erro.toStdString();
    {
        Database d(QStringLiteral("SessaoComLog"));
        d.params() << QStringLiteral("SERVER NAME=") + pgUri() << QStringLiteral("USER NAME=DEMO")
                   << QStringLiteral("PASSWORD=") + QString::fromLatin1(ErpFixture::kDemoPassword);
        d.setAfterConnect([](Database& s) {
            s.setRole(QStringLiteral("KOVRA_USER"), QString::fromLatin1(kRole));
        });
        pendrec::db::Query q(QStringLiteral("SessaoComLog"));
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.V_TITULO_RECEBER_GERAL"));
        q.open();
        EXPECT_EQ(q.value(0).toInt(), 300);
    }
    const QByteArray arquivo = qgetenv("PENDREC_PG_DATA") + "/../server.log";
    const char* valores[] = {arquivo.constData()};
    PGresult* r =
        PQexecParams(admin, "SELECT pg_read_file($1)", 1, nullptr, valores, nullptr, nullptr, 0);
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(admin);
    const QString log = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    ASSERT_TRUE(log.contains(QLatin1String("sys.set_role"))) << "statements were not logged";
    EXPECT_TRUE(log.contains(QLatin1String("V_TITULO_RECEBER_GERAL"), Qt::CaseInsensitive));
    for (const char* senha : {ErpFixture::kDemoPassword, kRole})
        EXPECT_FALSE(log.contains(QLatin1String(senha))) << senha;
}

TEST_F(RelatorioNoPostgres, DoisHostsAoMesmoTempoCadaUmComSuaListaDeOrigens) {
    // Both hosts write their origins into KOVRA.CLAUSULA_IN under the same key; a host that saw
    // the other's rows would list the other's origins too.
    QTemporaryDir dirA, dirB;
    QProcess a, b;
    const QString pdfA = dirA.filePath(QStringLiteral("a.pdf"));
    const QString pdfB = dirB.filePath(QStringLiteral("b.pdf"));
    inicia(a, pgUri(), pdfA, kBase);
    inicia(b, pgUri(), pdfB,
           kBase +
               QStringList{QStringLiteral("--uncheck"), QStringLiteral("chkOrigemFaturamento")});
    const Execucao ea = termina(a, pdfA);
    const Execucao eb = termina(b, pdfB);
    ASSERT_EQ(ea.status, 0) << ea.erro.toStdString();
    ASSERT_EQ(eb.status, 0) << eb.erro.toStdString();
    FiltroEsperado semFaturamento = filtroBase();
    semFaturamento.origens = QStringLiteral("AOD");
    ErpFixture erp(pgUri(), QString::fromLatin1(kRole));
    const double totalA =
        calculaEsperado(erp, filtroBase()).soma(&TituloEsperado::atualizado, "N,X");
    const double totalB =
        calculaEsperado(erp, semFaturamento).soma(&TituloEsperado::atualizado, "N,X");
    ASSERT_NE(dinheiro(totalA), dinheiro(totalB));
    EXPECT_TRUE(linhaResumo(ea.texto).contains(dinheiro(totalA)))
        << linhaResumo(ea.texto).toStdString();
    EXPECT_TRUE(linhaResumo(eb.texto).contains(dinheiro(totalB)))
        << linhaResumo(eb.texto).toStdString();
}

TEST_F(RelatorioNoPostgres, SenhaErradaOuServidorAusenteSemASenhaNaMensagem) {
    const QString senha = QStringLiteral("Errada-9x7");
    const QString uri =
        QStringLiteral("postgresql://%1:%2@/%3?host=%4&port=%5")
            .arg(qEnvironmentVariable("PENDREC_PG_USER"), senha,
                 qEnvironmentVariable("PENDREC_PG_DATABASE"),
                 qEnvironmentVariable("PENDREC_PG_HOST"), qEnvironmentVariable("PENDREC_PG_PORT"));
    QString ausente = uri;
    ausente.replace(qEnvironmentVariable("PENDREC_PG_HOST"), QStringLiteral("/nonexistent"));
    const std::pair<QString, const char*> casos[] = {
        {uri, "password authentication failed"},
        {ausente, "Is the server running"},
    };
    for (const auto& [banco, esperado] : casos) {
        QTemporaryDir dir;
        const Execucao e = executaHost(banco, dir, kBase);
        EXPECT_EQ(e.status, 1);
        EXPECT_TRUE(e.erro.contains(QLatin1String(esperado))) << e.erro.toStdString();
        EXPECT_FALSE(e.erro.contains(senha)) << e.erro.toStdString();
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
