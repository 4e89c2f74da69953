/*
 * Connects the option list to RelationDesc and RelationDesc_loc in the profile and leaves the work
 * on the list to ChoiceScreenSupport. SetupScreen sets the texts, localizes the menu and then
 * hands over the stored choice with the profile's language. IsScreenReady and
 * SaveScreenConfiguration pass on the helper's answer unchanged.
 */
#include "wizard/RelationScreen.h"

#include "config/PlayerBotConfiguration.h"
#include "wizard/ChoiceScreenSupport.h"

namespace companion {

bool RelationScreen::SetupScreen(PlayerBotConfiguration& playerBotConfiguration) {
    SetTexts("Choose our relationship", "Alege relația noastră", "Elige nuestra relación", "What are we to each other?",
             "Ce suntem unul pentru celălalt?", "Que somos el uno para el otro?");
    LocalizeMenu(playerBotConfiguration.Language.value_or(""));
    ChoiceScreenSupport::SelectStored(OptionList, playerBotConfiguration.RelationDesc, playerBotConfiguration.Language);
    return true;
}

bool RelationScreen::IsScreenReady() { return ChoiceScreenSupport::IsReady(OptionList); }

bool RelationScreen::SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) {
    return ChoiceScreenSupport::StoreFirst(OptionList, playerBotConfiguration.RelationDesc,
                                           playerBotConfiguration.RelationDesc_loc);
}

void RelationScreen::LocalizeScreen(const std::string& language) { ChoiceScreenSupport::Relabel(OptionList, language); }

}  // namespace companion
