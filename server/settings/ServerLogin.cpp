/*
 * Reads the server's ERP login from the environment and an owner-only file, testing the file's
 * mode before its content and throwing std::invalid_argument when the setup is incomplete.
 */
#include "server/settings/ServerLogin.h"

#include <QFile>
#include <stdexcept>
#include <sys/stat.h>

ServerLogin ServerLogin::fromEnvironment() {
    ServerLogin out;
    out.user = qEnvironmentVariable("PENDREC_SERVER_ERP_LOGIN").trimmed().toUpper();
    const QString file = qEnvironmentVariable("PENDREC_SERVER_ERP_PASSWORD_FILE");
    if (out.user.isEmpty() && file.isEmpty())
        return out;
    if (out.user.isEmpty() || file.isEmpty())
        throw std::invalid_argument("PENDREC_SERVER_ERP_LOGIN and "
                                    "PENDREC_SERVER_ERP_PASSWORD_FILE go together");
    struct stat st {};
    // stat() follows symbolic links, so the mode tested below is that of the target. The mask 077
    // covers all bits for group and others: 0600 and 0400 pass, 0640 does not.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        throw std::invalid_argument("PENDREC_SERVER_ERP_PASSWORD_FILE: cannot read " +
                                    file.toStdString());
    // A password others may read is no longer the server's alone.
    if ((st.st_mode & 077) != 0)
        throw std::invalid_argument("PENDREC_SERVER_ERP_PASSWORD_FILE: " + file.toStdString() +
                                    " may be read by others (make it 0600)");
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::invalid_argument("PENDREC_SERVER_ERP_PASSWORD_FILE: cannot read " +
                                    file.toStdString());
    QByteArray line = f.readLine(4096);
    // Only line ends are cut, LF as well as CRLF; spaces stay, as they may belong to the password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        throw std::invalid_argument("PENDREC_SERVER_ERP_PASSWORD_FILE: " + file.toStdString() +
                                    " holds no password");
    out.password = line;
    line.fill('\0');
    return out;
}
