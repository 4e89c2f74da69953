/*
 * Builds one clickable child object per feeling and routes each click through the controller's
 * normal entry. The controller's guard therefore applies: a click during a dance changes only the
 * face.
 */
#include "avatar/FeelingPreview.h"

#include "avatar/CharacterAnimationController.h"
#include "conversation/ResponseFeeling.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"

namespace companion {

namespace {

struct Named {
    ResponseFeeling feeling;
    const char* name;
};

// The names become the child objects' names, which scripts click by path, so renaming one breaks
// them. A new feeling gets a button only if it is added here.
constexpr Named Feelings[] = {
    {ResponseFeeling::Happy, "Happy"},
    {ResponseFeeling::Upset, "Upset"},
    {ResponseFeeling::Greetings, "Greetings"},
    {ResponseFeeling::Excited, "Excited"},
    {ResponseFeeling::Surprised, "Surprised"},
    {ResponseFeeling::Bored, "Bored"},
    {ResponseFeeling::LOL, "LOL"},
    {ResponseFeeling::Shy, "Shy"},
    {ResponseFeeling::Flirty, "Flirty"},
    {ResponseFeeling::Confident, "Confident"},
    {ResponseFeeling::Explaining, "Explaining"},
    {ResponseFeeling::Neutral, "Neutral"},
    {ResponseFeeling::Dance, "Dance"},
};

}  // namespace

void FeelingPreview::OnEnable() {
    if (made_) return;
    made_ = true;
    for (const Named& entry : Feelings) {
        auto& button = GetObject().CreateChild(entry.name).AddComponent<Button>();
        const ResponseFeeling feeling = entry.feeling;
        // The feeling is captured by value for later clicks. The controller is checked at click
        // time, so it may be assigned after the buttons exist.
        clicks_.push_back(button.onClick.Subscribe([this, feeling] {
            if (characterAnimationController == nullptr) return;
            // Explaining talks in place, as a short explanation would.
            std::optional<AnimationId> animation;
            // Explaining needs an id, since BePreachy does nothing without one.
            if (feeling == ResponseFeeling::Explaining)
                animation = AnimationId{BaseAnimationsPreachy::PreachyTalkInPlace};
            characterAnimationController->PlayFeelingAnimation(feeling, animation);
        }));
    }
}

}  // namespace companion
