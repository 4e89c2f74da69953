/*
 * Greets the user by name and offers the pronoun options, with the option list handled through
 * ChoiceScreenSupport. SetupScreen localizes the menu, lets SetupHiText pick the greeting pattern,
 * puts the stored name into a copy of it and then hands on the stored pronoun for selection. The
 * pattern itself keeps its placeholder, so a changed name or language takes effect at the next
 * setup.
 */
#include "wizard/PlayerPronounsScreen.h"

#include "config/Languages.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "wizard/ChoiceScreenSupport.h"

namespace companion {

bool PlayerPronounsScreen::SetupScreen(PlayerBotConfiguration& playerBotConfiguration) {
    SetTexts("Hi, {0}!", "Buna, {0}!", "Holla, {0}!", "What are your pronouns?", "Care este pronumele tau?",
             "Cuales son tus pronombres?");
    const std::string language = playerBotConfiguration.Language.value_or("");
    LocalizeMenu(language);
    SetupHiText(language);
    if (TitleMessage != nullptr) {
        // A plain replacement: a name holding braces must not be read as a format.
        std::string title = _welcomeMessagePronouns;
        const std::string name = playerBotConfiguration.PlayerName.value_or("");
        // The search resumes after the inserted name; otherwise a name that itself contains {0}
        // would be replaced again without end. For "Ana", the placeholder in "Hi, {0}!" is at 4,
        // the text becomes "Hi, Ana!" and the next search starts at 7.
        for (auto at = title.find("{0}"); at != std::string::npos; at = title.find("{0}", at + name.size())) {
            title.replace(at, 3, name);
        }
        TitleMessage->text = title;
    }
    ChoiceScreenSupport::SelectStored(OptionList, playerBotConfiguration.PlayerPronoun,
                                      playerBotConfiguration.Language);
    return true;
}

void PlayerPronounsScreen::SetupHiText(const std::string& language) {
    switch (LanguageFromName(language)) {
        case Languages::Română:
            _welcomeMessagePronouns = "Buna, {0}!";
            break;
        case Languages::Español:
            _welcomeMessagePronouns = "Holla, {0}!";
            break;
        case Languages::English:
            _welcomeMessagePronouns = "Hi, {0}!";
            break;
    }
}

bool PlayerPronounsScreen::IsScreenReady() { return ChoiceScreenSupport::IsReady(OptionList); }

bool PlayerPronounsScreen::SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) {
    return ChoiceScreenSupport::StoreFirst(OptionList, playerBotConfiguration.PlayerPronoun,
                                           playerBotConfiguration.PlayerPronoun_loc);
}

void PlayerPronounsScreen::LocalizeScreen(const std::string& language) {
    ChoiceScreenSupport::Relabel(OptionList, language);
}

}  // namespace companion
