#pragma once

#include "platform/db/DriverKind.h"

#include <QString>
#include <memory>

namespace pendrec::db::test {

// The host's side of one database for the driver tests: a native connection made without the
// engine, holding the same small fixture on either database (tables of the ERP's schemas, a
// fixed clock, the login "ANA", a role routine that takes one password, a few routines), and a
// way to run native SQL on it.
class DriverBackend {
public:
    static constexpr const char* kClock = "2024-03-15 10:30:00";
    static constexpr const char* kRolePassword = "ROLEPW123";

    virtual ~DriverBackend() = default;
    virtual DriverKind kind() const = 0;
    // False, with the reason, when the database is not reachable here (the test skips).
    virtual bool open(QString* why) = 0;
    virtual void* handle() const = 0;
    // Runs native SQL (one or more statements); returns the first column of the last row of
    // the last statement as text, or a failure text starting with "ERROR: ".
    virtual QString exec(const QString& sql) = 0;
    // The native text of `sqlite` or `postgresql`, whichever fits.
    virtual QString pick(const char* sqlite, const char* postgresql) const = 0;

    static std::unique_ptr<DriverBackend> make(DriverKind kind);
};

} // namespace pendrec::db::test
