/*
 * Exercises Database connections and the alias registry, with in-memory and temporary SQLite
 * files. A Query finds its Database by alias name, without regard to case, and opens the
 * connection on first use if none exists. A connection is either attached, where the host keeps
 * ownership of the handle, or opened from the SERVER NAME parameter. The tests follow both kinds
 * through opening, failing and closing, and check that datasets close with their connection. Trace
 * file and extension are chosen through environment variables, which a test must unset so that
 * later ones don't inherit them.
 */
#include "DbFixture.h"
#include "ExpectDbError.h"

#include "platform/db/DbError.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/stat.h>

namespace pendrec::db::test {
namespace {

TEST(AliasRegistry, ResolvesWithoutRegardToCase) {
    Database db(QStringLiteral("Data_Base"));
    // The address is compared, so the registry must hand back this very object and not a copy.
    EXPECT_EQ(&AliasRegistry::resolve(QStringLiteral("data_base")), &db);
    EXPECT_EQ(&AliasRegistry::resolve(QStringLiteral("DATA_BASE")), &db);
    db.setAliasName(QStringLiteral("Other"));
    // Renaming drops the old name at once. For an unknown name find returns null, while resolve
    // throws.
    EXPECT_EQ(AliasRegistry::find(QStringLiteral("Data_Base")), nullptr);
    EXPECT_THROW(AliasRegistry::resolve(QStringLiteral("data_base")), DbError);
    { Database gone(QStringLiteral("Temp")); }
    // The destructor takes the alias out of the registry, so no pointer to a destroyed Database
    // can be found.
    EXPECT_EQ(AliasRegistry::find(QStringLiteral("temp")), nullptr);
}

TEST(Database, ParameterListIsOrderedNameValueLines) {
    Database db;
    db.params() = QStringList{QStringLiteral("SERVER NAME=x.db"), QStringLiteral("LANGUAGE=3"),
                              QStringLiteral("DEFAULT COMPANY=12")};
    // Names are matched without regard to case and may contain blanks; a name not in the list
    // gives an empty value.
    EXPECT_EQ(db.paramValue(QStringLiteral("language")), QStringLiteral("3"));
    EXPECT_EQ(db.paramValue(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("12"));
    EXPECT_EQ(db.paramValue(QStringLiteral("missing")), QString());
}

TEST(Database, NullHandleIsAClearError) {
    Database db(QStringLiteral("NullTest"));
    EXPECT_THROW(db.attach(static_cast<sqlite3*>(nullptr)), DbError);
    EXPECT_FALSE(db.connected());
}

// Detaching and closing both end the datasets but leave the handle to the host, which opened it
// and has to close it.
TEST(Database, DetachLeavesTheHostConnectionOpen) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &h), SQLITE_OK);
    {
        Database db(QStringLiteral("Host_Db"));
        db.attach(h);
        EXPECT_TRUE(db.isAttached());
        EXPECT_EQ(db.handle(), h);
        Query q(QStringLiteral("host_db"));
        q.setSql(QStringLiteral("SELECT 1 FROM DUAL"));
        q.open();
        EXPECT_TRUE(q.active());
        db.detach();
        EXPECT_FALSE(q.active()) << "detaching closes the datasets";
        EXPECT_FALSE(db.connected());
        db.attach(h);
        // The query keeps its SQL after being closed by detach, so it can be opened again once a
        // handle is attached.
        q.open();
        db.close();
        EXPECT_FALSE(q.active());
    }
    // Still usable, and closes cleanly: no statement was left behind on it.
    EXPECT_EQ(sqlite3_exec(h, "CREATE TABLE z(a)", nullptr, nullptr, nullptr), SQLITE_OK);
    // sqlite3_close refuses with SQLITE_BUSY while a prepared statement remains, so SQLITE_OK
    // proves that the queries finalized theirs.
    EXPECT_EQ(sqlite3_close(h), SQLITE_OK);
}

// Gives each test its own database file in a temporary directory, with a single one-row table. The
// handle used to create it is closed first, so the test's Database is not competing with it.
class OwnConnection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath(QStringLiteral("erp.db"));
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(file_.toUtf8().constData(), &h), SQLITE_OK);
        // The dot is part of the quoted table name. The tests query KOVRA.CONFIG_KOVRA unquoted
        // and reach this one table.
        sqlite3_exec(h,
                     "CREATE TABLE \"KOVRA.CONFIG_KOVRA\"(MOEDA_NACIONAL INTEGER);"
                     "INSERT INTO \"KOVRA.CONFIG_KOVRA\" VALUES (1);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    QTemporaryDir dir_;
    QString file_;
};

TEST_F(OwnConnection, OpensFromServerNameAndRunsAfterConnect) {
    Database db(QStringLiteral("Own_Db"));
    db.params() = QStringList{QStringLiteral("SERVER NAME=") + file_,
                              QStringLiteral("USER NAME=ana"), QStringLiteral("PASSWORD=pw")};
    QStringList steps;
    // The hook runs its own query on the same alias, so the connection must already count as open
    // by then; otherwise the query would try to connect again from inside the hook.
    db.setAfterConnect([&](Database& self) {
        steps << QStringLiteral("after-connect");
        Query q(QStringLiteral("own_db"));
        q.setSql(QStringLiteral("SELECT MOEDA_NACIONAL FROM KOVRA.CONFIG_KOVRA"));
        q.open();
        steps << q.field(0).asString();
        EXPECT_EQ(&self, &db);
    });
    Query q(QStringLiteral("OWN_DB"));
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM KOVRA.CONFIG_KOVRA"));
    q.open(); // connects on first use
    EXPECT_EQ(q.field(0).asInteger(), 1);
    // The hook ran once, before the outer query returned its rows, and read the value 1 from the
    // table.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("after-connect"), QStringLiteral("1")}));
    EXPECT_FALSE(db.isAttached());
    db.close();
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(db.connected());
}

TEST_F(OwnConnection, MissingFileIsNotCreated) {
    Database db(QStringLiteral("Missing_Db"));
    const QString missing = dir_.filePath(QStringLiteral("missing.db"));
    db.params() = QStringList{QStringLiteral("SERVER NAME=") + missing};
    // A plain sqlite3_open creates a file that doesn't exist, so a mistyped path would yield an
    // empty database. The open has to fail and leave no file behind.
    EXPECT_THROW(db.open(), DbError);
    EXPECT_FALSE(QFile::exists(missing));
    Database none(QStringLiteral("NoServer_Db"));
    EXPECT_THROW(none.open(), DbError);
}

// The error from the hook reaches the caller of open, but the connection already made is kept. The
// routine called here does not exist in the plain file, which is what makes the hook fail.
TEST_F(OwnConnection, AfterConnectFailureLeavesConnectionOpen) {
    Database db(QStringLiteral("Fail_Db"));
    db.params() = QStringList{QStringLiteral("SERVER NAME=") + file_};
    db.setAfterConnect([](Database&) {
        Query q(QStringLiteral("fail_db"));
        q.setSql(QStringLiteral("BEGIN KOVRA.SET_NLS_PARAMETERS; END;"));
        q.execSql();
    });
    EXPECT_THROW(db.open(), DbError);
    EXPECT_TRUE(db.connected());
}

TEST_F(OwnConnection, TraceRecordsStatementsWithValuesAndMasksThePassword) {
    const QString trace = dir_.filePath(QStringLiteral("sql.trace"));
    // Set before the connection opens. The inner block then destroys the Database and its queries
    // before the file is read.
    qputenv("PENDREC_SQL_TRACE", trace.toUtf8());
    {
        Database db(QStringLiteral("Trace_Db"));
        db.params() = QStringList{QStringLiteral("SERVER NAME=") + file_};
        Query q(QStringLiteral("trace_db"));
        q.setSql(QStringList{QStringLiteral("SELECT MOEDA_NACIONAL"),
                             QStringLiteral("FROM KOVRA.CONFIG_KOVRA WHERE MOEDA_NACIONAL = :m")});
        q.paramByName(QStringLiteral("m")).setAsInteger(1);
        q.open();
        Query role(QStringLiteral("trace_db"));
        role.setSql(QStringLiteral("SET ROLE KOVRA_USER IDENTIFIED BY TOPSECRET42"));
        // The statement fails, yet it must still appear in the trace with its password masked.
        EXPECT_THROW(role.execSql(), DbError); // no role routine in a plain file
    }
    qunsetenv("PENDREC_SQL_TRACE");
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    // The SQL lines are joined by a line break, and the parameter value follows as a comment line.
    EXPECT_TRUE(log.contains(QLatin1String(
        "SELECT MOEDA_NACIONAL\nFROM KOVRA.CONFIG_KOVRA WHERE MOEDA_NACIONAL = :m\n-- :m = 1")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("SET ROLE KOVRA_USER IDENTIFIED BY ***")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("TOPSECRET42")));
}

TEST_F(OwnConnection, TraceFileIsOwnerOnlyAndAnExistingOneKeepsItsMode) {
    // Under mask 022 a file created with the usual 0666 would end up as 0644, so a result of 0600
    // shows that the mode is set on creation.
    const mode_t oldMask = ::umask(022);
    // Restores the process-wide mask and the environment on every way out of the test.
    const auto restore = qScopeGuard([&] {
        ::umask(oldMask);
        qunsetenv("PENDREC_SQL_TRACE");
    });
    // The Database lives for one call, so each call opens and closes the connection and the trace
    // afresh.
    auto traceInto = [&](const QString& trace) {
        qputenv("PENDREC_SQL_TRACE", trace.toUtf8());
        Database db(QStringLiteral("Mode_Db"));
        db.params() = QStringList{QStringLiteral("SERVER NAME=") + file_};
        Query q(QStringLiteral("mode_db"));
        q.setSql(QStringLiteral("SELECT 1 FROM DUAL"));
        q.open();
    };
    auto mode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0) << path.toStdString();
        // Keeps the permission bits and drops the file type that st_mode also carries.
        return st.st_mode & 0777;
    };
    const QString fresh = dir_.filePath(QStringLiteral("fresh.trace"));
    traceInto(fresh);
    EXPECT_EQ(mode(fresh), 0600u);
    traceInto(fresh);
    EXPECT_EQ(mode(fresh), 0600u);
    const QString narrow = dir_.filePath(QStringLiteral("narrow.trace"));
    QFile(narrow).open(QIODevice::WriteOnly);
    ::chmod(narrow.toLocal8Bit().constData(), 0200);
    // An existing file with mode 0200 is written to without widening or narrowing its mode; the
    // size check proves that the trace really reached it.
    traceInto(narrow);
    EXPECT_EQ(mode(narrow), 0200u);
    EXPECT_GT(QFileInfo(narrow).size(), 0);
}

// Another program holds the file's exclusive lock. The host's own busy handler (here one that
// gives up at once) stays the one that decides how long to wait, and the failure names the file.
TEST_F(OwnConnection, LockOnTheHostsFileNamesItAndKeepsTheHostsWaitRule) {
    sqlite3* host = nullptr;
    ASSERT_EQ(sqlite3_open(file_.toUtf8().constData(), &host), SQLITE_OK);
    int asked = 0;
    // The comma expression counts the call and then returns 0, which tells SQLite to stop waiting
    // and report the lock.
    sqlite3_busy_handler(
        host, [](void* count, int) { return ++*static_cast<int*>(count), 0; }, &asked);
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(file_.toUtf8().constData(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        // The block ends the query and the Database before the host handle is closed below, which
        // must succeed.
        Database db(QStringLiteral("Locked_Db"));
        db.attach(host);
        Query q(QStringLiteral("Locked_Db"));
        q.setSql(QStringLiteral("SELECT MOEDA_NACIONAL FROM KOVRA.CONFIG_KOVRA"));
        if (const auto e = expectDbError([&] { q.open(); }, QStringLiteral("database is locked"),
                                         QStringLiteral("a read under another's exclusive lock"))) {
            EXPECT_TRUE(e->message().startsWith(QLatin1String("database is locked"))) << e->what();
            EXPECT_TRUE(e->message().contains(QLatin1Char('\'') + file_ + QLatin1Char('\'')))
                << e->what();
        }
    }
    // A count above zero shows that attaching did not replace the host's handler with another wait
    // rule.
    EXPECT_GT(asked, 0);
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    EXPECT_EQ(sqlite3_close(host), SQLITE_OK);
}

} // namespace
} // namespace pendrec::db::test

namespace pendrec::db::test {
namespace {

// A failed extension load leaves no connection, unlike a failed after-connect hook, which keeps it
// open. The message has to name the file that could not be loaded.
TEST_F(OwnConnection, ExtensionThatCannotLoadFailsTheOpen) {
    qputenv("PENDREC_ERP_EXTENSION",
            dir_.filePath(QStringLiteral("no-such-extension.so")).toUtf8());
    Database db(QStringLiteral("Ext_Db"));
    db.params() = QStringList{QStringLiteral("SERVER NAME=") + file_};
    expectDbError([&] { db.open(); }, QStringLiteral("no-such-extension.so"),
                  QStringLiteral("an open without its extension"));
    qunsetenv("PENDREC_ERP_EXTENSION");
    EXPECT_FALSE(db.connected());
}

} // namespace
} // namespace pendrec::db::test
