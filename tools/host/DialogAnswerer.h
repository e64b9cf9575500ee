#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class QWidget;

// Answers every message dialog with OK from a timer, writing its text to standard error, and
// accepts other modal dialogs (e.g. a print dialog) without counting them as messages. The error
// window and the accounting inconsistency list, which stands in for it, are failures too: their
// texts join the messages.
class DialogAnswerer : public QObject {
    Q_OBJECT
public:
    explicit DialogAnswerer(QObject* parent = nullptr);
    const QStringList& messages() const { return messages_; }
    // The texts a dialog shows (a message box's text; else its text boxes and labels).
    static QString dialogText(QWidget* dialog);
    // The accounting inconsistency list a failed accounting check opened, said in one line: the
    // failure's text and the number of inconsistencies listed. Empty for any other window.
    static QString accountingFailure(QWidget* window);

private:
    void poll();
    QTimer timer_;
    QStringList messages_;
};
