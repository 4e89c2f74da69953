/*
 * Tests the speak button through one turn: press, release, processing and the return to an enabled
 * button. Each test builds its own scene, moves the pointer and raises the controller's events
 * from a worker thread, then steps a frame before checking colours, labels and interactability,
 * because the interface changes on the frame and not in the event. The press and release counts
 * show which pointer events were accepted. A parameterised test covers the label texts per
 * language.
 */
#include "conversation/SpeechButton.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>

#include "conversation/SpeechButtonNotification.h"
#include "tests/conversation/SpeakButtonScene.h"

namespace companion {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::StartsWith;
using turn_test::kDefault;
using turn_test::kProcessing;
using turn_test::kRecording;
using turn_test::SpeakButtonScene;

// The controller raises its events on a worker thread; so do these tests.
void RaiseOnWorker(Event<>& event) {
    std::thread worker([&event] { event.Raise(); });
    worker.join();
}

TEST(SpeechButtonTest, HeldPressGivesOnePressAndOneReleaseAndStaysDisabledUntilTheTurnIsOver) {
    SpeakButtonScene s;
    s.Frame();
    EXPECT_EQ(s.buttonImage->color, kDefault);

    s.PointerDown();
    EXPECT_EQ(s.pressEvents, 1);
    EXPECT_TRUE(s.button->IsButtonPressed());
    s.Frame();
    EXPECT_EQ(s.buttonImage->color, kRecording);
    EXPECT_TRUE(s.Shown(s.recordingLabel));
    EXPECT_EQ(s.recordingLabel->text, "Listening...");

    s.Run(2.0);
    s.PointerDown();  // a second press while held is ignored
    EXPECT_EQ(s.pressEvents, 1);
    EXPECT_EQ(s.releaseEvents, 0);

    s.PointerUp();
    EXPECT_EQ(s.releaseEvents, 1);
    EXPECT_FALSE(s.button->IsButtonPressed());
    EXPECT_FALSE(s.speakButton->IsInteractable());
    s.PointerUp();  // the release entry of the press has gone with its release
    EXPECT_EQ(s.releaseEvents, 1);
    s.Run(0.5);
    EXPECT_FALSE(s.BubbleShown()) << "a press held for 2 s needs no hint";
    EXPECT_EQ(s.buttonImage->color, kRecording) << "listening is shown until processing starts";

    RaiseOnWorker(s.controller->StartedProcessingRecordedSpeach);
    s.Frame();
    EXPECT_EQ(s.buttonImage->color, kProcessing);
    EXPECT_FALSE(s.Shown(s.recordingLabel));
    EXPECT_TRUE(s.Shown(s.processingLabel));
    EXPECT_EQ(s.processingLabel->text, "Processing...");

    RaiseOnWorker(s.controller->OnDialogProcessed);
    EXPECT_FALSE(s.speakButton->IsInteractable()) << "the worker's event changes no interface object";
    s.Frame();
    EXPECT_TRUE(s.speakButton->IsInteractable());
    EXPECT_EQ(s.buttonImage->color, kDefault);
    EXPECT_FALSE(s.Shown(s.recordingLabel));
    EXPECT_FALSE(s.Shown(s.processingLabel));
    EXPECT_TRUE(s.speakButtonObject->ActiveSelf());

    s.PointerDown();
    EXPECT_EQ(s.pressEvents, 2) << "the next turn can start";
}

// The times add up from the press: 0.05 + 0.04 = 0.09 s shows no hint yet, and 0.01 s more reaches
// the 0.1 s check. Counted from the release, only 0.05 s would have passed by then.
TEST(SpeechButtonTest, TapReleasesAtOnceAndShowsTheHoldHintAtATenthOfASecond) {
    SpeakButtonScene s;
    s.Frame();
    s.PointerDown();
    s.Frame(0.05);
    s.PointerUp();
    EXPECT_EQ(s.releaseEvents, 1);
    s.Frame(0.04);
    EXPECT_FALSE(s.BubbleShown()) << "the check waits 0.1 s from the press";
    s.Frame(0.01);
    ASSERT_TRUE(s.BubbleShown());
    // The bubble pulses its size tags from the moment it shows; the words are the English hint's.
    EXPECT_THAT(s.bubbleText->text, AllOf(StartsWith("Hold <size="), EndsWith("> while talking!")));
}

TEST(SpeechButtonTest, PressOnTheDisabledButtonRaisesNothing) {
    SpeakButtonScene s;
    s.Frame();
    s.PointerDown();
    s.Run(1.0);
    s.PointerUp();
    RaiseOnWorker(s.controller->StartedProcessingRecordedSpeach);
    s.Frame();

    // This tap has no hold time, so had it been accepted, the hold hint would be up within the
    // half second that follows. The missing bubble and the unchanged counts together show that the
    // press was ignored.
    s.PointerDown();
    s.PointerUp();
    s.Run(0.5);
    EXPECT_EQ(s.pressEvents, 1);
    EXPECT_EQ(s.releaseEvents, 1);
    EXPECT_FALSE(s.button->IsButtonPressed());
    EXPECT_FALSE(s.BubbleShown());
    EXPECT_EQ(s.buttonImage->color, kProcessing);
}

TEST(SpeechButtonTest, PointerUpWithoutAnAcceptedPressRaisesNothing) {
    SpeakButtonScene s;
    s.Frame();
    s.PointerUp();
    s.Frame();
    EXPECT_EQ(s.releaseEvents, 0);
    // An accepted release disables the button until the turn is over, so a stray one that got
    // through would lock it with no turn running to free it.
    EXPECT_TRUE(s.speakButton->IsInteractable());
}

// When the turn ends under a held finger, the press is dropped in two steps: the pressed state
// clears as soon as the event is raised, while the pending pointer-up entry goes with the next
// frame. The later lift of the finger then finds no entry, so it raises no release and leaves the
// button enabled.
TEST(SpeechButtonTest, TurnOverWhileHeldAbandonsThePressWithoutARelease) {
    SpeakButtonScene s;
    s.Frame();
    s.PointerDown();
    s.Run(1.0);
    ASSERT_TRUE(s.button->HasPendingPointerUp());

    RaiseOnWorker(s.controller->OnDialogProcessed);
    EXPECT_FALSE(s.button->IsButtonPressed());
    s.Frame();
    EXPECT_FALSE(s.button->HasPendingPointerUp());
    EXPECT_TRUE(s.speakButtonObject->ActiveSelf()) << "switched off and on again";
    EXPECT_TRUE(s.speakButton->IsInteractable());
    EXPECT_EQ(s.buttonImage->color, kDefault);

    s.PointerUp();  // the finger leaves the abandoned press
    s.Run(0.5);
    EXPECT_EQ(s.releaseEvents, 0);
    EXPECT_TRUE(s.speakButton->IsInteractable());
    EXPECT_FALSE(s.BubbleShown());

    s.PointerDown();
    EXPECT_EQ(s.pressEvents, 2);
}

struct LabelCase {
    const char* language;
    const char* listening;
    const char* processing;
};

// GoogleTest finds this function by the namespace of its argument, so it has to stay beside
// LabelCase. It makes a case print as its language instead of as raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.language; }

class SpeechButtonLabelTest : public ::testing::TestWithParam<LabelCase> {};

// Each label is read one frame after its cause: the listening text after the press, the processing
// text after the worker's event. The language is set before the first frame.
TEST_P(SpeechButtonLabelTest, LabelsFollowTheProfileLanguage) {
    SpeakButtonScene s;
    s.SetLanguage(GetParam().language);
    s.Frame();
    s.PointerDown();
    s.Frame();
    EXPECT_EQ(s.recordingLabel->text, GetParam().listening);
    s.PointerUp();
    RaiseOnWorker(s.controller->StartedProcessingRecordedSpeach);
    s.Frame();
    EXPECT_EQ(s.processingLabel->text, GetParam().processing);
}

// Each row becomes a separate test with a scene of its own. The names contain non-ASCII characters
// written directly, so they match a language only if the source is compiled as UTF-8.
INSTANTIATE_TEST_SUITE_P(SpeechButtonTest, SpeechButtonLabelTest,
                         ::testing::Values(LabelCase{"Español", "Escuchando...", "Procesando..."},
                                           LabelCase{"Română", "Ascultare...", "Procesare..."},
                                           LabelCase{"English", "Listening...", "Processing..."},
                                           // Not one of the three names: English, as everywhere else.
                                           LabelCase{"Deutsch", "Listening...", "Processing..."}));

}  // namespace
}  // namespace companion
