/*
 * Checks the pronoun, trait and relation pages of the setup wizard in a world that is started anew
 * for each test. Some tests fetch a page and call SetupScreen and SaveScreenConfiguration on it
 * with local profiles. Others walk through the wizard with clicks and typed names, where a pronoun
 * page needs an answer before Next moves on. They then read the texts, the page counter or the
 * profile that the controller is building.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/PlayerBotConfiguration.h"
#include "tests/wizard/WizardWorld.h"
#include "wizard/BotPronounsScreen.h"
#include "wizard/BotTraitsScreen.h"
#include "wizard/OptionToggleList.h"
#include "wizard/PlayerPronounsScreen.h"
#include "wizard/RelationScreen.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ChoiceWorld : public ::testing::Test {
protected:
    void SetUp() override { world.Start(); }
    // Declared before world, which is constructed from it and destroyed before it.
    FakeCloudKeyValueStore store;
    test::WizardWorld world{store};
};

using PlayerPronounsScreenTest = ChoiceWorld;
using BotTraitsScreenTest = ChoiceWorld;
using RelationScreenTest = ChoiceWorld;

// The name contains {1} to prove that it goes in as plain text: it must come out unchanged
// although it looks like a format placeholder.
TEST_F(PlayerPronounsScreenTest, TheGreetingTakesTheSavedNameInTheProfilesLanguage) {
    auto& page = world.Get<PlayerPronounsScreen>("BotConfigurationMenu/PlayerPronounsPage");
    struct Case {
        const char* language;
        const char* title;
        const char* subtitle;
    };
    // One page object serves all three languages, so each SetupScreen has to replace the texts
    // left by the round before.
    for (const Case c : {Case{"Español", "Holla, Ana {1}!", "Cuales son tus pronombres?"},
                         Case{"Română", "Buna, Ana {1}!", "Care este pronumele tau?"},
                         Case{"English", "Hi, Ana {1}!", "What are your pronouns?"}}) {
        PlayerBotConfiguration profile;
        profile.PlayerName = "Ana {1}";
        profile.Language = c.language;
        page.SetupScreen(profile);
        EXPECT_EQ(world.Text("BotConfigurationMenu/PlayerPronounsPage/Title"), c.title);
        EXPECT_EQ(world.Text("BotConfigurationMenu/PlayerPronounsPage/Subtitle"), c.subtitle);
    }
}

TEST_F(PlayerPronounsScreenTest, AFirstRunPageSelectsNothingAndBlocksNext) {
    world.ClickNext();
    world.Type("BotConfigurationMenu/PlayerNamePage/Input", "Ana");
    world.ClickNext();
    EXPECT_EQ(world.Text("BotConfigurationMenu/PlayerPronounsPage/Title"), "Hi, Ana!");
    EXPECT_THAT(world.Get<OptionToggleList>("BotConfigurationMenu/PlayerPronounsPage/Options").GetSelectedValuesEn(),
                IsEmpty());
    // No pronoun is selected, so this press must leave the wizard on page 3 of 9.
    world.ClickNext();
    EXPECT_EQ(world.Counter(), "3/9");
}

TEST_F(BotTraitsScreenTest, StoredTraitsAreShownAndSavedInDisplayOrder) {
    auto& page = world.Get<BotTraitsScreen>("BotConfigurationMenu/BotTraitsPage");
    PlayerBotConfiguration profile;
    // Five traits, stored out of display order: Loyal is first here and last in the saved list, so
    // a plain copy of the input would fail.
    profile.ChoosenBotTraits = std::vector<std::string>{"Loyal", "Funny", "Calm", "Kind", "Witty"};
    page.SetupScreen(profile);
    EXPECT_TRUE(page.IsScreenReady());
    PlayerBotConfiguration saved;
    EXPECT_TRUE(page.SaveScreenConfiguration(saved));
    EXPECT_EQ(saved.ChoosenBotTraits, (std::vector<std::string>{"Funny", "Kind", "Calm", "Witty", "Loyal"}));
    EXPECT_EQ(saved.ChoosenBotTraits_loc, saved.ChoosenBotTraits);

    // Four traits are one too few. The five selected above must be dropped first, or the page
    // would still count as ready.
    profile.ChoosenBotTraits = std::vector<std::string>{"Funny", "Kind", "Calm", "Witty"};
    page.SetupScreen(profile);
    EXPECT_FALSE(page.IsScreenReady());
    PlayerBotConfiguration untouched;
    EXPECT_FALSE(page.SaveScreenConfiguration(untouched));
    // A refused save must leave the field unset instead of writing a partial list.
    EXPECT_FALSE(untouched.ChoosenBotTraits.has_value());
}

TEST_F(RelationScreenTest, RomanianPickedBeforeNextRelabelsTheOptionsAndSavesBothFaces) {
    // Later paths still use names such as she and best friend, because options are addressed by
    // their English value and not by the Romanian label.
    world.Click("BotConfigurationMenu/LanguagePage/Options/Română");
    world.ClickNext();
    world.Type("BotConfigurationMenu/PlayerNamePage/Input", "Ana");
    world.ClickNext();
    world.Click("BotConfigurationMenu/PlayerPronounsPage/Options/she");
    world.ClickNext();
    world.Type("BotConfigurationMenu/BotNamePage/Input", "Max");
    world.ClickNext();
    world.Click("BotConfigurationMenu/BotPronounsPage/Options/he");
    world.ClickNext();
    // The sixth page lets Next through without input, so this second press leads to the traits on
    // page 7.
    world.ClickNext();
    for (const char* trait : {"Funny", "Kind", "Curious", "Calm", "Optimistic"}) {
        world.Click(std::string("BotConfigurationMenu/BotTraitsPage/Options/") + trait);
    }
    world.ClickNext();
    // Asserted because the checks below mean nothing if an earlier page held the wizard back.
    ASSERT_EQ(world.Counter(), "8/9");
    EXPECT_EQ(world.Text("BotConfigurationMenu/RelationPage/Title"), "Alege relația noastră");
    EXPECT_EQ(world.Text("BotConfigurationMenu/RelationPage/Subtitle"), "Ce suntem unul pentru celălalt?");
    EXPECT_EQ(world.Text("BotConfigurationMenu/RelationPage/Options/best friend/Label"), "cel mai bun prieten");
    world.Click("BotConfigurationMenu/RelationPage/Options/best friend");
    world.ClickNext();
    const auto& profile = *world.controller->BotConfigurationUnderConstruction();
    // The English value stays the key, while the _loc field takes the label that was shown for it.
    EXPECT_EQ(profile.RelationDesc, "best friend");
    EXPECT_EQ(profile.RelationDesc_loc, "cel mai bun prieten");
    EXPECT_EQ(profile.PlayerPronoun_loc, "ea");
    EXPECT_EQ(profile.BotPronoun_loc, "el");
    EXPECT_EQ(profile.ChoosenBotTraits_loc,
              (std::vector<std::string>{"Amuzant", "Amabil", "Curios", "Calm", "Optimist"}));
    EXPECT_EQ(profile.Language, "Română");
}

}  // namespace
}  // namespace companion
