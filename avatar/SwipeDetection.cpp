/*
 * Each frame picks up a new touch or goes on with the followed one, checks for its end, and then
 * compares its position with startPos. fingerDown and startPos carry the touch between frames. A
 * detected swipe goes to one receiver, the avatar chooser or the wizard, depending on where the
 * touch lies.
 */
#include "avatar/SwipeDetection.h"

#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/wizard/AvatarChooser.h"
#include "platform/wizard/SetupMenu.h"

namespace companion {

void SwipeDetection::Update() {
    if (BotConfigurationMenuController == nullptr || !BotConfigurationMenuController->IsMenuVisible()) return;
    const Input& input = GetInput();
    if (!fingerDown) {
        // Only a touch in its first frame is taken up, so a finger already down when the wizard
        // appears is ignored until it is lifted and put down again.
        if (input.TouchCount() > 0 && input.GetTouch(0).phase == TouchPhase::Began) {
            startPos = input.GetTouch(0).position;
            fingerDown = true;
        } else {
            return;
        }
    }
    // The end of a touch clears the flag but does not return, so the position in the lifting frame
    // can still complete a swipe.
    if (input.GetMouseButtonUp(MouseButton::Primary) ||
        (input.TouchCount() > 0 &&
         (input.GetTouch(0).phase == TouchPhase::Ended || input.GetTouch(0).phase == TouchPhase::Canceled))) {
        fingerDown = false;
    }
    // A mouse release with no finger on the screen leaves no touch to read.
    if (input.TouchCount() == 0) {
        fingerDown = false;
        return;
    }
    const Vector2 current = input.GetTouch(0).position;
    const float distance = static_cast<float>(pixelDistToDetect);
    SwipeDirection direction = SwipeDirection::SwipeDirectionNone;
    // With 50 pixels and a start at x = 400, 350 or less is left, 450 or more is right, and
    // anything between is none. Vertical travel is not looked at.
    if (current.x <= startPos.x - distance) {
        direction = SwipeDirection::SwipeDirectionLeft;
        // With the flag cleared, the same finger moving on cannot page again; a new touch has to
        // begin.
        fingerDown = false;
    } else if (current.x >= startPos.x + distance) {
        direction = SwipeDirection::SwipeDirectionRight;
        fingerDown = false;
    }
    // Frames that return earlier leave this value as it was, so it holds the result of the last
    // frame that compared positions.
    currentSwipeDirection = direction;
    if (direction == SwipeDirection::SwipeDirectionNone) return;

    const bool next = direction == SwipeDirection::SwipeDirectionLeft;
    // Started and not awaited: the paging runs on by itself.
    if (BotAvatar != nullptr && InsideChooserArea(current)) {
        (next ? BotAvatar->NextButtonClicked() : BotAvatar->PrevButtonClicked()).Forget();
    } else {
        SetupMenu& menu = *BotConfigurationMenuController;
        (next ? menu.NextButtonClicked() : menu.PrevButtonClicked()).Forget();
    }
}

bool SwipeDetection::InsideChooserArea(Vector2 current) const {
    // False sends the swipe to the wizard, so a missing or hidden chooser area never blocks
    // paging.
    if (maskChooseAvatar == nullptr || !maskChooseAvatar->ActiveInHierarchy()) return false;
    const auto* area = maskChooseAvatar->GetComponent<RectTransform>();
    // A swipe that starts inside the area but has left it when detected pages the wizard.
    return area != nullptr && area->Contains(startPos) && area->Contains(current);
}

}  // namespace companion
