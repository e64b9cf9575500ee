/*
 * Gives the driver tests a SQLite and a PostgreSQL database that answer the same calls with the
 * same results. make() chooses the backend, open() connects and builds the fixture, and only then
 * do exec() and handle() have a connection to work on. The backend owns that connection and closes
 * it in its destructor, so an engine attached to handle() has to let go first. What the routines
 * remember between calls sits in the one-row estado table, inside the database itself.
 */
#include "DriverBackends.h"

#include <QStringList>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace pendrec::db::test {

namespace {

// SQLITE_TRANSIENT makes SQLite copy the text before this returns. FORMATA_CNPJ depends on that,
// because it passes a pointer into a temporary QByteArray.
void result(sqlite3_context* ctx, const char* text) {
    sqlite3_result_text(ctx, text, -1, SQLITE_TRANSIENT);
}

// SQLite has no schemas for functions, so a dotted name such as SYS.USER is one flat identifier
// here, and the tables follow the same pattern. SQL must quote the whole name, as in
// "KOVRA_FIN.LOG".
class SqliteBackend final : public DriverBackend {
public:
    // Closing a null handle does nothing, so a backend that was never opened can be destroyed.
    // Statements still prepared on the handle would make sqlite3_close refuse and leave the
    // connection open.
    ~SqliteBackend() override { sqlite3_close(db_); }
    DriverKind kind() const override { return DriverKind::Sqlite; }
    void* handle() const override { return db_; }
    QString pick(const char* sqlite, const char*) const override {
        return QString::fromUtf8(sqlite);
    }

    bool open(QString*) override {
        // Each :memory: connection is a new, empty database, so no test sees another's rows.
        sqlite3_open(":memory:", &db_);
        fn("SYS.SYSDATE", 0, [](sqlite3_context* c, int, sqlite3_value**) { result(c, kClock); });
        fn("SYS.USER", 0, [](sqlite3_context* c, int, sqlite3_value**) { result(c, "ANA"); });
        fn("SYS.SET_ROLE", 2, [](sqlite3_context* c, int, sqlite3_value** v) {
            const char* pw = reinterpret_cast<const char*>(sqlite3_value_text(v[1]));
            // A NULL password arrives as a null pointer and is refused like a wrong one. The role
            // name in v[0] plays no part.
            if (!pw || qstrcmp(pw, kRolePassword) != 0)
                return sqlite3_result_error(c, "ORA-01979: missing or invalid password for role",
                                            -1);
            sqlite3_result_null(c);
        });
        fn("KOVRA.FORMATA_CNPJ", 1, [](sqlite3_context* c, int, sqlite3_value** v) {
            const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
            // '123' becomes "[123]", and NULL becomes "[]".
            result(c, ("[" + QByteArray(t ? t : "") + "]").constData());
        });
        fn("KOVRA.PKG_KOVRA.SET_EMPRESA", 1, [](sqlite3_context* c, int, sqlite3_value** v) {
            sqlite3_stmt* s;
            // The callback is a plain function pointer and cannot capture db_, so it gets the
            // connection from its context. The nested UPDATE joins the caller's transaction and is
            // undone with it.
            sqlite3_prepare_v2(sqlite3_context_db_handle(c), "UPDATE estado SET empresa = ?1", -1,
                               &s, nullptr);
            sqlite3_bind_value(s, 1, v[0]);
            sqlite3_step(s);
            sqlite3_finalize(s);
            sqlite3_result_null(c);
        });
        fn("KOVRA.PKG_KOVRA.GET_EMPRESA", 0, [](sqlite3_context* c, int, sqlite3_value**) {
            sqlite3_stmt* s;
            sqlite3_prepare_v2(sqlite3_context_db_handle(c), "SELECT empresa FROM estado", -1, &s,
                               nullptr);
            // The value belongs to the statement, so it must be handed over before
            // sqlite3_finalize.
            if (sqlite3_step(s) == SQLITE_ROW)
                sqlite3_result_value(c, sqlite3_column_value(s, 0));
            sqlite3_finalize(s);
        });
        fn("KOVRA.PKG_KOVRA.FALHA", 1, [](sqlite3_context* c, int, sqlite3_value** v) {
            const QByteArray m = "ORA-20001: falha " + QByteArray::number(sqlite3_value_int(v[0]));
            sqlite3_result_error(c, m.constData(), -1);
        });
        // estado needs its NULL row from the start: SET_EMPRESA only updates, and would store
        // nothing in an empty table.
        exec(QStringLiteral(R"(
CREATE TABLE estado(empresa INTEGER); INSERT INTO estado VALUES (NULL);
CREATE TABLE "KOVRA_FIN.CLIENTE"(CODIGO_CLIENTE INTEGER, RAZAO_SOCIAL TEXT, CNPJ TEXT,
                                 DATA_CADASTRO TEXT, LIMITE REAL);
CREATE TABLE "KOVRA_FIN.LOG"(N INTEGER, TEXTO TEXT, QUANDO TEXT, VALOR REAL);
CREATE TABLE "KOVRA_FIN.GRANDE"(N INTEGER, TEXTO TEXT);
)"));
        return true;
    }

    QString exec(const QString& sql) override {
        QString last;
        const QByteArray text = sql.toUtf8();
        const char* p = text.constData();
        while (p && *p) {
            sqlite3_stmt* s = nullptr;
            const char* tail = nullptr;
            // Compiles one statement and leaves tail at the next. An error ends the run, but
            // statements already completed keep their effect.
            if (sqlite3_prepare_v2(db_, p, -1, &s, &tail) != SQLITE_OK)
                return QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db_));
            p = tail;
            // Trailing blanks or a comment compile to no statement. p has already moved on, so the
            // loop still ends.
            if (!s)
                continue;
            int rc;
            // Each row overwrites the one before, leaving the last. The text is copied at once
            // because the next step invalidates its pointer.
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                last = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_finalize(s);
            if (rc != SQLITE_DONE)
                return QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db_));
        }
        return last;
    }

private:
    void fn(const char* name, int n, void (*f)(sqlite3_context*, int, sqlite3_value**)) {
        sqlite3_create_function_v2(db_, name, n, SQLITE_UTF8, nullptr, f, nullptr, nullptr,
                                   nullptr);
    }
    sqlite3* db_ = nullptr;
};

class PgBackend final : public DriverBackend {
public:
    // PQfinish accepts null, and a connection that failed must be released by it too.
    ~PgBackend() override { PQfinish(conn_); }
    DriverKind kind() const override { return DriverKind::Postgresql; }
    void* handle() const override { return conn_; }
    QString pick(const char*, const char* postgresql) const override {
        return QString::fromUtf8(postgresql);
    }

    bool open(QString* why) override {
        const QByteArray uri = qgetenv("PENDREC_PG_URI");
        if (uri.isEmpty()) {
            *why = QStringLiteral("PENDREC_PG_URI is not set (run under scripts/pg-cluster)");
            return false;
        }
        conn_ = PQconnectdb(uri.constData());
        if (PQstatus(conn_) != CONNECTION_OK) {
            *why = QString::fromUtf8(PQerrorMessage(conn_));
            return false;
        }
        // Keeps the notices that DROP ... CASCADE sends for dropped objects out of the test
        // output.
        PQclear(PQexec(conn_, "SET client_min_messages = warning"));
        // The server keeps its data between tests, so the old schemas go first, along with
        // anything a test added to them. Sent as one PQexec, the batch is a single transaction: an
        // error leaves no half-built fixture, and success commits it for other connections to see.
        const QString r = exec(QStringLiteral(R"(
DROP SCHEMA IF EXISTS kovra_fin, kovra, sys CASCADE;
CREATE SCHEMA kovra_fin; CREATE SCHEMA kovra; CREATE SCHEMA sys;
CREATE FUNCTION sys.sysdate() RETURNS timestamp(0) LANGUAGE sql
  AS $$ SELECT timestamp '2024-03-15 10:30:00' $$;
CREATE FUNCTION sys.login_user() RETURNS text LANGUAGE sql AS $$ SELECT 'ANA'::text $$;
-- The ERP's challenge, fixed here: salt "0123abcd", one iteration, challenge bytes 00ff. The
-- driver answers with HMAC-SHA256(00ff) keyed by PBKDF2-HMAC-SHA256("ROLEPW123", "0123abcd", 1).
CREATE FUNCTION sys.desafio(t text, n text) RETURNS text LANGUAGE sql
  AS $$ SELECT '0123abcd:1:00ff'::text $$;
CREATE FUNCTION sys.set_role(r text, p text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF p IS DISTINCT FROM '142b12720cf39c59c473a76cfa3cdbbd1fce9daa65c9fd2a732832524fea4de8' THEN
    RAISE EXCEPTION USING MESSAGE = 'ORA-01979: missing or invalid password for role';
  END IF;
END $$;
CREATE FUNCTION kovra.formata_cnpj(x text) RETURNS text LANGUAGE sql
  AS $$ SELECT '[' || coalesce(x, '') || ']' $$;
CREATE TABLE kovra.estado(empresa bigint); INSERT INTO kovra.estado VALUES (NULL);
CREATE FUNCTION kovra.pkg_kovra$set_empresa(e bigint) RETURNS void LANGUAGE sql
  AS $$ UPDATE kovra.estado SET empresa = e $$;
CREATE FUNCTION kovra.pkg_kovra$get_empresa() RETURNS bigint LANGUAGE sql
  AS $$ SELECT empresa FROM kovra.estado $$;
CREATE FUNCTION kovra.pkg_kovra$falha(x bigint) RETURNS void LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION USING MESSAGE = 'ORA-20001: falha ' || x; END $$;
CREATE TABLE kovra_fin.cliente(codigo_cliente integer, razao_social text, cnpj text,
                               data_cadastro timestamp(0), limite numeric(15,2));
CREATE TABLE kovra_fin.log(n bigint, texto text, quando timestamp(0), valor numeric(15,2));
CREATE TABLE kovra_fin.grande(n bigint, texto text);
)"));
        if (r.startsWith(QLatin1String("ERROR: "))) {
            *why = r;
            return false;
        }
        return true;
    }

    QString exec(const QString& sql) override {
        // PQexec returns only the last statement's result, or that of the first one to fail. A
        // null result reads as a fatal error in PQresultStatus, so it takes the error branch.
        PGresult* r = PQexec(conn_, sql.toUtf8().constData());
        QString out;
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            out = QStringLiteral("ERROR: ") + QString::fromUtf8(PQresultErrorMessage(r));
        else if (PQntuples(r) > 0)
            out = QString::fromUtf8(PQgetvalue(r, PQntuples(r) - 1, 0));
        PQclear(r);
        return out;
    }

private:
    PGconn* conn_ = nullptr;
};

} // namespace

// The backend comes back unopened, and a kind other than Postgresql gets SQLite.
std::unique_ptr<DriverBackend> DriverBackend::make(DriverKind kind) {
    if (kind == DriverKind::Postgresql)
        return std::make_unique<PgBackend>();
    return std::make_unique<SqliteBackend>();
}

} // namespace pendrec::db::test
