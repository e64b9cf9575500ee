#pragma once

#include <QString>

// The server's own short visits to the ERP database: is it answering, and does a login hold.
// Each visit opens its own connection and closes it, so that no ERP session outlives its
// check; the reports themselves run in pendrec-host children with their own connections.
class ErpDatabase {
public:
    explicit ErpDatabase(QString database) : database_(std::move(database)) {}

    // True when the database answers a trivial statement.
    bool answers() const;
    // Checks a user and password with the ERP's own login routine (SYS.LOGIN on SQLite, the
    // challenge of sys.login on PostgreSQL). An unknown user and a wrong password give the same
    // false; `failure`, when given, gets the reason for the server's own log (never a password).
    bool login(const QString& user, const QString& password, QString* failure = nullptr) const;
    // Puts a SQLite file in write-ahead-log mode, so that readers (the report runs) and a writer
    // do not block each other. Nothing to do on PostgreSQL. Throws std::runtime_error.
    void useWriteAheadLog() const;

private:
    bool postgresql() const;

    QString database_;
};
