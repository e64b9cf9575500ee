// A host without a Qt application of its own: the plug-in creates the one it needs on its first
// call and takes it down again when it is unloaded; loading it again starts afresh.

#include "../../data/DemoDatabase.h"
#include "tools/host/Plugin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Closes the report window once it is up and answers message boxes, from inside the modal loop.
int runModalReport(Plugin& plugin, QStringList* messages) {
    int shown = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                *messages << box->text();
                box->buttons().constFirst()->click();
            } else if (w->objectName() == QLatin1String("F_RPendenteReceberV2")) {
                ++shown;
                w->close();
            }
        }
    });
    timer.start(20);
    plugin.openReport(nullptr, 1);
    return shown;
}

TEST(NoHostApplication, PluginRunsItsOwnApplicationAndEndsIt) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    DemoDatabase db;
    for (int round = 0; round < 2; ++round) {
        Plugin plugin;
        plugin.load(QStringLiteral(PENDREC_PLUGIN));
        plugin.dbSync(nullptr, db.handle(), nullptr);
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
        QStringList messages;
        EXPECT_EQ(runModalReport(plugin, &messages), 1) << round;
        EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
        plugin.libExit();
        plugin.unload();
        EXPECT_EQ(QCoreApplication::instance(), nullptr) << "ended with the library";
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return RUN_ALL_TESTS();
}
