#pragma once
// OptionToggle: one option of an OptionToggleList, on the option's button object. The list reads and
// writes IsSelected and draws the option's colours; the option itself only keeps its button.
//
// Threads: main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class Button;

class OptionToggle : public Component {
public:
    bool IsSelected = false;

    // The button on the same object, taken when the option first wakes.
    companion::Button* Button() const { return button_; }

protected:
    void Awake() override;

private:
    friend class OptionToggleList;
    SceneRef<companion::Button> button_;
};

}  // namespace companion
