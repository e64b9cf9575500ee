#pragma once

#include "platform/forms/ModalResult.h"

#include <QFlags>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace pendrec::forms {

// Message dialogs: the icon and caption come from the type.
enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

enum MsgDlgBtn {
    mbYes = 0x01,
    mbNo = 0x02,
    mbOK = 0x04,
    mbCancel = 0x08,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
};
Q_DECLARE_FLAGS(MsgDlgButtons, MsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgDlgButtons)

// Message box style flags: one button set plus one icon.
enum MessageBoxFlag : int {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

struct SaveDialogRequest {
    QString title;
    QString defaultExt; // without the dot; added to a name typed without extension
    QString filter;     // Qt filter text; empty = all files
    QString initialDir;
    QString fileName; // in: proposed name; out: the chosen path
};

struct PrintDialogRequest {
    bool allowPageRange = false;
    int minPage = 1;
    int maxPage = 1;
    // out: what the user chose
    bool pageRange = false;
    int fromPage = 0;
    int toPage = 0;
    int copies = 1;      // in: proposed; out: chosen
    QString printerName; // in: the printer proposed; out: the printer chosen
};

// The one way the library shows message dialogs, message boxes, file-save and print dialogs.
// The default implementation shows Qt dialogs; tests install a scripted one.
class DialogService {
public:
    virtual ~DialogService() = default;

    // Returns the modal result of the button pressed (mrCancel when closed).
    virtual int messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                           QWidget* parent) = 0;
    // Returns mrOk, mrCancel, mrYes or mrNo by the button pressed.
    virtual int messageBox(const QString& text, const QString& title, int flags,
                           QWidget* parent) = 0;
    // True when the user confirmed; request.fileName then holds the chosen path.
    virtual bool saveDialog(SaveDialogRequest& request, QWidget* parent) = 0;
    // True when the user confirmed; the printer and request hold the choice.
    virtual bool printDialog(QPrinter* printer, PrintDialogRequest& request, QWidget* parent) = 0;
};

// Access to the service in force.
class Dialogs {
public:
    static DialogService& current();
    // Installs a service (not owned); nullptr restores the Qt one. Returns the previous.
    static DialogService* install(DialogService* service);
    // Caption that a message dialog of the type shows.
    static QString caption(MsgDlgType type);
    // Parent for a dialog: the active modal window, the active window, or the library's
    // hidden owner window.
    static QWidget* defaultParent();
};

// Installs a service for one scope.
class ScopedDialogService {
public:
    explicit ScopedDialogService(DialogService* service) : previous_(Dialogs::install(service)) {}
    ~ScopedDialogService() { Dialogs::install(previous_); }
    ScopedDialogService(const ScopedDialogService&) = delete;
    ScopedDialogService& operator=(const ScopedDialogService&) = delete;

private:
    DialogService* previous_;
};

// Shorthands through the service in force; parent defaults to Dialogs::defaultParent().
int messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons,
               QWidget* parent = nullptr);
// The usual check message: a warning with an OK button.
void showWarning(const QString& text, QWidget* parent = nullptr);
int messageBox(const QString& text, const QString& title, int flags, QWidget* parent = nullptr);
bool saveDialog(SaveDialogRequest& request, QWidget* parent = nullptr);
bool printDialog(QPrinter* printer, PrintDialogRequest& request, QWidget* parent = nullptr);

} // namespace pendrec::forms
