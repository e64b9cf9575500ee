#pragma once

#include <QByteArray>
#include <QString>

// The server's own ERP login. A run started through the API or by a schedule has no user's
// password: the child logs in with this login and opens its session as the user through the
// ERP's delegated login (kovra-erp grant --server makes a login able to). The password is read
// from an owner-only file, never from the command line or the environment.
struct ServerLogin {
    QString user;
    QByteArray password;

    bool configured() const { return !user.isEmpty() && !password.isEmpty(); }

    // PENDREC_SERVER_ERP_LOGIN and PENDREC_SERVER_ERP_PASSWORD_FILE (first line of the file);
    // neither set: not configured. Throws std::invalid_argument when only one is set, or the
    // file cannot be read, is empty, or may be read by others than its owner.
    static ServerLogin fromEnvironment();
};
