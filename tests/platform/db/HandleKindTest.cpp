// The engine takes a host's handle as the kind the deployment declares and asks only that
// library about it: no SQLite function ever sees a PGconn*, no libpq function an sqlite3*
// (either would read another library's object as its own). The entry points of both libraries
// that take a connection and could serve as a probe are defined here too: a program's own
// definitions come before a shared library's, so these record the pointer they were given and
// then call the library's own function.
#include "ExpectDbError.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/DbUsageError.h"
#include "platform/db/Query.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <set>
#include <sqlite3.h>

namespace {

std::set<const void*>& seenByLibpq() {
    static std::set<const void*> seen;
    return seen;
}
std::set<const void*>& seenBySqlite() {
    static std::set<const void*> seen;
    return seen;
}

template <class F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {
ConnStatusType PQstatus(const PGconn* conn) {
    seenByLibpq().insert(conn);
    return real<ConnStatusType (*)(const PGconn*)>("PQstatus")(conn);
}
int PQprotocolVersion(const PGconn* conn) {
    seenByLibpq().insert(conn);
    return real<int (*)(const PGconn*)>("PQprotocolVersion")(conn);
}
int PQserverVersion(const PGconn* conn) {
    seenByLibpq().insert(conn);
    return real<int (*)(const PGconn*)>("PQserverVersion")(conn);
}
PGTransactionStatusType PQtransactionStatus(const PGconn* conn) {
    seenByLibpq().insert(conn);
    return real<PGTransactionStatusType (*)(const PGconn*)>("PQtransactionStatus")(conn);
}
int PQclientEncoding(const PGconn* conn) {
    seenByLibpq().insert(conn);
    return real<int (*)(const PGconn*)>("PQclientEncoding")(conn);
}
int sqlite3_errcode(sqlite3* db) {
    seenBySqlite().insert(db);
    return real<int (*)(sqlite3*)>("sqlite3_errcode")(db);
}
int sqlite3_get_autocommit(sqlite3* db) {
    seenBySqlite().insert(db);
    return real<int (*)(sqlite3*)>("sqlite3_get_autocommit")(db);
}
int sqlite3_create_function_v2(sqlite3* db, const char* name, int n, int flags, void* app,
                               void (*fn)(sqlite3_context*, int, sqlite3_value**),
                               void (*step)(sqlite3_context*, int, sqlite3_value**),
                               void (*final)(sqlite3_context*), void (*destroy)(void*)) {
    seenBySqlite().insert(db);
    using Create = int (*)(sqlite3*, const char*, int, int, void*,
                           void (*)(sqlite3_context*, int, sqlite3_value**),
                           void (*)(sqlite3_context*, int, sqlite3_value**),
                           void (*)(sqlite3_context*), void (*)(void*));
    return real<Create>("sqlite3_create_function_v2")(db, name, n, flags, app, fn, step, final,
                                                      destroy);
}
}

namespace pendrec::db::test {
namespace {

TEST(HandleKind, OnlyTheDeclaredLibraryIsAskedAboutAHandle) {
    // An open SQLite connection, declared as such.
    sqlite3* lite = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
    seenByLibpq().clear();
    {
        Database d(QStringLiteral("Kind"));
        d.attach(DriverKind::Sqlite, lite);
        Query q(QStringLiteral("Kind"));
        q.setSql(QStringLiteral("SELECT 1 FROM DUAL"));
        q.open();
        EXPECT_EQ(q.value(0), Variant(1));
    }
    EXPECT_FALSE(seenByLibpq().contains(lite)) << "libpq was asked about an sqlite3*";
    sqlite3_close(lite);

    // A PGconn that never connected (no server there), declared as PostgreSQL: libpq alone
    // refuses it, SQLite never sees it.
    PGconn* down = PQconnectdb("host=/nonexistent port=1 dbname=none connect_timeout=1");
    ASSERT_NE(down, nullptr);
    seenBySqlite().clear();
    {
        Database d(QStringLiteral("Kind"));
        expectDbError([&] { d.attach(DriverKind::Postgresql, down); },
                      QStringLiteral("not an open PostgreSQL connection"),
                      QStringLiteral("a PGconn that is not connected"));
        EXPECT_FALSE(d.connected());
    }
    EXPECT_FALSE(seenBySqlite().contains(down)) << "SQLite was asked about a PGconn*";
    PQfinish(down);

    // An open one, when there is a server here.
    const QByteArray uri = qgetenv("PENDREC_PG_URI");
    if (!uri.isEmpty()) {
        PGconn* up = PQconnectdb(uri.constData());
        ASSERT_EQ(PQstatus(up), CONNECTION_OK) << PQerrorMessage(up);
        seenBySqlite().clear();
        {
            Database d(QStringLiteral("Kind"));
            d.attach(DriverKind::Postgresql, up);
            Query q(QStringLiteral("Kind"));
            q.setSql(QStringLiteral("SELECT 1 FROM DUAL"));
            q.open();
            EXPECT_EQ(q.value(0), Variant(1));
        }
        EXPECT_FALSE(seenBySqlite().contains(up)) << "SQLite was asked about a PGconn*";
        PQfinish(up);
    }

    for (const DriverKind kind : {DriverKind::Sqlite, DriverKind::Postgresql}) {
        Database d(QStringLiteral("Kind"));
        EXPECT_THROW(d.attach(kind, nullptr), DbUsageError);
    }
}

} // namespace
} // namespace pendrec::db::test
