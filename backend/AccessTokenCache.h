#pragma once
// Recently seen access tokens (by digest) with their player and expiry, so that a request does not
// read the database twice, once for its token and once for its data. An access token never
// changes owner and is never revoked before it expires (a sign-in adds tokens, it does not end
// older ones), so an entry stays right until its expiry, also when other backend instances share
// the database. Expiry is checked against the caller's clock on every lookup.
//
// Bounded: each of a fixed number of shards holds at most a fixed number of entries; a full shard
// drops its expired entries, and when none are, all of them.
//
// Thread rules: every method may be called from any thread at once (one lock per shard).

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "backend/SecretToken.h"

namespace companion {

class AccessTokenCache {
public:
    static constexpr std::size_t Shards = 16;
    static constexpr std::size_t EntriesPerShard = 8192;

    std::optional<std::string> Find(const TokenHash& token, std::int64_t now);
    void Remember(const TokenHash& token, const std::string& playerId, std::int64_t expiresAt, std::int64_t now);

private:
    struct Entry {
        std::string playerId;
        std::int64_t expiresAt = 0;
    };
    struct HashOfDigest {
        // The digest is already uniformly random; its first bytes are a good hash.
        std::size_t operator()(const TokenHash& token) const;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<TokenHash, Entry, HashOfDigest> entries;  // guarded by mutex
    };

    Shard& ShardOf(const TokenHash& token) { return shards_[token[31] % Shards]; }

    std::array<Shard, Shards> shards_;
};

}  // namespace companion
