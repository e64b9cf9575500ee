#include "platform/forms/Application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Without a screen unless one is asked for (the screenshot run uses a real X server).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    pendrec::forms::Application::instance();
    const int rc = RUN_ALL_TESTS();
    pendrec::forms::Application::destroyInstance();
    return rc;
}
