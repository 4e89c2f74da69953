/*
 * Lets the player pick the app language and shows the effect before anything is stored. A pick
 * relabels this page and then raises LanguageSelectedEvent for the rest of the wizard, while the
 * profile is written only by the save call. The two link buttons share one opening routine that
 * logs a failure.
 */
#include "wizard/LanguageScreen.h"

#include "config/Languages.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/log/Log.h"
#include "platform/services/ApplicationService.h"
#include "wizard/OptionToggleList.h"

namespace companion {
namespace {

void SetButtonLabel(Button* button, const std::string& text) {
    if (button == nullptr) return;
    if (auto* label = button->GetObject().GetComponentInChildren<RichTextLabel>()) label->text = text;
}

}  // namespace

void LanguageScreen::Awake() {
    MenuScreen::Awake();
    // Taken when the page first wakes rather than at its first Start, so that a pick made in the
    // very frame the page appears is not lost.
    if (OptionList != nullptr) {
        pickSubscription_ =
            OptionList->OnGroupSelectionChangedEvent.Subscribe(Bind(this, &LanguageScreen::OnLanguagePicked));
    }
    if (PrivacyButton != nullptr) {
        // The address is read from the page at click time, so it can be set or changed after
        // Awake.
        privacySubscription_ = PrivacyButton->onClick.Subscribe(
            Bind(this, [](LanguageScreen& self) { self.Open(self.PrivacyPolicyUrl); }));
    }
    if (TermsButton != nullptr) {
        termsSubscription_ =
            TermsButton->onClick.Subscribe(Bind(this, [](LanguageScreen& self) { self.Open(self.TermsOfUseUrl); }));
    }
}

void LanguageScreen::Open(const std::string& url) const {
    // A null service and a refused open end in the same warning; the order of the tests keeps the
    // null pointer from being used.
    if (ApplicationService == nullptr || !ApplicationService->OpenUrl(url)) {
        Log::Warning("Could not open " + url + " in a browser");
    }
}

void LanguageScreen::SetLocalizedStrings() {
    SetTexts("Welcome!", "Bine ai venit!", "Bienvenido!", "Choose the application language", "Alege limba aplicației",
             "Elige el idioma de la app");
}

void LanguageScreen::OnLanguagePicked(const std::string& language) {
    // LocalizeMenu copies whatever the text fields hold, and they are empty until this call or
    // SetupScreen has run.
    SetLocalizedStrings();
    LocalizeMenu(language);
    // Raised last, so listeners find this page already in the new language.
    LanguageSelectedEvent.Raise(language);
}

void LanguageScreen::LocalizeMenu(const std::string& language) {
    // The base handles title and subtitle; only the two button labels are added here.
    MenuScreen::LocalizeMenu(language);
    // There is no default case: a language added to Languages without a case here would leave both
    // buttons with their former labels.
    switch (LanguageFromName(language)) {
        case Languages::Română:
            SetButtonLabel(PrivacyButton, "Politică de Confidențialitate");
            SetButtonLabel(TermsButton, "Termeni și Condiții");
            break;
        case Languages::Español:
            SetButtonLabel(PrivacyButton, "Política de Privacidad");
            SetButtonLabel(TermsButton, "Condiciones de Uso");
            break;
        case Languages::English:
            SetButtonLabel(PrivacyButton, "Privacy Policy");
            SetButtonLabel(TermsButton, "Terms of Use");
            break;
    }
}

bool LanguageScreen::SetupScreen(PlayerBotConfiguration& playerBotConfiguration) {
    const std::string language = playerBotConfiguration.Language.value_or("");
    SetLocalizedStrings();
    LocalizeMenu(language);
    // The same name serves twice, as the value to select and as the language for the option
    // labels.
    if (OptionList != nullptr) OptionList->SetSelectedValue({language}, language);
    return true;
}

bool LanguageScreen::IsScreenReady() { return OptionList != nullptr && OptionList->IsToggleValid(); }

bool LanguageScreen::SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) {
    if (!IsScreenReady()) return false;
    const auto values = OptionList->GetSelectedValuesEn();
    // Calling front() on an empty vector is undefined, so this guard has to stay before the
    // assignment.
    if (values.empty()) return false;
    playerBotConfiguration.Language = values.front();
    return true;
}

}  // namespace companion
