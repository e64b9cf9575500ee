#pragma once

#include <concepts>
#include <functional>
#include <utility>

namespace pendrec::forms {

// Runs an event handler so that no exception crosses Qt's event loop: whatever it throws goes
// to Application::handleException(). Returns false when the handler failed.
bool runGuarded(const std::function<void()>& handler) noexcept;

// Wraps a handler for QObject::connect:
//   connect(button, &QPushButton::clicked, this, guarded([this] { B_SairClick(B_Sair); }));
// The wrapper accepts exactly the argument lists the handler accepts, so Qt can pick the
// signal's arguments it forwards.
template <class F> auto guarded(F handler) {
    return [handler = std::move(handler)]<class... A>(
        A && ... args) requires std::invocable<const F&, A&&...> {
        runGuarded([&] { std::invoke(handler, std::forward<A>(args)...); });
    };
}

} // namespace pendrec::forms
