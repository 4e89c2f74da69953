/*
 * Ties one option list to the trait fields of the profile. Selecting and saving are written out
 * here because the shared helpers handle a single value and these fields hold whole lists; the
 * readiness test and relabelling still go through them.
 */
#include "wizard/BotTraitsScreen.h"

#include "config/PlayerBotConfiguration.h"
#include "wizard/ChoiceScreenSupport.h"

namespace companion {

bool BotTraitsScreen::SetupScreen(PlayerBotConfiguration& playerBotConfiguration) {
    SetTexts("Choose my personality traits", "Alege-mi trasaturile de personalitate",
             "Elige mis rasgos de personalidad", "Pick your prefered 5 traits!", "Alege 5 trasaturi preferate!",
             "Elige tus 5 rasgos preferidos!");
    const std::string language = playerBotConfiguration.Language.value_or("");
    LocalizeMenu(language);
    if (OptionList != nullptr) {
        // A profile without traits passes an empty list, so nothing is asked to be selected.
        OptionList->SetSelectedValue(playerBotConfiguration.ChoosenBotTraits.value_or(std::vector<std::string>{}),
                                     language);
    }
    return true;
}

bool BotTraitsScreen::IsScreenReady() { return ChoiceScreenSupport::IsReady(OptionList); }

bool BotTraitsScreen::SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) {
    // This also covers a null list, which the two reads below rely on.
    if (!ChoiceScreenSupport::IsReady(OptionList)) return false;
    playerBotConfiguration.ChoosenBotTraits = OptionList->GetSelectedValuesEn();
    playerBotConfiguration.ChoosenBotTraits_loc = OptionList->GetSelectedValuesLocalized();
    return true;
}

void BotTraitsScreen::LocalizeScreen(const std::string& language) {
    ChoiceScreenSupport::Relabel(OptionList, language);
}

}  // namespace companion
