/*
 * The first enable fills the panel, and from then on a click is what drives it: the handler runs
 * Play with the family and value captured when its button was made. Play asks Target for the
 * animator at the time of the click, so a change of avatar needs no new buttons. The subscriptions
 * gathered in clicks_ are kept as long as the component.
 */
#include "avatar/GenerateAnimationsButtons.h"

#include <string>

#include "avatar/AnimationIds.h"
#include "avatar/CharacterAnimationController.h"
#include "platform/engine/Bind.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/RichTextLabel.h"

namespace companion {

void GenerateAnimationsButtons::OnEnable() {
    if (created_) return;
    // Set before the template check, so the work is tried once: later enables add no second set,
    // and a template that was empty at the first enable is not tried again.
    created_ = true;
    if (button.IsEmpty()) return;
    AddButtons<BaseAnimationsGeneral>(Family::Base);
    AddButtons<BaseAnimationsIdle>(Family::Base);
    AddButtons<BaseAnimationsPreachy>(Family::Base);
    AddButtons<BaseAnimationsEnergetic>(Family::Base);
    AddButtons<BaseAnimationsGreeting>(Family::Base);
    AddButtons<BaseAnimationsFlirty>(Family::Base);
    AddButtons<BaseAnimationsHappy>(Family::Base);
    AddButtons<BaseAnimationsSurprised>(Family::Base);
    AddButtons<BaseAnimationsUpset>(Family::Base);
    AddButtons<NoArmsAnimations>(Family::NoArms);
    AddButtons<NoHandsAnimations>(Family::NoHands);
}

template <class E>
void GenerateAnimationsButtons::AddButtons(Family family) {
    for (const auto& entry : AnimationIdEntries<E>()) {
        // With buttonTemplateActive false, the base buttons still show while the no-arms and
        // no-hands ones start hidden.
        const bool active = family == Family::Base || buttonTemplateActive;
        SceneObject& copy = button.Instantiate(GetScene(), &GetObject(), active);
        copy.SetName(std::string(entry.name));
        if (auto* label = copy.GetComponentInChildren<RichTextLabel>()) label->text = std::string(entry.name);
        auto* clickable = copy.GetComponentInChildren<Button>();
        // A copy without a Button stays in the panel with its name, but gets no click handler.
        if (clickable == nullptr) continue;
        const int value = static_cast<int>(entry.value);
        clicks_.push_back(clickable->onClick.Subscribe(
            Bind(this, [family, value](GenerateAnimationsButtons& self) { self.Play(family, value); })));
    }
}

void GenerateAnimationsButtons::Play(Family family, int value) {
    Animator* target = Target();
    constexpr int Idle = static_cast<int>(BaseAnimations::Generic);
    // Every click writes all three parameters, so nothing is left from the one before: after a
    // no-arms click, a no-hands click puts the no-arms parameter back to 0.
    CharacterAnimationController::ChangeBaseAnimations(target, family == Family::Base ? value : Idle);
    CharacterAnimationController::ChangeNoArmsAnimations(target, family == Family::NoArms ? value : 0);
    CharacterAnimationController::ChangeNoHandsAnimations(target, family == Family::NoHands ? value : 0);
}

Animator* GenerateAnimationsButtons::Target() const {
    if (animator != nullptr) return animator;
    // May be null when neither reference gives an animator; the Change... functions then leave
    // things alone, so the click has no effect.
    return characterAnimationController != nullptr ? characterAnimationController->animator : nullptr;
}

}  // namespace companion
