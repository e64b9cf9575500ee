#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace pendrec::framework {

// How the library hands a written file to another program: the desktop's default application
// for it, or a program started on its own. Tests install a recording one.
class FileLauncher {
public:
    virtual ~FileLauncher() = default;
    // False when the desktop has no application for the address or could not start it.
    virtual bool openUrl(const QUrl& url) = 0;
    // False when the program is missing or could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;

    static FileLauncher& current();
    // Installs a launcher (not owned); nullptr restores the desktop one. Returns the previous.
    static FileLauncher* install(FileLauncher* launcher);
};

} // namespace pendrec::framework
