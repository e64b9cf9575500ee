#pragma once

#include "tools/host/Script.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>

class QWidget;

// Runs a Script against the report window and the modal dialogs it opens, without a display.
//
// A command that opens a modal dialog (a picker's search dialog, the preview) does not return
// until the dialog closes, so the lines after it run inside the dialog's own event loop: each
// modal dialog that appears starts a nested run of the following lines, which ends when that
// dialog has closed; the command that opened it then finishes and the outer run goes on.
// Message boxes are answered as they appear (the queued "answer", else OK) and written to
// standard error; the error window is written and closed and counts as a failure.
class ScriptRunner : public QObject {
    Q_OBJECT
public:
    ScriptRunner(QWidget* reportWindow, Script script, QString pdf);
    ~ScriptRunner() override;

    // Exit status: 0 when every expect held and every print wrote its file (and no error window
    // appeared), 1 otherwise, 2 when a line could not be run (no such control, a control of the
    // wrong kind).
    int run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs lines until the script ends, stops, or `context` (the dialog this run acts on;
    // nullptr for the report window) closes.
    void runFrom(QPointer<QWidget> context);
    void execute(const Script::Command& c);
    QWidget* windowOf(const Script::Command& c, QObject** control);
    QObject* control(const Script::Command& c);
    void expect(const Script::Command& c);
    void print(const Script::Command& c);
    void answerMessage(QWidget* box);
    void closeErrorWindow(QWidget* window);
    // Ends the run: no more lines; open dialogs are cancelled so every nested loop unwinds.
    void stop();
    // A check that did not hold: reported with its line; the run goes on, the status is 1.
    void fail(int line, const QString& why);

    QPointer<QWidget> report_;
    Script script_;
    QString pdf_;
    std::size_t next_ = 0;
    bool stopped_ = false;
    int status_ = 0;
    struct Answer {
        int line;
        QString text;
    };
    std::deque<Answer> answers_;
};
