/*
 * Keeps copies of stored items in separately locked shards, picking the shard by hashing a key
 * joined from player and item key. A reader that finds nothing takes the shard's generation, reads
 * the database and then offers the value. A write raises that generation, so an offer begun before
 * it is dropped.
 */
#include "backend/SqliteItemCache.h"

#include <functional>

namespace companion {

// For example, player "ab" with key "c" gives "2:abc", while "a" with "bc" gives "1:abc".
std::string SqliteItemCache::Key(std::string_view player, std::string_view key) {
    // The player's length first, so that no other player and key give the same text.
    std::string joined = std::to_string(player.size());
    joined.push_back(':');
    joined.append(player);
    joined.append(key);
    return joined;
}

SqliteItemCache::Shard& SqliteItemCache::ShardOf(const std::string& key) {
    return shards_[std::hash<std::string>{}(key) % Shards];
}

std::optional<std::string> SqliteItemCache::Find(std::string_view player, std::string_view key) {
    const std::string joined = Key(player, key);
    Shard& shard = ShardOf(joined);
    std::lock_guard lock(shard.mutex);
    const auto found = shard.values.find(joined);
    if (found == shard.values.end()) return std::nullopt;
    return found->second;
}

std::uint64_t SqliteItemCache::Generation(std::string_view player, std::string_view key) {
    const std::string joined = Key(player, key);
    Shard& shard = ShardOf(joined);
    std::lock_guard lock(shard.mutex);
    return shard.generation;
}

void SqliteItemCache::Offer(std::string_view player, std::string_view key, std::string_view value,
                            std::uint64_t generation) {
    if (value.size() > MaxValueBytes) return;
    std::string joined = Key(player, key);
    Shard& shard = ShardOf(joined);
    std::lock_guard lock(shard.mutex);
    // The generation covers the whole shard, so a write to a neighbouring item also turns the
    // offer away; that costs only a later database read.
    if (shard.generation != generation) return;
    Put(shard, std::move(joined), value);
}

void SqliteItemCache::Written(std::string_view player, std::string_view key, std::optional<std::string_view> value) {
    std::string joined = Key(player, key);
    Shard& shard = ShardOf(joined);
    std::lock_guard lock(shard.mutex);
    ++shard.generation;
    // The old entry goes even when the new value is too long to keep, or Find would still return
    // the replaced value.
    if (const auto found = shard.values.find(joined); found != shard.values.end()) {
        shard.bytes -= found->first.size() + found->second.size();
        shard.values.erase(found);
    }
    if (value && value->size() <= MaxValueBytes) Put(shard, std::move(joined), *value);
}

void SqliteItemCache::Put(Shard& shard, std::string key, std::string_view value) {
    // Measured before the key is moved into the map below.
    const std::size_t size = key.size() + value.size();
    // Two readers may offer the same item under one generation. The earlier entry must leave
    // first, since emplace would not overwrite it and its bytes would be counted twice.
    if (const auto found = shard.values.find(key); found != shard.values.end()) {
        shard.bytes -= found->first.size() + found->second.size();
        shard.values.erase(found);
    }
    if (shard.bytes + size > MaxShardBytes) {
        shard.values.clear();
        shard.bytes = 0;
    }
    shard.values.emplace(std::move(key), std::string(value));
    shard.bytes += size;
}

}  // namespace companion
