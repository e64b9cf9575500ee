#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class QWidget;

// Answers every message dialog with OK from a timer, writing its text to standard error, and
// accepts other modal dialogs (e.g. a print dialog) without counting them as messages.
class DialogAnswerer : public QObject {
    Q_OBJECT
public:
    explicit DialogAnswerer(QObject* parent = nullptr);
    const QStringList& messages() const { return messages_; }
    // The texts a dialog shows (a message box's text; else its text boxes and labels).
    static QString dialogText(QWidget* dialog);

private:
    void poll();
    QTimer timer_;
    QStringList messages_;
};
