#pragma once

#include "platform/forms/Dialogs.h"

#include <QObject>

namespace pendrec::framework {

// A window's file-save dialog component: default extension, filter and the chosen file name.
// Runs through the dialogs seam.
class SaveDialog : public QObject {
    Q_OBJECT
public:
    SaveDialog(QObject* owner, const QString& name);

    const QString& defaultExt() const { return request_.defaultExt; }
    void setDefaultExt(const QString& ext) { request_.defaultExt = ext; }
    const QString& filter() const { return request_.filter; }
    void setFilter(const QString& filter) { request_.filter = filter; }
    const QString& fileName() const { return request_.fileName; }

    // Shows the dialog; true when the user confirmed (fileName() then holds the path).
    bool execute(QWidget* parent = nullptr);

private:
    forms::SaveDialogRequest request_;
};

} // namespace pendrec::framework
