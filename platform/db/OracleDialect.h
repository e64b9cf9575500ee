#pragma once

#include <QString>
#include <vector>

namespace pendrec::db {

// The SQL dialect a translation is written in.
enum class SqlTarget { Sqlite, Postgresql };

// What one statement of the Oracle dialect becomes on the target database.
struct Translation {
    std::vector<QString> statements; // one, or one per statement of an anonymous block
    bool block = false;              // BEGIN ... END: statements run in turn as one unit, no rows
    bool transactionEnd = false;     // COMMIT / ROLLBACK: nothing to do outside a transaction
    int passwordIndex = 0;           // placeholder number that carries a password, or 0
    QString password;                // bound at passwordIndex; never part of the text
    int roleIndex = 0;               // PostgreSQL: placeholder number that carries the role
    QString role;                    // bound at roleIndex
};

// Translates the Oracle SQL the library speaks into SQLite or PostgreSQL SQL. Input has its
// parameters already resolved to ?N placeholders (see ParamParser); PostgreSQL's are $N. Throws
// DbError (message only) for text it rejects, such as "(+)" outer joins.
class OracleDialect {
public:
    static Translation translate(const QString& sql, SqlTarget target = SqlTarget::Sqlite);

    // The names Oracle gives the columns of a select: the alias, the column of a dotted name,
    // or the expression without its blanks, in upper case unless quoted. Empty when the select
    // list holds a * (the database knows the columns then).
    static QStringList selectColumnNames(const QString& sql);

    // True for SET ROLE ... IDENTIFIED BY ...: such a text is never quoted in errors or logs.
    static bool carriesPassword(const QString& sql);
    // The text with the password of SET ROLE ... IDENTIFIED BY replaced by "***": everything
    // from the password to the end of the statement, as an unquoted password may span tokens.
    static QString maskPasswords(const QString& sql);
    // SET ROLE role IDENTIFIED BY "password": the password as a quoted identifier, so that any
    // text Oracle accepts in a password (leading digit, blanks, quotes, "--") stays one token.
    // Throws DbError, without the value, for a password Oracle cannot take (empty, or holding a
    // double quote).
    static QString setRoleText(const QString& role, const QString& password);

    // Private SQL functions the translation calls (registered on every connection).
    static constexpr const char* kUpper = "ORA_UPPER";
    static constexpr const char* kLower = "ORA_LOWER";
    static constexpr const char* kSubstr = "ORA_SUBSTR";
    static constexpr const char* kToChar = "ORA_TO_CHAR";
    static constexpr const char* kToDate = "ORA_TO_DATE";
    static constexpr const char* kToNumber = "ORA_TO_NUMBER";
    static constexpr const char* kTrunc = "ORA_TRUNC";
    static constexpr const char* kLpad = "ORA_LPAD";
    static constexpr const char* kRpad = "ORA_RPAD";
    // LIKE pattern (and ESCAPE character) as a GLOB pattern: GLOB compares case-sensitively
    // on every connection, whatever the host's PRAGMA case_sensitive_like says.
    static constexpr const char* kLikeGlob = "ORA_LIKE_GLOB";
};

} // namespace pendrec::db
