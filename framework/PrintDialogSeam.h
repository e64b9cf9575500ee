#pragma once

namespace pendrec::framework {

// Routes the report engine's print dialog (printing a report on the "Printer" device) through
// the library's dialogs seam, with a page range allowed. The library's start-up installs it
// once; tests that script the print dialog install it too.
void installPrintDialogSeam();

} // namespace pendrec::framework
