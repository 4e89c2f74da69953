#pragma once
// PlayerPronounsScreen: the wizard page that picks the user's pronoun. Its title greets the user by
// the name the player-name page saved, so that page comes before this one. The option's English
// value is stored with its label in the language shown when the page is saved.
//
// Threads: main thread only.

#include <string>

#include "platform/engine/SceneRef.h"
#include "wizard/MenuScreen.h"

namespace companion {

class OptionToggleList;

class PlayerPronounsScreen : public MenuScreen {
public:
    SceneRef<companion::OptionToggleList> OptionList;

    bool SetupScreen(PlayerBotConfiguration& playerBotConfiguration) override;
    bool IsScreenReady() override;
    bool SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) override;
    void LocalizeScreen(const std::string& language) override;
    void SetupHiText(const std::string& language);

private:
    std::string _welcomeMessagePronouns = "Hi, {0}!";
};

}  // namespace companion
