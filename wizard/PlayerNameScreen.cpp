/*
 * Fills the name page from the profile, judges readiness by the length of the typed text and
 * writes that text back as PlayerName. SetupScreen comes first, as it replaces whatever the input
 * field holds; edits then stay in the field until SaveScreenConfiguration. The widget pointers may
 * be null, and each is checked before use.
 */
#include "wizard/PlayerNameScreen.h"

#include "config/Languages.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/text/Utf16.h"

namespace companion {

bool PlayerNameScreen::SetupScreen(PlayerBotConfiguration& playerBotConfiguration) {
    SetTexts("Nice to meet you!", "Îmi pare bine să te cunosc!", "Encantada de conocerte!", "Choose your virtual name",
             "Alege-ți numele virtual", "Elige tu nombre virtual");
    LocalizeMenu(playerBotConfiguration.Language.value_or(""));
    const std::string name = playerBotConfiguration.PlayerName.value_or("");
    if (Input != nullptr) Input->text = name;
    // Decided from the stored name, not from what is typed later.
    if (DeletePlayerData != nullptr) DeletePlayerData->interactable = !name.empty();
    return true;
}

void PlayerNameScreen::LocalizeMenu(const std::string& language) {
    MenuScreen::LocalizeMenu(language);
    const char* button = "Delete Account";
    const char* warning = "* All application data will be deleted permanently.";
    switch (LanguageFromName(language)) {
        case Languages::Română:
            button = "Șterge Contul";
            warning = "Toate datele aplicației vor fi șterse definitiv.";
            break;
        case Languages::Español:
            button = "Borrar Cuenta";
            warning = "Todos los datos de la aplicacion se eliminarán de forma permanente.";
            break;
        case Languages::English:
            break;
    }
    if (DeletePlayerData != nullptr) {
        if (auto* label = DeletePlayerData->GetObject().GetComponentInChildren<RichTextLabel>()) label->text = button;
    }
    if (DeletePlayerDataLabel != nullptr) DeletePlayerDataLabel->text = warning;
}

bool PlayerNameScreen::IsScreenReady() {
    // Compared as signed numbers: against an unsigned length, a negative minimum would become huge
    // and no name would pass. A character outside the basic plane, such as an emoji, counts as two
    // units.
    return Input != nullptr && static_cast<long long>(Utf16Length(Input->text)) >= MinimumFilledInTextLength;
}

bool PlayerNameScreen::SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) {
    // An empty name is refused even when the minimum length is 0, and the profile is then left
    // unchanged.
    if (Input == nullptr || Input->text.empty()) return false;
    playerBotConfiguration.PlayerName = Input->text;
    return true;
}

}  // namespace companion
