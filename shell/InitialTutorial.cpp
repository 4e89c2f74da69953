/*
 * Shows and dismisses a welcome panel in response to events. Awake ties the panel to the wizard's
 * open and close events and to the speak button, and OnEnable adds the close button.
 * ShowInitialTutorial checks the stored key before it touches the panel, and CloseButtonClicked
 * writes that key, so it is the one piece of state that outlasts a run.
 */
#include "shell/InitialTutorial.h"

#include <exception>
#include <string>

#include "config/ConfigurationManager.h"
#include "config/Languages.h"
#include "config/PlayerBotConfiguration.h"
#include "conversation/SpeechButton.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/log/Log.h"
#include "platform/wizard/SetupMenu.h"

namespace companion {

InitialTutorial::InitialTutorial(Settings& settings) : settings_(settings) {}

const InitialTutorial::Texts& InitialTutorial::TextsFor(std::string_view language) {
    switch (LanguageFromName(language)) {
        case Languages::Română:
            return RomanianTexts;
        case Languages::Español:
            return SpanishTexts;
        // English leaves the switch to share the return below with any value that has no case.
        case Languages::English:
            break;
    }
    return EnglishTexts;
}

void InitialTutorial::Awake() {
    if (BotConfigurationMenuController != nullptr) {
        menuClosed_ =
            BotConfigurationMenuController->OnMenuClosed.Subscribe(Bind(this, &InitialTutorial::ShowInitialTutorial));
        menuOpen_ =
            BotConfigurationMenuController->OnMenuOpen.Subscribe(Bind(this, &InitialTutorial::HideInitialTutorial));
    }
    if (SpeechButton != nullptr) {
        speakButtonPressed_ =
            SpeechButton->OnPointerDownEvent.Subscribe(Bind(this, &InitialTutorial::CloseButtonClicked));
    }
}

void InitialTutorial::OnEnable() {
    // The click is subscribed once and stays bound through later disables and enables.
    if (closeButtonBound_) return;
    closeButtonBound_ = true;
    if (CloseInitialTutorialButton != nullptr) {
        closeClicked_ = CloseInitialTutorialButton->onClick.Subscribe(Bind(this, &InitialTutorial::CloseButtonClicked));
    }
}

void InitialTutorial::ShowInitialTutorial() {
    // The presence of the key decides; its value is not looked at.
    if (settings_.HasKey(InitialTutorialConsumedKey)) return;
    std::string language;
    if (ConfigurationManager != nullptr) {
        if (const auto profile = ConfigurationManager->PlayerBotConfiguration(); profile && profile->Language) {
            language = *profile->Language;
        }
    }
    const Texts& texts = TextsFor(language);
    // The texts go in before the panel is activated, so it does not appear with earlier ones.
    if (TitleText != nullptr) TitleText->text = std::string(texts.title);
    if (SubtitleText != nullptr) SubtitleText->text = std::string(texts.subtitle);
    if (Root != nullptr) Root->SetActive(true);
}

void InitialTutorial::HideInitialTutorial() {
    if (Root != nullptr) Root->SetActive(false);
}

void InitialTutorial::CloseButtonClicked() {
    try {
        settings_.SetInt(InitialTutorialConsumedKey, 1);
    } catch (const std::exception& error) {
        // Hidden all the same; the panel then comes back at the next close of the wizard.
        Log::Error(std::string("Could not store InitialTutorialConsumed: ") + error.what());
    }
    HideInitialTutorial();
    // Later presses of the speak button no longer reach this method, so they don't write the key
    // again; the close button stays subscribed.
    speakButtonPressed_.Reset();
}

}  // namespace companion
