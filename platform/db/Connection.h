#pragma once

#include "platform/db/DriverKind.h"
#include "platform/db/OracleDialect.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace pendrec::db {

class Params;
class Statement;

// How a caller reads a statement's rows: not as rows at all (or all at once); lazily, as a grid
// does, which may ask for more rows at any later moment; or once forward straight through in
// one go, as a report does.
enum class RowReading { None, Lazy, Streaming };

// A translated text and what the driver keeps for it between runs (prepared statements).
struct PreparedText {
    Translation translation;
    QString source;                   // the Oracle text, parameters as ?N (when translated here)
    std::vector<QStringList> columns; // column names per statement, known once prepared
    virtual ~PreparedText() = default;
};

// One connection as the engine uses it, whatever the database: the native handle (owned, or
// borrowed from the host), the translation and statement cache, the login and role of
// connections of its own, and the SQL monitor. Each driver implements it; the SQLite driver
// is the default.
class Connection {
public:
    // Borrows a native handle of the given kind that stays open when this object goes away.
    // The handle is taken as that kind and only that library is asked about it; a handle of
    // another kind is the caller's error. Throws DbUsageError for a null handle and DbError
    // for one that library does not report as an open connection.
    static std::unique_ptr<Connection> attach(DriverKind kind, void* handle);
    // Opens a connection of its own: a postgresql:// URI connects to that server; anything
    // else names an SQLite database file (never created).
    static std::unique_ptr<Connection> open(const QString& server, bool readOnly);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual DriverKind kind() const = 0;
    virtual void* nativeHandle() const = 0;
    bool owned() const { return owned_; }
    // Distinguishes connections over the process lifetime (handles and addresses are reused).
    quint64 id() const { return id_; }

    // The translation of a text whose parameters are already ?N placeholders; cached by text,
    // except for texts that carry a password.
    std::shared_ptr<PreparedText> prepare(const QString& parsedSql);
    // A translation made by the caller (never cached).
    std::shared_ptr<PreparedText> prepareTranslation(Translation translation);
    // Statement `index` of a prepared text, ready to bind; `rows` says how the caller reads its
    // rows (a driver may then stream them through a cursor).
    virtual std::unique_ptr<Statement> statement(std::shared_ptr<PreparedText> text, int index,
                                                 RowReading rows) = 0;

    // True while a transaction is open on the connection (statements then do not commit on
    // their own).
    virtual bool inTransaction() const = 0;
    // An anonymous block's unit: its statements are all kept or all rolled back, also inside a
    // transaction the host has open.
    virtual void beginUnit() = 0;
    virtual void commitUnit() = 0;
    virtual void rollbackUnit() noexcept = 0;

    // Loads the ERP's SQLite extension; a server keeps its routines itself.
    virtual void loadExtension(const QString& path) = 0;
    // Calls the ERP's login routine (user, password) when the database provides it.
    virtual void login(const QString& user, const QString& password) = 0;
    // SET ROLE through the ERP's role routine with role and password bound, so the password is
    // never statement text; the trace shows the Oracle text with the password masked. Throws
    // DbError without the statement.
    virtual void setRole(const QString& role, const QString& password) = 0;

    // SQL monitor: appends the statement as received and its parameter values to the trace file
    // named by PENDREC_SQL_TRACE when it was set as the connection opened.
    bool tracing() const { return !traceFile_.isEmpty(); }
    void trace(const QString& text, const Params& params) const;

    // The database's message about the last failure.
    virtual QString lastError() const = 0;

protected:
    Connection(bool owned, SqlTarget target);

private:
    virtual std::shared_ptr<PreparedText> newPreparedText() = 0;
    // Drops what the driver keeps for texts still held by queries (the connection goes away).
    virtual void forget(PreparedText& text) = 0;

protected:
    // Run by a driver's destructor, while its handle is still open.
    void releaseTexts();

private:
    bool owned_;
    SqlTarget target_;
    quint64 id_;
    QString traceFile_;
    QHash<QString, std::shared_ptr<PreparedText>> cache_;
    std::vector<std::weak_ptr<PreparedText>> issued_;
};

} // namespace pendrec::db
