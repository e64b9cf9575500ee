/*
 * Builds the text that what() returns from the driver's message and the failing statement, while
 * keeping each part readable on its own.
 */
#include "platform/db/DbError.h"

namespace pendrec::db {

namespace {
std::string describe(const QString& message, const QString& statement) {
    // An empty statement adds no "Statement:" line to the text.
    if (statement.isEmpty())
        return message.toStdString();
    return (message + QStringLiteral("\nStatement: ") + statement).toStdString();
}
} // namespace

DbError::DbError(const QString& message, const QString& statementFirstLine, int driverCode,
                 const QString& sqlState)
    : std::runtime_error(describe(message, statementFirstLine)), message_(message),
      statement_(statementFirstLine), driverCode_(driverCode), sqlState_(sqlState) {}

} // namespace pendrec::db
