#pragma once
// QuotedCelebrityScreen: the wizard's last page: a celebrity whose manner the answers take on, or
// none. Its options come from the backend configuration (the English chat configuration's
// AvailableCharacters as values, the Spanish and Romanian lists as labels, in the same order), and it
// shows a disclaimer in the profile's language.
//
// Threads: main thread only.

#include <map>
#include <string>

#include "platform/engine/SceneRef.h"
#include "wizard/MenuScreen.h"

namespace companion {

class ConfigurationManager;
class OptionToggleList;

class QuotedCelebrityScreen : public MenuScreen {
public:
    QuotedCelebrityScreen();

    SceneRef<companion::OptionToggleList> OptionList;
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<RichTextLabel> ImpersonationWarining;

    bool SetupScreen(PlayerBotConfiguration& playerBotConfiguration) override;
    bool IsScreenReady() override;
    bool SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) override;
    void LocalizeScreen(const std::string& language) override;

private:
    std::map<std::string, std::string> _impersonationWarnings;
};

}  // namespace companion
