/*
 * Fixes the JSON form of the stored bot profile: which fields are written and in what order, how
 * absent values differ from empty ones, and which input is refused. Profiles are written and read
 * through the Json class, and the results are compared as exact text or field by field.
 */
#include "config/PlayerBotConfiguration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/json/Json.h"
#include "platform/json/JsonError.h"

namespace companion {
namespace {

using ::testing::ElementsAre;

TEST(PlayerBotConfigurationTest, StoredFormListsTheFieldsInOrderWithAbsentOnesAsNull) {
    PlayerBotConfiguration profile;
    profile.BotName = "Ava";
    profile.PlayerName = "Dan";
    profile.ChoosenBotTraits = std::vector<std::string>{"Funny", "Kind"};
    profile.ChoosenBotTraits_loc = std::vector<std::string>{"Amuzant", "Bun"};
    profile.Language = "Română";
    // Compared as one string, so adding, renaming or moving a field breaks this test. Unset
    // optionals appear as null, the quoted character falls back to "None", AvatarProperties is not
    // written, and non-ASCII letters stay unescaped.
    EXPECT_EQ(Json::Write(profile),
              R"({"BotName":"Ava","PlayerName":"Dan","PlayerPronoun":null,"PlayerPronoun_loc":null,)"
              R"("BotPronoun":null,"BotPronoun_loc":null,"RelationDesc":null,"QuotedCharacter":"None",)"
              R"("QuotedCharacter_loc":"None","RelationDesc_loc":null,"ChoosenBotTraits":["Funny","Kind"],)"
              R"("ChoosenBotTraits_loc":["Amuzant","Bun"],"UsedAvatartName":null,"Language":"Română"})");
}

TEST(PlayerBotConfigurationTest, ReadingKeepsAbsentApartFromEmptyAndDefaultsTheCelebrity) {
    const auto profile = Json::Read<PlayerBotConfiguration>(
        R"({"BotName":"","ChoosenBotTraits":["Kind"],"ChoosenBotTraits_loc":[],"AvatarProperties":{"instanceID":7},)"
        R"("Language":"Español"})");
    // Compared with a filled optional, because an empty name is still a value; PlayerName, missing
    // from the input, must hold none.
    EXPECT_EQ(profile.BotName, std::optional<std::string>(""));
    EXPECT_FALSE(profile.PlayerName.has_value());
    ASSERT_TRUE(profile.ChoosenBotTraits_loc.has_value());
    EXPECT_TRUE(profile.ChoosenBotTraits_loc->empty());
    EXPECT_THAT(*profile.ChoosenBotTraits, ElementsAre("Kind"));
    EXPECT_EQ(profile.QuotedCharacter, "None");
    EXPECT_EQ(profile.QuotedCharacter_loc, "None");
    // The input does contain an object under this name, yet reading skips it and the pointer stays
    // null.
    EXPECT_EQ(profile.AvatarProperties, nullptr);
    EXPECT_EQ(profile.Language, std::optional<std::string>("Español"));
}

TEST(PlayerBotConfigurationTest, WrittenProfileReadsBackTheSame) {
    PlayerBotConfiguration profile;
    profile.BotName = "Ava";
    profile.PlayerPronoun = "He";
    profile.PlayerPronoun_loc = "El";
    profile.RelationDesc = "Friend";
    profile.RelationDesc_loc = "Prieten";
    profile.QuotedCharacter = "Yoda";
    profile.QuotedCharacter_loc = "Yoda";
    profile.ChoosenBotTraits = std::vector<std::string>{"a", "b", "c", "d", "e"};
    profile.UsedAvatartName = "Avatar2";
    const auto back = Json::Read<PlayerBotConfiguration>(Json::Write(profile));
    // Comparing the written forms covers all written fields at once. A field missing from both
    // would go unnoticed here, which is why the first test spells out the full list.
    EXPECT_EQ(Json::Write(back), Json::Write(profile));
}

TEST(PlayerBotConfigurationTest, AStoredValueOfTheWrongShapeIsAClearError) {
    // In turn: a string where a list belongs, an array where the profile object belongs, and no
    // JSON value at all. Each must throw rather than yield a half-filled profile.
    EXPECT_THROW(Json::Read<PlayerBotConfiguration>(R"({"ChoosenBotTraits":"Kind"})"), JsonError);
    EXPECT_THROW(Json::Read<PlayerBotConfiguration>("[]"), JsonError);
    EXPECT_THROW(Json::Read<PlayerBotConfiguration>(""), JsonError);
}

}  // namespace
}  // namespace companion
