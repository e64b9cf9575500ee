/*
 * Shows the library's message, save and print dialogs through one replaceable service. The free
 * functions fill in a missing parent and forward to Dialogs::current(), which is the Qt
 * implementation unless install() put another in force. The Qt side builds each dialog for one
 * call, takes its words from the active language and turns the button pressed into a modal result.
 * Calls block in exec(), whose event loop can run other handlers before the result comes back.
 */
#include "platform/forms/Dialogs.h"

#include "platform/forms/Application.h"
#include "platform/forms/LanguageDispatcher.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>

namespace pendrec::forms {

namespace {

// Captions of the dialogs' own words, in the windows' language: Portuguese, Spanish, English.
struct Wording {
    const char* warning;
    const char* error;
    const char* information;
    const char* confirmation;
    const char* yes;
    const char* no;
    const char* ok;
    const char* cancel;
    const char* abort;
    const char* retry;
    const char* ignore;
    const char* print;
};

// Looked up afresh for each dialog, so a language change shows in the next one. The strings of a
// row are matched to the fields of Wording by position; keep both in the same order.
const Wording& wording() {
    static const Wording kWordings[] = {
        {"Aviso", "Erro", "Informação", "Confirmação", "&Sim", "&Não", "OK", "Cancelar", "&Abortar",
         "&Repetir", "&Ignorar", "Imprimir"},
        {"Advertencia", "Error", "Información", "Confirmación", "&Sí", "&No", "Aceptar", "Cancelar",
         "&Abortar", "&Reintentar", "&Ignorar", "Imprimir"},
        {"Warning", "Error", "Information", "Confirm", "&Yes", "&No", "OK", "Cancel", "&Abort",
         "&Retry", "&Ignore", "Print"},
    };
    const int language = LanguageDispatcher::main().activeLanguage();
    // Languages count from 1 and the rows from 0: language 2 gives row 1, Spanish. Values outside
    // the range take the nearest end, so 0 gives Portuguese and 7 gives English.
    return kWordings[std::clamp(language, 1, 3) - 1];
}

// The captions are UTF-8 and hold accented letters, so they need an explicit conversion.
QString word(const char* text) {
    return QString::fromUtf8(text);
}

QMessageBox::Icon iconOf(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::Warning:
        return QMessageBox::Warning;
    case MsgDlgType::Error:
        return QMessageBox::Critical;
    case MsgDlgType::Information:
        return QMessageBox::Information;
    case MsgDlgType::Confirmation:
        return QMessageBox::Question;
    case MsgDlgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::Icon iconOfFlags(int flags) {
    // The icon is a number in the high four bits, not a set of flags: MB_ICONWARNING (0x30) equals
    // MB_ICONERROR | MB_ICONQUESTION, so testing single bits would mix them up.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Runs a message box whose buttons carry modal results; closing it gives `closeResult`.
int runBox(QMessageBox& box, const std::vector<std::pair<QString, int>>& buttons, int closeResult) {
    // Remembers the result behind each button, since the buttons are custom ones and the value of
    // exec() does not identify them. The box owns the buttons.
    std::vector<std::pair<QAbstractButton*, int>> map;
    for (const auto& [label, result] : buttons) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        // When exactly one button has the reject role, Qt uses it for Esc and the close box; in a
        // Yes/No box that is No.
        if (result == mrCancel || result == mrNo || result == mrAbort)
            role = QMessageBox::RejectRole;
        map.emplace_back(box.addButton(label, role), result);
    }
    // Enter presses the first button of the list, so the callers' order decides the default
    // answer: Yes before No, OK before Cancel.
    if (!map.empty())
        box.setDefaultButton(qobject_cast<QPushButton*>(map.front().first));
    box.exec();
    for (const auto& [button, result] : map)
        if (box.clickedButton() == button)
            return result;
    return closeResult;
}

class QtDialogs : public DialogService {
public:
    int messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                   QWidget* parent) override {
        QMessageBox box(iconOf(type), Dialogs::caption(type), text, QMessageBox::NoButton, parent);
        const Wording& w = wording();
        // The list follows the order of these tests, not the way the caller combined the flags:
        // mbCancel | mbYes still puts Yes first and makes it the default.
        std::vector<std::pair<QString, int>> list;
        if (buttons & mbYes)
            list.emplace_back(word(w.yes), mrYes);
        if (buttons & mbNo)
            list.emplace_back(word(w.no), mrNo);
        if (buttons & mbOK)
            list.emplace_back(word(w.ok), mrOk);
        if (buttons & mbCancel)
            list.emplace_back(word(w.cancel), mrCancel);
        if (buttons & mbAbort)
            list.emplace_back(word(w.abort), mrAbort);
        if (buttons & mbRetry)
            list.emplace_back(word(w.retry), mrRetry);
        if (buttons & mbIgnore)
            list.emplace_back(word(w.ignore), mrIgnore);
        // An empty button set still gets an OK, so the user has a way to answer.
        if (list.empty())
            list.emplace_back(word(w.ok), mrOk);
        return runBox(box, list, mrCancel);
    }

    int messageBox(const QString& text, const QString& title, int flags, QWidget* parent) override {
        QMessageBox box(iconOfFlags(flags), title, text, QMessageBox::NoButton, parent);
        const Wording& w = wording();
        std::vector<std::pair<QString, int>> list;
        // The button set is a number in the low four bits. MB_YESNO | MB_ICONQUESTION is 0x24:
        // 0x04 picks the buttons here and 0x20 the icon. MB_OK and values not listed fall to the
        // default.
        switch (flags & 0x0F) {
        case MB_OKCANCEL:
            list = {{word(w.ok), mrOk}, {word(w.cancel), mrCancel}};
            break;
        case MB_YESNOCANCEL:
            list = {{word(w.yes), mrYes}, {word(w.no), mrNo}, {word(w.cancel), mrCancel}};
            break;
        case MB_YESNO:
            list = {{word(w.yes), mrYes}, {word(w.no), mrNo}};
            break;
        default:
            list = {{word(w.ok), mrOk}};
            break;
        }
        // A Yes/No box has no close box answer of its own: closing it reads as No.
        const int closeResult = (flags & 0x0F) == MB_YESNO ? mrNo : mrCancel;
        const int r = runBox(box, list, closeResult);
        // A box with only OK has one possible answer, so closing it also reads as mrOk.
        return (flags & 0x0F) == MB_OK && r == mrCancel ? mrOk : r;
    }

    bool saveDialog(SaveDialogRequest& request, QWidget* parent) override {
        QFileDialog dialog(parent, request.title, request.initialDir, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.defaultExt.isEmpty())
            dialog.setDefaultSuffix(request.defaultExt);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        // On cancel the request stays untouched, and the proposed name is still there for another
        // try.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        request.fileName = dialog.selectedFiles().constFirst();
        return true;
    }

    bool printDialog(QPrinter* printer, PrintDialogRequest& request, QWidget* parent) override {
        QPrintDialog dialog(printer, parent);
        dialog.setWindowTitle(word(wording().print));
        // Starts from the dialog's own options and changes only the page range one, leaving the
        // others as Qt set them.
        QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
        options.setFlag(QAbstractPrintDialog::PrintPageRange, request.allowPageRange);
        dialog.setOptions(options);
        if (request.allowPageRange)
            dialog.setMinMax(request.minPage, request.maxPage);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The page numbers are copied whatever the user chose, so read pageRange before using
        // them. Without a printer the copies are 1 and the name is empty.
        request.pageRange = dialog.printRange() == QAbstractPrintDialog::PageRange;
        request.fromPage = dialog.fromPage();
        request.toPage = dialog.toPage();
        request.copies = printer ? printer->copyCount() : 1;
        request.printerName = printer ? printer->printerName() : QString();
        return true;
    }
};

QtDialogs g_qtDialogs;
// Never null: it starts at the Qt service, and install() replaces a null argument with it. That is
// why current() can dereference it without a test.
DialogService* g_current = &g_qtDialogs;

} // namespace

DialogService& Dialogs::current() {
    return *g_current;
}

DialogService* Dialogs::install(DialogService* service) {
    DialogService* previous = g_current;
    g_current = service ? service : &g_qtDialogs;
    // The Qt service is reported as nullptr, which install() accepts to restore it, so scopes can
    // nest. With Qt in force, installing A returns nullptr and then B returns A; passing those
    // back in reverse order restores A, then Qt. An installed service must live until it is
    // replaced.
    return previous == &g_qtDialogs ? nullptr : previous;
}

QString Dialogs::caption(MsgDlgType type) {
    const Wording& w = wording();
    switch (type) {
    case MsgDlgType::Warning:
        return word(w.warning);
    case MsgDlgType::Error:
        return word(w.error);
    case MsgDlgType::Information:
        return word(w.information);
    case MsgDlgType::Confirmation:
        return word(w.confirmation);
    case MsgDlgType::Custom:
        break;
    }
    // A custom dialog has no word of its own and takes the application title. Testing exists()
    // first avoids creating the Application, and perhaps a QApplication, just for a caption.
    return Application::exists() ? Application::instance().title() : QString();
}

QWidget* Dialogs::defaultParent() {
    // The modal window comes first, because a dialog with another parent could open behind the
    // window that blocks input.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return Application::exists() ? Application::instance().ownerWindow() : nullptr;
}

int messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons, QWidget* parent) {
    // The parent is settled here, so an installed service receives the window to use and need not
    // look for one itself.
    return Dialogs::current().messageDlg(text, type, buttons,
                                         parent ? parent : Dialogs::defaultParent());
}

void showWarning(const QString& text, QWidget* parent) {
    // The result is dropped, since a warning with only OK leaves nothing to decide.
    messageDlg(text, MsgDlgType::Warning, mbOK, parent);
}

int messageBox(const QString& text, const QString& title, int flags, QWidget* parent) {
    return Dialogs::current().messageBox(text, title, flags,
                                         parent ? parent : Dialogs::defaultParent());
}

bool saveDialog(SaveDialogRequest& request, QWidget* parent) {
    return Dialogs::current().saveDialog(request, parent ? parent : Dialogs::defaultParent());
}

bool printDialog(QPrinter* printer, PrintDialogRequest& request, QWidget* parent) {
    return Dialogs::current().printDialog(printer, request,
                                          parent ? parent : Dialogs::defaultParent());
}

} // namespace pendrec::forms
