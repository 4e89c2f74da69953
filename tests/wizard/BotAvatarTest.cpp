/*
 * Checks the wizard's avatar page by calling it directly in a started WizardWorld. SetupScreen
 * shows the model a profile names, the paging calls move to a neighbouring model, and
 * SaveScreenConfiguration writes the current model's name and properties into a profile. The tests
 * judge the page by which models are active in the scene.
 */
#include "wizard/BotAvatar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "avatar/CharacterProperties.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/json/Json.h"
#include "tests/wizard/WizardWorld.h"

namespace companion {
namespace {

constexpr const char* kPage = "BotConfigurationMenu/BotAvatarPage";

class BotAvatarTest : public ::testing::Test {
protected:
    void SetUp() override { world.Start(); }
    // An inactive model is left out, so a match on one name also proves that the other models are
    // hidden.
    std::vector<std::string> ShownModels() {
        std::vector<std::string> shown;
        for (SceneObject* model : page().Avatars) {
            if (model->ActiveSelf()) shown.push_back(model->Name());
        }
        return shown;
    }
    BotAvatar& page() { return world.Get<BotAvatar>(kPage); }

    // Declared before world, which is built on it, so that it is also destroyed after world.
    FakeCloudKeyValueStore store;
    test::WizardWorld world{store};
};

TEST_F(BotAvatarTest, CyclingWrapsAtBothEnds) {
    PlayerBotConfiguration profile;
    page().SetupScreen(profile);
    EXPECT_THAT(ShownModels(), ::testing::ElementsAre("Ava"));
    page().PrevButtonClicked().Forget();
    EXPECT_THAT(ShownModels(), ::testing::ElementsAre("Brian"));
    page().NextButtonClicked().Forget();
    EXPECT_THAT(ShownModels(), ::testing::ElementsAre("Ava"));
    // Fits a list of four: from index 0 back to 3, forward to 0, then 1, 2, 3 and round to 0
    // again.
    for (int i = 0; i < 3; ++i) page().NextButtonClicked().Forget();
    EXPECT_THAT(ShownModels(), ::testing::ElementsAre("Brian"));
    page().NextButtonClicked().Forget();
    EXPECT_THAT(ShownModels(), ::testing::ElementsAre("Ava"));
}

TEST_F(BotAvatarTest, SavingStoresTheShownModelsNameAndVoice) {
    PlayerBotConfiguration profile;
    page().SetupScreen(profile);
    page().SaveScreenConfiguration(profile);
    EXPECT_EQ(profile.UsedAvatartName, "Ava");
    ASSERT_NE(profile.AvatarProperties, nullptr);
    EXPECT_EQ(profile.AvatarProperties->VoiceName, "en-US-AvaNeural");
    profile.UsedAvatartName = "Emma";
    page().SetupScreen(profile);
    EXPECT_THAT(ShownModels(), ::testing::ElementsAre("Emma"));
    EXPECT_EQ(world.Text(std::string(kPage) + "/Subtitle"), "Choose my appearance");
    EXPECT_EQ(world.Text(std::string(kPage) + "/Title"), "");
}

TEST_F(BotAvatarTest, AMissingModelShowsNoneAndSavingKeepsTheCurrentIndex) {
    auto profile = Json::Read<PlayerBotConfiguration>(R"({"UsedAvatartName":"Gone"})");
    page().SetupScreen(profile);
    EXPECT_TRUE(ShownModels().empty());
    // SetupScreen hid the models but left the index on the first one, so the save names Ava
    // although nothing is shown.
    PlayerBotConfiguration saved;
    page().SaveScreenConfiguration(saved);
    EXPECT_EQ(saved.UsedAvatartName.value_or(""), "Ava");
    EXPECT_EQ(page().GetAvatarProperties("Gone")->VoiceName, "en-US-AvaNeural");
    EXPECT_EQ(page().GetAvatarProperties("Brian")->VoiceName, "en-US-BrianNeural");
}

}  // namespace
}  // namespace companion
