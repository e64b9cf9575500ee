// The plug-in's three exports and its unload hook.
//
// The start-up block (global windows, data module, date format) runs on the first export call,
// before that call's own work, rather than inside dlopen: a constructor function of this
// library would run before the static initialisers of the modules linked into it (the order
// within a library is not defined), and creating the application object inside dlopen would
// also tie it to whichever thread loads the library. The host calls every export on its UI
// thread, and DBSync or Ex_F_RPendenteReceberV2 always comes first, so nothing the host can
// observe through the exports changes. Unloading the library frees what it still owns.
//
// No exception leaves an export: a failure is written to standard error as
// "PENDREC_V2_LIB: <export>: <message>" and shown in the standard error message box; the call
// returns and the library stays usable.

#include "host/Lifecycle.h"
#include "host/PendrecExports.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"

#include <cstdio>
#include <exception>

#define PENDREC_EXPORT __attribute__((visibility("default")))

namespace {

void report(const char* entry, std::exception_ptr error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const pendrec::forms::Abort&) {
        return;
    } catch (...) {
    }
    const QString message = pendrec::forms::exceptionMessage(error);
    std::fprintf(stderr, "PENDREC_V2_LIB: %s: %s\n", entry, message.toLocal8Bit().constData());
    std::fflush(stderr);
    try {
        pendrec::forms::Application::instance().showException(message);
    } catch (...) {
    }
}

// Returns false (after reporting) when the library could not start.
bool ensureStarted(const char* entry) noexcept {
    if (pendrec::host::startedUp())
        return true;
    try {
        pendrec::host::startUp();
        return true;
    } catch (...) {
        report(entry, std::current_exception());
        return false;
    }
}

__attribute__((destructor)) void onUnload() {
    try {
        pendrec::host::shutDownOnUnload();
    } catch (...) {
    }
}

} // namespace

extern "C" {

PENDREC_EXPORT void PENDREC_CALL DBSync(void* reserved1, void* handle, void* reserved3) {
    (void)reserved1;
    (void)reserved3;
    if (!ensureStarted("DBSync"))
        return;
    try {
        pendrec::host::dbSync(handle);
    } catch (...) {
        report("DBSync", std::current_exception());
    }
}

PENDREC_EXPORT void PENDREC_CALL Ex_F_RPendenteReceberV2(void* reserved, uint8_t modal) {
    (void)reserved;
    if (!ensureStarted("Ex_F_RPendenteReceberV2"))
        return;
    try {
        pendrec::host::openReportWindow(modal != 0);
    } catch (...) {
        report("Ex_F_RPendenteReceberV2", std::current_exception());
    }
}

PENDREC_EXPORT void PENDREC_CALL LibExit(void) {
    try {
        pendrec::host::libExit();
    } catch (...) {
        report("LibExit", std::current_exception());
    }
}

} // extern "C"
