#pragma once
// Sits on each avatar object, next to its animator, and receives the named message
// "EnteredGeneric" that the generic state's hook (NotifyOnGenericEnter) sends to the avatar's
// components; it hands it to the avatar's CharacterAnimationController, which lives on an object of
// its own, so that a dance's protection ends when the avatar is back in its idle state.
// Main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class CharacterAnimationController;

class AnimationStatesTriggers : public Component {
public:
    SceneRef<CharacterAnimationController> controller;

    void EnteredGeneric();

protected:
    void Awake() override;
};

}  // namespace companion
