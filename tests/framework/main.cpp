#include "platform/forms/Application.h"
#include "platform/forms/ScriptedDialogs.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// No test may wait on a real modal dialog: messages nobody scripted are written to stderr and
// answered with the defaults, print dialogs are cancelled.
class UnattendedDialogs : public pendrec::forms::ScriptedDialogs {
public:
    UnattendedDialogs() {
        onMessage = [](const Entry& e) {
            std::fprintf(stderr, "[dialog] %s\n", e.text.toLocal8Bit().constData());
        };
    }
    bool printDialog(QPrinter* printer, pendrec::forms::PrintDialogRequest& request,
                     QWidget* parent) override {
        if (printAnswers.empty())
            printAnswers.push_back(false);
        return ScriptedDialogs::printDialog(printer, request, parent);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Without a screen unless one is asked for (the screenshot run uses a real X server).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    pendrec::forms::Application::instance();
    UnattendedDialogs dialogs;
    pendrec::forms::ScopedDialogService unattended(&dialogs);
    const int rc = RUN_ALL_TESTS();
    pendrec::forms::Application::destroyInstance();
    return rc;
}
