/*
 * Drives the setup wizard through clicks, typed text and keys, then checks the page counter, the
 * shown pages, the raised events, the stored JSON and the current profile. The fixture owns a log
 * capture, a fake cloud store and a world built over that store, so a value saved in one world is
 * there for the next. A first-run test starts with an empty store; an editing test puts a profile
 * in the store before the start, then opens the wizard from the main screen. Where a save or a key
 * press may finish later, the test runs a few frames before it looks at the outcome.
 */
#include "wizard/BotConfigurationMenuController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "avatar/CharacterProperties.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "tests/wizard/WizardWorld.h"
#include "wizard/MenuScreen.h"
#include "wizard/OptionToggleList.h"

namespace companion {
namespace {

using test::WizardWorld;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A path prefix for the controls of the first page. Tests append the rest, as in
// "/PrivacyButton/Label", so it must not end in a slash.
constexpr const char* kLanguagePage = "BotConfigurationMenu/LanguagePage";
constexpr const char* kPlayerNameInput = "BotConfigurationMenu/PlayerNamePage/Input";
// A complete profile in Romanian, which makes a loaded language distinguishable from the English
// default: Next reads "Următorul" after loading it. Each _loc field holds the display text beside
// the English value, and selections are compared by the English one. The adjacent literals join
// into one string, so the comma between two lines has to stay inside the quotes.
constexpr const char* kSaved =
    R"({"BotName":"Max","PlayerName":"Ana","PlayerPronoun":"she","PlayerPronoun_loc":"ea","BotPronoun":"he",)"
    R"("BotPronoun_loc":"el","RelationDesc":"friend","QuotedCharacter":"Marie Curie","QuotedCharacter_loc":"Marie Curie Ro",)"
    R"("RelationDesc_loc":"prieten","ChoosenBotTraits":["Funny","Kind","Curious","Calm","Optimistic"],)"
    R"("ChoosenBotTraits_loc":["Amuzant","Amabil","Curios","Calm","Optimist"],"UsedAvatartName":"Emma","Language":"Română"})";

class BotConfigurationMenuControllerTest : public ::testing::Test {
protected:
    // Declaration order matters: members are built from the top and destroyed from the bottom, so
    // the log and the store exist before the world and outlive it.
    LogCapture log;
    FakeCloudKeyValueStore store;
    std::unique_ptr<WizardWorld> world = std::make_unique<WizardWorld>(store);

    // A second start of the app over the same cloud store.
    void Restart() {
        // The old world goes first. Assigning straight away would build the second world while the
        // first was still alive over the same store.
        world.reset();
        world = std::make_unique<WizardWorld>(store);
        world->Start();
    }
    void StartWithSaved(const std::string& json) {
        // The value has to be in the store before Start, because tests look at the loaded profile
        // as soon as Start returns.
        store.Put(BotConfigurationMenuController::BotConfigurationKey, json);
        world->Start();
    }
};

TEST_F(BotConfigurationMenuControllerTest, FirstRunCountsPagesAndHidesPreviousOnTheFirst) {
    // Checked before Start, so the single OnMenuOpen expected at the end can only come from the
    // start itself.
    EXPECT_THAT(world->events, IsEmpty()) << "nothing subscribed before the controller woke";
    world->Start();
    EXPECT_EQ(world->Counter(), "1/9");
    EXPECT_THAT(world->ShownPages(), ElementsAre("LanguagePage"));
    EXPECT_FALSE(world->Shown("BotConfigurationMenu/TopBar/PrevButton"));
    EXPECT_FALSE(world->Shown("BotConfigurationMenu/TopBar/CloseButton"));
    EXPECT_TRUE(world->controller->IsMenuVisible());

    world->ClickNext();
    EXPECT_EQ(world->Counter(), "2/9");
    EXPECT_THAT(world->ShownPages(), ElementsAre("PlayerNamePage"));
    EXPECT_TRUE(world->Shown("BotConfigurationMenu/TopBar/PrevButton"));

    world->ClickPrev();
    EXPECT_EQ(world->Counter(), "1/9");
    EXPECT_THAT(world->ShownPages(), ElementsAre("LanguagePage"));
    EXPECT_FALSE(world->Shown("BotConfigurationMenu/TopBar/PrevButton"));
    // Going forward and back raised no further event; paging is invisible to subscribers.
    EXPECT_THAT(world->events, ElementsAre("OnMenuOpen"));
}

TEST_F(BotConfigurationMenuControllerTest, NextOnAnIncompletePageHighlightsAndChangesNothing) {
    world->Start();
    world->ClickNext();
    const std::string subtitle = "BotConfigurationMenu/PlayerNamePage/Subtitle";
    // Taken before the failing Next, since the highlight replaces the colour and the last check
    // needs the original.
    const Color before = world->Get<RichTextLabel>(subtitle).color;
    world->ClickNext();
    EXPECT_EQ(world->Counter(), "2/9");
    EXPECT_THAT(world->ShownPages(), ElementsAre("PlayerNamePage"));
    EXPECT_EQ(world->Get<RichTextLabel>(subtitle).color, MenuScreen::HighlightColor);
    // The field stays without a value, which is different from holding an empty string: an
    // incomplete page writes nothing to the profile.
    EXPECT_FALSE(world->controller->BotConfigurationUnderConstruction()->PlayerName.has_value());
    // The highlight is temporary. After 2.1 seconds of frames the subtitle must have its first
    // colour again.
    world->RunFor(2.1);
    EXPECT_EQ(world->Get<RichTextLabel>(subtitle).color, before);
}

TEST_F(BotConfigurationMenuControllerTest, TheFinishLabelFollowsOnlyASuccessfulNextFromTheEighthPage) {
    world->Start();
    EXPECT_EQ(world->NextLabel(), "Next");
    // Stops on page eight with no relation chosen, so the next click is a refused one and must
    // leave the label alone.
    world->FillUpToRelationPage();
    ASSERT_EQ(world->Counter(), "8/9");
    world->ClickNext();
    EXPECT_EQ(world->Counter(), "8/9") << "nothing chosen yet";
    EXPECT_EQ(world->NextLabel(), "Next");

    world->Click("BotConfigurationMenu/RelationPage/Options/friend");
    world->ClickNext();
    EXPECT_EQ(world->Counter(), "9/9");
    EXPECT_EQ(world->NextLabel(), "Finish");
    world->ClickPrev();
    EXPECT_EQ(world->Counter(), "8/9");
    EXPECT_EQ(world->NextLabel(), "Next");
    // No new choice is needed here: "friend" is still selected after going back, so this Next
    // succeeds and the label changes again.
    world->ClickNext();
    EXPECT_EQ(world->NextLabel(), "Finish");
}

TEST_F(BotConfigurationMenuControllerTest, PickingSpanishRelabelsNextAtOnceButTheLanguageWaitsForNext) {
    world->Start();
    world->Click(std::string(kLanguagePage) + "/Options/Español", 0);
    EXPECT_EQ(world->NextLabel(), "Siguiente");
    // The label follows the selection, while the profile takes the language only when Next
    // completes the page. Until then the two differ on purpose.
    EXPECT_EQ(world->controller->BotConfigurationUnderConstruction()->Language, "English");
    world->ClickNext();
    EXPECT_EQ(world->controller->BotConfigurationUnderConstruction()->Language, "Español");
    EXPECT_EQ(world->Text("BotConfigurationMenu/PlayerNamePage/Title"), "Encantada de conocerte!");
}

TEST_F(BotConfigurationMenuControllerTest, FinishingSavesTheStoredFormAndAStartReadsItBack) {
    world->Start();
    world->FillUpToLastPage();
    world->Click("BotConfigurationMenu/QuotedCelebrityPage/Options/Albert Einstein");
    world->ClickNext();
    // Finishing a first run with Next raises two closing events, in this order. Keypad Enter
    // raises only the first, as a later test shows.
    EXPECT_THAT(world->events, ElementsAre("OnMenuOpen", "OnMenuClosed", "OnMenuClosedAfterAppStart"));
    EXPECT_FALSE(world->controller->IsMenuVisible());

    const std::string stored = world->Stored();
    ASSERT_FALSE(stored.empty());
    const auto profile = Json::Read<PlayerBotConfiguration>(stored);
    // Reading the text and writing it again must give the same bytes. That also lets the check
    // after the restart compare the whole profile as one string.
    EXPECT_EQ(Json::Write(profile), stored) << "stored as the plain-record form";
    EXPECT_EQ(profile.PlayerName, "Ana");
    EXPECT_EQ(profile.BotName, "Max");
    EXPECT_EQ(profile.PlayerPronoun, "she");
    EXPECT_EQ(profile.BotPronoun, "he");
    EXPECT_EQ(profile.UsedAvatartName, "Andrew");
    EXPECT_EQ(profile.ChoosenBotTraits, (std::vector<std::string>{"Funny", "Kind", "Curious", "Calm", "Optimistic"}));
    EXPECT_EQ(profile.RelationDesc, "friend");
    EXPECT_EQ(profile.QuotedCharacter, "Albert Einstein");
    EXPECT_EQ(profile.Language, "English");
    const auto current = world->configuration->PlayerBotConfiguration();
    ASSERT_NE(current, nullptr);
    // Holds the voice data that belongs to UsedAvatartName. It must be present after a save and
    // after a load alike, although writing the loaded profile gives just the stored text.
    ASSERT_NE(current->AvatarProperties, nullptr);
    EXPECT_EQ(current->AvatarProperties->VoiceName, "en-US-AndrewNeural");

    Restart();
    // The new world records from an empty list. Even with a saved profile the start raises
    // OnMenuOpen first and then closes, so a subscriber sees an open and close pair without the
    // after-start event.
    EXPECT_THAT(world->events, ElementsAre("OnMenuOpen", "OnMenuOpenAtStartNotNeeded", "OnMenuClosed"));
    EXPECT_FALSE(world->controller->IsMenuVisible());
    EXPECT_THAT(world->ShownPages(), IsEmpty());
    const auto loaded = world->configuration->PlayerBotConfiguration();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Json::Write(*loaded), stored);
    ASSERT_NE(loaded->AvatarProperties, nullptr);
    EXPECT_EQ(loaded->AvatarProperties->VoiceName, "en-US-AndrewNeural");
}

TEST_F(BotConfigurationMenuControllerTest, ABackendFailingAtLaunchLeavesTheLoadingScreenOnceItAnswers) {
    // Every configuration download fails for the first four seconds of the run.
    const auto started = world->clock.Now();
    world->http.SetResponder([&](const HttpRequest& request) {
        // Only the configuration address follows the outage; other requests get 404, so they
        // cannot be mistaken for a recovery.
        if (request.url != std::string(test::kWizardBackend) + "/ApplicationState") {
            return FakeHttpClient::Outcome::Answer(404);
        }
        // Measured on the world's clock, not in real time, so the outage ends after a fixed amount
        // of stepped time however slow the machine is.
        if (world->clock.Now() - started < std::chrono::seconds(4)) return FakeHttpClient::Outcome::Answer(503);
        return FakeHttpClient::Outcome::Answer(200, test::WizardConfigurationJson());
    });
    // Steps and signs in by hand instead of calling Start, because the loading screen has to be
    // observed while the downloads still fail.
    world->Frame();
    world->SignIn();
    world->RunFor(2.0);
    EXPECT_TRUE(world->Shown("LoadingScreen")) << "three failed attempts so far";
    // The wait is bounded by frames, with a limit high enough for the retries to outlast the four
    // seconds.
    ASSERT_TRUE(world->RunUntil([&] { return !world->Shown("LoadingScreen"); }, 1000)) << "stranded while loading";
    EXPECT_THAT(world->ShownPages(), ElementsAre("LanguagePage"));
    // Three failures by the two-second mark plus at least one successful answer make four.
    EXPECT_GE(world->http.RequestCount(), 4u);
}

// Latin-1 bytes from a keyboard or a script: U+FFFD in the field, so the profile can be stored.
TEST_F(BotConfigurationMenuControllerTest, ANameTypedInBytesThatAreNotUtf8IsStoredAndTheWizardFinishes) {
    world->Start();
    // The byte E9 announces a three-byte UTF-8 sequence, but the string ends there, so it is
    // invalid. The single byte becomes EF BF BD, the encoding of U+FFFD, and the name grows from
    // four bytes to six.
    world->FillUpToLastPage("Jos\xE9");
    world->ClickNext();
    world->RunFor(0.1);
    EXPECT_FALSE(world->controller->IsMenuVisible()) << "the wizard stayed open";
    ASSERT_FALSE(world->Stored().empty());
    EXPECT_EQ(Json::Read<PlayerBotConfiguration>(world->Stored()).PlayerName, "Jos\xEF\xBF\xBD");
    ASSERT_NE(world->configuration->PlayerBotConfiguration(), nullptr);
    // The name was repaired on its way into the field, so the save finds nothing to report. The
    // next test covers the other route, where one error is expected.
    EXPECT_THAT(log.ConsoleLines(LogLevel::Error), IsEmpty());
}

// Text put into a field by code is not checked there; the save says so and still stores it.
TEST_F(BotConfigurationMenuControllerTest, AProfileThatCannotBeWrittenAsItIsIsReportedAndSavedRepaired) {
    world->Start();
    world->ClickNext();
    // Assigning the text directly skips the check that typed input goes through, so the bad byte
    // survives until the save.
    world->Get<InputField>(kPlayerNameInput).text = "Jos\xE9";
    world->ClickNext();
    world->Click("BotConfigurationMenu/PlayerPronounsPage/Options/she");
    world->ClickNext();
    world->Type("BotConfigurationMenu/BotNamePage/Input", "Max");
    world->ClickNext();
    world->Click("BotConfigurationMenu/BotPronounsPage/Options/he");
    world->ClickNext();
    // The second Next in a row passes page six without a choice, so that page already counts as
    // complete. The path so far is name 2, pronouns 3, bot name 4, bot pronouns 5, then 6, and the
    // traits page is 7.
    world->ClickNext();
    for (const char* trait : {"Funny", "Kind", "Curious", "Calm", "Optimistic"}) {
        world->Click(std::string("BotConfigurationMenu/BotTraitsPage/Options/") + trait);
    }
    world->ClickNext();
    world->Click("BotConfigurationMenu/RelationPage/Options/friend");
    world->ClickNext();
    ASSERT_EQ(world->Counter(), "9/9");
    // No celebrity is clicked, yet this Next finishes: at first run the last page already has a
    // valid selection.
    world->ClickNext();
    world->RunFor(0.1);

    const auto errors = log.ConsoleLines(LogLevel::Error);
    // Exactly one, so the problem is reported once and the repaired profile is then written
    // without a second complaint.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("The companion profile cannot be saved as it is"), std::string::npos) << errors[0];
    EXPECT_FALSE(world->controller->IsMenuVisible());
    EXPECT_EQ(Json::Read<PlayerBotConfiguration>(world->Stored()).PlayerName, "Jos\xEF\xBF\xBD");
    // The profile in use is repaired too. Otherwise the running app and the next start would hold
    // different names.
    EXPECT_EQ(world->configuration->PlayerBotConfiguration()->PlayerName, "Jos\xEF\xBF\xBD");
}

TEST_F(BotConfigurationMenuControllerTest, TheBackKeyOnTheFirstPageDoesNothingAtFirstRun) {
    world->Start();
    world->controller->EscapePressed();
    world->RunFor(0.1);
    EXPECT_EQ(world->Counter(), "1/9");
    EXPECT_TRUE(world->controller->IsMenuVisible());
    // The back key must not save a half-made profile at first run, when there is no earlier one to
    // return to.
    EXPECT_TRUE(world->Stored().empty());
    world->ClickNext();
    world->controller->EscapePressed();
    EXPECT_EQ(world->Counter(), "1/9") << "on a later page it goes back";
}

TEST_F(BotConfigurationMenuControllerTest, TheBackKeyOnTheFirstPageWhileEditingSavesTheReadyPagesAndCloses) {
    StartWithSaved(kSaved);
    // Drops the events of the start, so the list below shows only what editing raises.
    world->events.clear();
    world->Click("MainScreen/EditSavedConfiguration");
    EXPECT_THAT(world->events, ElementsAre("OnMenuOpen"));
    EXPECT_TRUE(world->Shown("BotConfigurationMenu/TopBar/CloseButton"));
    // While editing, Previous is shown even on page one; at first run it is hidden there.
    EXPECT_TRUE(world->Shown("BotConfigurationMenu/TopBar/PrevButton"));
    EXPECT_EQ(world->Counter(), "1/9");
    EXPECT_EQ(world->NextLabel(), "Următorul");
    EXPECT_EQ(world->Get<InputField>(kPlayerNameInput).text, "Ana");

    // An edit on a later page that is not reached by Next is still saved by the back key.
    world->Get<InputField>("BotConfigurationMenu/BotNamePage/Input").text = "Leo";
    // A page left incomplete keeps its field.
    world->Click("BotConfigurationMenu/BotTraitsPage/Options/Funny");
    // BotNamePage is complete with "Leo", so it is saved. Clicking Funny deselects it and leaves
    // four of the five traits, so that page is not ready and the stored list keeps all five.
    world->controller->EscapePressed();
    world->RunFor(0.1);
    EXPECT_THAT(world->events, ElementsAre("OnMenuOpen", "OnMenuClosed"));
    const auto stored = Json::Read<PlayerBotConfiguration>(world->Stored());
    EXPECT_EQ(stored.BotName, "Leo");
    EXPECT_EQ(stored.ChoosenBotTraits, (std::vector<std::string>{"Funny", "Kind", "Curious", "Calm", "Optimistic"}));
}

// A turn may hold the current profile on a worker while the wizard is open: pages saved on Next
// change the wizard's copy, and only the save replaces the current profile, by a new record.
TEST_F(BotConfigurationMenuControllerTest, EditingChangesACopyAndTheSavePublishesANewProfile) {
    StartWithSaved(kSaved);
    // Keeps the record alive, as a worker would, so both its identity and its contents can be
    // compared after the edits.
    const auto held = world->configuration->PlayerBotConfiguration();
    ASSERT_NE(held, nullptr);
    world->Click("MainScreen/EditSavedConfiguration");
    world->ClickNext();
    world->Type(kPlayerNameInput, "Bea");
    world->ClickNext();
    // The second Next has put "Bea" in the wizard's copy, but the current profile is still the
    // same object.
    EXPECT_EQ(world->configuration->PlayerBotConfiguration(), held);
    EXPECT_EQ(held->PlayerName, "Ana");

    world->Click("BotConfigurationMenu/TopBar/CloseButton");
    world->RunFor(0.1);
    const auto saved = world->configuration->PlayerBotConfiguration();
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved, held);
    EXPECT_EQ(saved->PlayerName, "Bea");
    EXPECT_EQ(held->PlayerName, "Ana") << "a record once handed out never changes";
    // The published record is not the wizard's working copy either; if it were, later edits would
    // change a profile already handed out.
    EXPECT_NE(saved.get(), world->controller->BotConfigurationUnderConstruction().get());
}

TEST_F(BotConfigurationMenuControllerTest, KeypadEnterOnTheLastPageClosesWithoutTheAfterStartEvent) {
    world->Start();
    world->FillUpToLastPage();
    world->events.clear();
    world->controller->EnterPressed();
    world->RunFor(0.1);
    // Enter saves and closes as Next does but leaves out OnMenuClosedAfterAppStart, so a
    // subscriber waiting for that event hears nothing on this route.
    EXPECT_THAT(world->events, ElementsAre("OnMenuClosed"));
    EXPECT_FALSE(world->Stored().empty());
    EXPECT_NE(world->configuration->PlayerBotConfiguration(), nullptr);
}

TEST_F(BotConfigurationMenuControllerTest, KeypadEnterBeforeTheLastPageDoesNothing) {
    world->Start();
    world->controller->EnterPressed();
    world->RunFor(0.1);
    EXPECT_THAT(world->events, ElementsAre("OnMenuOpen"));
    EXPECT_TRUE(world->Stored().empty());
}

TEST_F(BotConfigurationMenuControllerTest, ASavedProfileWithoutAvatarOrCelebrityIsFilledInOnLoad) {
    StartWithSaved(
        R"({"BotName":"Max","PlayerName":"Ana","QuotedCharacter":"","QuotedCharacter_loc":"","UsedAvatartName":"","Language":"English"})");
    const auto loaded = world->configuration->PlayerBotConfiguration();
    ASSERT_NE(loaded, nullptr);
    // An empty avatar name is replaced in the profile itself, and the voice then matches the new
    // name.
    EXPECT_EQ(loaded->UsedAvatartName, "Ava");
    ASSERT_NE(loaded->AvatarProperties, nullptr);
    EXPECT_EQ(loaded->AvatarProperties->VoiceName, "en-US-AvaNeural");
    EXPECT_EQ(loaded->QuotedCharacter, "No Custumization");
    EXPECT_EQ(loaded->QuotedCharacter_loc, "") << "left as loaded";
}

TEST_F(BotConfigurationMenuControllerTest, ASavedProfileNamingAMissingAvatarFallsBackToTheFirstModelsVoice) {
    StartWithSaved(R"({"UsedAvatartName":"Gone","Language":"English"})");
    const auto loaded = world->configuration->PlayerBotConfiguration();
    ASSERT_NE(loaded, nullptr);
    // A name that is not empty is kept even when no model has it; only the voice falls back. This
    // differs from the empty name in the test above, which is overwritten.
    EXPECT_EQ(loaded->UsedAvatartName, "Gone");
    ASSERT_NE(loaded->AvatarProperties, nullptr);
    EXPECT_EQ(loaded->AvatarProperties->VoiceName, "en-US-AvaNeural");
}

TEST_F(BotConfigurationMenuControllerTest, AnUnreadableSavedProfileStartsTheSetupAgainAndKeepsTheValue) {
    StartWithSaved("{not json");
    EXPECT_EQ(world->Counter(), "1/9");
    EXPECT_THAT(world->ShownPages(), ElementsAre("LanguagePage"));
    // The start neither deletes nor overwrites text it cannot read, so the value stays in the
    // store while the setup runs again.
    EXPECT_EQ(world->Stored(), "{not json");
    EXPECT_FALSE(log.ConsoleLines(LogLevel::Error).empty());
}

TEST_F(BotConfigurationMenuControllerTest, DeleteWhileEditingShowsTheDefaultProfileAndStaysOnThePage) {
    StartWithSaved(kSaved);
    world->Click("MainScreen/EditSavedConfiguration");
    world->ClickNext();
    ASSERT_EQ(world->Counter(), "2/9");
    // Deleting is possible only while there is something saved; the same button must be disabled
    // once the delete is done.
    ASSERT_TRUE(world->Get<Button>("BotConfigurationMenu/PlayerNamePage/DeletePlayerData").interactable);
    world->events.clear();

    world->Click("BotConfigurationMenu/PlayerNamePage/DeletePlayerData");
    EXPECT_THAT(store.Deletes(), ElementsAre(BotConfigurationMenuController::BotConfigurationKey));
    EXPECT_TRUE(world->Stored().empty());
    EXPECT_EQ(world->configuration->PlayerBotConfiguration(), nullptr);
    // Without a saved profile there is nothing to go back to, so the wizard loses its close button
    // as at first run, but stays on page two.
    EXPECT_FALSE(world->Shown("BotConfigurationMenu/TopBar/CloseButton"));
    EXPECT_EQ(world->Counter(), "2/9");
    EXPECT_THAT(world->ShownPages(), ElementsAre("PlayerNamePage"));
    EXPECT_EQ(world->Get<InputField>(kPlayerNameInput).text, "");
    EXPECT_FALSE(world->Get<Button>("BotConfigurationMenu/PlayerNamePage/DeletePlayerData").interactable);
    EXPECT_EQ(world->Get<InputField>("BotConfigurationMenu/BotNamePage/Input").text, "");
    // The Romanian texts go back to English with the default profile, also on pages that are not
    // shown at the moment.
    EXPECT_EQ(world->Text(std::string(kLanguagePage) + "/Title"), "Welcome!");
    const auto& languages = world->Get<OptionToggleList>(std::string(kLanguagePage) + "/Options");
    EXPECT_THAT(languages.GetSelectedValuesEn(), ElementsAre("English"));
    EXPECT_THAT(world->Get<OptionToggleList>("BotConfigurationMenu/BotTraitsPage/Options").GetSelectedValuesEn(),
                IsEmpty());
    EXPECT_THAT(world->events, IsEmpty());
}

TEST_F(BotConfigurationMenuControllerTest, AFailedDeleteClearsNothing) {
    StartWithSaved(kSaved);
    world->Click("MainScreen/EditSavedConfiguration");
    world->ClickNext();
    store.FailWith("store down");
    world->Click("BotConfigurationMenu/PlayerNamePage/DeletePlayerData");
    EXPECT_NE(world->configuration->PlayerBotConfiguration(), nullptr);
    EXPECT_TRUE(world->Shown("BotConfigurationMenu/TopBar/CloseButton"));
    EXPECT_EQ(world->Get<InputField>(kPlayerNameInput).text, "Ana");
    // The flag must be cleared after a failure as well, or later saves and deletes would be
    // ignored as if one were still running.
    EXPECT_FALSE(world->controller->IsCloudOperationInProgress());
    // The store has to answer again before its content is read back.
    store.Heal();
    EXPECT_FALSE(world->Stored().empty());
}

TEST_F(BotConfigurationMenuControllerTest, OpeningAtTheCelebrityPageShowsNineOfNineAndNextSavesAndCloses) {
    StartWithSaved(kSaved);
    world->events.clear();
    world->Click("MainScreen/OpenMenuAtSelectQuotedCharacter");
    EXPECT_EQ(world->Counter(), "9/9");
    EXPECT_THAT(world->ShownPages(), ElementsAre("QuotedCelebrityPage"));
    // The page was opened directly, not by a successful Next from page eight, so the label keeps
    // the Romanian for "Next" although this is the last page.
    EXPECT_EQ(world->NextLabel(), "Următorul");
    EXPECT_THAT(world->Get<OptionToggleList>("BotConfigurationMenu/QuotedCelebrityPage/Options").GetSelectedValuesEn(),
                ElementsAre("Marie Curie"));
    world->Click("BotConfigurationMenu/QuotedCelebrityPage/Options/Albert Einstein");
    world->ClickNext();
    EXPECT_THAT(world->events, ElementsAre("OnMenuOpen", "OnMenuClosed", "OnMenuClosedAfterAppStart"));
    const auto stored = Json::Read<PlayerBotConfiguration>(world->Stored());
    EXPECT_EQ(stored.QuotedCharacter, "Albert Einstein");
    // Both fields of the choice change together, the second in the profile's own language.
    EXPECT_EQ(stored.QuotedCharacter_loc, "Albert Einstein Ro");
}

TEST_F(BotConfigurationMenuControllerTest, ClicksDuringAnAwaitedSaveAreIgnored) {
    StartWithSaved(kSaved);
    world->Click("MainScreen/OpenMenuAtSelectQuotedCharacter");
    world->events.clear();
    // From here a save stays pending until it is released, which keeps the wizard in the middle of
    // its cloud operation.
    store.SetHeld(true);
    world->ClickNext();
    ASSERT_TRUE(world->controller->IsCloudOperationInProgress());
    // A second finish and a delete (reachable through the back key and Previous) while the save
    // travels.
    world->ClickNext();
    world->controller->EnterPressed();
    world->controller->EscapePressed();
    world->Click("MainScreen/EditSavedConfiguration");
    EXPECT_EQ(world->Counter(), "9/9");
    // Next, Enter, the back key and the edit button together added no second save to the one
    // already waiting.
    EXPECT_EQ(store.HeldCount(), 1u);

    // Holding is turned off before the release, so any follow-up operation would complete and show
    // in the counts below.
    store.SetHeld(false);
    store.ReleaseAll();
    ASSERT_TRUE(world->RunUntil([&] { return !world->controller->IsCloudOperationInProgress(); }));
    world->RunFor(0.1);
    EXPECT_THAT(world->events, ElementsAre("OnMenuClosed", "OnMenuClosedAfterAppStart"));
    // The profile put in by the test is not counted as a save, so one means the single finish.
    EXPECT_EQ(store.Saves().size(), 1u);
}

TEST_F(BotConfigurationMenuControllerTest, ADeleteWhileTheSaveIsAwaitedDoesNotRun) {
    StartWithSaved(kSaved);
    world->Click("MainScreen/EditSavedConfiguration");
    world->ClickNext();
    store.SetHeld(true);
    world->Click("BotConfigurationMenu/TopBar/CloseButton");
    ASSERT_TRUE(world->controller->IsCloudOperationInProgress());
    world->Get<Button>("BotConfigurationMenu/PlayerNamePage/DeletePlayerData").Click();
    // Runs frames while the save is still held, giving a wrongly accepted delete the chance to
    // show itself.
    world->RunFor(0.1);
    store.SetHeld(false);
    store.ReleaseAll();
    world->RunFor(0.1);
    EXPECT_THAT(store.Deletes(), IsEmpty());
    EXPECT_FALSE(world->Stored().empty());
    EXPECT_NE(world->configuration->PlayerBotConfiguration(), nullptr);
}

TEST_F(BotConfigurationMenuControllerTest, TheLinksOpenTheDeploymentsPagesInEveryLanguage) {
    world->Start();
    world->Click(std::string(kLanguagePage) + "/Options/Română");
    world->Click(std::string(kLanguagePage) + "/PrivacyButton");
    world->Click(std::string(kLanguagePage) + "/TermsButton");
    // The addresses are the same after switching to Romanian; only the button labels are
    // translated, and that happens on selection, before Next.
    EXPECT_THAT(world->application.urls, ElementsAre(WizardWorld::kPrivacyUrl, WizardWorld::kTermsUrl));
    EXPECT_EQ(world->Text(std::string(kLanguagePage) + "/PrivacyButton/Label"), "Politică de Confidențialitate");
}

TEST_F(BotConfigurationMenuControllerTest, NextOnTheLastPageWithoutACelebrityHighlightsAndDoesNotSave) {
    // A celebrity that is not in the list matches no option, so the page opens with nothing
    // selected and is incomplete. An empty value would have been filled in on load instead.
    StartWithSaved(R"({"PlayerName":"Ana","QuotedCharacter":"Gone From The List","Language":"English"})");
    world->Click("MainScreen/OpenMenuAtSelectQuotedCharacter");
    // Compared as a difference, so the check does not depend on how many saves the start made.
    const std::size_t savesBefore = store.Saves().size();
    world->events.clear();
    world->ClickNext();
    EXPECT_EQ(world->Get<RichTextLabel>("BotConfigurationMenu/QuotedCelebrityPage/Subtitle").color,
              MenuScreen::HighlightColor);
    EXPECT_EQ(store.Saves().size(), savesBefore);
    EXPECT_THAT(world->events, IsEmpty());
    EXPECT_TRUE(world->controller->IsMenuVisible());
}

TEST_F(BotConfigurationMenuControllerTest, ASecondSignInAtFirstRunReturnsToTheFirstPageWithAFreshProfile) {
    world->Start();
    world->ClickNext();
    world->Type(kPlayerNameInput, "Ana");
    world->ClickNext();
    ASSERT_EQ(world->Counter(), "3/9");
    // Signing in again with nothing stored starts the setup over, although the wizard is already
    // on page three.
    world->SignIn();
    ASSERT_TRUE(world->RunUntil([&] { return world->Counter() == "1/9"; }));
    world->RunFor(0.1);
    EXPECT_THAT(world->ShownPages(), ElementsAre("LanguagePage"));
    EXPECT_FALSE(world->Shown("BotConfigurationMenu/TopBar/PrevButton"));
    // "Ana" had been accepted by Next into the profile under construction; the restart replaces
    // that profile instead of carrying the name over.
    EXPECT_FALSE(world->controller->BotConfigurationUnderConstruction()->PlayerName.has_value());
}

}  // namespace
}  // namespace companion
