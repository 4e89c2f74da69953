#pragma once
// RelationScreen: the wizard page that picks the relationship between the user and the companion. Its option list's English value is
// stored in the profile with the option's label in the language shown when the page is saved.
//
// Threads: main thread only.

#include "platform/engine/SceneRef.h"
#include "wizard/MenuScreen.h"

namespace companion {

class OptionToggleList;

class RelationScreen : public MenuScreen {
public:
    SceneRef<companion::OptionToggleList> OptionList;

    bool SetupScreen(PlayerBotConfiguration& playerBotConfiguration) override;
    bool IsScreenReady() override;
    bool SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) override;
    void LocalizeScreen(const std::string& language) override;
};

}  // namespace companion
