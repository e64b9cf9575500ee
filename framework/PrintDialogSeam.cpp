#include "framework/PrintDialogSeam.h"

#include "platform/forms/Dialogs.h"
#include "platform/report/PrinterDevice.h"

#include <QPrinter>

namespace pendrec::framework {

void installPrintDialogSeam() {
    report::PrinterDevice::setDialogHandler([](QPrinter& printer) {
        forms::PrintDialogRequest request;
        request.allowPageRange = true;
        request.minPage = 1;
        request.maxPage = 9999;
        if (!forms::printDialog(&printer, request))
            return false;
        // A seam that is no Qt dialog reports the range here rather than on the printer.
        if (request.pageRange && request.fromPage > 0 && request.toPage >= request.fromPage) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(request.fromPage, request.toPage);
        }
        if (request.copies > 1)
            printer.setCopyCount(request.copies);
        return true;
    });
}

} // namespace pendrec::framework
