#pragma once
// Bind(component, callable): the one way a component hands a handler that refers to itself to an
// event, a relay or any other callback list. The handler holds a weak reference and calls
// callable(component, args...) only while the component still exists; once it is gone the handler
// does nothing. callable is a member function pointer (&T::OnSomething) or a lambda taking T& first.
//
//   pointerDown_ = SpeechButton->OnPointerDownEvent.Subscribe(Bind(this, &ConversationController::OnDown));
//
// Threads: the handler may be called on any thread; it keeps the component alive for the length of
// the call. Use it from Awake or later (a component has no weak reference in its constructor).

#include <functional>
#include <memory>
#include <utility>

namespace companion {

template <class T, class F>
auto Bind(T* self, F callable) {
    std::weak_ptr<T> weak = self->template WeakSelf<T>();
    return [weak = std::move(weak), callable = std::move(callable)](auto&&... args) {
        if (auto strong = weak.lock()) std::invoke(callable, *strong, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace companion
