#pragma once

#include "platform/variant/DateTime.h"

#include <QString>

// What the exported functions do, one function each; they throw on failure (the exports catch).
namespace pendrec::host {

// The start-up block: component suite start-up, the global windows, the data module, the short
// date format. Runs once; later calls do nothing until unload.
void startUp();
bool startedUp();

// DBSync's steps with the host's connection handle, of the kind PENDREC_DB_DRIVER names.
void dbSync(void* handle);

// Ex_F_RPendenteReceberV2's steps.
void openReportWindow(bool modal);

// True when a server clock reading is close enough to the local one (3 hours either way, the
// limit itself included).
bool serverClockAcceptable(DateTime server, DateTime local);

// LibExit's steps.
void libExit();

// Frees everything the library still owns (unloading).
void shutDownOnUnload();

// The warning shown when the clocks differ too much.
QString clockWarning();

} // namespace pendrec::host
