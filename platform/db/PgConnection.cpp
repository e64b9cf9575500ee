#include "platform/db/PgConnection_p.h"

#include "platform/db/DbError.h"
#include "platform/db/DbUsageError.h"
#include "platform/db/Params.h"
#include "platform/db/PgPasswordProof_p.h"
#include "platform/db/PgStatement_p.h"
#include "platform/db/PgValue_p.h"

#include <QThread>
#include <QTimer>
#include <atomic>
#include <libpq-fe.h>

namespace pendrec::db {

namespace {

std::atomic<quint64> nextName{1};
constexpr int kMaxPrepared = 256;
constexpr const char* kUndefinedFunction = "42883";
constexpr const char* kInvalidStatementName = "26000";

// A prepared statement's cache key: its text and its parameters' types.
QByteArray preparedKey(const QByteArray& sql, const std::vector<PgParam>& params) {
    QByteArray key = sql;
    key.append('\0');
    for (const PgParam& p : params)
        key.append(reinterpret_cast<const char*>(&p.type), qsizetype(sizeof p.type));
    return key;
}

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

std::unique_ptr<Connection> PgConnection::attach(void* handle) {
    if (!handle)
        throw DbUsageError(QStringLiteral("Cannot attach a null database handle"));
    // Taken as the PGconn the deployment declares; only libpq is asked about it.
    if (PQstatus(static_cast<PGconn*>(handle)) != CONNECTION_OK)
        throw DbError(QStringLiteral("The database handle handed over is not an open PostgreSQL "
                                     "connection (PENDREC_DB_DRIVER is postgresql)"));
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
    // As a file's connection of our own waits (SqliteConnection::kBusyTimeoutMs), a wait for
    // another session's lock ends; a limit the deployment set (URI options, PGOPTIONS, the
    // role's or database's settings) is kept. A host's session keeps its own.
    const QByteArray wait = "SELECT set_config('lock_timeout', '" +
                            QByteArray::number(kLockTimeoutMs) +
                            "ms', false) WHERE current_setting('lock_timeout') = '0'";
    c->simple(wait.constData());
    if (readOnly)
        c->simple("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    return c;
}

PgConnection::~PgConnection() {
    releaseTexts();
    endCursorTransaction();
    if (owned()) {
        PQfinish(conn_);
        return;
    }
    // The host's session outlives this object: leave nothing of ours prepared in it.
    deallocatePrepared();
}

void PgConnection::deallocatePrepared() noexcept {
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    if (prepared_.isEmpty() || PQstatus(conn_) != CONNECTION_OK ||
        (status != PQTRANS_IDLE && status != PQTRANS_INTRANS)) {
        prepared_.clear();
        return;
    }
    // Only those still there: a host that reset its session (DISCARD ALL, DEALLOCATE ALL) took
    // them already, and deallocating a missing one fails, which would abort a host's transaction.
    QByteArray names = "{";
    for (const QByteArray& name : std::as_const(prepared_))
        names += name + ',';
    names.back() = '}';
    prepared_.clear();
    const char* values[] = {names.constData()};
    Result r(PQexecParams(conn_,
                          "SELECT name FROM pg_prepared_statements WHERE name = ANY($1::text[])", 1,
                          nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        return;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        runQuietly(QByteArray("DEALLOCATE ").append(PQgetvalue(r.get(), i, 0)).constData());
}

std::shared_ptr<PreparedText> PgConnection::newPreparedText() {
    return std::make_shared<PreparedText>();
}

std::unique_ptr<Statement> PgConnection::statement(std::shared_ptr<PreparedText> text, int index,
                                                   RowReading rows) {
    // Only a query can feed a cursor.
    const QString& sql = text->translation.statements[size_t(index)];
    const QString head = sql.trimmed().left(7).toUpper();
    const bool query =
        head.startsWith(QLatin1String("SELECT")) || head.startsWith(QLatin1String("WITH")) ||
        head.startsWith(QLatin1String("VALUES")) || head.startsWith(QLatin1String("("));
    return std::make_unique<PgStatement>(*this, std::move(text), index,
                                         query ? rows : RowReading::None);
}

quint64 PgConnection::holdCursorTransaction() {
    if (cursorTransaction_ != 0) {
        ++cursorTransactionUsers_;
        return cursorTransaction_;
    }
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
        return 0;
    simple("BEGIN");
    cursorTransaction_ = ++cursorTransactions_;
    cursorTransactionUsers_ = 1;
    // At the latest when control returns to the event loop: the host may then use its
    // connection, and must find no transaction of ours on it. A cursor still open is then kept
    // by its HOLD, computed whole at the commit.
    // (Only a thread that runs an event loop can be told; elsewhere the cursor ends it.)
    if (QThread::currentThread()->loopLevel() > 0)
        QTimer::singleShot(0,
                           [this, alive = std::weak_ptr<int>(alive_), which = cursorTransaction_] {
                               if (!alive.expired() && cursorTransaction_ == which)
                                   endCursorTransaction();
                           });
    return cursorTransaction_;
}

void PgConnection::releaseCursorTransaction(quint64 which) noexcept {
    if (which == 0 || which != cursorTransaction_ || --cursorTransactionUsers_ > 0)
        return;
    endCursorTransaction();
}

void PgConnection::endCursorTransaction() noexcept {
    if (cursorTransaction_ == 0)
        return;
    cursorTransaction_ = 0;
    cursorTransactionUsers_ = 0;
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    if (status == PQTRANS_INTRANS)
        runQuietly("COMMIT");
    else if (status == PQTRANS_INERROR)
        runQuietly("ROLLBACK");
}

bool PgConnection::inTransaction() const {
    return PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

void PgConnection::simple(const char* sql) {
    Result r(PQexec(conn_, sql));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw errorOf(r.get());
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

PgDateStyle PgConnection::dateStyle() const {
    return PgDateStyle::fromParameter(PQparameterStatus(conn_, "DateStyle"));
}

QString PgConnection::lastError() const {
    return clientMessage(PQerrorMessage(conn_));
}

DbError PgConnection::errorOf(const pg_result* cr) const {
    auto* r = const_cast<PGresult*>(cr);
    QString message;
    QString state = QString::fromLatin1(r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : "");
    // A failure libpq makes itself carries no SQLSTATE, and its words are in the client's
    // language: a connection lost on the way is worded by its code all the same.
    if (state.isEmpty() && PQstatus(conn_) == CONNECTION_BAD)
        state = QStringLiteral("08006");
    // The primary message alone: a routine's "ORA-nnnnn: ..." text reaches the user as the
    // routine wrote it, without severity, detail or context lines.
    if (const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr)
        message = QString::fromUtf8(primary);
    if (message.isEmpty() && r)
        message = clientMessage(PQresultErrorMessage(r));
    if (message.isEmpty())
        message = lastError();
    if (message.isEmpty())
        message = QStringLiteral("The PostgreSQL server did not answer");
    // The ERP words errors by Oracle's codes; the server's message is in the server's language,
    // its SQLSTATE is not.
    const QString oracle = oracleCodeOf(state);
    if (!oracle.isEmpty() && !message.startsWith(QLatin1String("ORA-")))
        message = oracle + QStringLiteral(": ") + message;
    return DbError(message, QString(), state.isEmpty() ? 0 : int(state.toInt(nullptr, 36)), state);
}

QString PgConnection::oracleCodeOf(const QString& sqlState) {
    static const QHash<QString, QString> codes = {
        {QStringLiteral("23505"), QStringLiteral("ORA-00001")}, // unique violation
        {QStringLiteral("23503"), QStringLiteral("ORA-02291")}, // foreign key violation
        {QStringLiteral("23502"), QStringLiteral("ORA-01400")}, // not null violation
        {QStringLiteral("55P03"), QStringLiteral("ORA-00054")}, // lock not available
        {QStringLiteral("40P01"), QStringLiteral("ORA-00060")}, // deadlock
        {QStringLiteral("42P01"), QStringLiteral("ORA-00942")}, // no such table or view
        {QStringLiteral("42703"), QStringLiteral("ORA-00904")}, // no such column
        {QStringLiteral("42883"), QStringLiteral("ORA-00904")}, // no such function
        {QStringLiteral("42601"), QStringLiteral("ORA-00933")}, // syntax error
        {QStringLiteral("42501"), QStringLiteral("ORA-01031")}, // insufficient privileges
        {QStringLiteral("22P02"), QStringLiteral("ORA-01722")}, // not a number
        {QStringLiteral("22007"), QStringLiteral("ORA-01861")}, // not a date
        {QStringLiteral("22008"), QStringLiteral("ORA-01843")}, // date out of range
        {QStringLiteral("22012"), QStringLiteral("ORA-01476")}, // division by zero
        {QStringLiteral("57P01"), QStringLiteral("ORA-03113")}, // session ended by the server
        {QStringLiteral("57P02"), QStringLiteral("ORA-03113")},
        {QStringLiteral("57P03"), QStringLiteral("ORA-03113")},
        {QStringLiteral("08000"), QStringLiteral("ORA-03113")}, // connection lost
        {QStringLiteral("08003"), QStringLiteral("ORA-03114")},
        {QStringLiteral("08006"), QStringLiteral("ORA-03113")},
    };
    return codes.value(sqlState);
}

namespace {
// The result of the statement just sent. libpq 15 replaces a server's error with one of its own
// ("server closed the connection unexpectedly", no SQLSTATE) when the server closes the
// connection right after sending it, as it does when it ends the session: the server's error,
// which carries the SQLSTATE that words it, is kept instead.
pg_result* awaitResult(PGconn* conn) {
    PGresult* kept = nullptr;
    while (PGresult* r = PQgetResult(conn)) {
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR &&
            PQresultErrorField(kept, PG_DIAG_SQLSTATE)) {
            PQclear(r);
            continue;
        }
        PQclear(kept);
        kept = r;
    }
    return kept ? kept : PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR);
}
} // namespace

pg_result* PgConnection::execute(const QByteArray& sql, const std::vector<PgParam>& params,
                                 bool prepared, bool* reused) {
    *reused = false;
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
        return PQsendQueryParams(conn_, sql.constData(), n, types.data(), values.data(),
                                 lengths.data(), formats.data(), 0)
                   ? awaitResult(conn_)
                   : PQmakeEmptyPGresult(conn_, PGRES_FATAL_ERROR);
    const QByteArray key = preparedKey(sql, params);
    QByteArray name = prepared_.value(key);
    *reused = !name.isEmpty();
    if (name.isEmpty()) {
        if (prepared_.size() >= kMaxPrepared)
            deallocatePrepared();
        name = "pendrec_p" + QByteArray::number(nextName++);
        PGresult* r = PQprepare(conn_, name.constData(), sql.constData(), n, types.data());
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            return r;
        PQclear(r);
        prepared_.insert(key, name);
    }
    return PQsendQueryPrepared(conn_, name.constData(), n, values.data(), lengths.data(),
                               formats.data(), 0)
               ? awaitResult(conn_)
               : PQmakeEmptyPGresult(conn_, PGRES_FATAL_ERROR);
}

PgConnection::Result PgConnection::run(const QByteArray& sql, const std::vector<PgParam>& params,
                                       bool prepared) {
    // A statement prepared before may be gone (below): inside a block too it then runs in a
    // savepoint of its own, so that it can be prepared once more.
    if (PQstatus(conn_) == CONNECTION_BAD) {
        // Gone before this statement: nothing was sent (Oracle's "not connected").
        const QString words = lastError();
        const QString state = QStringLiteral("08003");
        throw DbError(oracleCodeOf(state) + QStringLiteral(": ") +
                          (words.isEmpty() ? QStringLiteral("no connection to the server") : words),
                      QString(), int(state.toInt(nullptr, 36)), state);
    }
    const bool guard =
        PQtransactionStatus(conn_) == PQTRANS_INTRANS &&
        (unitDepth_ == 0 || (prepared && prepared_.contains(preparedKey(sql, params))));
    if (guard)
        simple("SAVEPOINT pendrec_statement");
    bool reused = false;
    Result r(execute(sql, params, prepared, &reused));
    if (reused &&
        qstrcmp(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE), kInvalidStatementName) == 0) {
        // The host reset its session (DISCARD ALL, DEALLOCATE ALL, as poolers and frameworks
        // do): every statement prepared before is gone, not just this one.
        if (guard)
            runQuietly("ROLLBACK TO SAVEPOINT pendrec_statement");
        prepared_.clear();
        r.reset(execute(sql, params, prepared, &reused));
    }
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const DbError error = errorOf(r.get());
        if (guard) {
            runQuietly("ROLLBACK TO SAVEPOINT pendrec_statement");
            runQuietly("RELEASE SAVEPOINT pendrec_statement");
        }
        throw error;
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
    const QByteArray key = preparedKey(sql, params);
    auto it = inferred_.find(key);
    if (it == inferred_.end()) {
        const bool guard = unitDepth_ == 0 && PQtransactionStatus(conn_) == PQTRANS_INTRANS;
        if (guard)
            simple("SAVEPOINT pendrec_statement");
        Result prepared(PQprepare(conn_, "", sql.constData(), int(types.size()), types.data()));
        Result described(PQresultStatus(prepared.get()) == PGRES_COMMAND_OK
                             ? PQdescribePrepared(conn_, "")
                             : nullptr);
        const pg_result* failed = described ? nullptr : prepared.get();
        if (described && PQresultStatus(described.get()) != PGRES_COMMAND_OK)
            failed = described.get();
        if (failed) {
            const DbError error = errorOf(failed);
            if (guard) {
                runQuietly("ROLLBACK TO SAVEPOINT pendrec_statement");
                runQuietly("RELEASE SAVEPOINT pendrec_statement");
            }
            throw error;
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
        if (e.sqlState() == QLatin1String(kUndefinedFunction) &&
            (e.message().contains(QLatin1String("sys.desafio")) ||
             e.message().contains(QLatin1String("sys.login"))))
            return;
        throw DbError(e.message(), QString::fromLatin1(sql), e.driverCode(), e.sqlState());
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
