#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QObject;
class QWidget;

// Drives a window's controls by objectName, the way a user would, so that their handlers run.
class Automation {
public:
    struct Action {
        enum Kind { Set, Check, Uncheck } kind;
        QString name;
        QString value;
    };

    explicit Automation(QWidget* window) : window_(window) {}

    // Throws std::runtime_error when no suitable control carries the name, or when the control
    // is disabled or read-only: a value written where the user could not write it would print
    // a report whose header says what its figures do not.
    void apply(const Action& action);
    // Clicks a button by name.
    void click(const QString& name);

    // The most recent visible top-level widget with the objectName, or nullptr.
    static QWidget* findTopLevel(const QString& objectName);

    // Throws std::runtime_error naming `name` when the user could not change `control`: it is
    // disabled (itself or through a parent) or a read-only text box.
    static void requireEditable(const QObject* control, const QString& name);
    // Throws std::runtime_error when `text` holds a control character, which no key types.
    static void requireTypable(const QString& name, const QString& text);
    // Types `text` into `widget` key by key, any Unicode text (accents, CJK, emoji): each
    // character is one key press carrying it, as an input method would deliver it. Checks
    // the whole text with requireTypable() first.
    static void typeText(QWidget* widget, const QString& text);

private:
    void setChecked(QObject* control, bool on);
    void typeInto(QWidget* edit, const QString& text);
    void focusOut(QWidget* edit);
    void activate();

    QWidget* window_;
};
