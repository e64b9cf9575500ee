// The engine over each driver: the same Oracle texts against the same small fixture on SQLite
// and on a real PostgreSQL server (PENDREC_PG_URI, set by scripts/pg-cluster; the PostgreSQL
// cases skip without it).
#include "DriverBackends.h"
#include "ExpectDbError.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <optional>
#include <thread>

namespace pendrec::db::test {
namespace {

DateTime dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return DateTime::fromDateTime(y, m, d, h, mi, s);
}

long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

struct SqliteKind {
    static constexpr DriverKind kind = DriverKind::Sqlite;
};
struct PgKind {
    static constexpr DriverKind kind = DriverKind::Postgresql;
};

template <class K> class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        backend_ = DriverBackend::make(K::kind);
        QString why;
        if (!backend_->open(&why))
            GTEST_SKIP() << why.toStdString();
        native(R"(INSERT INTO %1 VALUES
  (1, 'Comércio Ávila', '123', '2023-01-05 00:00:00', 1500.5),
  (2, 'beta ltda', NULL, '2023-02-10 14:20:00', NULL),
  (3, 'gama', 'x%y', NULL, 0))",
               "CLIENTE");
        attach();
    }
    void TearDown() override { db_.reset(); }

    void attach() {
        db_.reset();
        db_ = std::make_unique<Database>(QStringLiteral("Data_Base"));
        db_->attach(K::kind, backend_->handle());
    }
    // Native SQL; %1 is the table `table` of KOVRA_FIN as the database names it.
    QString native(const char* sql, const char* table = "") {
        const QString name =
            backend_->pick("\"KOVRA_FIN.%1\"", "kovra_fin.%1").arg(QString::fromLatin1(table));
        QString text = QString::fromUtf8(sql);
        if (text.contains(QLatin1String("%1")))
            text = text.arg(name);
        const QString r = backend_->exec(text);
        EXPECT_FALSE(r.startsWith(QLatin1String("ERROR: "))) << r.toStdString() << "\n" << sql;
        return r;
    }
    std::unique_ptr<Query> query(const QString& sql) {
        auto q = std::make_unique<Query>(QStringLiteral("data_base"));
        q->setSql(sql);
        return q;
    }
    Variant scalar(const QString& sql) {
        auto q = query(sql);
        q->open();
        return q->value(0);
    }
    void fillGrande(int rows, int width) {
        native(backend_
                   ->pick("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
                          "WHERE n < %2) INSERT INTO %1 SELECT n, printf('%.*c', %3, 'y') "
                          "FROM s",
                          "INSERT INTO %1 SELECT n, repeat('y', %3) FROM "
                          "generate_series(1, %2) n")
                   .arg(QStringLiteral("%1"), QString::number(rows), QString::number(width))
                   .toUtf8()
                   .constData(),
               "GRANDE");
    }

    // ERROR lines in the test server's log so far; -1 where there is no such log (SQLite).
    int serverErrorLines() const {
        return K::kind == DriverKind::Postgresql ? int(serverLog().count("ERROR:")) : -1;
    }
    QString serverLogTail() const { return QString::fromUtf8(serverLog().right(3000)); }
    QByteArray serverLog() const {
        if (K::kind != DriverKind::Postgresql)
            return QByteArray();
        QFile f(qEnvironmentVariable("PENDREC_PG_HOST") + QStringLiteral("/server.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<DriverBackend> backend_;
    std::unique_ptr<Database> db_;
};

using Kinds = ::testing::Types<SqliteKind, PgKind>;
struct KindNames {
    template <class T> static std::string GetName(int) {
        return T::kind == DriverKind::Sqlite ? "Sqlite" : "Postgresql";
    }
};
TYPED_TEST_SUITE(Driver, Kinds, KindNames);

TYPED_TEST(Driver, OracleTextsGiveOraclesResults) {
    struct Case {
        const char* sql;
        Variant expected;
    };
    const Case cases[] = {
        // Names of the ERP's schemas, tables and routines (two- and three-part)
        {"SELECT RAZAO_SOCIAL FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 2", "beta ltda"},
        {"select razao_social from kovra_fin.cliente c where c.codigo_cliente = 2", "beta ltda"},
        {"SELECT KOVRA.FORMATA_CNPJ(CNPJ) FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 1",
         "[123]"},
        {"SELECT KOVRA.PKG_KOVRA.GET_EMPRESA FROM DUAL", Variant::null()},
        // DUAL, SYSDATE, USER
        {"SELECT SYSDATE FROM DUAL", dt(2024, 3, 15, 10, 30)},
        {"SELECT USER FROM DUAL", "ANA"},
        {"SELECT D.DUMMY FROM DUAL D WHERE 1 = 1", "X"},
        {"SELECT DUMMY FROM DUAL;", "X"},
        {"SELECT 5 / 2 FROM DUAL", 2.5},
        // NVL, DECODE with nulls matching, concatenation
        {"SELECT NVL(CNPJ, 'none') FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 2", "none"},
        {"SELECT DECODE(CNPJ, NULL, 'null', '123', 'one', 'other') FROM KOVRA_FIN.CLIENTE "
         "WHERE CODIGO_CLIENTE = 2",
         "null"},
        {"SELECT DECODE(CNPJ, NULL, 'null', '123', 'one', 'other') FROM KOVRA_FIN.CLIENTE "
         "WHERE CODIGO_CLIENTE = 1",
         "one"},
        {"SELECT DECODE(CODIGO_CLIENTE, 1, 'a', 2, 'b') FROM KOVRA_FIN.CLIENTE WHERE "
         "CODIGO_CLIENTE = 3",
         Variant::null()},
        {"SELECT 'a' || NVL(CNPJ, '') || 'b' FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 2",
         "ab"},
        // TO_CHAR, TO_DATE, TRUNC with the formats the library uses
        {"SELECT TO_CHAR(DATA_CADASTRO, 'DD/MM/YYYY HH24:MI:SS') FROM KOVRA_FIN.CLIENTE "
         "WHERE CODIGO_CLIENTE = 2",
         "10/02/2023 14:20:00"},
        {"SELECT TO_CHAR(5, '09') FROM DUAL", " 05"},
        {"SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD') FROM DUAL", "2024-03-15"},
        {"SELECT TO_DATE('15/03/2024', 'DD/MM/YYYY') FROM DUAL", dt(2024, 3, 15)},
        {"SELECT TRUNC(SYSDATE) FROM DUAL", dt(2024, 3, 15)},
        // SUBSTR's positions, Unicode UPPER
        {"SELECT SUBSTR('Ávila', 2, 3) FROM DUAL", "vil"},
        {"SELECT SUBSTR('abcdef', -3) FROM DUAL", "def"},
        {"SELECT UPPER(RAZAO_SOCIAL) FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 1",
         "COMÉRCIO ÁVILA"},
        // ROWNUM, MINUS
        {"SELECT COUNT(*) FROM (SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE WHERE ROWNUM <= 2)",
         2},
        {"SELECT COUNT(*) FROM (SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE MINUS SELECT 1 FROM "
         "DUAL)",
         2},
        // Subqueries in FROM without an alias, calling routines
        {"SELECT COUNT(*) FROM (SELECT KOVRA.FORMATA_CNPJ(CNPJ) F FROM KOVRA_FIN.CLIENTE)", 3},
        {"SELECT DECODE(X.E, NULL, 0, X.E) FROM (SELECT KOVRA.PKG_KOVRA.GET_EMPRESA E FROM DUAL) X",
         0},
        // LIKE is case-sensitive and has no escape character unless one is named
        {"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE RAZAO_SOCIAL LIKE 'B%'", 0},
        {"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE RAZAO_SOCIAL LIKE 'b%'", 1},
        {"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE CNPJ LIKE 'x\\%'", 0},
        {"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE CNPJ LIKE 'x!%y' ESCAPE '!'", 1},
        // Nulls sort last ascending, first descending
        {"SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE ORDER BY LIMITE DESC", 2},
        {"SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE ORDER BY LIMITE", 3},
        {"SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE ORDER BY DATA_CADASTRO DESC", 3},
    };
    for (const Case& c : cases) {
        Variant v;
        try {
            v = this->scalar(QString::fromUtf8(c.sql));
        } catch (const DbError& e) {
            ADD_FAILURE() << c.sql << "\n  " << e.what();
            continue;
        }
        EXPECT_EQ(v, c.expected) << c.sql << "\n  got type " << int(v.type()) << ": "
                                 << v.toString().toStdString();
    }
}

TYPED_TEST(Driver, ValuesAndParametersKeepTheirTypes) {
    auto q = this->query(QStringLiteral(
        "INSERT INTO KOVRA_FIN.LOG (N, TEXTO, QUANDO, VALOR) VALUES (:N, :T, :Q, :V)"));
    q->paramByName(QStringLiteral("N")).setValue(Variant(std::int64_t(50000000000)));
    q->paramByName(QStringLiteral("T")).setValue(Variant(QString()));
    q->paramByName(QStringLiteral("Q")).setValue(Variant(dt(2026, 6, 1, 8, 5, 9)));
    q->paramByName(QStringLiteral("V")).setValue(Variant(1234.56));
    q->execSql();
    EXPECT_EQ(q->rowsAffected(), 1);
    q->paramByName(QStringLiteral("N")).setValue(Variant(7));
    q->paramByName(QStringLiteral("T")).setValue(Variant(QStringLiteral("olá")));
    q->execSql();

    auto r = this->query(QStringLiteral(
        "SELECT N, TEXTO, QUANDO, VALOR FROM KOVRA_FIN.LOG WHERE TEXTO IS NULL OR TEXTO = :T "
        "ORDER BY N DESC"));
    r->paramByName(QStringLiteral("T")).setValue(Variant(QStringLiteral("olá")));
    r->open();
    ASSERT_EQ(r->recordCount(), 2);
    r->first();
    EXPECT_EQ(r->value(0), Variant(std::int64_t(50000000000)));
    EXPECT_TRUE(r->value(1).isNull()); // '' was bound as NULL
    EXPECT_EQ(r->value(2), Variant(dt(2026, 6, 1, 8, 5, 9)));
    EXPECT_EQ(r->value(3), Variant(1234.56));
    r->next();
    EXPECT_EQ(r->value(0), Variant(7));
    EXPECT_EQ(r->value(1), Variant("olá"));

    // An empty text compares as NULL: it matches nothing.
    auto e = this->query(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE CNPJ = :C "
                                        "OR RAZAO_SOCIAL = :C"));
    e->paramByName(QStringLiteral("C")).setValue(Variant(QString()));
    e->open();
    EXPECT_EQ(e->value(0), Variant(0));

    auto t = this->query(QStringLiteral("SELECT CODIGO_CLIENTE, RAZAO_SOCIAL, DATA_CADASTRO, "
                                        "LIMITE FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 1"));
    t->open();
    EXPECT_EQ(t->value(0), Variant(1));
    EXPECT_EQ(t->value(1), Variant("Comércio Ávila"));
    EXPECT_EQ(t->value(2), Variant(dt(2023, 1, 5)));
    EXPECT_EQ(t->value(3), Variant(1500.5));
}

TYPED_TEST(Driver, ColumnNamesAsOracleReportsThem) {
    auto q = this->query(QStringLiteral(
        "SELECT CODIGO_CLIENTE, c.razao_social nome, NVL(LIMITE, 0), SYSDATE \"Data\" "
        "FROM KOVRA_FIN.CLIENTE c"));
    q->open();
    EXPECT_EQ(q->fieldNames(),
              (QStringList{QStringLiteral("CODIGO_CLIENTE"), QStringLiteral("NOME"),
                           QStringLiteral("NVL(LIMITE,0)"), QStringLiteral("Data")}));
}

TYPED_TEST(Driver, LargeResultStreamsWithBoundedMemory) {
    constexpr int kRows = 200000, kWidth = 300; // some 60 MB of text, 120 MB as QStrings
    this->fillGrande(kRows, kWidth);
    auto q = this->query(QStringLiteral("SELECT N, TEXTO FROM KOVRA_FIN.GRANDE ORDER BY N"));
    q->setUnidirectional(true);
    const long before = residentKb();
    long peak = before;
    q->open();
    long long rows = 0, sum = 0;
    for (; !q->eof(); q->next()) {
        ++rows;
        sum += q->value(0).toInt64();
        if (rows % 10000 == 0)
            peak = std::max(peak, residentKb());
    }
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(sum, (long long)kRows * (kRows + 1) / 2);
    EXPECT_LT(peak - before, 30 * 1024) << "resident memory grew by " << (peak - before) << " kB";

    // A lazily fetched query gives its first row without reading the rest.
    auto lazy = this->query(QStringLiteral("SELECT N FROM KOVRA_FIN.GRANDE ORDER BY N"));
    lazy->open();
    EXPECT_EQ(lazy->value(0), Variant(1));
    EXPECT_LT(lazy->fetchedCount(), 1000);
    EXPECT_TRUE(lazy->canFetchMore());
}

TYPED_TEST(Driver, StatementsRunWhileACursorIsOpen) {
    this->fillGrande(5000, 10);
    auto outer = this->query(QStringLiteral("SELECT N FROM KOVRA_FIN.GRANDE ORDER BY N"));
    outer->setUnidirectional(true);
    auto insert = this->query(QStringLiteral("INSERT INTO KOVRA_FIN.LOG (N) VALUES (:N)"));
    auto failing = this->query(QStringLiteral("SELECT KOVRA.PKG_KOVRA.FALHA(:N) FROM DUAL"));
    auto lazy = this->query(QStringLiteral("SELECT N FROM KOVRA_FIN.GRANDE WHERE N > :N"));
    long long rows = 0, sum = 0;
    for (outer->open(); !outer->eof(); outer->next()) {
        ++rows;
        sum += outer->value(0).toInt64();
        if (rows % 1000 != 0)
            continue;
        insert->paramByName(QStringLiteral("N")).setValue(outer->value(0));
        insert->execSql();
        failing->paramByName(QStringLiteral("N")).setValue(outer->value(0));
        expectDbError([&] { failing->open(); }, QStringLiteral("ORA-20001"),
                      QStringLiteral("a failing routine while a cursor is open"));
        // A second lazily read query, opened and closed in between (a grid, a report band).
        lazy->close();
        lazy->paramByName(QStringLiteral("N")).setValue(outer->value(0));
        lazy->open();
        EXPECT_EQ(lazy->value(0).toInt64(), rows < 5000 ? outer->value(0).toInt64() + 1 : 0);
    }
    EXPECT_EQ(rows, 5000);
    EXPECT_EQ(sum, 5000LL * 5001 / 2);
    EXPECT_EQ(this->scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.LOG")), Variant(5));
}

TYPED_TEST(Driver, BlocksAreKeptOrRolledBackWhole) {
    auto ok = this->query(QStringLiteral(
        "BEGIN\n  INSERT INTO KOVRA_FIN.LOG (N) VALUES (1);\n  KOVRA.PKG_KOVRA.SET_EMPRESA(7);\n"
        "END;"));
    ok->execSql();
    EXPECT_EQ(this->scalar(QStringLiteral("SELECT KOVRA.PKG_KOVRA.GET_EMPRESA FROM DUAL")),
              Variant(7));
    auto bad = this->query(QStringLiteral(
        "BEGIN\n  INSERT INTO KOVRA_FIN.LOG (N) VALUES (2);\n  KOVRA.PKG_KOVRA.FALHA(3);\nEND;"));
    auto e = expectDbError([&] { bad->execSql(); }, QStringLiteral("ORA-20001: falha 3"),
                           QStringLiteral("a failing block"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), QStringLiteral("ORA-20001: falha 3")); // the server's text as is
    EXPECT_EQ(e->statement(), QStringLiteral("BEGIN"));
    EXPECT_EQ(this->scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.LOG")), Variant(1));

    // Inside a transaction the host keeps open, a failure undoes only the failed statement or
    // block, as on Oracle; the host's own work and transaction stay usable.
    this->backend_->exec(QStringLiteral("BEGIN"));
    this->native("INSERT INTO %1 (N) VALUES (10)", "LOG");
    expectDbError([&] { bad->execSql(); }, QStringLiteral("ORA-20001"),
                  QStringLiteral("a failing block in the host's transaction"));
    expectDbError(
        [&] { this->scalar(QStringLiteral("SELECT KOVRA.PKG_KOVRA.FALHA(4) FROM DUAL")); },
        QStringLiteral("ORA-20001: falha 4"), QStringLiteral("a failing select"));
    ok->execSql();
    EXPECT_EQ(this->scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.LOG")), Variant(3));
    this->backend_->exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(this->scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.LOG")), Variant(1));

    auto del = this->query(QStringLiteral("DELETE KOVRA_FIN.LOG WHERE N = 1"));
    del->execSql();
    EXPECT_EQ(del->rowsAffected(), 1);
}

// An ERP host keeps a transaction open on the connection it hands over. Every statement works
// the same inside it as in autocommit, on a connection that has run nothing before, fails
// nothing on the server on the way (a failed statement would be undone by its savepoint, but
// shows in the server's log and costs a round trip), and leaves the host's transaction open
// with its work in it. A parameter that stands alone before IS NULL gets no type from the
// statement; bound as '' it is a null of no type at all.
TYPED_TEST(Driver, StatementsWorkTheSameInsideAHostsTransaction) {
    const QString bothUses = QStringLiteral(
        "SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE (:X IS NULL OR NVL(CNPJ, 'X') = :X)");
    struct Case {
        QString sql;
        Variant x;
        Variant expected; // the count, or for a statement that writes, the rows it wrote
    };
    const Case cases[] = {
        {bothUses, Variant(QString()), 3},
        {bothUses, Variant(QStringLiteral("123")), 1},
        {bothUses, Variant(), 3},
        {QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE :X IS NOT NULL"),
         Variant(QString()), 0},
        {QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE NOT :X IS NULL"), 5, 3},
        {QStringLiteral("INSERT INTO KOVRA_FIN.LOG (N, TEXTO) SELECT 1, :X FROM DUAL "
                        "WHERE :X IS NULL"),
         Variant(QString()), 1},
        {QStringLiteral("BEGIN\n  INSERT INTO KOVRA_FIN.LOG (N) SELECT 2 FROM DUAL WHERE :X IS "
                        "NULL;\nEND;"),
         Variant(QString()), 1},
    };
    const int errorsBefore = this->serverErrorLines();
    for (const bool inHostTransaction : {true, false}) {
        SCOPED_TRACE(inHostTransaction ? "inside the host's transaction" : "in autocommit");
        this->attach(); // a connection of the engine's that has prepared nothing yet
        if (inHostTransaction) {
            this->backend_->exec(QStringLiteral("BEGIN"));
            this->native("INSERT INTO %1 (N) VALUES (100)", "LOG");
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql.toStdString());
            auto q = this->query(c.sql);
            q->paramByName(QStringLiteral("X")).setValue(c.x);
            try {
                if (c.sql.startsWith(QLatin1String("SELECT"))) {
                    q->open();
                    EXPECT_EQ(q->value(0), c.expected);
                } else {
                    const Variant before =
                        this->scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.LOG"));
                    q->execSql();
                    EXPECT_EQ(
                        this->scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.LOG")).toInt(),
                        before.toInt() + c.expected.toInt());
                }
            } catch (const DbError& e) {
                ADD_FAILURE() << e.what();
            }
        }
        if (inHostTransaction) {
            // Still the host's open transaction, with its row and the statements' rows in it.
            EXPECT_EQ(this->native("SELECT COUNT(*) FROM %1 WHERE N = 100", "LOG"), "1");
            EXPECT_EQ(this->native("SELECT COUNT(*) FROM %1", "LOG"), "3");
            this->backend_->exec(QStringLiteral("ROLLBACK"));
            EXPECT_EQ(this->native("SELECT COUNT(*) FROM %1", "LOG"), "0");
        }
    }
    if (errorsBefore >= 0)
        EXPECT_EQ(this->serverErrorLines(), errorsBefore) << this->serverLogTail().toStdString();
}

// A bound number goes wherever a number literal goes: the functions of the dialect take it in
// their integer places, whether the caller holds the number as an integer or as a double, and
// a whole double finds an integer key.
TYPED_TEST(Driver, BoundNumbersWorkWhereLiteralsDo) {
    struct Case {
        const char* sql;
        double n;
        Variant expected;
    };
    const Case cases[] = {
        {"SELECT LPAD('7', :N, '0') FROM DUAL", 3, "007"},
        {"SELECT RPAD('7', :N, '0') FROM DUAL", 3, "700"},
        {"SELECT SUBSTR('abcdef', :N, :N) FROM DUAL", 2, "bc"},
        {"SELECT ROUND(1.2345, :N) FROM DUAL", 2, 1.23},
        {"SELECT TO_CHAR(:N) FROM DUAL", 7, "7"},
        {"SELECT TO_CHAR(:N, '09') FROM DUAL", 5, " 05"},
        {"SELECT NVL(:N, 0) + 1 FROM DUAL", 4, 5},
        {"SELECT :N / 4 FROM DUAL", 10, 2.5},
        {"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :N", 2, 1},
        {"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE LIMITE = :N", 1500.5, 1},
        {"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :N", 2.5, 0},
    };
    for (const Case& c : cases) {
        const bool whole = c.n == std::trunc(c.n);
        for (const Variant& n : whole ? std::vector<Variant>{Variant(int(c.n)), Variant(c.n)}
                                      : std::vector<Variant>{Variant(c.n)}) {
            SCOPED_TRACE(std::string(c.sql) + " with :N a" +
                         (n.type() == VarType::Double ? " double" : "n integer"));
            auto q = this->query(QString::fromUtf8(c.sql));
            q->paramByName(QStringLiteral("N")).setValue(n);
            try {
                q->open();
                const Variant v = q->value(0);
                // A number is a number: SQLite gives 5.0 for a double bound where 5 was written.
                if (c.expected.isString())
                    EXPECT_EQ(v, c.expected) << v.toString().toStdString();
                else
                    EXPECT_TRUE(!v.isString() && v.toDouble() == c.expected.toDouble())
                        << v.toString().toStdString();
            } catch (const DbError& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

TYPED_TEST(Driver, RolePasswordNeverInTextTraceOrErrors) {
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace.sql"));
    qputenv("PENDREC_SQL_TRACE", trace.toUtf8());
    this->attach(); // the trace file is read as a connection is made
    qunsetenv("PENDREC_SQL_TRACE");

    auto wrong = this->query(QStringLiteral("SET ROLE KOVRA_USER IDENTIFIED BY wrongSecret9"));
    auto e = expectDbError([&] { wrong->execSql(); }, QStringLiteral("ORA-01979"),
                           QStringLiteral("a wrong role password"));
    ASSERT_TRUE(e);
    EXPECT_FALSE(QString::fromUtf8(e->what()).contains(QLatin1String("wrongSecret9")));
    auto right = this->query(QStringLiteral("SET ROLE KOVRA_USER IDENTIFIED BY ROLEPW123"));
    right->execSql();
    this->db_->setRole(QStringLiteral("KOVRA_USER"),
                       QString::fromLatin1(DriverBackend::kRolePassword));
    auto e2 = expectDbError(
        [&] { this->db_->setRole(QStringLiteral("KOVRA_USER"), QStringLiteral("otherSecret7")); },
        QStringLiteral("ORA-01979"), QStringLiteral("a wrong role password through setRole"));
    ASSERT_TRUE(e2);
    EXPECT_FALSE(QString::fromUtf8(e2->what()).contains(QLatin1String("otherSecret7")));

    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("SET ROLE KOVRA_USER IDENTIFIED BY ***")) << text.toStdString();
    for (const char* secret : {"wrongSecret9", "ROLEPW123", "otherSecret7"})
        EXPECT_FALSE(text.contains(secret)) << secret;
}

// PostgreSQL only: connections of the engine's own, and a server that goes away.
class PgDriver : public Driver<PgKind> {
protected:
    QString uri(const QString& password, const QString& host) const {
        return QStringLiteral("postgresql://%1:%2@/%3?host=%4&port=%5")
            .arg(qEnvironmentVariable("PENDREC_PG_USER"), password,
                 qEnvironmentVariable("PENDREC_PG_DATABASE"), host,
                 qEnvironmentVariable("PENDREC_PG_PORT"));
    }
};

TEST_F(PgDriver, OwnConnectionsSayWhyTheyFailWithoutThePassword) {
    const QString host = qEnvironmentVariable("PENDREC_PG_HOST");
    struct Case {
        QString server;
        const char* expected;
    } cases[] = {
        {uri(QStringLiteral("Wr0ngS3cret"), host), "password authentication failed"},
        {uri(QStringLiteral("Wr0ngS3cret"), QStringLiteral("/nonexistent")),
         "Is the server running"},
    };
    for (const Case& c : cases) {
        Database d(QStringLiteral("Own"));
        d.params() << QStringLiteral("SERVER NAME=") + c.server;
        auto e = expectDbError([&] { d.open(); }, QString::fromLatin1(c.expected),
                               QStringLiteral("a connection that cannot be made"));
        ASSERT_TRUE(e);
        EXPECT_FALSE(QString::fromUtf8(e->what()).contains(QLatin1String("Wr0ngS3cret")))
            << e->what();
        EXPECT_TRUE(e->message().contains(QLatin1String(":***@"))) << e->what();
    }
    Database d(QStringLiteral("Own"));
    d.params() << QStringLiteral("SERVER NAME=") + qEnvironmentVariable("PENDREC_PG_URI")
               << QStringLiteral("USER NAME=ANA");
    d.open();
    Query q(QStringLiteral("Own"));
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE"));
    q.open();
    EXPECT_EQ(q.value(0), Variant(3));
}

// A host's session writes dates in the DateStyle its host chose (libpq reports it after every
// change): each style reads the same dates, timestamps and bound dates, on the handle a host
// attaches and on a connection of the engine's own whose URI sets the style. Days past the
// twelfth tell the day from the month.
TEST_F(PgDriver, DatesReadTheSameInEveryDateStyle) {
    native("UPDATE %1 SET data_cadastro = '2023-12-25 08:05:09' WHERE codigo_cliente = 2",
           "CLIENTE");
    struct Case {
        const char* sql;
        DateTime expected;
    };
    const Case cases[] = {
        {"SELECT DATA_CADASTRO FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 2",
         dt(2023, 12, 25, 8, 5, 9)},
        {"SELECT CAST(DATA_CADASTRO AS DATE) FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 2",
         dt(2023, 12, 25)},
        {"SELECT TO_DATE('13/04/2025 23:59:58', 'DD/MM/YYYY HH24:MI:SS') FROM DUAL",
         dt(2025, 4, 13, 23, 59, 58)},
        {"SELECT SYSDATE FROM DUAL", dt(2024, 3, 15, 10, 30)},
        {"SELECT :D FROM DUAL", dt(2024, 11, 30, 17, 45, 1)},
    };
    auto check = [&](const QString& alias) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            Query q(alias);
            q.setSql(QString::fromUtf8(c.sql));
            if (q.params().count() > 0)
                q.paramByName(QStringLiteral("D")).setValue(Variant(dt(2024, 11, 30, 17, 45, 1)));
            q.open();
            EXPECT_EQ(q.value(0), Variant(c.expected)) << q.value(0).toString().toStdString();
        }
    };
    for (const char* style :
         {"ISO, MDY", "SQL, DMY", "SQL, MDY", "Postgres, DMY", "Postgres, MDY", "German"}) {
        SCOPED_TRACE(style);
        native(
            QStringLiteral("SET DateStyle = '%1'").arg(QLatin1String(style)).toUtf8().constData());
        ASSERT_EQ(native("SHOW DateStyle").left(3), QString::fromLatin1(style).left(3));
        check(QStringLiteral("data_base"));

        const QString uri = qEnvironmentVariable("PENDREC_PG_URI");
        Database own(QStringLiteral("Own"));
        own.params() << QStringLiteral("SERVER NAME=") + uri +
                            (uri.contains(QLatin1Char('?')) ? QStringLiteral("&")
                                                            : QStringLiteral("?")) +
                            QStringLiteral("options=-c%20DateStyle%3D") +
                            QString::fromLatin1(QUrl::toPercentEncoding(
                                QString::fromLatin1(style).remove(QLatin1Char(' '))));
        own.open();
        Query shown(QStringLiteral("Own"));
        shown.setSql(QStringLiteral("SELECT current_setting('DateStyle') FROM DUAL"));
        shown.open();
        ASSERT_EQ(shown.value(0).toString().left(3), QString::fromLatin1(style).left(3));
        check(QStringLiteral("Own"));
    }
    native("SET DateStyle = 'ISO, MDY'");
}

// A connection of the engine's own gives up waiting for another session's lock after 5 seconds,
// as on a file, with the lock's SQLSTATE; one whose URI sets a limit of its own keeps it. The
// lock is let go after 20 seconds, so a connection that waits on ends the test all the same.
TEST_F(PgDriver, AConnectionOfItsOwnWaitsForALockNoLongerThanOnAFile) {
    const QString uri = qEnvironmentVariable("PENDREC_PG_URI");
    const QString ownLimit =
        uri + (uri.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
        QStringLiteral("options=-c%20lock_timeout%3D1500");
    struct Case {
        QString server;
        qint64 atLeastMs, atMostMs;
    };
    const Case cases[] = {{uri, 4500, 15000}, {ownLimit, 1000, 4000}};
    auto* holder = static_cast<PGconn*>(backend_->handle());
    for (const Case& c : cases) {
        Database d(QStringLiteral("Own"));
        d.params() << QStringLiteral("SERVER NAME=") + c.server;
        d.open();
        native("BEGIN");
        native("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE", "CLIENTE");
        std::atomic<bool> done{false};
        std::thread letGo([&] {
            for (int i = 0; i < 200 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done)
                PQclear(PQexec(holder, "ROLLBACK"));
        });
        QElapsedTimer clock;
        clock.start();
        Query q(QStringLiteral("Own"));
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE"));
        std::optional<DbError> error;
        try {
            q.open();
        } catch (const DbError& e) {
            error = e;
        }
        const qint64 waited = clock.elapsed();
        done = true;
        letGo.join();
        if (PQtransactionStatus(holder) != PQTRANS_IDLE)
            native("ROLLBACK");
        ASSERT_TRUE(error) << "the query waited " << waited << " ms and read the table";
        EXPECT_EQ(error->sqlState(), QStringLiteral("55P03"));
        EXPECT_GE(waited, c.atLeastMs);
        EXPECT_LE(waited, c.atMostMs);
    }
}

// Hosts, frameworks and poolers reset their sessions with DISCARD ALL or DEALLOCATE ALL, which
// drop every statement the library prepared. The next run of a text prepared before prepares it
// once more, in autocommit, inside the host's transaction and inside a block; when the plug-in
// lets the handle go it leaves nothing prepared and fails nothing on the server.
TEST_F(PgDriver, StatementsPreparedBeforeASessionResetArePreparedAgain) {
    auto count = [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.LOG")); };
    for (const char* reset : {"DISCARD ALL", "DEALLOCATE ALL"}) {
        SCOPED_TRACE(reset);
        attach();
        native("DELETE FROM %1", "LOG");
        auto insert = query(QStringLiteral("INSERT INTO KOVRA_FIN.LOG (N) VALUES (:N)"));
        auto block = query(QStringLiteral("BEGIN\n  INSERT INTO KOVRA_FIN.LOG (N) VALUES (:N);\n  "
                                          "KOVRA.PKG_KOVRA.SET_EMPRESA(:N);\n"
                                          "END;"));
        auto run = [&](Query& q, int n) {
            q.paramByName(QStringLiteral("N")).setValue(n);
            try {
                q.execSql();
            } catch (const DbError& e) {
                ADD_FAILURE() << e.what();
            }
        };
        run(*insert, 1);
        run(*block, 2);
        EXPECT_EQ(backend_->exec(QString::fromLatin1(reset)), QString());
        run(*insert, 3);
        run(*block, 4);
        EXPECT_EQ(count(), Variant(4));

        // DISCARD ALL cannot run inside a transaction; DEALLOCATE ALL can.
        backend_->exec(QStringLiteral("BEGIN"));
        native("INSERT INTO %1 (N) VALUES (100)", "LOG");
        EXPECT_EQ(backend_->exec(QStringLiteral("DEALLOCATE ALL")), QString());
        run(*block, 5);
        EXPECT_EQ(backend_->exec(QStringLiteral("DEALLOCATE ALL")), QString());
        run(*insert, 6);
        EXPECT_EQ(count(), Variant(7));
        EXPECT_EQ(native("SELECT COUNT(*) FROM %1 WHERE N = 100", "LOG"), "1");
        EXPECT_EQ(backend_->exec(QStringLiteral("DEALLOCATE ALL")), QString());
        insert.reset();
        block.reset();
        db_.reset(); // lets the handle go inside the host's transaction
        EXPECT_EQ(backend_->exec(QStringLiteral("COMMIT")), QString());
        EXPECT_EQ(native("SELECT COUNT(*) FROM %1", "LOG"), "7");
        EXPECT_EQ(backend_->exec(QStringLiteral(
                      "SELECT COUNT(*) FROM pg_prepared_statements WHERE name LIKE 'pendrec%'")),
                  QStringLiteral("0"));
    }
}

// A key bound from a double (codes are held as doubles) is looked up through the key's index,
// as a bound integer is; compared as numeric, the server would read the whole table.
TEST_F(PgDriver, ABoundKeyUsesItsIndex) {
    fillGrande(20000, 5);
    native("CREATE UNIQUE INDEX grande_n ON %1 (n); ANALYZE %1", "GRANDE");
    for (const Variant& key : {Variant(1234), Variant(1234.0), Variant(std::int64_t(1234))}) {
        auto q = query(QStringLiteral("EXPLAIN SELECT TEXTO FROM KOVRA_FIN.GRANDE WHERE N = :K"));
        q->paramByName(QStringLiteral("K")).setValue(key);
        q->open();
        QString plan;
        for (; !q->eof(); q->next())
            plan += q->value(0).toString() + QLatin1Char('\n');
        EXPECT_TRUE(plan.contains(QLatin1String("Index"))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("Seq Scan"))) << plan.toStdString();
    }
}

// Behind a pooler in session mode (scripts/pg-bouncer), a host's server session is the one the
// host before it left, reset by the pooler (DISCARD ALL); a host may also reset it itself
// between two runs. Statements prepared before such a reset are prepared again.
TEST_F(PgDriver, WorksBehindAPoolerInSessionMode) {
    const QByteArray pool = qgetenv("PENDREC_PGBOUNCER_URI");
    if (pool.isEmpty())
        GTEST_SKIP() << "PENDREC_PGBOUNCER_URI is not set (run under scripts/pg-bouncer)";
    QList<Variant> sessions;
    for (int host = 1; host <= 2; ++host) {
        SCOPED_TRACE(host);
        PGconn* conn = PQconnectdb(pool.constData());
        const auto finish = qScopeGuard([conn] { PQfinish(conn); });
        ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        Database d(QStringLiteral("Pool"));
        d.attach(DriverKind::Postgresql, conn);
        auto run = [&] {
            Query insert(QStringLiteral("Pool"));
            insert.setSql(QStringLiteral("INSERT INTO KOVRA_FIN.LOG (N) VALUES (:N)"));
            insert.paramByName(QStringLiteral("N")).setValue(host);
            insert.execSql();
            Query count(QStringLiteral("Pool"));
            count.setSql(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.LOG WHERE N = :N"));
            count.paramByName(QStringLiteral("N")).setValue(host);
            count.open();
            return count.value(0);
        };
        try {
            EXPECT_EQ(run(), Variant(1));
            PQclear(PQexec(conn, "DISCARD ALL"));
            EXPECT_EQ(run(), Variant(2));
            Query pid(QStringLiteral("Pool"));
            pid.setSql(QStringLiteral("SELECT PG_BACKEND_PID() FROM DUAL"));
            pid.open();
            sessions << pid.value(0);
        } catch (const DbError& e) {
            ADD_FAILURE() << e.what();
        }
        d.detach();
    }
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0], sessions[1]) << "the pooler gave the second host another session";
}

// Errors keep the server's SQLSTATE and carry the Oracle code the ERP words them by, whatever
// language the server writes its messages in: a session whose server speaks German fails with
// the same codes as one in English, also where the failure comes from typing a cursor's
// parameters.
TEST_F(PgDriver, ErrorsKeepTheirSqlStateInAnyMessageLanguage) {
    PGconn* admin = PQconnectdb(qgetenv("PENDREC_PG_ADMIN_URI").constData());
    const QByteArray role = qgetenv("PENDREC_PG_USER");
    const auto restore = qScopeGuard([&] {
        PQclear(PQexec(admin, ("ALTER ROLE " + role + " RESET lc_messages").constData()));
        PQfinish(admin);
    });
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
    PGresult* set =
        PQexec(admin, ("ALTER ROLE " + role + " SET lc_messages = 'de_DE.UTF-8'").constData());
    const bool german = PQresultStatus(set) == PGRES_COMMAND_OK;
    const QString why = QString::fromUtf8(PQresultErrorMessage(set));
    PQclear(set);
    if (!german)
        GTEST_SKIP() << "no German locale here (scripts/bootstrap makes it): " << why.toStdString();
    PGconn* deutsch = PQconnectdb(qgetenv("PENDREC_PG_URI").constData());
    const auto closeDeutsch = qScopeGuard([deutsch] { PQfinish(deutsch); });
    ASSERT_EQ(PQstatus(deutsch), CONNECTION_OK) << PQerrorMessage(deutsch);
    Database de(QStringLiteral("Deutsch"));
    de.attach(DriverKind::Postgresql, deutsch);
    native("CREATE UNIQUE INDEX cliente_codigo ON %1 (codigo_cliente)", "CLIENTE");

    struct Case {
        const char* sql;
        Variant x;
        const char* sqlState;
        const char* oracle;
    };
    const Case cases[] = {
        {"INSERT INTO KOVRA_FIN.CLIENTE (CODIGO_CLIENTE) VALUES (:X)", 1, "23505", "ORA-00001"},
        {"INSERT INTO KOVRA_FIN.CLIENTE (CODIGO_CLIENTE) VALUES (:X)", "abc", "22P02", "ORA-01722"},
        {"SELECT COUNT(*) FROM KOVRA_FIN.NADA WHERE X = :X", "a", "42P01", "ORA-00942"},
        {"SELECT NADA FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :X", 1, "42703", "ORA-00904"},
        {"SELECT 1 / (:X - 1) FROM DUAL", 1, "22012", "ORA-01476"},
        {"SELECT TO_DATE(:X, 'DD/MM/YYYY') FROM DUAL", "31/02/2024", "22008", "ORA-01843"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        QStringList messages;
        for (const QString& alias : {QStringLiteral("data_base"), QStringLiteral("Deutsch")}) {
            Query q(alias);
            q.setSql(QString::fromUtf8(c.sql));
            q.paramByName(QStringLiteral("X")).setValue(c.x);
            auto e = expectDbError(
                [&] {
                    if (QByteArray(c.sql).startsWith("SELECT"))
                        q.open();
                    else
                        q.execSql();
                },
                QString::fromLatin1(c.oracle) + QStringLiteral(": "), alias);
            if (!e)
                continue;
            EXPECT_EQ(e->sqlState(), QString::fromLatin1(c.sqlState)) << e->what();
            EXPECT_TRUE(e->message().startsWith(QString::fromLatin1(c.oracle))) << e->what();
            messages << e->message();
        }
        // The server did answer in another language: the codes are all the two have in common.
        if (messages.size() == 2)
            EXPECT_NE(messages[0], messages[1]);
    }
}

// A result read straight through (a report) is computed as its rows are fetched, not whole
// before the first row: a routine in its select list has run for the rows fetched so far only.
// The transaction that takes is the driver's own and never outlives the reading: it ends with
// the last row, or when control returns to the event loop with rows still unread, which the
// cursor then still gives.
TEST_F(PgDriver, AStreamedResultIsComputedAsItIsReadAndLeavesNoTransaction) {
    constexpr int kRows = 20000;
    fillGrande(kRows, 5);
    native("CREATE SEQUENCE kovra.chamadas; CREATE FUNCTION kovra.pkg_kovra$conta(n bigint) "
           "RETURNS bigint LANGUAGE sql VOLATILE AS $$ SELECT nextval('kovra.chamadas') $$");
    auto* conn = static_cast<PGconn*>(backend_->handle());
    auto calls = [&] { return native("SELECT last_value FROM kovra.chamadas").toInt(); };
    const QString sql =
        QStringLiteral("SELECT N, KOVRA.PKG_KOVRA.CONTA(N) C FROM KOVRA_FIN.GRANDE WHERE N > :N");

    auto q = query(sql);
    q->paramByName(QStringLiteral("N")).setValue(0);
    q->setUnidirectional(true);
    q->open();
    EXPECT_LT(calls(), kRows / 2) << "the whole result was computed before the first row";
    long long rows = 0;
    for (; !q->eof(); q->next())
        ++rows;
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_IDLE);
    q->close();

    // Read in part inside an event loop's turn, then given back to the loop.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
        q->paramByName(QStringLiteral("N")).setValue(0);
        q->open();
        q->next();
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    loop.exec();
    EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_IDLE);
    rows = 1;
    for (; !q->eof(); q->next())
        ++rows;
    EXPECT_EQ(rows, kRows);
}

// A report's second pass over its rows, inside a host's transaction: a sorted result scrolls back
// (each function of the query ran once a row); one that is not sorted runs again, and either way
// the rows are the same and the host's transaction stays usable. The counting function runs
// below the sort, as the report's value routines do (in a cursor the server evaluates the
// outermost level's costly expressions after the sort, again on every read).
TEST_F(PgDriver, ASortedStreamReadAgainInAHostsTransactionIsNotRunAgain) {
    constexpr int kRows = 5000;
    fillGrande(kRows, 5);
    native("CREATE SEQUENCE kovra.chamadas; CREATE FUNCTION kovra.pkg_kovra$conta(n bigint) "
           "RETURNS bigint LANGUAGE sql STABLE AS $$ SELECT nextval('kovra.chamadas') $$");
    native("SELECT nextval('kovra.chamadas')"); // last_value counts calls from here on
    auto* conn = static_cast<PGconn*>(backend_->handle());
    auto calls = [&] { return native("SELECT last_value FROM kovra.chamadas").toLongLong(); };
    struct Case {
        const char* sql;
        long long runs; // of the function per row, after two passes
    };
    const Case cases[] = {
        {"SELECT N, C FROM (SELECT N, MAX(KOVRA.PKG_KOVRA.CONTA(N)) C FROM KOVRA_FIN.GRANDE "
         "WHERE N > :N GROUP BY N) X ORDER BY N",
         1},
        {"SELECT N, KOVRA.PKG_KOVRA.CONTA(N) C FROM KOVRA_FIN.GRANDE WHERE N > :N", 2},
        {"SELECT N, C FROM (SELECT N, KOVRA.PKG_KOVRA.CONTA(N) C FROM KOVRA_FIN.GRANDE "
         "WHERE N > :N ORDER BY N) X",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        native("BEGIN");
        const long long before = calls();
        auto q = query(QString::fromLatin1(c.sql));
        q->paramByName(QStringLiteral("N")).setValue(0);
        q->setUnidirectional(true);
        q->open();
        std::vector<int> first;
        for (; !q->eof(); q->next())
            first.push_back(q->fieldByName(QStringLiteral("C")).asInteger());
        ASSERT_EQ(int(first.size()), kRows);
        q->first();
        std::vector<int> second;
        for (; !q->eof(); q->next())
            second.push_back(q->fieldByName(QStringLiteral("C")).asInteger());
        q->close();
        EXPECT_EQ(calls() - before, c.runs * kRows);
        if (c.runs == 1)
            EXPECT_EQ(second, first);
        else
            EXPECT_EQ(int(second.size()), kRows);
        EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_INTRANS);
        native("COMMIT");
    }
}

TEST_F(PgDriver, ServerThatGoesAwayMidStreamGivesItsMessage) {
    fillGrande(20000, 10);
    auto q = query(QStringLiteral("SELECT N FROM KOVRA_FIN.GRANDE ORDER BY N"));
    q->setUnidirectional(true);
    q->open();
    const int pid = PQbackendPID(static_cast<PGconn*>(backend_->handle()));
    PGconn* admin = PQconnectdb(qgetenv("PENDREC_PG_ADMIN_URI").constData());
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
    int rows = 0;
    auto e = expectDbError(
        [&] {
            for (; !q->eof(); q->next()) {
                if (++rows == 100) {
                    const QByteArray sql =
                        "SELECT pg_terminate_backend(" + QByteArray::number(pid) + ")";
                    PQclear(PQexec(admin, sql.constData()));
                }
            }
        },
        QStringLiteral("connection"), QStringLiteral("a terminated backend"));
    PQfinish(admin);
    EXPECT_LT(rows, 20000);
}

} // namespace
} // namespace pendrec::db::test
