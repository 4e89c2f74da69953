#pragma once
// Turns horizontal swipes into paging of the setup wizard while it is shown. A touch that begins
// while the wizard is visible is followed; once it has travelled pixelDistToDetect pixels to the
// left (next) or right (previous) from where it began, the swipe is applied and the touch is no
// longer followed, so one touch pages at most once. When the avatar chooser's area
// (maskChooseAvatar, by its RectTransform rect, borders included) is shown and both the start and
// the current point lie inside it, the swipe pages the avatar chooser (BotAvatar) instead of the
// wizard. Paging is started and not awaited. Releasing the mouse button or lifting the finger ends
// the following; so does disabling the component.
// Main thread only; it reads the frame's Input once per frame.

#include <cstdint>

#include "avatar/SwipeDirection.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"
#include "platform/engine/Vector2.h"

namespace companion {

class AvatarChooser;
class SceneObject;
class SetupMenu;

class SwipeDetection : public Component {
public:
    std::int32_t pixelDistToDetect = 50;
    SceneRef<SetupMenu> BotConfigurationMenuController;
    SceneRef<AvatarChooser> BotAvatar;
    SceneRef<SceneObject> maskChooseAvatar;

    Vector2 startPos;
    bool fingerDown = false;
    SwipeDirection currentSwipeDirection = SwipeDirection::SwipeDirectionNone;

protected:
    void Update() override;
    void OnDisable() override { fingerDown = false; }

private:
    bool InsideChooserArea(Vector2 current) const;
};

}  // namespace companion
