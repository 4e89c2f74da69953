/*
 * Hands the profile over once two independent readiness signals have both arrived, in either
 * order. Each signal leads to LoadWhenReady, which tests both flags afresh and returns until both
 * hold, then latches loaded_ so that later events change nothing.
 */
#include "app/ProfileFileMenu.h"

#include <utility>

#include "avatar/CharacterProperties.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"

namespace companion {

ProfileFileMenu::ProfileFileMenu(std::shared_ptr<PlayerBotConfiguration> profile) : profile_(std::move(profile)) {}

void ProfileFileMenu::Awake() {
    // Set the references before Awake runs, since a null one gets no subscription here. Awake does
    // not test the flags itself, so at least one of the two events must still be to come.
    if (ConfigurationManager != nullptr) {
        configurationReadySubscription_ =
            ConfigurationManager->OnApplicationServerConfigurationReady.Subscribe(Bind(this, &ProfileFileMenu::LoadWhenReady));
    }
    if (CloudSaveManager != nullptr) {
        cloudReadySubscription_ =
            CloudSaveManager->CloudSaveManagerReadyEvent.Subscribe(Bind(this, &ProfileFileMenu::LoadWhenReady));
    }
}

Task<void> ProfileFileMenu::NextButtonClicked() { co_return; }
Task<void> ProfileFileMenu::PrevButtonClicked() { co_return; }

void ProfileFileMenu::LoadWhenReady() {
    if (loaded_ || !profile_ || ConfigurationManager == nullptr || CloudSaveManager == nullptr) return;
    if (!ConfigurationManager->ApplicationServerConfigurationReady() || !CloudSaveManager->CloudSaveManagerReady()) return;
    // Latched before the calls below, so that an event raised in the course of them cannot start a
    // second load.
    loaded_ = true;
    // The stored form does not carry the avatar's properties: whoever loads a profile sets them.
    profile_->AvatarProperties = nullptr;
    if (Characters != nullptr && profile_->UsedAvatartName) {
        // A name without a matching child leaves AvatarProperties null, and the profile is still
        // handed over.
        if (const SceneObject* avatar = Characters->FindChild(*profile_->UsedAvatartName)) {
            profile_->AvatarProperties = avatar->GetComponent<CharacterProperties>();
        }
    }
    ConfigurationManager->SetPlayerBotConfiguration(profile_);
    OnMenuClosed.Raise();
}

}  // namespace companion
