#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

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

// Answers every message dialog with OK from a timer, writing its text to standard error, and
// accepts other modal dialogs (e.g. a print dialog) without counting them as messages.
class DialogAnswerer : public QObject {
    Q_OBJECT
public:
    explicit DialogAnswerer(QObject* parent = nullptr);
    const QStringList& messages() const { return messages_; }

private:
    void poll();
    QTimer timer_;
    QStringList messages_;
};
