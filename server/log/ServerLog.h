#pragma once

#include <QString>

// The server's log: one line per event on standard error, "pendrec-server: " first. Values in a
// line come from clients (a user name, a path), so every control character is written escaped
// (\n, \r, \t, \xNN): a value can never start a line of its own that looks like another event.
namespace ServerLog {

void write(const QString& line);
// The line as written, without its end.
QString escaped(const QString& line);

} // namespace ServerLog
