#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace pendrec::forms {

// The component suite's deferred start-up and shutdown: the suite's modules register steps
// that a library (unlike a program) must trigger itself, at load and before unload.
class ComponentSuite {
public:
    // Registers a module's steps; either may be empty. Steps run in registration order at
    // start-up and in reverse order at shutdown.
    static void registerModule(const QString& name, std::function<void()> startup,
                               std::function<void()> shutdown);
    static void runDeferredStartup();  // once; later calls do nothing until a shutdown
    static void runDeferredShutdown(); // only after a start-up
    static bool started();
    static QStringList modules();
};

} // namespace pendrec::forms
