#include "framework/PrintDialog.h"

#include <QPrinter>

namespace pendrec::framework {

PrintDialog::PrintDialog(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

PrintDialog::~PrintDialog() = default;

QPrinter* PrintDialog::printer() {
    // Created on first use: building a QPrinter queries the print system.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return printer_.get();
}

bool PrintDialog::execute(QWidget* parent) {
    return forms::printDialog(printer(), request_, parent);
}

} // namespace pendrec::framework
