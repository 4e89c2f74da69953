#pragma once
// The animation test panel: one button per animation id, so every animation of the avatar can be
// triggered by hand. When first enabled it makes the buttons from `button` (an ObjectTemplate with
// a Button and a RichTextLabel somewhere below it) as children of its own object, named and
// labelled after their values, in this order of enumerations: BaseAnimationsGeneral,
// BaseAnimationsIdle, BaseAnimationsPreachy, BaseAnimationsEnergetic, BaseAnimationsGreeting,
// BaseAnimationsFlirty, BaseAnimationsHappy, BaseAnimationsSurprised, BaseAnimationsUpset,
// NoArmsAnimations, NoHandsAnimations (ascending values within each, None included; 42 in all).
// The base buttons are made visible; the layer buttons keep the template's visibility
// (buttonTemplateActive).
//
// A click sets the three parameters directly (a base value v: v, 0, 0; a no-arms value: 1, v, 0;
// a no-hands value: 1, 0, v), bypassing the controller's walking and dance checks. The buttons
// drive `animator`; when it is not set, the animator of the controller's active avatar, so one
// panel serves whichever avatar is shown.
// Main thread only.

#include <vector>

#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class Animator;
class CharacterAnimationController;

class GenerateAnimationsButtons : public Component {
public:
    SceneRef<Animator> animator;
    SceneRef<CharacterAnimationController> characterAnimationController;
    ObjectTemplate button;
    bool buttonTemplateActive = true;

protected:
    void OnEnable() override;

private:
    enum class Family { Base, NoArms, NoHands };

    template <class E>
    void AddButtons(Family family);
    void Play(Family family, int value);
    Animator* Target() const;

    bool created_ = false;
    std::vector<Subscription> clicks_;
};

}  // namespace companion
