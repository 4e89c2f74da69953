/*
 * Shows one avatar model at a time and remembers its position in curentAvatarIndex. The button
 * handlers work out a neighbouring position and SetupScreen starts from the profile; both go
 * through EnableAvatar, which changes the models and the index together. SaveScreenConfiguration
 * later reads only that index, so the index has to follow what is on screen.
 */
#include "wizard/BotAvatar.h"

#include "avatar/CharacterProperties.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"

namespace companion {

void BotAvatar::Start() {
    if (NextButton != nullptr) {
        nextSubscription_ =
            NextButton->onClick.Subscribe(Bind(this, [](BotAvatar& self) { self.NextButtonClicked().Forget(); }));
    }
    if (PrevButton != nullptr) {
        prevSubscription_ =
            PrevButton->onClick.Subscribe(Bind(this, [](BotAvatar& self) { self.PrevButtonClicked().Forget(); }));
    }
}

// Wraps at the end: with three models and index 2, next is 3, which is past the last, so model 0
// is shown.
Task<void> BotAvatar::NextButtonClicked() {
    if (!Avatars.empty()) {
        const int next = curentAvatarIndex + 1;
        EnableAvatar(next >= static_cast<int>(Avatars.size()) ? 0 : next);
    }
    return Task<void>::FromResult();
}

// Wraps at the start: with three models, index 0 leads to 2.
Task<void> BotAvatar::PrevButtonClicked() {
    if (!Avatars.empty()) {
        EnableAvatar(curentAvatarIndex == 0 ? static_cast<int>(Avatars.size()) - 1 : curentAvatarIndex - 1);
    }
    return Task<void>::FromResult();
}

void BotAvatar::EnableAvatar(int avatarIndex) {
    // A bad index changes neither the models nor the current index. This also covers an empty
    // list, where even 0 is out of range.
    if (avatarIndex < 0 || avatarIndex >= static_cast<int>(Avatars.size())) return;
    for (SceneObject* avatar : Avatars) avatar->SetActive(false);
    Avatars[static_cast<std::size_t>(avatarIndex)]->SetActive(true);
    curentAvatarIndex = avatarIndex;
}

void BotAvatar::EnableAvatar(const std::string& avatarName) {
    for (std::size_t i = 0; i < Avatars.size(); ++i) {
        const bool match = Avatars[i]->Name() == avatarName;
        Avatars[i]->SetActive(match);
        // The index moves only on a match, in the same pass that shows the match and hides the
        // rest.
        if (match) curentAvatarIndex = static_cast<int>(i);
    }
}

// Looks a model up without showing it, so a saved profile can be completed while the display stays
// as it is.
CharacterProperties* BotAvatar::GetAvatarProperties(const std::string& avatartName) const {
    for (SceneObject* avatar : Avatars) {
        if (avatar->Name() == avatartName) return avatar->GetComponent<CharacterProperties>();
    }
    return Avatars.empty() ? nullptr : Avatars.front()->GetComponent<CharacterProperties>();
}

bool BotAvatar::SetupScreen(PlayerBotConfiguration& playerBotConfiguration) {
    SetTexts("", "", "", "Choose my appearance", "Alege-mi aspectul", "Elige mi apariencia");
    LocalizeMenu(playerBotConfiguration.Language.value_or(""));
    // A missing name and an empty one are treated alike: both select the first model.
    const std::string name = playerBotConfiguration.UsedAvatartName.value_or("");
    if (name.empty()) {
        EnableAvatar(0);
    } else {
        EnableAvatar(name);
    }
    return true;
}

bool BotAvatar::IsScreenReady() { return true; }

bool BotAvatar::SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration) {
    // Without models there is nothing to store; the profile keeps its values and the page still
    // reports success.
    if (curentAvatarIndex < 0 || curentAvatarIndex >= static_cast<int>(Avatars.size())) return true;
    SceneObject* avatar = Avatars[static_cast<std::size_t>(curentAvatarIndex)];
    playerBotConfiguration.AvatarProperties = avatar->GetComponent<CharacterProperties>();
    playerBotConfiguration.UsedAvatartName = avatar->Name();
    return true;
}

}  // namespace companion
