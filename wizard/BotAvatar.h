#pragma once
// BotAvatar: the wizard page that chooses the companion's appearance by cycling through the avatar
// models of the wizard's character view (wrapping at both ends). Each model's object name is its
// identity; the profile stores the chosen name and points at the model's CharacterProperties (the
// voice). The controller also asks it to find a model by name when it loads a saved profile. The
// page is always complete.
//
// Threads: main thread only.

#include <string>
#include <vector>

#include "platform/async/Subscription.h"
#include "platform/engine/SceneRef.h"
#include "platform/wizard/AvatarChooser.h"
#include "wizard/MenuScreen.h"

namespace companion {

class Button;
class CharacterProperties;
class SceneObject;

class BotAvatar : public MenuScreen, public AvatarChooser {
public:
    SceneRef<Button> NextButton;
    SceneRef<Button> PrevButton;
    // The models in cycling order; each carries a CharacterProperties.
    std::vector<SceneRef<SceneObject>> Avatars;

    Task<void> NextButtonClicked() override;
    Task<void> PrevButtonClicked() override;
    void EnableAvatar(int avatarIndex);
    void EnableAvatar(const std::string& avatarName);
    // The properties of the first model of that name, else of the first model; null without models.
    CharacterProperties* GetAvatarProperties(const std::string& avatartName) const;

    bool SetupScreen(PlayerBotConfiguration& playerBotConfiguration) override;
    bool IsScreenReady() override;
    bool SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) override;

    int CurrentAvatarIndex() const { return curentAvatarIndex; }

protected:
    void Start() override;

private:
    int curentAvatarIndex = 0;
    Subscription nextSubscription_;
    Subscription prevSubscription_;
};

}  // namespace companion
