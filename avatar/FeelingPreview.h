#pragma once
// A developer's way to see each feeling on the avatar without a conversation: when first enabled
// it makes one child per ResponseFeeling under its own object, named after the feeling ("Happy",
// "LOL", ...), each with a Button whose click plays that feeling as an answer's line would
// (CharacterAnimationController::PlayFeelingAnimation: the body's animation and the face). The
// children have no RectTransform, so nothing draws or hits them; a ui-script clicks them
// (`click FeelingPreview/Shy`) to take screenshots of every feeling. The feeling holds on the face
// as during a line, until the next line ends or another feeling is clicked.
// Main thread only.

#include <vector>

#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"

namespace companion {

class CharacterAnimationController;

class FeelingPreview : public Component {
public:
    CharacterAnimationController* characterAnimationController = nullptr;

protected:
    void OnEnable() override;

private:
    bool made_ = false;
    std::vector<Subscription> clicks_;
};

}  // namespace companion
