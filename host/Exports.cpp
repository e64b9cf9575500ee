// The plug-in's three exports and its load/unload hooks.
//
// Start-up runs when the library is loaded (an ELF constructor), as a host expects of this
// plug-in: the global windows and the data module exist before DBSync. Creating widgets needs
// a QApplication; the library's application object creates one when the host has none. A
// library loaded from a thread other than the process's main thread cannot do that there, so
// it then starts up on the first export call instead (which the host makes on its UI thread);
// every export also retries a start-up that failed at load.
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
#include <sys/syscall.h>
#include <unistd.h>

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

bool onMainThread() {
    return ::getpid() == static_cast<pid_t>(::syscall(SYS_gettid));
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

__attribute__((constructor)) void onLoad() {
    if (!onMainThread())
        return;
    try {
        pendrec::host::startUp();
    } catch (...) {
        const QString message = pendrec::forms::exceptionMessage(std::current_exception());
        std::fprintf(stderr, "PENDREC_V2_LIB: start-up: %s\n", message.toLocal8Bit().constData());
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

PENDREC_EXPORT void PENDREC_CALL DBSync(void* reserved1, sqlite3* handle, void* reserved3) {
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
