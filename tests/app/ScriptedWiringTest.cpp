/*
 * Runs the scripted conversation and the start-up shell inside the spoken-turn scene, with a fake
 * set-up menu in place of the wizard. SetUp wires everything and collects each scripted line in a
 * vector. The tests then call Ready, fire a menu event, let game time pass and look at the panels,
 * the collected lines and the stored settings. Other tests check the JSON form of a reported line
 * and the cases in which Wire refuses its arguments.
 */
#include "app/ScriptedWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/MainThread.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/engine/ui/UiLayout.h"
#include "scripted/ScriptedConversationsController.h"
#include "scripted/ScriptedLines.h"
#include "scripted/ScriptedPromptScreen.h"
#include "scripted/ScriptedUtterance.h"
#include "shell/InitialTutorial.h"
#include "shell/UIManager.h"
#include "tests/conversation/TurnScene.h"
#include "tests/support/FakeSetupMenu.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

// A base class of the fixture, listed ahead of TurnScene because bases are constructed in that
// order and destroyed in reverse. The main thread is therefore bound, and the settings and menu
// exist, before the scene does, and they outlive it. Inside, binding comes before settings, and
// directory before the settings that use its path.
struct WiringDoubles {
    // The settings store belongs to the main thread, so the test's thread is made it first.
    struct MainThreadBinding {
        MainThreadBinding() { MainThread::BindCurrentThread(); }
    } binding;
    TemporaryDirectory directory;
    Settings settings{directory.Path()};
    test::FakeSetupMenu menu;
};

// The spoken-turn scene with the scripted conversation and the start-up shell wired in by
// ScriptedWiring, as the composition root does.
class ScriptedWiringTest : public ::testing::Test, protected WiringDoubles, public turn_test::TurnScene {
protected:
    using TurnScene::Run;
    using WiringDoubles::settings;

    // Wires before a test runs its first frame; the last test expects Wire to throw once a frame
    // has run.
    void SetUp() override {
        wired = ScriptedWiring::Wire(
            scene, {*scene.FindObject("Canvas"), menu, *configuration, *controller, *textToSpeech, *button, settings});
        // A fixed seed makes the random choices of lines the same in each run.
        wired.Scripted->SeedRandom(7);
        // The subscription is kept in a member declared after lines, so it is released before the
        // vector that its handler fills.
        lineSubscription =
            wired.Scripted->OnScriptedLine.Subscribe([this](const ScriptedUtterance& line) { lines.push_back(line); });
    }

    // Throws on an unknown path, so callers can use the result without a null check and the
    // failure names the path.
    SceneObject& Find(const char* path) {
        SceneObject* object = FindObjectByPath(scene, path);
        if (object == nullptr) throw std::runtime_error(std::string("no object ") + path);
        return *object;
    }

    ScriptedWiring::Components wired;
    std::vector<ScriptedUtterance> lines;
    Subscription lineSubscription;
};

TEST_F(ScriptedWiringTest, ThePanelsHaveTheirNamesAndLayoutsOnTheReferenceScreen) {
    Ready();
    // Lays out the scene first, as the checks below read the resulting rectangles.
    UiLayout::Apply(scene);
    const Rect screen{0.0f, 0.0f, UiLayout::ReferenceWidth, UiLayout::ReferenceHeight};
    // Shared edges count as inside, an empty rectangle does not. In an outer span from 0 to 100,
    // an inner one from 0 to 100 passes, one from 1 to 101 fails, and one of width 0 fails
    // wherever it lies.
    const auto inside = [](const Rect& outer, const Rect& inner) {
        return inner.width > 0 && inner.height > 0 && inner.x >= outer.x && inner.y >= outer.y &&
               inner.XMax() <= outer.XMax() && inner.YMax() <= outer.YMax();
    };
    struct Case {
        const char* path;
        const char* parent;  // null: the screen
    };
    const std::vector<Case> cases{
        {"Canvas/InitialTutorial/Panel", nullptr},
        {"Canvas/InitialTutorial/Panel/TitleText", "Canvas/InitialTutorial/Panel"},
        {"Canvas/InitialTutorial/Panel/SubtitleText", "Canvas/InitialTutorial/Panel"},
        {"Canvas/InitialTutorial/Panel/CloseInitialTutorialButton", "Canvas/InitialTutorial/Panel"},
        {"Canvas/ScriptedPromptScreen/ShowButton", nullptr},
        {"Canvas/ScriptedPromptScreen/SceenRoot", nullptr},
        {"Canvas/ScriptedPromptScreen/SceenRoot/BotDescription", "Canvas/ScriptedPromptScreen/SceenRoot"},
        {"Canvas/ScriptedPromptScreen/SceenRoot/WarmUpQuestions", "Canvas/ScriptedPromptScreen/SceenRoot"},
        {"Canvas/ScriptedPromptScreen/SceenRoot/CloseButton", "Canvas/ScriptedPromptScreen/SceenRoot"},
        {"Canvas/SpeechOptions/LanguageList1", "Canvas/SpeechOptions"},
        {"Canvas/SpeechOptions/SpeachVolumeList", "Canvas/SpeechOptions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto* rect = Find(c.path).GetComponent<RectTransform>();
        ASSERT_NE(rect, nullptr);
        // A child is measured against its parent's rectangle directly, which works only while both
        // are given in the same coordinates.
        const Rect outer = c.parent ? Find(c.parent).GetComponent<RectTransform>()->rect : screen;
        EXPECT_TRUE(inside(outer, rect->rect))
            << rect->rect.x << "," << rect->rect.y << " " << rect->rect.width << "x" << rect->rect.height;
    }
    // The title and the hint do not overlap.
    const Rect title = Find("Canvas/InitialTutorial/Panel/TitleText").GetComponent<RectTransform>()->rect;
    const Rect hint = Find("Canvas/InitialTutorial/Panel/SubtitleText").GetComponent<RectTransform>()->rect;
    // Touching is allowed: with the title starting at 500, the hint may end at exactly 500.
    EXPECT_LE(hint.YMax(), title.y);

    // Compares addresses, so the components must hold the very objects found under these paths,
    // not others of the same name.
    EXPECT_EQ(wired.Tutorial->Root, &Find("Canvas/InitialTutorial/Panel"));
    EXPECT_EQ(wired.PromptScreen->SceenRoot, &Find("Canvas/ScriptedPromptScreen/SceenRoot"));
    EXPECT_FALSE(Find("Canvas/InitialTutorial/Panel").ActiveSelf());
    EXPECT_FALSE(Find("Canvas/ScriptedPromptScreen/SceenRoot").ActiveSelf());
    EXPECT_EQ(Find("Canvas/SpeechOptions/LanguageList2").GetComponent<Dropdown>()->Value(), 11);
    EXPECT_EQ(Find("Canvas/SpeechOptions/SpeachPitchList").GetComponent<Dropdown>()->Value(), 4);

    ASSERT_TRUE(Find("Canvas/ScriptedPromptScreen/ShowButton").GetComponent<Button>()->Click());
    // The root was inactive a few lines above, so it was the click that opened it.
    EXPECT_TRUE(Find("Canvas/ScriptedPromptScreen/SceenRoot").ActiveSelf());
}

TEST_F(ScriptedWiringTest, FirstStartShowsTheWelcomePanelAndGreetsThenAPressClosesThePanel) {
    Ready();
    menu.FinishFirstRun();
    SceneObject& panel = Find("Canvas/InitialTutorial/Panel");
    EXPECT_TRUE(panel.ActiveSelf());
    EXPECT_EQ(Find("Canvas/InitialTutorial/Panel/TitleText").GetComponent<RichTextLabel>()->text,
              "Welcome! <sprite=0>");

    Run(1.0);
    // Stops the test here if no line or more than one came, as the next checks index into the
    // vector.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, ScriptedLineKind::NiceToMeetYou);
    // The flag is what tells a later start from the first one; the next test sets it by hand.
    EXPECT_EQ(settings.GetInt("NiceToMeetYouConsumed"), 1);

    Run(10.0);
    PressAndStartListening();
    EXPECT_FALSE(panel.ActiveSelf());
    EXPECT_EQ(settings.GetInt("InitialTutorialConsumed"), 1);
    // More than ten seconds of game time have passed since the greeting, so a time stamp left over
    // from start-up could not match.
    EXPECT_DOUBLE_EQ(wired.Scripted->TimeOfLastSpeakInteraction(), scene.GetTime().GameTime());
    // Ends the turn that the press began, so it is not still running when the fixture is torn
    // down.
    PointerUp();
    ASSERT_TRUE(WaitForTurnsOver(1));
}

TEST_F(ScriptedWiringTest, ALaterStartGreetsAndOffersThePanelNeverClosed) {
    // Only the greeting is marked as used. InitialTutorialConsumed stays unset, so the panel is
    // still offered.
    settings.SetInt("NiceToMeetYouConsumed", 1);
    Ready();
    menu.StartWithStoredProfile();
    EXPECT_TRUE(Find("Canvas/InitialTutorial/Panel").ActiveSelf());
    Run(1.0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, ScriptedLineKind::Greetings);
    // The greeting is picked from a list, so any entry of that list is accepted.
    EXPECT_NE(std::find(ScriptedLines::greetingsLines.begin(), ScriptedLines::greetingsLines.end(), lines[0].text),
              ScriptedLines::greetingsLines.end());
}

TEST_F(ScriptedWiringTest, ReportLineKeepsItsMembersInOrder) {
    // The time is rounded to three decimals and written without trailing zeros: 4.0200000001
    // becomes 4.02.
    ScriptedUtterance greeting{ScriptedLineKind::NiceToMeetYou,
                               "Hi there, I'm looking forward to getting to know you better. ",
                               BaseAnimationsGreeting::GreetingFast, ResponseFeeling::Greetings, 4.0200000001};
    EXPECT_EQ(ScriptedWiring::ReportLine(greeting),
              R"({"scripted":"NiceToMeetYou","text":"Hi there, I'm looking forward to getting to know you better. ",)"
              R"("animation":302,"feeling":"Greetings","at_s":4.02})");

    // Covers the other cases of the format: the two UTF-8 bytes of the accented letter go out
    // unchanged, the inner quotes are escaped, a missing feeling becomes null and 1234.5678 rounds
    // to 1234.568.
    ScriptedUtterance silence{ScriptedLineKind::AreYouStilThere, "Ma g\xC3\xA2ndeam \"doar\" la tine.",
                              BaseAnimationsHappy::HappyStandingHappy, std::nullopt, 1234.5678};
    EXPECT_EQ(
        ScriptedWiring::ReportLine(silence),
        "{\"scripted\":\"AreYouStilThere\",\"text\":\"Ma g\xC3\xA2ndeam \\\"doar\\\" la tine.\",\"animation\":501,"
        "\"feeling\":null,\"at_s\":1234.568}");
}

TEST_F(ScriptedWiringTest, RefusesALoadedSceneAndASpeakButtonWithoutItsButton) {
    const ScriptedWiring::References references{
        *scene.FindObject("Canvas"), menu, *configuration, *controller, *textToSpeech, *button, settings};
    // Takes the pointer out but keeps it, so it can be put back before the second case. If it
    // stayed null, the second throw would say nothing about the loaded scene.
    Button* speakButton = std::exchange(button->SpeakButton, nullptr);
    EXPECT_THROW(ScriptedWiring::Wire(scene, references), std::invalid_argument);
    button->SpeakButton = speakButton;
    Frame();
    EXPECT_THROW(ScriptedWiring::Wire(scene, references), std::invalid_argument);
    // The tutorial found is still the one wired in SetUp, so the refused calls have not replaced
    // it.
    EXPECT_EQ(scene.FindObject("Canvas")->GetComponentInChildren<InitialTutorial>(), wired.Tutorial);
}

}  // namespace
}  // namespace companion
