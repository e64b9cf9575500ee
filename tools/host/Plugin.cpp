/*
 * Loads the plug-in library at run time, resolves its three entry points into function pointers,
 * and nulls them again when the library is closed.
 */
#include "tools/host/Plugin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <stdexcept>

Plugin::~Plugin() {
    unload();
}

void Plugin::load(const QString& path) {
    // RTLD_NOW makes an unresolved function fail here rather than at its first call.
    handle_ = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    // When a name is missing, handle_ stays set, so unload() still closes the library.
    auto find = [this](const char* name) {
        void* symbol = dlsym(handle_, name);
        if (!symbol)
            throw std::runtime_error(std::string("the plug-in lacks ") + name);
        return symbol;
    };
    dbSync = reinterpret_cast<PendrecDBSync>(find("DBSync"));
    openReport = reinterpret_cast<PendrecExFRPendenteReceberV2>(find("Ex_F_RPendenteReceberV2"));
    libExit = reinterpret_cast<PendrecLibExit>(find("LibExit"));
}

void Plugin::unload() {
    if (handle_)
        dlclose(handle_);
    // A null handle_ keeps a later unload(), such as the destructor's, from closing twice.
    handle_ = nullptr;
    dbSync = nullptr;
    openReport = nullptr;
    libExit = nullptr;
}

QString Plugin::defaultPath() {
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QDir dir = QFileInfo(exe).absoluteDir();
    const QString sibling = dir.filePath(QStringLiteral("libPENDREC_V2_LIB.so"));
    if (QFileInfo::exists(sibling))
        return sibling;
    // From /b/tools/host this gives /b/host/libPENDREC_V2_LIB.so, without checking that it exists.
    return QDir::cleanPath(dir.filePath(QStringLiteral("../../host/libPENDREC_V2_LIB.so")));
}
