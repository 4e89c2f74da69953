#pragma once
// ShellWiring: the composition root's part for the app shell. Wire creates the shell's own objects
// and components in a scene that is not loaded yet and wires them to what it is given: the review
// prompt (ReviewAppManager), push registration (AppPushNotifications), the back-key handling
// (ExitApp, on the wizard), the developer keys (SlowDownTIme, ScreenShoot), the sky chooser
// (SkyboxChanger on its drop-down list) and the cost log (CostAnalizer, on the recognizer and the
// chat client). The Add... helpers put the screen utilities on objects that other parts of the
// scene build (a panel with an input field, a mask backdrop, a loading wheel, a tinted button, a
// grid); AddScreenUtilities places them in the app's scene: the name fields of the wizard slide
// above the on-screen keyboard, the prompt panel's mask follows the panel, the accent keys tint
// while held, the two-column option grids narrow their cells on wide screens.
//
// The services and the settings store belong to the caller and must outlive the scene.
//
// Threads: main thread only.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/KeyCode.h"
#include "platform/engine/ui/Color.h"

namespace companion {

class AnalyticsConsent;
class AppPushNotifications;
class ApplicationService;
class ColorButtonChildren;
class CostAnalizer;
class Dropdown;
class ExitApp;
class GameServicesPlatform;
class GridLayoutAspectRationAdjuster;
class InAppReview;
class InputfieldSlideScreen;
class LoadinWheel;
class MaskControler;
class OpenAI;
class PushNotifications;
class ReviewAppManager;
class Scene;
class SceneObject;
class ScreenShoot;
class Settings;
class SetupMenu;
class SkyboxChanger;
class SlowDownTIme;
class SpeechToText;

class ShellWiring {
public:
    struct Services {
        ApplicationService& application;
        InAppReview& review;
        GameServicesPlatform& gameServices;
        AnalyticsConsent& consent;
        PushNotifications& push;
        Settings& settings;
    };
    // Components of other parts; a null one leaves its user unwired (ExitApp then always quits,
    // CostAnalizer logs nothing of that kind).
    struct References {
        SetupMenu* setupMenu = nullptr;
        companion::SpeechToText* speechToText = nullptr;
        companion::OpenAI* openAI = nullptr;
    };
    // Scene data of the shell.
    struct SceneData {
        std::vector<std::string> skies{"Day", "Sunset", "Night"};
        std::filesystem::path screenshotFolder = "screenshots";
        KeyCode slowMotionKey = KeyCode::F11;
        KeyCode screenshotKey = KeyCode::F12;
    };
    struct Components {
        ReviewAppManager* review = nullptr;
        AppPushNotifications* push = nullptr;
        companion::ExitApp* exitApp = nullptr;
        SlowDownTIme* slowMotion = nullptr;
        ScreenShoot* screenshot = nullptr;
        SkyboxChanger* skybox = nullptr;
        Dropdown* skyList = nullptr;
        CostAnalizer* costs = nullptr;
    };

    // The objects of other parts that the screen utilities go on; null ones are passed over.
    struct ScreenObjects {
        // Input fields that rise by fieldLift reference pixels while the keyboard is open.
        std::vector<SceneObject*> slidingFields;
        int fieldLift = 0;
        // Panels and the mask backdrop shown while each is active.
        std::vector<std::pair<SceneObject*, SceneObject*>> maskedPanels;
        // Keys whose own images tint from keyColor to pressedKeyColor while held (their labels stay).
        std::vector<SceneObject*> tintedKeys;
        Color keyColor;
        Color pressedKeyColor;
        // Grids that narrow their cells on wide screens.
        std::vector<SceneObject*> grids;
    };

    static Components Wire(Scene& scene, const Services& services, const References& references, const SceneData& data);
    // With the default scene data.
    static Components Wire(Scene& scene, const Services& services, const References& references);

    // The panel rises by moveY world units while the on-screen keyboard is open.
    static InputfieldSlideScreen& AddInputfieldSlide(SceneObject& panel, int moveY);
    // The backdrop is shown while the panel is active.
    static MaskControler& AddMask(SceneObject& panel, SceneObject& backdrop);
    static LoadinWheel& AddLoadingWheel(SceneObject& wheel, float degreesPerSecond);
    // Tints every image (and with TintedParts::ImagesAndLabels every label) on the button's object
    // and below it while it is pressed.
    enum class TintedParts { ImagesAndLabels, Images };
    static ColorButtonChildren& AddTintedButton(SceneObject& button, Color normal, Color pressed,
                                                TintedParts parts = TintedParts::ImagesAndLabels);
    static GridLayoutAspectRationAdjuster& AddGridAdjuster(SceneObject& grid);

    static void AddScreenUtilities(const ScreenObjects& objects);
};

}  // namespace companion
