#pragma once
// LanguageScreen: the wizard's first page. It picks the app language among the three names and
// relabels the wizard at once when one is picked (LanguageSelectedEvent, before Next), and offers the
// privacy policy and terms of use links, opened in the system browser through the application
// service. The profile's Language changes only when the page is saved.
//
// Threads: main thread only.

#include <functional>
#include <string>

#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/engine/SceneRef.h"
#include "wizard/MenuScreen.h"

namespace companion {

class ApplicationService;
class Button;
class OptionToggleList;

using LanguageSelected = std::function<void(const std::string& language)>;

class LanguageScreen : public MenuScreen {
public:
    Event<const std::string&> LanguageSelectedEvent;
    SceneRef<companion::OptionToggleList> OptionList;
    SceneRef<Button> PrivacyButton;
    SceneRef<Button> TermsButton;
    // Where the links open, and their addresses (deployment settings, set by the composition root).
    companion::ApplicationService* ApplicationService = nullptr;
    std::string PrivacyPolicyUrl;
    std::string TermsOfUseUrl;

    bool SetupScreen(PlayerBotConfiguration& playerBotConfiguration) override;
    bool IsScreenReady() override;
    bool SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) override;
    void SetLocalizedStrings();

protected:
    void Awake() override;
    void LocalizeMenu(const std::string& language) override;

private:
    void OnLanguagePicked(const std::string& language);
    void Open(const std::string& url) const;

    Subscription pickSubscription_;
    Subscription privacySubscription_;
    Subscription termsSubscription_;
};

}  // namespace companion
