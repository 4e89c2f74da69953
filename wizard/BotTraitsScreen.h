#pragma once
// BotTraitsScreen: the wizard page that picks the companion's five personality traits. The whole
// selection is stored, oldest choice first, as English values and as labels in the language shown
// when the page is saved.
//
// Threads: main thread only.

#include "platform/engine/SceneRef.h"
#include "wizard/MenuScreen.h"

namespace companion {

class OptionToggleList;

class BotTraitsScreen : public MenuScreen {
public:
    SceneRef<companion::OptionToggleList> OptionList;

    bool SetupScreen(PlayerBotConfiguration& playerBotConfiguration) override;
    bool IsScreenReady() override;
    bool SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) override;
    void LocalizeScreen(const std::string& language) override;
};

}  // namespace companion
