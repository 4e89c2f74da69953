/*
 * Looks up a player's parsed profile under a shard lock, and on a miss parses the text unlocked
 * and locks again to remember it.
 */
#include "backend/PlayerProfileCache.h"

#include <functional>

#include "platform/json/JsonError.h"

namespace companion {

PlayerProfileCache::Shard& PlayerProfileCache::ShardOf(const std::string& playerId) {
    return shards_[std::hash<std::string>{}(playerId) % Shards];
}

PlayerProfileCache::Profile PlayerProfileCache::Parse(const std::string& playerId, std::string_view stored) {
    Shard& shard = ShardOf(playerId);
    {
        std::lock_guard lock(shard.mutex);
        const auto found = shard.entries.find(playerId);
        if (found != shard.entries.end() && found->second.stored == stored) {
            return found->second.profile;
        }
    }
    // Parsed outside the lock: other players of the shard need not wait for it.
    Profile profile;
    try {
        profile = std::make_shared<const PlayerBotConfiguration>(Json::Read<PlayerBotConfiguration>(stored));
    } catch (const JsonError&) {}
    // An older entry may stay behind, harmlessly, since its text will not match.
    if (stored.size() > MaxRememberedBytes) {
        return profile;
    }
    std::lock_guard lock(shard.mutex);
    // Replacing the entry of a player already held does not grow the shard, so it is not dropped
    // for that.
    if (shard.entries.size() >= EntriesPerShard && !shard.entries.contains(playerId)) {
        shard.entries.clear();
    }
    shard.entries.insert_or_assign(playerId, Entry{std::string(stored), profile});
    return profile;
}

}  // namespace companion
