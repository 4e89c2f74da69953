/*
 * Adds the shell's components to a scene and connects them to what they work with. Wire makes the
 * scene-wide ones, on new objects of their own, and returns pointers to them. The Add functions
 * instead attach one behaviour to an object that the caller has already built, and
 * AddScreenUtilities runs most of them over lists of a screen's objects. The two groups share no
 * state, so neither depends on the other having run.
 */
#include "app/ShellWiring.h"

#include <functional>

#include "conversation/OpenAI.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/wizard/SetupMenu.h"
#include "shell/AppPushNotifications.h"
#include "shell/ColorButtonChildren.h"
#include "shell/CostAnalizer.h"
#include "shell/ExitApp.h"
#include "shell/GridLayoutAspectRationAdjuster.h"
#include "shell/InputfieldSlideScreen.h"
#include "shell/LoadinWheel.h"
#include "shell/MaskControler.h"
#include "shell/ReviewAppManager.h"
#include "shell/ScreenShoot.h"
#include "shell/SkyboxChanger.h"
#include "shell/SlowDownTIme.h"
#include "speech/SpeechToText.h"

namespace companion {
namespace {

// Walks the tree depth first, an object before its children, and appends what it finds. For a key
// with an icon child and a text child, Images collects the key's own image and the icon, while
// ImagesAndLabels adds the text's label. The parts choice is passed down unchanged, so it holds at
// every depth.
void CollectTintTargets(SceneObject& object, ColorButtonChildren& tint, ShellWiring::TintedParts parts) {
    for (Image* image : object.GetComponents<Image>()) tint.ColoredImages.push_back(image);
    if (parts == ShellWiring::TintedParts::ImagesAndLabels) {
        for (RichTextLabel* label : object.GetComponents<RichTextLabel>()) tint.ColoredTexts.push_back(label);
    }
    for (SceneObject* child : object.Children()) CollectTintTargets(*child, tint, parts);
}

}  // namespace

// Creates new objects on every call, so a second call on the same scene would add a second set.
ShellWiring::Components ShellWiring::Wire(Scene& scene, const Services& services, const References& references,
                                          const SceneData& data) {
    Components made;
    made.review =
        &scene.CreateObject("ReviewAppManager").AddComponent<ReviewAppManager>(services.review, services.settings);
    made.push = &scene.CreateObject("AppPushNotifications")
                     .AddComponent<AppPushNotifications>(services.gameServices, services.consent, services.push);

    made.exitApp = &scene.CreateObject("ExitApp").AddComponent<ExitApp>(services.application);
    made.exitApp->BotConfigurationMenuController = references.setupMenu;

    // One object carries both key-driven tools; their keys come from the scene data.
    SceneObject& developer = scene.CreateObject("DeveloperTools");
    made.slowMotion = &developer.AddComponent<SlowDownTIme>();
    made.slowMotion->screenShotButton = data.slowMotionKey;
    made.screenshot = &developer.AddComponent<ScreenShoot>(services.application);
    made.screenshot->screenShotButton = data.screenshotKey;
    made.screenshot->ScreenshotFolder = data.screenshotFolder;

    // The sky list is a developer tool: it has no layout, so the main screen does not show it (and
    // it covers nothing there); scripts and tests pick a sky through its value.
    SceneObject& skyObject = scene.CreateObject("SkyboxChanger");
    made.skyList = &skyObject.AddComponent<Dropdown>();
    // The list and the changer below are both filled from data.skies, so a position in one names
    // the same sky in the other. With three skies, option 2 stands for Skyboxes[2]. Change the two
    // together.
    made.skyList->AddOptions(data.skies);
    made.skybox = &skyObject.AddComponent<SkyboxChanger>(services.application);
    made.skybox->Skyboxes = data.skies;

    made.costs = &scene.CreateObject("CostAnalizer").AddComponent<CostAnalizer>();
    made.costs->SpeechToText = references.speechToText;
    made.costs->OpenAI = references.openAI;
    return made;
}

// For callers without scene data of their own: keys, folder and skies take SceneData's defaults.
ShellWiring::Components ShellWiring::Wire(Scene& scene, const Services& services, const References& references) {
    return Wire(scene, services, references, SceneData{});
}

InputfieldSlideScreen& ShellWiring::AddInputfieldSlide(SceneObject& panel, int moveY) {
    auto& slide = panel.AddComponent<InputfieldSlideScreen>();
    slide.MoveYAmount = moveY;
    return slide;
}

// The component sits on the panel and only points at the backdrop, which is a separate object and
// must live as long as the mask uses it.
MaskControler& ShellWiring::AddMask(SceneObject& panel, SceneObject& backdrop) {
    auto& mask = panel.AddComponent<MaskControler>();
    mask.MaskBackground = &backdrop;
    return mask;
}

LoadinWheel& ShellWiring::AddLoadingWheel(SceneObject& wheel, float degreesPerSecond) {
    auto& spinner = wheel.AddComponent<LoadinWheel>();
    spinner.SpeedRotate = degreesPerSecond;
    return spinner;
}

// The targets are collected once, here, so the button's images and labels must be in place before
// the call; a child added later is not tinted.
ColorButtonChildren& ShellWiring::AddTintedButton(SceneObject& button, Color normal, Color pressed, TintedParts parts) {
    auto& tint = button.AddComponent<ColorButtonChildren>();
    tint.NormalColor = normal;
    tint.PressedColor = pressed;
    CollectTintTargets(button, tint, parts);
    return tint;
}

GridLayoutAspectRationAdjuster& ShellWiring::AddGridAdjuster(SceneObject& grid) {
    return grid.AddComponent<GridLayoutAspectRationAdjuster>();
}

// Null entries are skipped in each list, so a caller can pass objects that its screen may lack.
// All fields share one lift and all keys one pair of colours.
void ShellWiring::AddScreenUtilities(const ScreenObjects& objects) {
    for (SceneObject* field : objects.slidingFields)
        if (field != nullptr) AddInputfieldSlide(*field, objects.fieldLift);
    // A pair counts only when complete: a panel without a mask, or a mask without a panel, gets no
    // component.
    for (const auto& [panel, mask] : objects.maskedPanels)
        if (panel != nullptr && mask != nullptr) AddMask(*panel, *mask);
    // A key's label keeps its own colour on the tinted key.
    for (SceneObject* key : objects.tintedKeys)
        if (key != nullptr) AddTintedButton(*key, objects.keyColor, objects.pressedKeyColor, TintedParts::Images);
    for (SceneObject* grid : objects.grids)
        if (grid != nullptr) AddGridAdjuster(*grid);
}

}  // namespace companion
