#pragma once

#include "platform/forms/Dialogs.h"

#include <QObject>
#include <memory>

class QPrinter;

namespace pendrec::framework {

// A window's print dialog component: its options and the printer it sets up. Runs through the
// dialogs seam.
class PrintDialog : public QObject {
    Q_OBJECT
public:
    PrintDialog(QObject* owner, const QString& name);
    ~PrintDialog() override;

    bool allowPageRange() const { return request_.allowPageRange; }
    void setAllowPageRange(bool on) { request_.allowPageRange = on; }
    const forms::PrintDialogRequest& choice() const { return request_; }
    QPrinter* printer();

    // Shows the dialog; true when the user confirmed.
    bool execute(QWidget* parent = nullptr);

private:
    forms::PrintDialogRequest request_;
    std::unique_ptr<QPrinter> printer_;
};

} // namespace pendrec::framework
