#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The type-ahead of the form's code fields: the report window's own picker queries (FiltroSql),
// run as the logged-in user on a connection of their own, filtered by what was typed. The typed
// text reaches the database only as a bound parameter; the field name picks one query of a
// fixed table.
class LookupSearch {
public:
    struct Item {
        QString code;
        QString description;
    };
    static constexpr int kMostItems = 20;
    static constexpr int kLongestText = 40;

    // True for a code field that has a picker.
    static bool knows(const QString& field);
    // With `delegatedUser`, user and password are the server's own ERP login, which opens the
    // session as that user through the ERP's delegated login (the API holds no password).

    // Items whose description contains `text` (any case), at most kMostItems. Throws
    // std::runtime_error (login refused, database failure).
    static QList<Item> search(const QString& database, const QString& user,
                              const QByteArray& password, const QString& field, const QString& text,
                              const QString& delegatedUser = QString());
    // The companies the user may choose in "Empresa" and "Empresa Local": the report window's
    // own list of its company boxes (code, shown text), "<Todas>" with code 0 among them.
    // Throws std::runtime_error (login refused, database failure).
    static QList<Item> companies(const QString& database, const QString& user,
                                 const QByteArray& password,
                                 const QString& delegatedUser = QString());
};
