#pragma once
// The first-run welcome panel, which teaches the press-and-hold gesture of the speak button. It is
// offered each time the setup wizard closes (OnMenuClosed) and hidden while the wizard opens over
// it (OnMenuOpen), until the user closes it, with its close button or by pressing the speak
// button: that stores "InitialTutorialConsumed" = 1 in the device's settings store, hides the
// panel and stops listening to the speak button. Once the key is present the panel never shows
// again. A press of the speak button counts even while the panel is hidden.
//
// The heading and the hint are set in the profile's language when the panel is shown ("Română"
// Romanian, "Español" Spanish, anything else and no profile English), in the labels' rich-text
// markup (inline icon 0 after the heading, icon 15 the speak button's).
//
// Threads: main thread only (the wizard's events, the speak button's press and the click).

#include <string_view>

#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class Button;
class ConfigurationManager;
class RichTextLabel;
class SceneObject;
class SetupMenu;
class Settings;
class SpeechButton;

class InitialTutorial : public Component {
public:
    struct Texts {
        std::string_view title;
        std::string_view subtitle;
    };

    static constexpr std::string_view InitialTutorialConsumedKey = "InitialTutorialConsumed";
    static constexpr Texts EnglishTexts{
        "Welcome! <sprite=0>",
        "Simply <color=#2980B9>press and hold the<size=65><sprite=15><size=40> button<color=#2C3E50>. It's that easy!"};
    static constexpr Texts RomanianTexts{
        "Bine ai venit! <sprite=0>", "Ține apăsat <size=65><sprite=15><size=40> pentru a vorbi. Este atât de usor!"};
    // The closing phrase is joined by no-break spaces (U+00A0), so that it never wraps.
    static constexpr Texts SpanishTexts{
        "Bienvenido! <sprite=0>",
        "Simplemente <color=#2980B9>mantenga presionado <size=65><sprite=15><size=40><color=#2C3E50>. "
        "Es\u00A0así\u00A0de\u00A0fácil!"};

    // The device's settings store, which keeps "InitialTutorialConsumed".
    explicit InitialTutorial(Settings& settings);

    // Scene references.
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<SetupMenu> BotConfigurationMenuController;
    SceneRef<companion::SpeechButton> SpeechButton;
    SceneRef<SceneObject> Root;
    SceneRef<Button> CloseInitialTutorialButton;
    SceneRef<RichTextLabel> TitleText;
    SceneRef<RichTextLabel> SubtitleText;

    void ShowInitialTutorial();
    void HideInitialTutorial();
    void CloseButtonClicked();

    // The texts of a profile language.
    static const Texts& TextsFor(std::string_view language);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    Settings& settings_;
    bool closeButtonBound_ = false;
    Subscription menuClosed_;
    Subscription menuOpen_;
    Subscription speakButtonPressed_;
    Subscription closeClicked_;
};

}  // namespace companion
