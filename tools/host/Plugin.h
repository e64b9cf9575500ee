#pragma once

#include "host/PendrecExports.h"

#include <QString>

// The plug-in loaded with dlopen and its three exports looked up by name.
class Plugin {
public:
    Plugin() = default;
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Throws std::runtime_error with dlerror()'s text on failure.
    void load(const QString& path);
    void unload();

    PendrecDBSync dbSync = nullptr;
    PendrecExFRPendenteReceberV2 openReport = nullptr;
    PendrecLibExit libExit = nullptr;

    // The plug-in next to this program in the build tree (../../host/libPENDREC_V2_LIB.so).
    static QString defaultPath();

private:
    void* handle_ = nullptr;
};
