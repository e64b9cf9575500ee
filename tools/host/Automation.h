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

    // Throws std::runtime_error when no suitable control carries the name.
    void apply(const Action& action);
    // Clicks a button by name.
    void click(const QString& name);

    // The most recent visible top-level widget with the objectName, or nullptr.
    static QWidget* findTopLevel(const QString& objectName);

private:
    void setChecked(QObject* control, bool on);
    void typeInto(QWidget* edit, const QString& text);
    void focusOut(QWidget* edit);
    void activate();

    QWidget* window_;
};
