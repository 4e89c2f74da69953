/*
 * Moves the companion's name between the profile and one text field: setup copies it in, saving
 * copies it back, and the readiness test measures the text in between. The mask follows the page's
 * enable and disable hooks.
 */
#include "wizard/BotNameScreen.h"

#include "config/PlayerBotConfiguration.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/InputField.h"
#include "platform/text/Utf16.h"

namespace companion {

bool BotNameScreen::SetupScreen(PlayerBotConfiguration& playerBotConfiguration) {
    SetTexts("", "", "", "Choose my name", "Alege-mi numele", "Elige mi nombre");
    LocalizeMenu(playerBotConfiguration.Language.value_or(""));
    if (Input != nullptr) Input->text = playerBotConfiguration.BotName.value_or("");
    return true;
}

bool BotNameScreen::IsScreenReady() {
    // The cast keeps the comparison signed, so a zero or negative minimum accepts every text
    // instead of turning into a huge unsigned limit.
    return Input != nullptr && static_cast<long long>(Utf16Length(Input->text)) >= MinimumFilledInTextLength;
}

bool BotNameScreen::SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) {
    if (Input == nullptr || Input->text.empty()) return false;
    playerBotConfiguration.BotName = Input->text;
    return true;
}

void BotNameScreen::OnEnable() {
    MenuScreen::OnEnable();
    if (UiSeetroughtMask != nullptr) UiSeetroughtMask->SetActive(true);
}

void BotNameScreen::OnDisable() {
    if (UiSeetroughtMask != nullptr) UiSeetroughtMask->SetActive(false);
}

}  // namespace companion
