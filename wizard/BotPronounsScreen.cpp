/*
 * Ties one option list to the BotPronoun and BotPronoun_loc pair, leaving selection, checking and
 * storing to the ChoiceScreenSupport helpers, which also accept a null list.
 */
#include "wizard/BotPronounsScreen.h"

#include "config/PlayerBotConfiguration.h"
#include "wizard/ChoiceScreenSupport.h"

namespace companion {

bool BotPronounsScreen::SetupScreen(PlayerBotConfiguration& playerBotConfiguration) {
    // The texts must be set before LocalizeMenu, which copies them into the labels; the empty
    // title strings blank the title.
    SetTexts("", "", "", "What are my pronouns?", "Care sunt pronumele mele?", "Cuales son mis pronombres?");
    LocalizeMenu(playerBotConfiguration.Language.value_or(""));
    // An unset or empty pronoun becomes an empty selection.
    ChoiceScreenSupport::SelectStored(OptionList, playerBotConfiguration.BotPronoun, playerBotConfiguration.Language);
    return true;
}

bool BotPronounsScreen::IsScreenReady() { return ChoiceScreenSupport::IsReady(OptionList); }

bool BotPronounsScreen::SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) {
    return ChoiceScreenSupport::StoreFirst(OptionList, playerBotConfiguration.BotPronoun,
                                           playerBotConfiguration.BotPronoun_loc);
}

void BotPronounsScreen::LocalizeScreen(const std::string& language) {
    ChoiceScreenSupport::Relabel(OptionList, language);
}

}  // namespace companion
