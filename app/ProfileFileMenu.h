#pragma once
// Stands in for the setup wizard in the headless app: the profile comes from a file given on the
// command line instead of the player's cloud store. It plays the wizard's part of the start-up
// chain: once both the configuration and the cloud store are ready, it points the profile at the
// scene's avatar named in UsedAvatartName, makes it the current profile (SetPlayerBotConfiguration)
// and raises OnMenuClosed, on which the avatar is set up. It does this once. Without a profile it
// does nothing, as the wizard would wait on its first page. It is never visible, so the back key,
// Enter and paging do nothing.
//
// Threads: main thread only, like the events it reacts to.

#include <memory>

#include "platform/async/Subscription.h"
#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/wizard/SetupMenu.h"

namespace companion {

class CloudSaveManager;
class ConfigurationManager;
class SceneObject;
struct PlayerBotConfiguration;

class ProfileFileMenu final : public Component, public SetupMenu {
public:
    explicit ProfileFileMenu(std::shared_ptr<PlayerBotConfiguration> profile);

    // Scene references.
    companion::ConfigurationManager* ConfigurationManager = nullptr;
    companion::CloudSaveManager* CloudSaveManager = nullptr;
    // The parent of the avatars, each named as the profile names it.
    SceneObject* Characters = nullptr;

    bool IsMenuVisible() const override { return false; }
    void EscapePressed() override {}
    void EnterPressed() override {}
    Task<void> NextButtonClicked() override;
    Task<void> PrevButtonClicked() override;

    // True once the profile is the current one.
    bool ProfileLoaded() const { return loaded_; }

protected:
    void Awake() override;

private:
    void LoadWhenReady();

    std::shared_ptr<PlayerBotConfiguration> profile_;
    Subscription configurationReadySubscription_;
    Subscription cloudReadySubscription_;
    bool loaded_ = false;
};

}  // namespace companion
