#pragma once
// The companion profiles of recent chat turns, parsed, so that a turn whose player's stored profile
// has not changed does not parse it again. An entry is keyed by the player and checked against the
// stored text on every lookup: the caller still reads the stored value (the database is the truth,
// also when other backend instances write it), and the parsed profile is reused only when that text
// is byte for byte the one it was parsed from. A write of the profile is therefore seen by the next
// turn with no invalidation, and one player's entry never answers for another.
//
// Bounded: each of a fixed number of shards holds at most a fixed number of entries; a full shard
// is dropped whole, which only costs one parse per player on their next turn. A stored text longer
// than MaxRememberedBytes (a real profile is well under 1 KiB; a cloud value may be 1 MiB) is
// parsed every time and never kept, so the cache holds at most Shards * EntriesPerShard *
// MaxRememberedBytes of text (256 MiB in the worst case, under 1 KiB per player in practice).
//
// Thread rules: every method may be called from any thread at once (one lock per shard). A parsed
// profile is shared read-only by the turns that use it.

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "config/PlayerBotConfiguration.h"

namespace companion {

class PlayerProfileCache {
public:
    static constexpr std::size_t Shards = 16;
    static constexpr std::size_t EntriesPerShard = 4096;
    static constexpr std::size_t MaxRememberedBytes = 4096;

    using Profile = std::shared_ptr<const PlayerBotConfiguration>;

    // The profile parsed from `stored` for this player: the remembered one when `stored` is the
    // text it was parsed from, else freshly parsed and remembered. Null when the text does not read
    // as a profile (that is remembered too, so a broken value is not parsed on every turn).
    Profile Parse(const std::string& playerId, std::string_view stored);

private:
    struct Entry {
        std::string stored;
        Profile profile;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Entry> entries;  // guarded by mutex
    };

    Shard& ShardOf(const std::string& playerId);

    std::array<Shard, Shards> shards_;
};

}  // namespace companion
