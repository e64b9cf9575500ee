/*
 * Opens a fresh ERP login for each lookup, runs its queries there and returns code and name pairs.
 * search() finds the field's row in a fixed table, asks whether the user is restricted, and
 * filters that picker's query by description; companies() runs one fixed query without a filter.
 * Both keep the same order: take the shared lock, log in through UserSession, attach the
 * connection under a new alias, query, close, detach. A database given as a PostgreSQL URI goes
 * through libpq, and any other string is opened as a SQLite file.
 */
#include "server/web/LookupSearch.h"

#include "erp/pg/KovraErpPg.h"
#include "erp/sqlite/KovraErp.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "reports/pendente_receber_v2/FiltroSql.h"

#include <QAtomicInteger>
#include <QFile>
#include <QMutex>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace FiltroSql = pendrec::pendentes::FiltroSql;

namespace {

// One row of the picker table. The code and description columns must be among the output columns
// of the query that sql builds, because search() selects both from it as a subquery.
struct Picker {
    const char* field;
    // Called anew for each search, since the text can depend on the user's restriction; pickers
    // that do not depend on it ignore the argument.
    std::function<QString(bool restricted)> sql;
    const char* code;        // column of the code the field takes
    const char* description; // column searched and shown
};

// The document label only names a column of the pickers that is not read here.
const QString kDocumento = QStringLiteral("CNPJ");

// Built on the first call and never changed afterwards, so the row pointers that pickerOf()
// returns stay valid for the life of the program.
const std::vector<Picker>& pickers() {
    static const std::vector<Picker> table = {
        {"NumEdit1", [](bool r) { return FiltroSql::pesquisaRegiao(r); }, "Região", "Nome"},
        {"NumEdit2", [](bool r) { return FiltroSql::pesquisaAgente(r, 0); }, "Código Representante",
         "Razão Social"},
        {"edtGrupo", [](bool) { return FiltroSql::pesquisaGrupo(); }, "Código", "Descrição"},
        {"edtConta", [](bool) { return FiltroSql::pesquisaConta(0, false, 0); }, "Código",
         "Descrição"},
        {"edtMatriz", [](bool r) { return FiltroSql::pesquisaMatriz(r, kDocumento); }, "Código",
         "Matriz"},
        {"edtCliente", [](bool r) { return FiltroSql::pesquisaCliente(r, nullptr, kDocumento); },
         "Código", "Razão Social"},
        {"edtMoeda", [](bool) { return FiltroSql::pesquisaMoeda(); }, "Código", "Descrição"},
        {"NumEdtBordero", [](bool) { return FiltroSql::pesquisaBordero(0); }, "Borderô",
         "Tipo Entidade"},
        {"EDT_Instrucao", [](bool) { return FiltroSql::pesquisaInstrucao(); }, "Código",
         "Descrição"},
    };
    return table;
}

// Exact, case-sensitive match on the field name; null means that the field has no picker.
const Picker* pickerOf(const QString& field) {
    for (const Picker& p : pickers())
        if (field == QLatin1String(p.field))
            return &p;
    return nullptr;
}

// A logged-in ERP session of the user, with the role set as the report's own runs have it.
class UserSession {
public:
    UserSession(const QString& database, const QString& user, const QByteArray& password,
                const QString& delegatedUser) {
        // When the variable is unset or empty, the role step is skipped on both kinds of database.
        const QByteArray role = qgetenv("KOVRA_ROLE_PASSWORD");
        if (database.startsWith(QLatin1String("postgresql://")) ||
            database.startsWith(QLatin1String("postgres://"))) {
            const QByteArray uri = database.toUtf8();
            // With the last argument of PQconnectdbParams at 1, the URI under dbname is expanded
            // into its own settings. Later keys win over it, so the encoding is UTF8 whatever the
            // URI says, while the fallback application name counts only if the URI sets none.
            const char* const keys[] = {"dbname", "client_encoding", "fallback_application_name",
                                        nullptr};
            const char* const values[] = {uri.constData(), "UTF8", "pendrec-server", nullptr};
            pg_ = PQconnectdbParams(keys, values, 1);
            if (PQstatus(pg_) != CONNECTION_OK)
                throw std::runtime_error("cannot connect to the database");
            // The order is login, then the delegated user if there is one, then the role. The
            // SQLite branch below keeps the same order.
            kovra::erpLogin(pg_, user.toStdString(), password.toStdString());
            if (!delegatedUser.isEmpty())
                kovra::erpDelegatedLogin(pg_, delegatedUser.toStdString(), "api");
            if (!role.isEmpty())
                kovra::erpSetRole(pg_, "KOVRA_USER", role.toStdString());
            return;
        }
        // Opened without the create flag, so a wrong path is an error and does not leave a new
        // empty database behind.
        if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the database");
        // Before the first read: a lock another program holds for a moment is waited for.
        sqlite3_busy_timeout(db_, kovra::busyTimeoutMs);
        // Must come before the exec() calls: the quoted names such as SYS.LOGIN are called there
        // as SQL functions of this connection.
        if (kovra::registerRoutines(db_) != SQLITE_OK)
            throw std::runtime_error("cannot open the database");
        exec("SELECT \"SYS.LOGIN\"(?, ?)", {user.toUtf8(), password});
        if (!delegatedUser.isEmpty())
            exec("SELECT \"SYS.LOGIN_DELEGADO\"(?, 'api')", {delegatedUser.toUtf8()});
        if (!role.isEmpty())
            exec("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', ?)", {role});
    }
    ~UserSession() {
        if (db_)
            sqlite3_close(db_);
        if (pg_)
            PQfinish(pg_);
    }
    // Just one of the two handles is set after construction, and it picks the overload. The
    // Database only borrows the connection, which this session closes, so the session must outlive
    // it.
    void attachTo(pendrec::db::Database& d) const {
        if (pg_)
            d.attach(pg_);
        else
            d.attach(db_);
    }

private:
    // Runs one statement with its arguments bound in order, counting from 1. The statement is
    // finalized before the result is judged, so it is released on refusal too. A row and a plain
    // end both count as success.
    void exec(const char* sql, std::initializer_list<QByteArray> args) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        int i = 0;
        for (const QByteArray& a : args)
            sqlite3_bind_text(st, ++i, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error("the login was refused");
    }

    sqlite3* db_ = nullptr;
    pg_conn* pg_ = nullptr;
};

// The database engine's alias registry is shared and unguarded: searches (on worker threads)
// and the companies' list (on the server's thread) use it one at a time.
QMutex& engineLock() {
    static QMutex lock;
    return lock;
}

} // namespace

bool LookupSearch::knows(const QString& field) {
    return pickerOf(field) != nullptr;
}

QList<LookupSearch::Item> LookupSearch::search(const QString& database, const QString& user,
                                               const QByteArray& password, const QString& field,
                                               const QString& text, const QString& delegatedUser) {
    const Picker* picker = pickerOf(field);
    if (!picker)
        throw std::runtime_error("no picker for this field");
    // Held until return, so the login and the queries of one lookup finish before another begins.
    const QMutexLocker oneAtATime(&engineLock());
    // Declared before db, so that even when an exception unwinds the function, db is destroyed
    // first and the connection after it.
    UserSession session(database, user, password, delegatedUser);
    static QAtomicInteger<int> serial;
    // The growing number gives each search its own name in the engine's registry: Busca_1, Busca_2
    // and so on.
    const QString alias = QStringLiteral("Busca_%1").arg(++serial);
    pendrec::db::Database db(alias);
    session.attachTo(db);
    // The window's permission query: a user who may not see every region is restricted.
    pendrec::db::Query permission(alias);
    permission.setSql(QStringLiteral(
        "SELECT VISUALIZAR_REGIOES FROM KOVRA_RH.FUNCIONARIO WHERE USERNAME = USER"));
    permission.open();
    // Falls to the restricted side: no employee row, or any value other than 1, limits what the
    // pickers list.
    const bool restricted = permission.eof() || permission.field(0).asFloat() != 1;
    permission.close();

    // The table holds UTF-8 text with accents and spaces, such as Razão Social, hence fromUtf8 and
    // the pass through identificador.
    const QString code = FiltroSql::identificador(QString::fromUtf8(picker->code));
    const QString description = FiltroSql::identificador(QString::fromUtf8(picker->description));
    pendrec::db::Query q(alias);
    q.setSql(QStringLiteral("SELECT X.%1, X.%2\n  FROM (%3) X\n WHERE UPPER(X.%2) LIKE :TEXTO\n"
                            " ORDER BY X.%2")
                 .arg(code, description, picker->sql(restricted)));
    // Both sides are upper-cased, so typing ana binds %ANA% and finds the name in any case. The
    // text is cut before the wildcards are added, so the closing one is never lost.
    q.paramByName(QStringLiteral("TEXTO"))
        .setAsString(QLatin1Char('%') + text.left(kLongestText).toUpper() + QLatin1Char('%'));
    q.open();
    QList<Item> items;
    // The limit is kept here and not in the SQL: reading stops after kMostItems rows, the first
    // ones by description.
    for (; !q.eof() && items.size() < kMostItems; q.next())
        items.append({q.field(0).asString(), q.field(1).asString()});
    // Query first, alias second, while the connection is still open; the session closes it on
    // return.
    q.close();
    db.detach();
    return items;
}

QList<LookupSearch::Item> LookupSearch::companies(const QString& database, const QString& user,
                                                  const QByteArray& password,
                                                  const QString& delegatedUser) {
    const QMutexLocker oneAtATime(&engineLock());
    UserSession session(database, user, password, delegatedUser);
    static QAtomicInteger<int> serial;
    const QString alias = QStringLiteral("Empresas_%1").arg(++serial);
    pendrec::db::Database db(alias);
    session.attachTo(db);
    pendrec::db::Query q(alias);
    q.setSql(FiltroSql::empresas());
    q.open();
    QList<Item> items;
    // The code arrives as a floating number and goes through qint64 to print as plain digits:
    // 1234567 stays 1234567, where formatting the double directly would give 1.23457e+06.
    for (; !q.eof(); q.next())
        items.append(
            {QString::number(qint64(q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat())),
             q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString()});
    q.close();
    db.detach();
    return items;
}
