#pragma once
// A clickable button. It draws nothing: the front-end draws it and calls Click() when the user clicks
// it; tests call Click() directly. A click reaches the listeners only while the button is
// interactable and its object is active and the component enabled.
//
// Threads: main thread only.

#include "platform/async/Event.h"
#include "platform/engine/Component.h"

namespace companion {

class Button : public Component {
public:
    Event<> onClick;
    bool interactable = true;

    // True when the click reached the listeners.
    bool Click();
    bool IsInteractable() const { return interactable; }
};

}  // namespace companion
