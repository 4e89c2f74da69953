#pragma once
// The cloud items the SQLite store read or wrote lately, so that a read of an unchanged item (a
// chat turn reads the player's profile every turn) does not begin a database read transaction,
// which under many threads costs more than the rest of the turn's storage work. Exact only because
// every write of the database passes through the one store that owns it: the store holds an
// exclusive lock on its file for its whole life, so no other process writes behind its back.
//
// A write updates its entry (or drops it, for a delete or a failed write) while it still holds the
// store's writer lock, before it returns, so an acknowledged write is what every later read sees.
// A value read from the database is offered with the generation of its shard taken before the
// read; it is kept only if no write touched that shard since, so a read that raced a write never
// leaves the older value behind.
//
// Bounded: a value longer than MaxValueBytes is never kept, and a shard whose values pass
// MaxShardBytes is emptied (each entry then costs one database read to come back).
//
// Thread rules: every method may be called from any thread at once (one lock per shard).

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace companion {

class SqliteItemCache {
public:
    static constexpr std::size_t Shards = 16;
    static constexpr std::size_t MaxValueBytes = 16 * 1024;
    static constexpr std::size_t MaxShardBytes = 1024 * 1024;

    std::optional<std::string> Find(std::string_view player, std::string_view key);
    // The shard's generation, taken before a database read whose value is then offered.
    std::uint64_t Generation(std::string_view player, std::string_view key);
    // Keeps a value read from the database unless a write touched its shard after `generation`.
    void Offer(std::string_view player, std::string_view key, std::string_view value, std::uint64_t generation);
    // A committed write: the new value, or nothing for a delete.
    void Written(std::string_view player, std::string_view key, std::optional<std::string_view> value);
    // A write whose outcome is unknown (it failed): the entry goes, and the next read asks the database.
    void Forget(std::string_view player, std::string_view key) { Written(player, key, std::nullopt); }

private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, std::string> values;  // guarded by mutex
        std::size_t bytes = 0;                                // guarded by mutex
        std::uint64_t generation = 0;                         // guarded by mutex
    };

    static std::string Key(std::string_view player, std::string_view key);
    Shard& ShardOf(const std::string& key);
    // Under the shard's lock.
    static void Put(Shard& shard, std::string key, std::string_view value);

    std::array<Shard, Shards> shards_;
};

}  // namespace companion
