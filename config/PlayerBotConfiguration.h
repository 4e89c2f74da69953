#pragma once
// The companion profile: the two names, the pronouns, the relation, the personality traits, the
// quoted celebrity, the avatar and the app language. Option fields come in pairs: the English text
// of the chosen option (a stable key) and its `_loc` twin, the option's label in the profile's
// language. Fields the user has not filled yet are absent (an empty optional), which is not the
// same as empty: an empty localized trait list makes the English list stand in, an absent one
// does not.
//
// The stored form is the plain-record JSON of the fields in declaration order, kept as one string
// in the player's cloud store. AvatarProperties is a run-time reference into the scene and is not
// part of it: whoever loads a profile sets it again from UsedAvatartName.
//
// A plain record. The current profile is shared read-only through ConfigurationManager; a change is
// made on a copy, on the main thread, and set as the new current profile.

#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace companion {

class CharacterProperties;

struct PlayerBotConfiguration {
    std::optional<std::string> BotName;
    std::optional<std::string> PlayerName;
    std::optional<std::string> PlayerPronoun;
    std::optional<std::string> PlayerPronoun_loc;
    std::optional<std::string> BotPronoun;
    std::optional<std::string> BotPronoun_loc;
    std::optional<std::string> RelationDesc;
    // "None" means no celebrity is quoted.
    std::string QuotedCharacter = "None";
    std::string QuotedCharacter_loc = "None";
    std::optional<std::string> RelationDesc_loc;
    std::optional<std::vector<std::string>> ChoosenBotTraits;
    std::optional<std::vector<std::string>> ChoosenBotTraits_loc;
    // The name of the chosen avatar's scene object.
    std::optional<std::string> UsedAvatartName;
    // "English", "Română" or "Español"; see LanguageFromName for how any other text is read.
    std::optional<std::string> Language;
    // The chosen avatar's properties (its voice); owned by the scene, null when none is chosen.
    CharacterProperties* AvatarProperties = nullptr;
};
COMPANION_JSON_RECORD(PlayerBotConfiguration, BotName, PlayerName, PlayerPronoun, PlayerPronoun_loc, BotPronoun,
                      BotPronoun_loc, RelationDesc, QuotedCharacter, QuotedCharacter_loc, RelationDesc_loc,
                      ChoosenBotTraits, ChoosenBotTraits_loc, UsedAvatartName, Language)

}  // namespace companion
