/*
 * Shows the save dialog on a copy of the stored request and keeps only the confirmed file name
 * from it.
 */
#include "framework/SaveDialog.h"

namespace pendrec::framework {

SaveDialog::SaveDialog(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

bool SaveDialog::execute(QWidget* parent) {
    forms::SaveDialogRequest request = request_;
    if (!forms::saveDialog(request, parent))
        return false;
    request_.fileName = request.fileName;
    return true;
}

} // namespace pendrec::framework
