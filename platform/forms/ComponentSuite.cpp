/*
 * Keeps a process-wide list of named start-up and shutdown steps and runs it forwards, then
 * backwards. One flag makes the two runs alternate: a second start-up, or a shutdown without a
 * start-up, does nothing.
 */
#include "platform/forms/ComponentSuite.h"

#include <vector>

namespace pendrec::forms {

namespace {

struct Module {
    QString name;
    std::function<void()> startup;
    std::function<void()> shutdown;
};

struct State {
    std::vector<Module> modules;
    bool started = false;
};

// Built on first use, so a static initializer of another source file can already register.
State& state() {
    static State s;
    return s;
}

} // namespace

void ComponentSuite::registerModule(const QString& name, std::function<void()> startup,
                                    std::function<void()> shutdown) {
    // The first registration of a name wins.
    for (const Module& m : state().modules)
        if (m.name == name)
            return;
    state().modules.push_back(Module{name, std::move(startup), std::move(shutdown)});
}

void ComponentSuite::runDeferredStartup() {
    State& s = state();
    if (s.started)
        return;
    // Set before the steps run, so a step that calls back in returns at once. Steps must not
    // register modules, which could reallocate the list being walked.
    s.started = true;
    for (const Module& m : s.modules)
        if (m.startup)
            m.startup();
}

void ComponentSuite::runDeferredShutdown() {
    State& s = state();
    if (!s.started)
        return;
    s.started = false;
    for (auto it = s.modules.rbegin(); it != s.modules.rend(); ++it)
        if (it->shutdown)
            it->shutdown();
}

bool ComponentSuite::started() {
    return state().started;
}

QStringList ComponentSuite::modules() {
    QStringList names;
    for (const Module& m : state().modules)
        names << m.name;
    return names;
}

} // namespace pendrec::forms
