/*
 * Answers dialog requests from queues without showing anything and logs each one in entries.
 * Message dialogs and boxes share one answer queue, while save paths and print answers have their
 * own. Callbacks let a test look at a message or fill in a confirmed print request before the call
 * returns.
 */
#include "platform/forms/ScriptedDialogs.h"

#include <QFileInfo>

namespace pendrec::forms {

int ScriptedDialogs::nextAnswer() {
    if (answers.empty())
        return defaultAnswer;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

QStringList ScriptedDialogs::messages() const {
    QStringList list;
    for (const Entry& e : entries)
        if (e.kind == Kind::MessageDlg || e.kind == Kind::MessageBox)
            list << e.text;
    return list;
}

int ScriptedDialogs::messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                                QWidget*) {
    // The answer is drawn before onMessage runs, so a message raised inside the callback takes the
    // next one. e is a local copy and stays valid when that nested call grows entries.
    Entry e{Kind::MessageDlg, text, Dialogs::caption(type), type, buttons, 0, nextAnswer()};
    entries.push_back(e);
    if (onMessage)
        onMessage(e);
    return e.answer;
}

int ScriptedDialogs::messageBox(const QString& text, const QString& title, int flags, QWidget*) {
    Entry e{Kind::MessageBox, text, title, MsgDlgType::Custom, {}, flags, nextAnswer()};
    entries.push_back(e);
    if (onMessage)
        onMessage(e);
    return e.answer;
}

bool ScriptedDialogs::saveDialog(SaveDialogRequest& request, QWidget*) {
    // Records the proposed name now, because request.fileName is overwritten below; a cancelled
    // dialog leaves the request unchanged.
    Entry e{Kind::SaveDialog, request.fileName, request.title, MsgDlgType::Custom, {}, 0, 0};
    bool ok = !savePaths.empty();
    if (ok) {
        // With the default extension "txt", "report" becomes "report.txt" and "report.csv" stays
        // as it is.
        QString path = savePaths.front();
        savePaths.pop_front();
        // Like the real dialog: a name typed without extension gets the default one.
        if (!request.defaultExt.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + request.defaultExt;
        request.fileName = path;
    }
    e.answer = ok ? mrOk : mrCancel;
    entries.push_back(e);
    return ok;
}

bool ScriptedDialogs::printDialog(QPrinter*, PrintDialogRequest& request, QWidget*) {
    bool ok = true;
    if (!printAnswers.empty()) {
        ok = printAnswers.front();
        printAnswers.pop_front();
    }
    if (ok && printChoice)
        printChoice(request);
    // Comes after printChoice, so page numbers it set without turning pageRange on are reset too.
    if (ok && request.allowPageRange && !request.pageRange) {
        request.fromPage = 0;
        request.toPage = 0;
    }
    entries.push_back(Entry{
        Kind::PrintDialog, QString(), QString(), MsgDlgType::Custom, {}, 0, ok ? mrOk : mrCancel});
    return ok;
}

} // namespace pendrec::forms
