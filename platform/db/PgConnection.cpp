#include "platform/db/PgConnection_p.h"

#include "platform/db/DbError.h"
#include "platform/db/DbUsageError.h"
#include "platform/db/Params.h"
#include "platform/db/PgPasswordProof_p.h"
#include "platform/db/PgStatement_p.h"
#include "platform/db/PgValue_p.h"
#include "platform/db/SqliteConnection_p.h"

#include <QRegularExpression>
#include <atomic>
#include <libpq-fe.h>

namespace pendrec::db {

namespace {

std::atomic<quint64> nextName{1};
constexpr int kMaxPrepared = 256;
constexpr const char* kUndefinedFunction = "42883";

// libpq's message without its trailing line break.
QString clientMessage(const char* text) {
    return QString::fromUtf8(text ? text : "").trimmed();
}

// The password a connection URI carries, so that no message echoes it.
QString uriPassword(const QString& uri) {
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(uri.toUtf8().constData(), &err);
    PQfreemem(err);
    QString password;
    for (PQconninfoOption* o = opts; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val)
            password = QString::fromUtf8(o->val);
    PQconninfoFree(opts);
    return password;
}

} // namespace

void PgConnection::ResultDeleter::operator()(pg_result* r) const {
    PQclear(r);
}

PgConnection::PgConnection(pg_conn* conn, bool owned)
    : Connection(owned, SqlTarget::Postgresql), conn_(conn) {}

bool PgConnection::isOpenPgHandle(void* handle) {
    if (!handle)
        return false;
    auto* conn = static_cast<PGconn*>(handle);
    const int version = PQserverVersion(conn);
    return PQstatus(conn) == CONNECTION_OK && PQprotocolVersion(conn) == 3 && version >= 90000 &&
           version < 10000000;
}

std::unique_ptr<Connection> PgConnection::attach(void* handle) {
    if (!handle)
        throw DbUsageError(QStringLiteral("Cannot attach a null database handle"));
    // libpq's markers first: SQLite's is a single byte, which in a PGconn overlaps a pointer and
    // so matches now and then; three PGconn fields agreeing by chance in an SQLite object do not.
    if (!isOpenPgHandle(handle)) {
        if (SqliteConnection::isSqliteHandle(handle))
            throw DbError(QStringLiteral("The database handle handed over is an SQLite "
                                         "connection, but PENDREC_DB_DRIVER is postgresql"));
        throw DbError(QStringLiteral("The database handle handed over is not an open PostgreSQL "
                                     "connection (PENDREC_DB_DRIVER is postgresql)"));
    }
    auto* conn = static_cast<PGconn*>(handle);
    const int encoding = PQclientEncoding(conn);
    const char* name = pg_encoding_to_char(encoding);
    if (qstrcmp(name, "UTF8") != 0 && qstrcmp(name, "SQL_ASCII") != 0)
        throw DbError(QStringLiteral("The PostgreSQL connection handed over uses the client "
                                     "encoding %1; the library needs UTF8")
                          .arg(QString::fromLatin1(name)));
    return std::unique_ptr<Connection>(new PgConnection(conn, false));
}

std::unique_ptr<Connection> PgConnection::open(const QString& uri, bool readOnly) {
    const QByteArray u = uri.toUtf8();
    const char* const keys[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    const char* const values[] = {u.constData(), "UTF8", "pendrec", nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (!conn)
        throw DbError(QStringLiteral("Cannot connect to the PostgreSQL server: out of memory"));
    if (PQstatus(conn) != CONNECTION_OK) {
        QString msg = clientMessage(PQerrorMessage(conn));
        PQfinish(conn);
        const QString password = uriPassword(uri);
        if (!password.isEmpty())
            msg.replace(password, QStringLiteral("***"));
        throw DbError(QStringLiteral("Cannot connect to the PostgreSQL server '%1': %2")
                          .arg(maskUriPassword(uri), msg));
    }
    std::unique_ptr<PgConnection> c(new PgConnection(conn, true));
    if (readOnly)
        c->simple("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    return c;
}

PgConnection::~PgConnection() {
    releaseTexts();
    if (owned()) {
        PQfinish(conn_);
        return;
    }
    // The host's session outlives this object: leave nothing of ours prepared in it.
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE)
        for (const QByteArray& name : std::as_const(prepared_))
            runQuietly(("DEALLOCATE " + name).constData());
}

std::shared_ptr<PreparedText> PgConnection::newPreparedText() {
    return std::make_shared<PreparedText>();
}

std::unique_ptr<Statement> PgConnection::statement(std::shared_ptr<PreparedText> text, int index,
                                                   bool rows) {
    // Only a query can feed a cursor.
    const QString& sql = text->translation.statements[size_t(index)];
    const QString head = sql.trimmed().left(7).toUpper();
    const bool query =
        head.startsWith(QLatin1String("SELECT")) || head.startsWith(QLatin1String("WITH")) ||
        head.startsWith(QLatin1String("VALUES")) || head.startsWith(QLatin1String("("));
    return std::make_unique<PgStatement>(*this, std::move(text), index, rows && query);
}

bool PgConnection::inTransaction() const {
    return PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

void PgConnection::simple(const char* sql) {
    Result r(PQexec(conn_, sql));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw DbError(errorOf(r.get()));
}

void PgConnection::runQuietly(const char* sql) noexcept {
    PQclear(PQexec(conn_, sql));
}

// A transaction of its own when none is open (a savepoint needs one), else a savepoint nested
// in the host's transaction.
void PgConnection::beginUnit() {
    unitOwnsTransaction_ = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    simple(unitOwnsTransaction_ ? "BEGIN" : "SAVEPOINT pendrec_block");
    ++unitDepth_;
}

void PgConnection::commitUnit() {
    simple(unitOwnsTransaction_ ? "COMMIT" : "RELEASE SAVEPOINT pendrec_block");
    --unitDepth_;
}

void PgConnection::rollbackUnit() noexcept {
    --unitDepth_;
    if (unitOwnsTransaction_) {
        runQuietly("ROLLBACK");
    } else {
        runQuietly("ROLLBACK TO SAVEPOINT pendrec_block");
        runQuietly("RELEASE SAVEPOINT pendrec_block");
    }
}

void PgConnection::loadExtension(const QString&) {}

QString PgConnection::lastError() const {
    return clientMessage(PQerrorMessage(conn_));
}

QString PgConnection::errorOf(const pg_result* cr) const {
    auto* r = const_cast<PGresult*>(cr);
    if (r) {
        // The primary message alone: a routine's "ORA-nnnnn: ..." text reaches the user as the
        // routine wrote it, without severity, detail or context lines.
        if (const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY))
            return QString::fromUtf8(primary);
        const QString m = clientMessage(PQresultErrorMessage(r));
        if (!m.isEmpty())
            return m;
    }
    const QString m = lastError();
    return m.isEmpty() ? QStringLiteral("The PostgreSQL server did not answer") : m;
}

pg_result* PgConnection::prepareTyped(const char* name, const QByteArray& sql,
                                      std::vector<unsigned>& types) {
    static const QRegularExpression param(QStringLiteral("\\$(\\d+)"));
    for (;;) {
        PGresult* r = PQprepare(conn_, name, sql.constData(), int(types.size()), types.data());
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        // indeterminate_datatype, or ambiguous_parameter for a parameter used more than once
        if (PQresultStatus(r) == PGRES_COMMAND_OK ||
            (qstrcmp(state, "42P18") != 0 && qstrcmp(state, "42P08") != 0))
            return r;
        const auto m =
            param.match(QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)));
        const size_t n = m.hasMatch() ? m.captured(1).toUInt() : 0;
        // Inside a transaction the failure aborted it: the caller's savepoint undoes that.
        if (n == 0 || n > types.size() || types[n - 1] != 0 ||
            PQtransactionStatus(conn_) == PQTRANS_INERROR)
            return r;
        PQclear(r);
        types[n - 1] = 25; // text
    }
}

pg_result* PgConnection::execute(const QByteArray& sql, const std::vector<PgParam>& params,
                                 bool prepared) {
    const int n = int(params.size());
    const size_t count = params.size();
    std::vector<Oid> types(count);
    std::vector<const char*> values(count);
    std::vector<int> lengths(count), formats(count);
    for (int i = 0; i < n; ++i) {
        const PgParam& p = params[size_t(i)];
        types[size_t(i)] = p.type;
        values[size_t(i)] = p.null ? nullptr : p.value.constData();
        lengths[size_t(i)] = int(p.value.size());
        formats[size_t(i)] = p.format;
    }
    if (!prepared)
        return PQexecParams(conn_, sql.constData(), n, types.data(), values.data(), lengths.data(),
                            formats.data(), 0);
    QByteArray key = sql;
    key.append('\0');
    key.append(reinterpret_cast<const char*>(types.data()), qsizetype(n * sizeof(Oid)));
    QByteArray name = prepared_.value(key);
    if (name.isEmpty()) {
        if (prepared_.size() >= kMaxPrepared) {
            for (const QByteArray& old : std::as_const(prepared_))
                runQuietly(("DEALLOCATE " + old).constData());
            prepared_.clear();
        }
        name = "pendrec_p" + QByteArray::number(nextName++);
        PGresult* r = prepareTyped(name.constData(), sql, types);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            return r;
        PQclear(r);
        prepared_.insert(key, name);
    }
    return PQexecPrepared(conn_, name.constData(), n, values.data(), lengths.data(), formats.data(),
                          0);
}

PgConnection::Result PgConnection::run(const QByteArray& sql, const std::vector<PgParam>& params,
                                       bool prepared) {
    const bool guard = unitDepth_ == 0 && PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    if (guard)
        simple("SAVEPOINT pendrec_statement");
    Result r(execute(sql, params, prepared));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const QString msg = errorOf(r.get());
        if (guard) {
            runQuietly("ROLLBACK TO SAVEPOINT pendrec_statement");
            runQuietly("RELEASE SAVEPOINT pendrec_statement");
        }
        const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        throw DbError(msg, QString(), state ? int(strtol(state, nullptr, 36)) : 0);
    }
    if (guard)
        simple("RELEASE SAVEPOINT pendrec_statement");
    return r;
}

void PgConnection::inferTypes(const QByteArray& sql, std::vector<PgParam>& params) {
    std::vector<Oid> types;
    bool untyped = false;
    for (const PgParam& p : params) {
        types.push_back(p.type);
        untyped = untyped || p.type == 0;
    }
    if (!untyped)
        return;
    QByteArray key = sql;
    key.append('\0');
    key.append(reinterpret_cast<const char*>(types.data()), qsizetype(types.size() * sizeof(Oid)));
    auto it = inferred_.find(key);
    if (it == inferred_.end()) {
        const bool guard = unitDepth_ == 0 && PQtransactionStatus(conn_) == PQTRANS_INTRANS;
        if (guard)
            simple("SAVEPOINT pendrec_statement");
        Result prepared(prepareTyped("", sql, types));
        Result described(PQresultStatus(prepared.get()) == PGRES_COMMAND_OK
                             ? PQdescribePrepared(conn_, "")
                             : nullptr);
        const pg_result* failed = described ? nullptr : prepared.get();
        if (described && PQresultStatus(described.get()) != PGRES_COMMAND_OK)
            failed = described.get();
        if (failed) {
            const QString msg = errorOf(failed);
            if (guard) {
                runQuietly("ROLLBACK TO SAVEPOINT pendrec_statement");
                runQuietly("RELEASE SAVEPOINT pendrec_statement");
            }
            throw DbError(msg);
        }
        if (guard)
            simple("RELEASE SAVEPOINT pendrec_statement");
        if (inferred_.size() >= kMaxPrepared)
            inferred_.clear();
        std::vector<unsigned> found;
        for (int i = 0; i < PQnparams(described.get()); ++i)
            found.push_back(PQparamtype(described.get(), i));
        it = inferred_.insert(key, found);
    }
    for (size_t i = 0; i < params.size() && i < it->size(); ++i)
        if (params[i].type == 0)
            params[i].type = (*it)[i];
}

QByteArray PgConnection::newCursorName() {
    return "pendrec_c" + QByteArray::number(nextName++);
}

PgConnection::Result PgConnection::callWithTexts(const char* sql, const QString& first,
                                                 const QByteArray& second) {
    std::vector<PgParam> params(2);
    params[0].null = params[1].null = false;
    params[0].value = first.toUtf8();
    params[1].value = second;
    params[0].type = params[1].type = 25; // text
    return run(sql, params, false);
}

// The ERP's routine `sql` (name, proof), the password proven by answering the server's challenge
// (sys.desafio): the password never reaches the server, nor its statement log.
PgConnection::Result PgConnection::prove(const char* kind, const char* sql, const QString& name,
                                         const QString& password) {
    Result challenge =
        callWithTexts("SELECT sys.desafio($1, $2)", QString::fromLatin1(kind), name.toUtf8());
    const QByteArray text = PQntuples(challenge.get()) > 0 && !PQgetisnull(challenge.get(), 0, 0)
                                ? QByteArray(PQgetvalue(challenge.get(), 0, 0))
                                : QByteArray();
    const QByteArray answer = pgChallengeAnswer(text, password);
    if (answer.isEmpty())
        throw DbError(QStringLiteral("The server's login challenge is malformed"));
    return callWithTexts(sql, name, answer);
}

void PgConnection::login(const QString& user, const QString& password) {
    static const char sql[] = "SELECT sys.login($1, $2)";
    try {
        prove("USUARIO", sql, user, password);
    } catch (const DbError& e) {
        // A database without the login routines (a plain one) accepts anyone.
        if (e.driverCode() == int(strtol(kUndefinedFunction, nullptr, 36)) &&
            (e.message().contains(QLatin1String("sys.desafio")) ||
             e.message().contains(QLatin1String("sys.login"))))
            return;
        throw DbError(e.message(), QString::fromLatin1(sql), e.driverCode());
    }
}

void PgConnection::setRole(const QString& role, const QString& password) {
    trace(OracleDialect::setRoleText(role, password), Params());
    proveRole(role, password);
}

PgConnection::Result PgConnection::proveRole(const QString& role, const QString& password) {
    return prove("ROLE", "SELECT sys.set_role($1, $2)", role, password);
}

} // namespace pendrec::db
