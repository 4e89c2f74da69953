#include "platform/engine/ui/PointerEventRelay.h"

namespace companion {

void PointerEventRelay::AddEntry(PointerEventType type, Handler handler) {
    if (handler) entries_.emplace_back(type, std::move(handler));
}

void PointerEventRelay::Raise(PointerEventType type, const PointerEventData& data) {
    if (!IsActiveAndEnabled()) return;
    // A copy, so an entry may register or clear entries while it runs.
    const auto entries = entries_;
    for (const auto& [kind, handler] : entries)
        if (kind == type) handler(data);
}

}  // namespace companion
