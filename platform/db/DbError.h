#pragma once

#include <QString>
#include <stdexcept>

namespace pendrec::db {

// A database failure: the driver's message plus the first line of the statement that failed.
// A statement that carries a password is never quoted (statement() is then empty).
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& statementFirstLine = QString(),
            int driverCode = 0, const QString& sqlState = QString());

    const QString& message() const { return message_; }     // driver text
    const QString& statement() const { return statement_; } // first line, or empty
    int driverCode() const { return driverCode_; }
    // The server's five-character SQLSTATE (PostgreSQL), whatever language its message is in;
    // empty where the database has none (SQLite, the engine's own errors).
    const QString& sqlState() const { return sqlState_; }

private:
    QString message_;
    QString statement_;
    int driverCode_;
    QString sqlState_;
};

} // namespace pendrec::db
