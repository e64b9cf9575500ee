#include "LookupFixture.h"

#include "platform/forms/Application.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    pendrec::forms::Application::instance();
    // No test may wait on a real message box: every message is recorded and answered OK.
    pendrec::forms::ScriptedDialogs dialogs;
    dialogs.onMessage = [](const pendrec::forms::ScriptedDialogs::Entry& e) {
        std::fprintf(stderr, "[dialog] %s\n", e.text.toLocal8Bit().constData());
    };
    pendrec::forms::ScopedDialogService scripted(&dialogs);
    LookupFixture::dialogs = &dialogs;
    const int rc = RUN_ALL_TESTS();
    pendrec::forms::Application::destroyInstance();
    return rc;
}
