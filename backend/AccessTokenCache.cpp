#include "backend/AccessTokenCache.h"

#include <cstring>

namespace companion {

std::size_t AccessTokenCache::HashOfDigest::operator()(const TokenHash& token) const {
    std::size_t value = 0;
    std::memcpy(&value, token.data(), sizeof value);
    return value;
}

std::optional<std::string> AccessTokenCache::Find(const TokenHash& token, std::int64_t now) {
    Shard& shard = ShardOf(token);
    std::lock_guard lock(shard.mutex);
    const auto found = shard.entries.find(token);
    if (found == shard.entries.end()) {
        return std::nullopt;
    }
    if (now >= found->second.expiresAt) {
        shard.entries.erase(found);
        return std::nullopt;
    }
    return found->second.playerId;
}

void AccessTokenCache::Remember(const TokenHash& token, const std::string& playerId, std::int64_t expiresAt,
                                std::int64_t now) {
    Shard& shard = ShardOf(token);
    std::lock_guard lock(shard.mutex);
    if (shard.entries.size() >= EntriesPerShard) {
        // Expired entries go first; when none are, the shard is dropped whole, which only costs a
        // database read per token on its next use.
        std::erase_if(shard.entries, [&](const auto& entry) { return entry.second.expiresAt <= now; });
        if (shard.entries.size() >= EntriesPerShard) {
            shard.entries.clear();
        }
    }
    shard.entries.insert_or_assign(token, Entry{playerId, expiresAt});
}

}  // namespace companion
