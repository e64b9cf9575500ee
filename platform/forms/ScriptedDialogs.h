#pragma once

#include "platform/forms/Dialogs.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

namespace pendrec::forms {

// A dialog service for tests: records every request with its exact texts and answers from
// queues (or a default when a queue is empty). Install it with ScopedDialogService.
class ScriptedDialogs : public DialogService {
public:
    enum class Kind { MessageDlg, MessageBox, SaveDialog, PrintDialog };

    struct Entry {
        Kind kind;
        QString text;  // message text, or the proposed file name
        QString title; // message box title, or the message dialog caption
        MsgDlgType type = MsgDlgType::Custom;
        MsgDlgButtons buttons;
        int flags = 0;
        int answer = 0;
    };

    // Answers for message dialogs and message boxes, consumed in order.
    std::deque<int> answers;
    // Used when `answers` is empty.
    int defaultAnswer = mrOk;
    // Paths chosen in save dialogs, consumed in order; an empty queue cancels.
    std::deque<QString> savePaths;
    // Print dialog answers, consumed in order; an empty queue confirms.
    std::deque<bool> printAnswers;
    // Makes the choices of a confirmed print dialog (printer, page range, copies).
    std::function<void(PrintDialogRequest&)> printChoice;
    // Runs while a message is "shown" (e.g. to inspect the window state behind it).
    std::function<void(const Entry&)> onMessage;

    std::vector<Entry> entries;

    // Texts of the message dialogs and boxes, in order.
    QStringList messages() const;
    void clear() { entries.clear(); }

    int messageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                   QWidget* parent) override;
    int messageBox(const QString& text, const QString& title, int flags, QWidget* parent) override;
    bool saveDialog(SaveDialogRequest& request, QWidget* parent) override;
    bool printDialog(QPrinter* printer, PrintDialogRequest& request, QWidget* parent) override;

private:
    int nextAnswer();
};

} // namespace pendrec::forms
