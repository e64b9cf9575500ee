#pragma once

#include "platform/forms/Application.h"

#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <exception>
#include <initializer_list>

// A plain top-level window holding the controls under test, one below the other.
class Window : public QWidget {
public:
    Window() { new QVBoxLayout(this); }
    void place(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets)
            layout()->addWidget(w);
    }
    bool showActive() {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
};

// Shows a window and waits until it is the active one.
inline bool showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Collects what reaches the application's error handling while it lives.
class ErrorHook {
public:
    ErrorHook() {
        pendrec::forms::Application::instance().setExceptionHook(
            [this](const std::exception& e) { messages.append(QString::fromUtf8(e.what())); });
    }
    ~ErrorHook() { pendrec::forms::Application::instance().clearExceptionHook(); }
    QStringList messages;
};
