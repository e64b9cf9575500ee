// The engine over each driver: the same Oracle texts against the same small fixture on SQLite
// and on a real PostgreSQL server (PENDREC_PG_URI, set by scripts/pg-cluster; the PostgreSQL
// cases skip without it).
#include "DriverBackends.h"
#include "ExpectDbError.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/DbUsageError.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <malloc.h>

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
        const QString r = backend_->exec(QString::fromUtf8(sql).arg(name));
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

TYPED_TEST(Driver, HandlesOfTheWrongKindAreRefused) {
    const DriverKind other =
        TypeParam::kind == DriverKind::Sqlite ? DriverKind::Postgresql : DriverKind::Sqlite;
    Database d;
    auto e = expectDbError([&] { d.attach(other, this->backend_->handle()); },
                           TypeParam::kind == DriverKind::Sqlite
                               ? QStringLiteral("is an SQLite connection")
                               : QStringLiteral("not an open SQLite connection"),
                           QStringLiteral("a handle of the other kind"));
    EXPECT_FALSE(d.connected());
    EXPECT_THROW(d.attach(TypeParam::kind, nullptr), DbUsageError);
    // The handle stays usable by its owner.
    EXPECT_EQ(this->scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE")), Variant(3));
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

// SQLite tells its connections by a one-byte state marker near the start of the object; in a
// PGconn the same place holds part of a pointer, which matches the marker in some processes
// and not in others. A PostgreSQL handle must be taken whatever that byte holds: a byte copy of
// a live PGconn (plain fields only are read, nothing is sent through it) with the marker's
// "open" value written at each place in turn, the PGconn's own markers left as they were.
TEST_F(PgDriver, AnOpenConnectionIsTakenWhateverSqlitesMarkerPlaceHolds) {
    auto* conn = static_cast<PGconn*>(backend_->handle());
    const size_t size = malloc_usable_size(conn);
    ASSERT_GT(size, 256u);
    const QByteArray original(reinterpret_cast<const char*>(conn), qsizetype(size));
    constexpr char kSqliteOpenMarker = char(0x76);
    int tried = 0;
    QStringList refused;
    for (qsizetype i = 0; i < 256; ++i) {
        QByteArray copy = original;
        copy[i] = kSqliteOpenMarker;
        auto* fake = reinterpret_cast<PGconn*>(copy.data());
        if (copy == original || PQstatus(fake) != PQstatus(conn) ||
            PQprotocolVersion(fake) != PQprotocolVersion(conn) ||
            PQserverVersion(fake) != PQserverVersion(conn) ||
            PQclientEncoding(fake) != PQclientEncoding(conn))
            continue;
        ++tried;
        try {
            Database d;
            d.attach(DriverKind::Postgresql, fake);
            d.detach();
        } catch (const DbError& e) {
            refused << QStringLiteral("byte %1: %2").arg(i).arg(e.message());
        }
    }
    EXPECT_GT(tried, 200);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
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
