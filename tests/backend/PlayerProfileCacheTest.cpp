// PlayerProfileCache: a parsed profile is reused only for the same player and the same stored text.

#include "backend/PlayerProfileCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace companion::testing {
namespace {

std::string ProfileText(const std::string& botName, const std::string& trait) {
    return R"({"BotName":")" + botName + R"(","ChoosenBotTraits_loc":[")" + trait + R"("]})";
}

TEST(PlayerProfileCacheTest, ReusesAParseOnlyWhileThePlayersStoredTextStaysTheSame) {
    PlayerProfileCache cache;
    const auto first = cache.Parse("alice", ProfileText("Max", "Funny"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->BotName, "Max");
    EXPECT_EQ(cache.Parse("alice", ProfileText("Max", "Funny")), first) << "the same text is parsed once";

    // A write of the profile: the next lookup carries the new text and gets the new profile.
    const auto second = cache.Parse("alice", ProfileText("Max", "Kind"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ChoosenBotTraits_loc, std::vector<std::string>{"Kind"});

    // Another player: their own text, never alice's profile, even right after alice's lookup.
    const auto bob = cache.Parse("bob", ProfileText("Rex", "Shy"));
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->BotName, "Rex");
    EXPECT_EQ(cache.Parse("alice", ProfileText("Max", "Kind"))->BotName, "Max");

    // Text that is not a profile is no profile, also after a good one was remembered, and a good
    // one after it is parsed again.
    EXPECT_EQ(cache.Parse("alice", "not json"), nullptr);
    EXPECT_EQ(cache.Parse("alice", R"({"BotName":5})"), nullptr);
    EXPECT_EQ(cache.Parse("alice", ProfileText("Max", "Funny"))->ChoosenBotTraits_loc,
              std::vector<std::string>{"Funny"});
}

TEST(PlayerProfileCacheTest, ParsesALongTextEveryTimeWithoutKeepingIt) {
    PlayerProfileCache cache;
    const std::string padded =
        R"({"BotName":"Max","padding":")" + std::string(PlayerProfileCache::MaxRememberedBytes, 'x') + R"("})";
    const auto first = cache.Parse("alice", padded);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->BotName, "Max");
    const auto second = cache.Parse("alice", padded);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "a long text is not remembered";
    EXPECT_EQ(second->BotName, "Max");
}

TEST(PlayerProfileCacheTest, ThreadsSharingAPlayerAlwaysGetTheProfileOfTheTextTheyGive) {
    PlayerProfileCache cache;
    std::atomic<int> wrong{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 300; ++i) {
                    const std::string trait = (i + t) % 2 == 0 ? "Kind" : "Shy";
                    const auto profile =
                        cache.Parse(t < 2 ? "shared" : "own" + std::to_string(t), ProfileText("Max", trait));
                    if (!profile || profile->ChoosenBotTraits_loc != std::vector<std::string>{trait}) {
                        ++wrong;
                    }
                }
            });
        }
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(PlayerProfileCacheTest, StaysRightPastItsBound) {
    PlayerProfileCache cache;
    const std::size_t players = PlayerProfileCache::Shards * PlayerProfileCache::EntriesPerShard + 100;
    for (std::size_t i = 0; i < players; ++i) {
        cache.Parse("p" + std::to_string(i), ProfileText("Bot" + std::to_string(i), "Kind"));
    }
    for (std::size_t i = 0; i < players; i += 997) {
        const auto profile = cache.Parse("p" + std::to_string(i), ProfileText("Bot" + std::to_string(i), "Kind"));
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->BotName, "Bot" + std::to_string(i));
    }
}

}  // namespace
}  // namespace companion::testing
