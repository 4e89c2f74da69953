#pragma once
// Composition of the avatar's motion and view: places the state hooks on every avatar's animator
// states, puts the hook receiver (AnimationStatesTriggers) and the rotation reset on every avatar,
// and creates the walker (MoveTowardsTarget), the camera follow and the developer mouse-look on the
// camera, the swipe detection and, under a given parent, the animation test panel, all wired to the
// references given. It also sets the scene data of these components: the avatar's place (where the
// avatars stand) and the point it faces (the camera's position at the avatars' height), the avatars'
// rest facing towards it, the height of each avatar's "CameraTarget" (when still at its feet), and
// the speeds. Put the camera on the -z side of the avatars: the rotation reset's fixed facing
// (0, 180, 0) looks along -z.
//
// Call it while the scene is being built, before it loads, after the avatars (each with its
// Animator holding its asset) exist under `characters`. The animator asset must not carry the hooks
// already (AvatarAnimatorAsset::Build without hooks), or they would run twice.
//
// Threads: main thread only.

#include <vector>

namespace companion {

class AvatarChooser;
class CameraFollow;
class CharacterAnimationController;
class GenerateAnimationsButtons;
class LookCamera;
class MoveTowardsTarget;
class ResetRotationToInitialScript;
class Scene;
class SceneObject;
class SetupMenu;
class SwipeDetection;
class Transform;

struct AvatarMotionReferences {
    SceneObject& characters;  // the container of the avatars
    CharacterAnimationController& animationController;
    SceneObject& camera;
    SetupMenu* setupMenu = nullptr;            // the wizard (swipes page it)
    AvatarChooser* avatarChooser = nullptr;    // the wizard's avatar page
    SceneObject* avatarChooserArea = nullptr;  // its on-screen area (with a RectTransform)
    SceneObject* testPanelParent = nullptr;    // where the animation test panel goes; none without
    bool showTestPanel = false;                // a developer panel, hidden unless asked for
};

struct AvatarMotion {
    MoveTowardsTarget* walker = nullptr;
    CameraFollow* cameraFollow = nullptr;
    LookCamera* lookCamera = nullptr;
    SwipeDetection* swipe = nullptr;
    GenerateAnimationsButtons* testPanel = nullptr;             // null without a parent for it
    std::vector<ResetRotationToInitialScript*> rotationResets;  // one per avatar, in avatar order
    Transform* place = nullptr;
    Transform* lookTarget = nullptr;
};

AvatarMotion WireAvatarMotion(Scene& scene, const AvatarMotionReferences& references);

}  // namespace companion
