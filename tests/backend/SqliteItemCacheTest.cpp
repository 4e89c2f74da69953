// SqliteItemCache: a value read before a write is not kept after it, writes replace and deletes
// drop entries, players and keys never answer for each other, and the bounds hold.

#include "backend/SqliteItemCache.h"

#include <gtest/gtest.h>

#include <string>

namespace companion::testing {
namespace {

TEST(SqliteItemCacheTest, AReadThatRacedAWriteIsNotKept) {
    SqliteItemCache cache;
    const auto before = cache.Generation("p", "k");
    cache.Written("p", "k", std::string_view("new"));
    cache.Offer("p", "k", "old", before);  // read from the database before the write committed
    EXPECT_EQ(cache.Find("p", "k"), "new");

    cache.Forget("p", "k");
    EXPECT_EQ(cache.Find("p", "k"), std::nullopt);
    cache.Offer("p", "k", "stale", before);
    EXPECT_EQ(cache.Find("p", "k"), std::nullopt);
    cache.Offer("p", "k", "read now", cache.Generation("p", "k"));
    EXPECT_EQ(cache.Find("p", "k"), "read now");
    cache.Written("p", "k", std::nullopt);
    EXPECT_EQ(cache.Find("p", "k"), std::nullopt);
}

TEST(SqliteItemCacheTest, PlayersAndKeysAreKeptApart) {
    SqliteItemCache cache;
    // Joined naively, ("ab", "c") and ("a", "bc") would be one entry.
    cache.Written("ab", "c", std::string_view("first"));
    cache.Written("a", "bc", std::string_view("second"));
    EXPECT_EQ(cache.Find("ab", "c"), "first");
    EXPECT_EQ(cache.Find("a", "bc"), "second");
    EXPECT_EQ(cache.Find("a", "c"), std::nullopt);
}

TEST(SqliteItemCacheTest, LargeValuesAreNotKeptAndAFullShardEmpties) {
    SqliteItemCache cache;
    cache.Written("p", "big", std::string(SqliteItemCache::MaxValueBytes + 1, 'x'));
    EXPECT_EQ(cache.Find("p", "big"), std::nullopt);
    cache.Offer("p", "big", std::string(SqliteItemCache::MaxValueBytes + 1, 'x'), cache.Generation("p", "big"));
    EXPECT_EQ(cache.Find("p", "big"), std::nullopt);

    // Far more than a shard holds: every value just written is there, and the total stays bounded.
    const std::string value(SqliteItemCache::MaxValueBytes, 'v');
    const std::size_t count = 4 * SqliteItemCache::Shards * (SqliteItemCache::MaxShardBytes / value.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = "k" + std::to_string(i);
        cache.Written("p", key, std::string_view(value));
        EXPECT_EQ(cache.Find("p", key), value);
    }
    for (std::size_t i = 0; i < count; ++i) kept += cache.Find("p", "k" + std::to_string(i)).has_value() ? 1 : 0;
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept * value.size(), SqliteItemCache::Shards * SqliteItemCache::MaxShardBytes);
}

}  // namespace
}  // namespace companion::testing
