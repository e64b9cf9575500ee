/*
 * Gives callers one replaceable access point for opening addresses and starting programs, with the
 * Qt desktop services as the default.
 */
#include "framework/FileLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace pendrec::framework {

namespace {

class DesktopLauncher : public FileLauncher {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    bool startDetached(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }
};

DesktopLauncher desktop;
FileLauncher* installed = nullptr;

} // namespace

FileLauncher& FileLauncher::current() {
    return installed ? *installed : desktop;
}

// The caller keeps ownership, so it should put the returned launcher back before destroying its
// own; null means the desktop one was active.
FileLauncher* FileLauncher::install(FileLauncher* launcher) {
    FileLauncher* previous = installed;
    installed = launcher;
    return previous;
}

} // namespace pendrec::framework
