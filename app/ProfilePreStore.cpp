/*
 * Parses a profile's JSON and saves the re-serialized form as a single entry of a key-value store.
 */
#include "app/ProfilePreStore.h"

#include <map>

#include "config/PlayerBotConfiguration.h"
#include "platform/json/Json.h"
#include "platform/services/CloudKeyValueStore.h"
#include "wizard/BotConfigurationMenuController.h"

namespace companion {

// Not a coroutine, so a parse error leaves the call itself instead of waiting in the returned
// task.
Task<void> PreStoreProfile(CloudKeyValueStore& store, const std::string& profileJson) {
    const auto profile = Json::Read<PlayerBotConfiguration>(profileJson);
    std::map<std::string, std::string> entry{
        {BotConfigurationMenuController::BotConfigurationKey, Json::Write(profile)}};
    return store.SaveAsync(std::move(entry));
}

}  // namespace companion
