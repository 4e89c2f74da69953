/*
 * Checks that pre-storing a profile parses the text first and then saves it, written out anew, as
 * the single entry of a key-value store. The bundled profile has to be stored in exactly the form
 * Json::Write gives, and text that is no profile has to throw before the store is touched.
 */
#include "app/ProfilePreStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "config/PlayerBotConfiguration.h"
#include "platform/json/Json.h"
#include "platform/json/JsonError.h"
#include "tests/doubles/FakeCloudKeyValueStore.h"
#include "wizard/BotConfigurationMenuController.h"

namespace companion {
namespace {

TEST(ProfilePreStoreTest, TheBundledProfileIsStoredInTheWizardsFormUnderItsKey) {
    std::ifstream file(COMPANION_PROFILE);
    ASSERT_TRUE(file);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    FakeCloudKeyValueStore store;
    // The blank and newline in front make the input differ from the expected value, so storing the
    // text unparsed would fail the comparison with Json::Write below.
    auto stored = PreStoreProfile(store, " \n" + text);
    ASSERT_TRUE(stored.Wait(std::chrono::seconds(5)));
    stored.Get();
    const auto data = store.Data();
    ASSERT_EQ(data.size(), 1u);
    const auto& [key, value] = *data.begin();
    EXPECT_EQ(key, "_playerBotConfiguration");
    EXPECT_EQ(key, BotConfigurationMenuController::BotConfigurationKey);
    const auto profile = Json::Read<PlayerBotConfiguration>(value);
    EXPECT_EQ(Json::Write(profile), value);
    EXPECT_EQ(profile.UsedAvatartName, "Ava");
    EXPECT_EQ(profile.PlayerName, "Ana");
}

TEST(ProfilePreStoreTest, TextThatIsNoProfileIsRefusedAndStoresNothing) {
    FakeCloudKeyValueStore store;
    for (const char* bad : {"", "{", "[1,2]", R"({"BotName":5})"}) {
        // The error leaves the call itself, not a later Get on the returned task.
        EXPECT_THROW(PreStoreProfile(store, bad), JsonError) << bad;
    }
    EXPECT_TRUE(store.Data().empty());
    EXPECT_TRUE(store.Saves().empty());
}

}  // namespace
}  // namespace companion
