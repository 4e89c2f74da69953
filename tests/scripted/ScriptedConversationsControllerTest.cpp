#include "scripted/ScriptedConversationsController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "scripted/ScriptedLines.h"
#include "tests/scripted/ScriptedScene.h"

namespace companion {
namespace {

using scripted_test::ScriptedScene;

// Used as the timing tolerance: a threshold is noticed only on the first frame after it passes, so
// a line may come up to one frame late. The 1e-6 added in the checks absorbs rounding in the
// summed frame times.
constexpr double kFrame = 0.02;

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

int Animation(const ScriptedUtterance& line) { return AnimationIdValue(line.animation); }

// The set is sorted, which the std::includes call in the threshold test relies on.
std::set<int> Values(auto ids) {
    std::set<int> values;
    for (auto id : ids) values.insert(static_cast<int>(id));
    return values;
}

// Both bases have a member called Run, and the one in testing::Test is private, so the using
// declaration is needed to make the tests' calls mean the scene's Run.
class ScriptedConversationsControllerTest : public ::testing::Test, public ScriptedScene {
protected:
    using ScriptedScene::Run;

    // The scene with its configuration and an English profile, the wizard still showing.
    void SetUp() override { Ready(); }

    // The spoken document of a line, as the synthesizer got it.
    bool Synthesized(const std::string& text) const {
        // The document holds the text in its escaped form, so a search for the raw line would miss
        // any text that contains markup characters.
        const std::string escaped = TextToSpeech::EscapeForMarkup(text);
        for (const std::string& ssml : synthesizers.SpokenSsml())
            if (ssml.find(escaped) != std::string::npos) return true;
        return false;
    }

    // First start: the wizard is finished; the greeting is spoken and has ended. Returns the end.
    double GreetAndFinish() {
        menu.FinishFirstRun();
        // ASSERT_TRUE cannot be used here, because it returns without a value and this method
        // returns a double.
        EXPECT_TRUE(RunUntilNextLine(5.0));
        return RunUntilSilent();
    }

    // A line that came due while something else was going on was dropped and the watch started
    // again without the short-silence threshold: the next line is a long pause counted from the drop.
    void ExpectDroppedThenLongPauseFrom(double dueAfter, std::size_t linesBefore) {
        EXPECT_EQ(lines.size(), linesBefore) << "a line was spoken while busy";
        // An empty list shows that the short-silence line was given up for good and is not waiting
        // for the companion to be free.
        EXPECT_TRUE(scripted->PendingAreYouStilThere().empty());
        // The drop itself counts as the new start of the silence, so the time must lie within a
        // frame of the moment the line was due.
        EXPECT_NEAR(scripted->TimeOfLastSpeakInteraction(), dueAfter, kFrame + 1e-6);
    }
};

TEST_F(ScriptedConversationsControllerTest, NothingIsSaidBeforeTheWizardLetsTheConversationStart) {
    // 200 seconds is well past the 30 and 100 second waits, so silence here comes from the wizard
    // and not from a run that is too short.
    Run(200.0, 0.5);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(synthesizers.SpokenSsml().empty());
}

TEST_F(ScriptedConversationsControllerTest, FirstStartGreetsWithAFirstMeetingLineOneSecondAfterTheWizardCloses) {
    // Time passes before the wizard closes so that the one-second delay can be told apart from one
    // counted from the start of the scene.
    Run(3.0);
    const double closed = Now();
    menu.FinishFirstRun();
    ASSERT_TRUE(RunUntilNextLine(5.0));

    const ScriptedUtterance& line = lines.front();
    EXPECT_EQ(line.kind, ScriptedLineKind::NiceToMeetYou);
    EXPECT_NEAR(line.gameTime - closed, 1.0, 1e-6);
    EXPECT_TRUE(Contains(ScriptedLines::niceToMeetYouLines, line.text)) << line.text;
    EXPECT_EQ(line.feeling, ResponseFeeling::Greetings);
    EXPECT_TRUE(Values(ScriptedConversationsController::_greetingsMessageAnimations).contains(Animation(line)));
    EXPECT_TRUE(Synthesized(line.text));
    EXPECT_EQ(settings.GetInt("NiceToMeetYouConsumed"), 1);
    // The store keeps it for the next start.
    Settings reopened(settings.FilePath().parent_path());
    EXPECT_EQ(reopened.GetInt("NiceToMeetYouConsumed"), 1);

    // The line reaches the voice with its animation.
    RunUntil([&] { return textToSpeech->TextToSpeachState() == TextToSpeachState::PlayingAudio; }, 1.0);
    // Stops the test before the dereferences below if no request is current.
    ASSERT_TRUE(textToSpeech->CurrentTextToSpeechRequest());
    EXPECT_EQ(textToSpeech->CurrentTextToSpeechRequest()->responseContent, line.text);
    EXPECT_EQ(AnimationIdValue(*textToSpeech->CurrentTextToSpeechRequest()->responseAnimation), Animation(line));
}

TEST_F(ScriptedConversationsControllerTest, LaterStartsGreetWithAGreetingLineInTheProfileLanguage) {
    // Marks the first meeting as used up, which is what makes the controller choose an ordinary
    // greeting.
    settings.SetInt("NiceToMeetYouConsumed", 1);
    // The language is changed on a copy, which then replaces the current profile, so the profile
    // object already in use is not altered.
    auto profile = std::make_shared<PlayerBotConfiguration>(*configuration->PlayerBotConfiguration());
    profile->Language = "Română";
    configuration->SetPlayerBotConfiguration(profile);

    const double start = Now();
    menu.StartWithStoredProfile();
    ASSERT_TRUE(RunUntilNextLine(5.0));
    EXPECT_EQ(lines.front().kind, ScriptedLineKind::Greetings);
    EXPECT_NEAR(lines.front().gameTime - start, 1.0, 1e-6);
    EXPECT_TRUE(Contains(ScriptedLines::greetingsLines_Ro, lines.front().text)) << lines.front().text;
    EXPECT_EQ(lines.front().feeling, ResponseFeeling::Greetings);
    EXPECT_EQ(settings.GetInt("NiceToMeetYouConsumed"), 1);
}

TEST_F(ScriptedConversationsControllerTest,
       SilenceGivesAShortSilenceLineAt30SecondsThenLongPausesFromTheEndOfEachLine) {
    const double greetingEnded = GreetAndFinish();

    ASSERT_TRUE(RunUntilNextLine(40.0));
    // Copied because lines.back() will refer to the next line once more has been spoken.
    const ScriptedUtterance shortSilence = lines.back();
    EXPECT_EQ(shortSilence.kind, ScriptedLineKind::AreYouStilThere);
    // The lower bound is strict: at exactly 30 seconds nothing is said yet.
    EXPECT_GT(shortSilence.gameTime - greetingEnded, 30.0);
    EXPECT_LE(shortSilence.gameTime - greetingEnded, 30.0 + kFrame + 1e-6);
    EXPECT_TRUE(Contains(ScriptedLines::areYouStilThereLines, shortSilence.text));
    EXPECT_EQ(Animation(shortSilence), static_cast<int>(BaseAnimationsHappy::HappyStandingHappy));
    EXPECT_FALSE(shortSilence.feeling);
    const double shortSilenceEnded = RunUntilSilent();

    ASSERT_TRUE(RunUntilNextLine(110.0));
    const ScriptedUtterance longPause = lines.back();
    EXPECT_EQ(longPause.kind, ScriptedLineKind::LongPause);
    // Measured from the end of the previous line, so the time the companion spends speaking does
    // not count as silence.
    EXPECT_GT(longPause.gameTime - shortSilenceEnded, 100.0);
    EXPECT_LE(longPause.gameTime - shortSilenceEnded, 100.0 + kFrame + 1e-6);
    EXPECT_TRUE(Contains(ScriptedLines::longPauseLines, longPause.text));
    EXPECT_TRUE(Values(ScriptedConversationsController::_longPauseFeelings).contains(Animation(longPause)));
    EXPECT_FALSE(longPause.feeling);
    EXPECT_TRUE(Synthesized(longPause.text));
}

TEST_F(ScriptedConversationsControllerTest, EachLongPauseThresholdSpeaksOnceAndThenTheCompanionStaysSilent) {
    GreetAndFinish();
    ASSERT_TRUE(RunUntilNextLine(40.0));  // the short silence
    double lastEnd = RunUntilSilent();

    std::vector<double> gaps;
    std::set<int> animations;
    constexpr double kStep = 0.25;
    // The loop ends at the first wait that brings no line. Its limit has to exceed the longest
    // threshold, or it would stop early and the count below would fail.
    while (RunUntilNextLine(4100.0, kStep)) {
        EXPECT_EQ(lines.back().kind, ScriptedLineKind::LongPause);
        gaps.push_back(lines.back().gameTime - lastEnd);
        animations.insert(Animation(lines.back()));
        lastEnd = RunUntilSilent();
    }
    const auto& thresholds = ScriptedConversationsController::_timeInSecondsLongPauseLines;
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(gaps.size(), thresholds.size());
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        EXPECT_GT(gaps[i], thresholds[i]) << "line " << i;
        EXPECT_LE(gaps[i], thresholds[i] + kStep + 1e-6) << "line " << i;
    }
    const std::set<int> idle = Values(ScriptedConversationsController::_longPauseFeelings);
    // Checks for a subset only, since the lines spoken need not use every idle animation.
    EXPECT_TRUE(std::includes(idle.begin(), idle.end(), animations.begin(), animations.end()));
    EXPECT_TRUE(scripted->PendingLongPauseLines().empty());
}

TEST_F(ScriptedConversationsControllerTest, APressRestartsOnlyTheLongPauseThresholds) {
    const double greetingEnded = GreetAndFinish();
    ASSERT_TRUE(RunUntilNextLine(40.0));  // the short silence, 30 s after the greeting
    RunUntilSilent();

    // 50 s after the greeting: a short press, which ends its turn with nothing heard.
    Run(greetingEnded + 50.0 - Now());
    // The press comes while the wait for the first long pause is already running, so that line has
    // to move to 100 seconds after the press.
    const double pressed = Now();
    PressAndStartListening();
    PointerUp();
    ASSERT_TRUE(WaitForTurnsOver(1));

    ASSERT_TRUE(RunUntilNextLine(120.0));
    EXPECT_EQ(lines.back().kind, ScriptedLineKind::LongPause);
    EXPECT_GT(lines.back().gameTime - pressed, 100.0);
    EXPECT_LE(lines.back().gameTime - pressed, 100.0 + kFrame + 1e-6);
    // More than 30 silent seconds follow the press, so a second short-silence line would show up
    // here if the press had restarted that threshold too.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const ScriptedUtterance& line) { return line.kind == ScriptedLineKind::AreYouStilThere; }),
        1);
}

TEST_F(ScriptedConversationsControllerTest, ALineDueDuringATurnIsDropped) {
    const double greetingEnded = GreetAndFinish();
    Run(10.0);
    PressAndStartListening();  // held: the turn stays in progress
    const double pressed = Now();
    ASSERT_TRUE(controller->DialogProcessingInProgress());
    // Goes one second past the due time, which is counted from the press and not from the
    // greeting.
    Run(pressed + 31.0 - Now());
    ExpectDroppedThenLongPauseFrom(pressed + 30.0, 1);
    EXPECT_GT(pressed, greetingEnded);

    PointerUp();
    ASSERT_TRUE(WaitForTurnsOver(1));
    // Read back from the controller once the turn is over, because the end of the turn can move
    // the start of the silence again after the drop.
    const double restarted = scripted->TimeOfLastSpeakInteraction();
    ASSERT_TRUE(RunUntilNextLine(110.0));
    EXPECT_EQ(lines.back().kind, ScriptedLineKind::LongPause);
    EXPECT_NEAR(lines.back().gameTime - restarted, 100.0, kFrame + 1e-6);
}

// The recognizer hears the end of the question while the user keeps holding the button: the turn
// ends by itself and the press is abandoned, but the finger stays on the button long past the
// short-silence threshold. That is no silence: no prompt, and the answer is the only voice.
TEST_F(ScriptedConversationsControllerTest, NoLineWhileTheButtonIsStillHeldAfterItsTurnEndedByItself) {
    GreetAndFinish();
    chatHttp.EnqueueAnswer(200, turn_test::ChatAnswer("It is sunny and warm."));
    PressAndStartListening();
    SaySentence("what is the weather like today", /*releaseFirst=*/false);
    ASSERT_TRUE(WaitForTurnsOver(1));
    // The turn's end hands the reset of the press to the main thread: a frame step applies it.
    ASSERT_TRUE(RunUntil([&] { return !button->IsButtonPressed(); }, 1.0)) << "the speak button abandoned the press";
    const double answerEnded = RunUntilSilent();
    Run(answerEnded + 45.0 - Now());  // still held, well past the 30 s
    EXPECT_EQ(lines.size(), 1u) << "a scripted line was spoken while the button was held";
    ASSERT_EQ(synthesizers.SpokenSsml().size(), 2u) << "only the greeting and the answer were spoken";
    EXPECT_TRUE(Synthesized("It is sunny and warm."));
    ExpectDroppedThenLongPauseFrom(answerEnded + 30.0, 1);

    // After the release the silence counts again, from the dropped line.
    PointerUp();
    const double restarted = scripted->TimeOfLastSpeakInteraction();
    ASSERT_TRUE(RunUntilNextLine(110.0));
    EXPECT_EQ(lines.back().kind, ScriptedLineKind::LongPause);
    EXPECT_NEAR(lines.back().gameTime - restarted, 100.0, kFrame + 1e-6);
}

TEST_F(ScriptedConversationsControllerTest, ALineDueWhileTheCompanionSpeaksIsDropped) {
    // The greeting has to outlast the 30-second wait. It starts about one second after the wizard
    // closes and so plays until about second 46.
    synthesizers.SetAutomaticResult(FakeSpeechSynthesizerFactory::CompletedWithSeconds(45.0));
    const double start = Now();
    menu.FinishFirstRun();
    ASSERT_TRUE(RunUntilNextLine(5.0));
    Run(start + 31.0 - Now());  // the greeting is still playing when its 30 s have passed
    ASSERT_EQ(textToSpeech->TextToSpeachState(), TextToSpeachState::PlayingAudio);
    ExpectDroppedThenLongPauseFrom(start + 30.0, 1);

    // About 15 seconds of the greeting are left at this point, which fits the limit of 20. The
    // long pause is then counted from the end of the audio and no longer from the drop at 30
    // seconds.
    const double greetingEnded = RunUntilSilent(20.0);
    ASSERT_TRUE(RunUntilNextLine(110.0));
    EXPECT_EQ(lines.back().kind, ScriptedLineKind::LongPause);
    EXPECT_NEAR(lines.back().gameTime - greetingEnded, 100.0, kFrame + 1e-6);
}

TEST_F(ScriptedConversationsControllerTest, NoLineWhileTheWizardIsShown) {
    menu.FinishFirstRun();
    ASSERT_TRUE(RunUntilNextLine(5.0));
    const double greetingEnded = RunUntilSilent();
    menu.Open();
    Run(greetingEnded + 31.0 - Now());
    ExpectDroppedThenLongPauseFrom(greetingEnded + 30.0, 1);
    // Long enough for the 100-second threshold to pass several times behind the open wizard, and
    // still only the greeting has been spoken.
    Run(400.0, 0.25);
    EXPECT_EQ(lines.size(), 1u);

    menu.Close();
    // Closing the wizard lets the lines resume, with a long pause and not with another greeting or
    // short-silence line.
    ASSERT_TRUE(RunUntilNextLine(110.0, 0.25));
    EXPECT_EQ(lines.back().kind, ScriptedLineKind::LongPause);
}

TEST_F(ScriptedConversationsControllerTest, TheGreetingIsDroppedWhileBusyButStillUsesUpTheFirstMeeting) {
    // The press comes first so that a turn is already in progress when the greeting falls due one
    // second after the wizard closes.
    PressAndStartListening();
    menu.FinishFirstRun();
    Run(2.0);
    EXPECT_TRUE(lines.empty());
    // The flag is set although nothing was said, so the next start would use an ordinary greeting.
    EXPECT_EQ(settings.GetInt("NiceToMeetYouConsumed"), 1);
}

TEST_F(ScriptedConversationsControllerTest, ADestroyedControllerIgnoresTheWizard) {
    scene.Destroy(*scripted);
    Frame();
    menu.FinishFirstRun();
    // Covers both the greeting after one second and the short-silence line after 30.
    Run(40.0, 0.5);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(synthesizers.SpokenSsml().empty());
}

}  // namespace
}  // namespace companion
