/*
 * Gives the avatars and the camera their motion components while the scene is still unloaded.
 * WireAvatarMotion first fixes two shared transforms, the place to stand and the point to face;
 * the avatars are set by them, and the walker keeps pointers to the same two. The animation
 * controller is linked in both directions: the hook receivers and the test panel point to it, and
 * it receives the walker and the camera follow. The returned AvatarMotion holds plain pointers to
 * things the scene's objects hold, so it must not be used after they are gone.
 */
#include "app/AvatarMotionWiring.h"

#include "avatar/AnimationStatesTriggers.h"
#include "avatar/AvatarAnimatorAsset.h"
#include "avatar/CameraFollow.h"
#include "avatar/CharacterAnimationController.h"
#include "avatar/GenerateAnimationsButtons.h"
#include "avatar/LookCamera.h"
#include "avatar/MoveTowardsTarget.h"
#include "avatar/ResetRotationToInitialScript.h"
#include "avatar/SwipeDetection.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/GridLayout.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/wizard/AvatarChooser.h"
#include "platform/wizard/SetupMenu.h"

namespace companion {

namespace {

// Scene settings of the walk and the camera.
constexpr float WalkSpeed = 1.5f;    // scene units per second
constexpr float WalkTurning = 4.0f;  // turning factor per second
constexpr float CameraTurning = 2.0f;
// The camera looks at the avatar's face, not at its feet.
constexpr Vector3 CameraPointOnTheAvatar{0.0f, 1.45f, 0.0f};

// The template holds a recipe that fills in the root object it is handed. The root's size of 340
// by 72 matches the test panel's grid cells, so change both together.
ObjectTemplate AnimationButtonTemplate() {
    return ObjectTemplate("AnimationButton", [](SceneObject& root) {
        auto& layout = root.AddComponent<RectTransform>();
        layout.size = {340.0f, 72.0f};
        root.AddComponent<Image>();
        root.AddComponent<Button>();
        SceneObject& label = root.CreateChild("Label");
        label.AddComponent<RectTransform>().stretch = true;
        label.AddComponent<RichTextLabel>().fontSize = 24.0f;
    });
}

}  // namespace

AvatarMotion WireAvatarMotion(Scene& scene, const AvatarMotionReferences& references) {
    AvatarMotion motion;
    SceneObject& characters = references.characters;
    CharacterAnimationController& controller = references.animationController;

    // Where the avatars stand and what they face: the viewer, at the avatars' height.
    SceneObject& place = scene.CreateObject("AvatarPlace");
    place.GetTransform().SetPosition(characters.GetTransform().Position());
    SceneObject& lookTarget = scene.CreateObject("AvatarLookTarget");
    // The camera must already be in position, because its position is copied here once. Replacing
    // y keeps the avatars upright when they turn to the point: with the camera at (0, 1.5, -3.5)
    // and the avatars at height 0, they face (0, 0, -3.5).
    Vector3 viewer = references.camera.GetTransform().Position();
    viewer.y = place.GetTransform().Position().y;
    lookTarget.GetTransform().SetPosition(viewer);
    motion.place = &place.GetTransform();
    motion.lookTarget = &lookTarget.GetTransform();

    const std::vector<AvatarAnimatorAsset::Hook> hooks = AvatarAnimatorAsset::StateHooks();
    for (SceneObject* avatar : characters.Children()) {
        Transform& transform = avatar->GetTransform();
        transform.SetPosition(place.GetTransform().Position());
        transform.LookAt(viewer);
        // Only a point at exactly zero is raised, so one that was placed by hand keeps its
        // position. An avatar without such a child is left as it is.
        if (SceneObject* cameraPoint = avatar->FindChild("CameraTarget");
            cameraPoint != nullptr && cameraPoint->GetTransform().LocalPosition() == Vector3::Zero()) {
            cameraPoint->GetTransform().SetLocalPosition(CameraPointOnTheAvatar);
        }
        // An avatar without an Animator gets no hooks, but it still gets the receiver and the
        // rotation reset below.
        if (auto* animator = avatar->GetComponent<Animator>()) {
            for (const auto& hook : hooks) animator->AddStateBehaviour(hook.layer, hook.state, hook.behaviour);
        }
        avatar->AddComponent<AnimationStatesTriggers>().controller = &controller;
        auto& reset = avatar->AddComponent<ResetRotationToInitialScript>();
        reset.gr = avatar;
        motion.rotationResets.push_back(&reset);
    }

    // The walker sits on an object of its own, not on an avatar, and is told here only where to go
    // and what to face.
    motion.walker = &scene.CreateObject("MoveTowardsTarget").AddComponent<MoveTowardsTarget>();
    motion.walker->MoveTarget = &place.GetTransform();
    motion.walker->LookTarget = &lookTarget.GetTransform();
    motion.walker->MoveSpeed = WalkSpeed;
    motion.walker->RotationSpeed = WalkTurning;
    controller.MoveTowardsTarget = motion.walker;

    motion.cameraFollow = &references.camera.AddComponent<CameraFollow>();
    motion.cameraFollow->Speed = CameraTurning;
    controller.CameraFallow = motion.cameraFollow;
    motion.lookCamera = &references.camera.AddComponent<LookCamera>();

    motion.swipe = &scene.CreateObject("SwipeDetection").AddComponent<SwipeDetection>();
    // These three references may be null and are passed on unchecked.
    motion.swipe->BotConfigurationMenuController = references.setupMenu;
    motion.swipe->BotAvatar = references.avatarChooser;
    motion.swipe->maskChooseAvatar = references.avatarChooserArea;

    if (references.testPanelParent != nullptr) {
        SceneObject& panel = references.testPanelParent->CreateChild("AnimationsTestPanel");
        panel.AddComponent<RectTransform>().stretch = true;
        auto& grid = panel.AddComponent<GridLayout>();
        // Three cells side by side with their two gaps take 3 * 340 + 2 * 8 = 1036 units.
        grid.cellSize = {340.0f, 72.0f};
        grid.spacing = {8.0f, 8.0f};
        grid.constraintCount = 3;
        motion.testPanel = &panel.AddComponent<GenerateAnimationsButtons>();
        motion.testPanel->characterAnimationController = &controller;
        motion.testPanel->button = AnimationButtonTemplate();
        // A hidden panel is still fully built, so testPanel is set whenever a parent was given,
        // whatever showTestPanel says.
        panel.SetActive(references.showTestPanel);
    }
    return motion;
}

}  // namespace companion
