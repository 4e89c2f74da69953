/*
 * Keeps one event per pointer kind and uses the same lookup for subscribing and raising, so both
 * reach the same handlers.
 */
#include "platform/engine/ui/PointerEventRelay.h"

namespace companion {

Subscription PointerEventRelay::Subscribe(PointerEventType type, Handler handler) {
    return EventOf(type).Subscribe(std::move(handler));
}

Event<const PointerEventData&>& PointerEventRelay::EventOf(PointerEventType type) {
    switch (type) {
        case PointerEventType::PointerDown:
            return down_;
        case PointerEventType::PointerUp:
            return up_;
        case PointerEventType::PointerClick:
            return click_;
        case PointerEventType::PointerEnter:
            return enter_;
        // Exit leaves the switch and shares the final return, so every path yields a valid
        // reference.
        case PointerEventType::PointerExit:
            break;
    }
    return exit_;
}

void PointerEventRelay::Raise(PointerEventType type, const PointerEventData& data) {
    // Events arriving while inactive are dropped, not queued; subscribing works in either state.
    if (!IsActiveAndEnabled()) return;
    EventOf(type).Raise(data);
}

}  // namespace companion
