#pragma once
// InputfieldSlideScreen lifts a panel while the on-screen keyboard is open, so that the input field
// on it stays visible: late in each frame the object sits at its position from when it was created,
// raised by MoveYAmount world units while the keyboard is visible (or TestShiftUp is set), and at
// that position otherwise. On a UI object the rectangle is what the front-ends place, so its layout
// position (reference pixels, the UI's world units) is raised and put back the same way; the
// layout gives the new rectangle from the next layout pass, which the front-ends run before each
// frame.
//
// Threads: main thread only.

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace companion {

class RectTransform;

class InputfieldSlideScreen : public Component {
public:
    // The component's own rectangle, found when created (null on an object without one).
    SceneRef<RectTransform> ScalledRectTransform;
    std::int32_t MoveYAmount = 0;
    // Shift as if the keyboard were open, to lay the panel out without one.
    bool TestShiftUp = false;

    Vector3 InitialPosition() const { return initialPos; }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    Vector3 initialPos;
    // The rectangle's layout position when created.
    Vector2 initialAnchoredPosition_;
};

}  // namespace companion
