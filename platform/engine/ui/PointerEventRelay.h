#pragma once
// Relays raw pointer events on its object to the handlers subscribed to each kind, in subscription
// order. The front-end (or a test) calls Raise when the pointer goes down on, or up after a press
// on, the object's area.
//
// Threads: main thread only.

#include <functional>

#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector2.h"

namespace companion {

enum class PointerEventType { PointerDown, PointerUp, PointerClick, PointerEnter, PointerExit };

struct PointerEventData {
    Vector2 position;
    int pointerId = 0;
};

class PointerEventRelay : public Component {
public:
    using Handler = std::function<void(const PointerEventData&)>;

    // The handler is called for every event of that kind until the subscription is dropped; safe to
    // drop after the relay is gone.
    Subscription Subscribe(PointerEventType type, Handler handler);
    // Calls the handlers of that kind while the component is active and enabled.
    void Raise(PointerEventType type, const PointerEventData& data = {});

private:
    Event<const PointerEventData&> down_, up_, click_, enter_, exit_;
    Event<const PointerEventData&>& EventOf(PointerEventType type);
};

}  // namespace companion
