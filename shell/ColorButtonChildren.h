#pragma once
// ColorButtonChildren tints a button's own images and labels while it is pressed. When first
// enabled it paints every image of ColoredImages and then every label of ColoredTexts in
// NormalColor, finds the first button on its object or below it, and listens to that button's
// pointer events: pointer-down paints them all in PressedColor, pointer-up (wherever the pointer
// is released) paints them back in NormalColor, images first, then labels, in list order.
// The pointer events come from a PointerEventRelay on the button's object, added there when the
// scene has none.
//
// Threads: main thread only.

#include <vector>

#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"
#include "platform/engine/ui/Color.h"

namespace companion {

class Button;
class Image;
class RichTextLabel;
struct PointerEventData;

class ColorButtonChildren : public Component {
public:
    Color NormalColor;
    Color PressedColor;
    std::vector<SceneRef<RichTextLabel>> ColoredTexts;
    std::vector<SceneRef<Image>> ColoredImages;

    // Null until first enabled, and when there is no button on the object or below it.
    Button* FoundButton() const { return _button.Get(); }

protected:
    void OnEnable() override;

private:
    void Paint(const Color& color);
    void OnPointerDown(const PointerEventData& data);
    void OnPointerUp(const PointerEventData& data);

    SceneRef<Button> _button;
    Subscription pointerDown_;
    Subscription pointerUp_;
    bool firstEnableDone_ = false;
};

}  // namespace companion
