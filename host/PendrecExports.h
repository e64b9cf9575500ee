#pragma once

// The plug-in's binary interface, for host programs: the three exported functions, looked up
// by name after dlopen. Call them on the thread that loaded the library (the UI thread), in the
// order: DBSync, Ex_F_RPendenteReceberV2 (any number of times), LibExit, then dlclose.
//
// The functions take up to three register arguments (on i386 with regparm(3); on x86-64 the
// platform ABI passes them in registers anyway) and return nothing. A failure inside one is
// reported by the library itself (an error message box and a line on standard error); the
// call then returns normally and the library stays usable.

#include <stdint.h>

#if defined(__i386__)
#define PENDREC_CALL __attribute__((regparm(3)))
#else
#define PENDREC_CALL
#endif

extern "C" {
// Hands over the host's open connection; reads (and deletes) the "*BDE*" session rows. The
// handle is the native handle of the database the deployment setting PENDREC_DB_DRIVER names:
// a sqlite3* ("sqlite", the default) or a libpq PGconn* ("postgresql"). It is taken as that
// kind and only that library is asked about it: a null handle, or one that library does not
// report as open, is refused with an error message; a handle of the other kind is the host's
// error, as with any C API.
typedef void(PENDREC_CALL* PendrecDBSync)(void* reserved1, void* handle, void* reserved3);
// Opens a new report window; modal != 0 shows it modally and returns when it closes.
typedef void(PENDREC_CALL* PendrecExFRPendenteReceberV2)(void* reserved, uint8_t modal);
// Frees the library's global windows and data module before unloading.
typedef void(PENDREC_CALL* PendrecLibExit)(void);
}
