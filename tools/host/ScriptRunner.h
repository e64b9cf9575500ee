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
// standard error. A message brought by a line that gives a control a value (the window refused
// it) may also be answered on the line right after; one no answer was given for stops the run
// with status 1; the error window is written and closed and counts as a failure, and so
// does the accounting inconsistency list, which stands in for it (the lines then act on the list).
//
// While a dialog is open, the report window behind it is out of reach as it is for a user: only
// `expect` may read its controls; any other line on them stops the run (status 2).
class ScriptRunner : public QObject {
    Q_OBJECT
public:
    // `pdf` is the file the script was given (--pdf); `printsTo` where its print lines write
    // (the part file the host puts in its place once the script has held).
    ScriptRunner(QWidget* reportWindow, Script script, QString pdf, QString printsTo);
    ~ScriptRunner() override;

    // Exit status: 0 when every expect held and every print wrote its file (and no error window
    // appeared), 1 otherwise, 2 when a line could not be run (no such control, a control of the
    // wrong kind, a disabled or read-only one, one behind an open dialog, a value the control
    // did not take), when the script ended with a dialog open, or when it was given a PDF file
    // and ended without printing.
    int run();
    // Why the status is not 0, in one line: the line that could not run, or the first failure
    // and how many there were.
    QString outcome() const;
    // Whether a print line wrote its file.
    bool printed() const { return printed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs lines until the script ends, stops, or `context` (the dialog this run acts on;
    // nullptr for the report window) closes.
    void runFrom(QPointer<QWidget> context);
    void execute(const Script::Command& c);
    // The window holding the control the command names; refuses a control behind the open
    // dialog unless the command only reads it.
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
    // A line that cannot run: the run stops with status 2.
    void refuse(int line, const QString& why);
    // The line of the command run last (the one whose dialog or window is showing).
    int lastLine() const;

    QPointer<QWidget> report_;
    Script script_;
    QString pdf_;
    QString printsTo_;
    std::size_t next_ = 0;
    bool stopped_ = false;
    bool printed_ = false; // a print line wrote the file
    QString leftOpen_;     // the dialog the script ended in
    int status_ = 0;
    QString stopReason_;
    QString firstFailure_;
    int failures_ = 0;
    struct Answer {
        int line;
        QString text;
    };
    std::deque<Answer> answers_;
};
