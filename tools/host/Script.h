#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

// A pendrec-host script: one command per line, "#" starts a comment line, blank lines are
// skipped. Each line is a verb, a control name and, for some verbs, the rest of the line.
class Script {
public:
    enum class Verb { Set, Check, Uncheck, Click, Type, Key, Leave, Expect, Answer, Print };

    struct Command {
        int line = 0; // 1-based line number in the file
        Verb verb = Verb::Click;
        QString name; // objectName of the control; the answer for Answer
        QString text; // the rest of the line (value, keystrokes, key name, expected text)
    };

    // A line that cannot be run: its number and what is wrong.
    class Error : public std::runtime_error {
    public:
        Error(int line, const QString& message);
        int line() const { return line_; }
        QString message() const;

    private:
        int line_;
    };

    // Throws Error for an unknown verb, a missing name or argument, an unknown key or answer.
    static Script parse(const QString& text);
    // Reads and parses a UTF-8 file; a file that cannot be read throws Error with line 0.
    static Script load(const QString& path);

    const std::vector<Command>& commands() const { return commands_; }
    bool prints() const;

    // Qt key of a key name the "key" verb accepts (Enter, Escape, Tab, F3, Down, Up, Home, End,
    // PageDown, PageUp); 0 when unknown.
    static int keyCode(const QString& name);

private:
    std::vector<Command> commands_;
};
