/*
 * Offers the backend's characters as options and stores the chosen one. SetupScreen shows the
 * disclaimer, then passes the three language lists and the stored choice to the option list, which
 * builds, labels and selects in one call. Saving reads the English value and the label back from
 * that list, so the stored label is the one on screen. LocalizeScreen changes the option labels
 * without touching the selection.
 */
#include "wizard/QuotedCelebrityScreen.h"

#include <optional>
#include <string_view>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/Languages.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "wizard/OptionToggleList.h"

namespace companion {

// The keys must match the spelling LanguageName returns, accents included, because SetupScreen
// looks them up with at(), which throws for a missing key.
QuotedCelebrityScreen::QuotedCelebrityScreen()
    : _impersonationWarnings{
          {"English",
           "All characters and responses in the app, including those based on real people, are fictional. The AI does "
           "not impersonate or respond on behalf of these individuals, nor can it understand their emotions or "
           "motivations. It's important to note that some responses may contain inaccurate or incorrect information."},
          {"Español",
           "Todos los personajes y respuestas de la aplicación, incluidos los basados en personas reales, son "
           "ficticios. La IA no suplanta ni responde en nombre de estas personas, ni puede comprender sus emociones o "
           "motivaciones. Es importante tener en cuenta que algunas respuestas pueden contener información inexacta o "
           "incorrecta."},
          {"Română",
           "Toate personajele și răspunsurile din aplicație, inclusiv cele bazate pe oameni reali, sunt fictive. Ai-ul "
           "nu își asumă identitatea, nu răspunde în numele acestor indivizi și nici nu le poate înțelege emoțiile sau "
           "motivațiile. Unele răspunsuri pot conține informații inexacte sau incorecte."},
      } {}

bool QuotedCelebrityScreen::SetupScreen(PlayerBotConfiguration& playerBotConfiguration) {
    const std::string language = playerBotConfiguration.Language.value_or("");
    SetTexts("Customize the answers", "Personalizează răspunsurile", "Personaliza las respuestas",
             "Get answers inspired by your favorite celebrities.",
             "Primește răspunsuri inspirate de celebritățile tale preferate.",
             "Obtenga respuestas inspiradas en sus celebridades favoritas.");
    if (ImpersonationWarining != nullptr) {
        // Any language other than the two is English, here as everywhere else.
        ImpersonationWarining->text = _impersonationWarnings.at(std::string(LanguageName(LanguageFromName(language))));
    }
    LocalizeMenu(language);
    if (OptionList != nullptr) {
        std::optional<std::vector<std::string>> en, es, ro;
        // Without a configuration the list keeps what it has; building it from nothing would leave
        // it empty for good, as options are built only once.
        if (const auto configuration =
                ConfigurationManager != nullptr ? ConfigurationManager->ApplicationServerConfiguration() : nullptr) {
            // The lists are copied out, since the optionals are moved into the option list while
            // the configuration itself must stay intact.
            const auto& chats = configuration->ChatConfigurations;
            en = chats.ChatConfiguration.AvailableCharacters;
            es = chats.ChatConfiguration_Sp.AvailableCharacters;
            ro = chats.ChatConfiguration_Ro.AvailableCharacters;
        }
        // The stored value is passed as a list of one. If it names no option, nothing is selected,
        // so with a limit of 1 the screen is not ready until the user picks.
        OptionList->SetSelectedValue({playerBotConfiguration.QuotedCharacter}, language, std::move(en), std::move(es),
                                     std::move(ro));
    }
    return true;
}

bool QuotedCelebrityScreen::IsScreenReady() { return OptionList != nullptr && OptionList->IsToggleValid(); }

bool QuotedCelebrityScreen::SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) {
    // Readiness also proves that OptionList is not null for the calls below.
    if (!IsScreenReady()) return false;
    const auto values = OptionList->GetSelectedValuesEn();
    const auto labels = OptionList->GetSelectedValuesLocalized();
    // A list with a limit of 0 counts as valid with nothing selected, so this check is what keeps
    // front() from reading an empty vector.
    if (values.empty() || labels.empty()) return false;
    playerBotConfiguration.QuotedCharacter = values.front();
    playerBotConfiguration.QuotedCharacter_loc = labels.front();
    return true;
}

void QuotedCelebrityScreen::LocalizeScreen(const std::string& language) {
    if (OptionList != nullptr) OptionList->SetLocalizedValues(language);
}

}  // namespace companion
