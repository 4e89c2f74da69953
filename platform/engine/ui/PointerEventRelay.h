#pragma once
// Relays raw pointer events on its object to the entries registered for each kind, in registration
// order. The front-end (or a test) calls Raise when the pointer goes down on, or up after a press
// on, the object's area.
//
// Threads: main thread only.

#include <functional>
#include <utility>
#include <vector>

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

    void AddEntry(PointerEventType type, Handler handler);
    void ClearEntries() { entries_.clear(); }
    // Calls the entries of that kind while the component is active and enabled.
    void Raise(PointerEventType type, const PointerEventData& data = {});

private:
    std::vector<std::pair<PointerEventType, Handler>> entries_;
};

}  // namespace companion
