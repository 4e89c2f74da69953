/*
 * Drives the conversation controller through whole spoken turns and checks what each leaves
 * behind: requests sent, speech synthesized, notifications queued, button state. A test readies a
 * TurnScene, scripts the chat double before the question is spoken, presses, says a sentence, and
 * waits for the count of finished turns before it asserts. Turns can end off the main thread, so
 * their event counts are read with load(), and effects that belong to a frame are checked only
 * after Frame() or Run(). The cases run from answered and silent turns to failed calls and turns
 * cut short by a press or by destroyed components.
 */
#include "conversation/ConversationController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/async/CancellationTokenSource.h"
#include "platform/log/Log.h"
#include "tests/conversation/TurnScene.h"

namespace companion {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using turn_test::ChatAnswer;
using turn_test::TurnScene;
using Outcome = FakeHttpClient::Outcome;

// One answered turn: press, speak, release, and the answer handed to playback.
void AnsweredTurn(TurnScene& s, const std::string& question, const std::string& answer) {
    s.chatHttp.EnqueueAnswer(200, ChatAnswer(answer));
    // Waits relative to the current total, so the helper also works in a scene that has had turns
    // already: with 2 over, it waits for the third.
    const int turnsBefore = s.dialogProcessedEvents.load();
    s.PressAndStartListening();
    s.Run(0.5);
    s.SaySentence(question);
    // A fatal assertion returns only from this helper; the calling test goes on after it.
    ASSERT_TRUE(s.WaitForTurnsOver(turnsBefore + 1)) << "the turn never ended";
}

// A turn counts as over once its answer is handed to playback, not when the voice falls silent, so
// the player can press again and interrupt.
TEST(ConversationControllerTest, AnsweredTurnIsOverWhileTheCompanionIsStillSpeaking) {
    TurnScene s;
    s.Ready();
    EXPECT_FALSE(s.controller->DialogProcessingInProgress());
    // The second argument is the feeling the answer carries; "Happy" comes out as the speech style
    // 'Excited' in the SSML below.
    s.chatHttp.EnqueueAnswer(200, ChatAnswer("Hello Ana, nice to see you.", "Happy"));

    s.PressAndStartListening();
    EXPECT_TRUE(s.controller->DialogProcessingInProgress());
    s.Run(0.5);
    s.SaySentence("how are you today");
    ASSERT_TRUE(s.WaitForTurnsOver(1));

    EXPECT_EQ(s.processingEvents.load(), 1);
    EXPECT_EQ(s.dialogProcessedEvents.load(), 1);
    EXPECT_FALSE(s.dialogProcessedOnMainThread.load()) << "the turn ends on the thread that finished it";
    ASSERT_EQ(s.chatHttp.RequestCount(), 1u);
    EXPECT_THAT(s.chatHttp.LastRequest().body, HasSubstr("Ana: how are you today"));
    // Fatal on purpose: the two checks below index element 0, which must exist.
    ASSERT_THAT(s.synthesizers.SpokenSsml(), SizeIs(1));
    EXPECT_THAT(s.synthesizers.SpokenSsml()[0], HasSubstr("style='Excited'"));
    EXPECT_THAT(s.synthesizers.SpokenSsml()[0], HasSubstr("Hello Ana, nice to see you."));
    EXPECT_FALSE(s.controller->QuedNotification().has_value());
    // The turn ended off the main thread, and the button follows only when the next frame runs.
    EXPECT_FALSE(s.speakButton->IsInteractable());

    s.Frame();
    EXPECT_TRUE(s.speakButton->IsInteractable()) << "interactable again on the frame after the turn";
    EXPECT_EQ(s.textToSpeech->TextToSpeachState(), TextToSpeachState::PlayingAudio);
    s.Run(1.0);
    EXPECT_TRUE(s.voice->IsPlaying()) << "the 2-second answer is still being spoken";
    EXPECT_FALSE(s.BubbleShown());
}

// The user holds the button a moment past the end of the answer: a later phrase the recognizer
// still hears starts no second chat request without a press.
TEST(ConversationControllerTest, APhraseHeardAfterTheTurnEndedStartsNoSecondRequest) {
    TurnScene s;
    s.Ready();
    s.chatHttp.EnqueueAnswer(200, ChatAnswer("Hello Ana."));
    // A spare answer: a stray second request would be served like the first and show up in the
    // final count.
    s.chatHttp.EnqueueAnswer(200, ChatAnswer("Nobody asked."));
    s.PressAndStartListening();
    s.Run(0.5);
    s.SaySentence("how are you today", /*releaseFirst=*/false);
    ASSERT_TRUE(s.WaitForTurnsOver(1));
    const auto recognizer = s.recognizers.Latest();
    // The press ended with its question, though the button is still held: nothing more is heard.
    EXPECT_FALSE(s.speechToText->MicrofoneRecordingToggle());
    EXPECT_GE(recognizer->StopCount(), 1u);
    s.Run(0.1);
    EXPECT_FALSE(s.microphone.IsRecording(""));

    // A phrase still in the recognizer's pipeline is not a new question.
    recognizer->RaiseSpeechStartDetected();
    // Start, recognized text and end are raised in the order of a real phrase, on the same
    // recognizer that served the finished press.
    recognizer->RaiseRecognized("and another thing");
    recognizer->RaiseSpeechEndDetected();
    // The count is read only after the recognizer has gone idle and more frames have run; checked
    // earlier, it could still be 1 simply because the late phrase had not been handled.
    ASSERT_TRUE(s.recognizers.WaitIdle());
    s.Run(0.5);
    EXPECT_EQ(s.chatHttp.RequestCount(), 1u);
    EXPECT_EQ(s.dialogProcessedEvents.load(), 1);
}

TEST(ConversationControllerTest, PressWhileTheCompanionSpeaksSilencesItAndListensAgain) {
    TurnScene s;
    s.Ready();
    AnsweredTurn(s, "tell me a joke", "Why did the chicken cross the road?");
    s.Frame();
    ASSERT_TRUE(s.voice->IsPlaying());
    // Taken before the press, which gives the controller a new source. The copy shares its state
    // with the original, so it shows the old turn cancelled while the controller's current source
    // is not.
    const CancellationTokenSource previousTurn = s.controller->QuestionProcessingTaskCancelation();
    const int stopsBefore = s.soundStoppedEvents;
    const auto recognizer = s.recognizers.Latest();

    s.PressAndStartListening();

    EXPECT_FALSE(s.voice->IsPlaying());
    EXPECT_EQ(s.textToSpeech->TextToSpeachState(), TextToSpeachState::NotStarted);
    EXPECT_EQ(s.soundStoppedEvents, stopsBefore + 1);
    EXPECT_TRUE(previousTurn.IsCancellationRequested());
    EXPECT_FALSE(s.controller->QuestionProcessingTaskCancelation().IsCancellationRequested());
    // The same recognizer is started again: once for the answered turn, once for this press.
    EXPECT_EQ(recognizer->StartCount(), 2u);
    EXPECT_TRUE(s.controller->DialogProcessingInProgress());
}

TEST(ConversationControllerTest, PressAndReleaseWithoutSpeechEndsTheTurnWithoutAChatCall) {
    TurnScene s;
    s.Ready();
    s.PressAndStartListening();
    s.Run(0.5);
    s.PointerUp();
    ASSERT_TRUE(s.WaitForTurnsOver(1));

    // With no sentence heard, the processing event is not raised either; the turn goes straight
    // from release to its end.
    EXPECT_EQ(s.chatHttp.RequestCount(), 0u);
    EXPECT_EQ(s.processingEvents.load(), 0);
    EXPECT_FALSE(s.controller->QuedNotification().has_value());
    s.Run(0.5);
    EXPECT_FALSE(s.BubbleShown());
    EXPECT_TRUE(s.speakButton->IsInteractable());
}

// One way for a chat call to bring no answer, with the notification it must queue and a fragment
// of the bubble text that notification shows.
struct EmptyAnswerCase {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    Outcome outcome;
    // How long the backend takes, on the device clock.
    std::chrono::milliseconds takes;
    NotifcationType expected;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; failures then print the case name instead of raw bytes.
void PrintTo(const EmptyAnswerCase& c, std::ostream* os) { *os << c.name; }

class ConversationControllerEmptyAnswerTest : public ::testing::TestWithParam<EmptyAnswerCase> {};

TEST_P(ConversationControllerEmptyAnswerTest, QueuesItsNotificationForTheNextFrame) {
    const EmptyAnswerCase& c = GetParam();
    TurnScene s;
    s.Ready();
    // The double stands for the backend taking its time: it moves the device clock on, so no test
    // waits for a real time-out.
    s.chatHttp.SetResponder([&s, &c](const HttpRequest&) {
        s.clock.Advance(c.takes);
        return c.outcome;
    });
    s.PressAndStartListening();
    s.Frame();
    s.SaySentence("are you there");
    ASSERT_TRUE(s.WaitForTurnsOver(1));

    // The limit the cases are measured against, in seconds: a wait of 25 s reaches it, one of 24.9
    // s falls 0.1 s short.
    EXPECT_EQ(s.openAi->GetLastTimeout(), 25);
    // The notification is still queued here; the frame below takes it out of the queue and shows
    // the bubble.
    EXPECT_EQ(s.controller->QuedNotification(), c.expected);
    EXPECT_THAT(s.synthesizers.SpokenSsml(), IsEmpty());
    EXPECT_FALSE(s.BubbleShown());
    s.Frame();
    EXPECT_FALSE(s.controller->QuedNotification().has_value());
    ASSERT_TRUE(s.BubbleShown());
    EXPECT_THAT(s.bubbleText->text, HasSubstr(c.text));
}

// The last case pairs a long wait with a network error: 24.9 s is under the limit, so it asks to
// try again instead of reporting a slow request.
INSTANTIATE_TEST_SUITE_P(
    ConversationControllerTest, ConversationControllerEmptyAnswerTest,
    ::testing::Values(EmptyAnswerCase{"ErrorStatus", Outcome::Answer(500, "boom"), std::chrono::milliseconds(0),
                                      NotifcationType::TryAgain, "Please try again!"},
                      EmptyAnswerCase{"TimedOut", Outcome::Error(HttpErrorKind::Timeout, "timed out"),
                                      std::chrono::seconds(25), NotifcationType::RequestTookToLongToProcess,
                                      "took too long to respond."},
                      EmptyAnswerCase{"FailedJustBeforeTheTimeOut", Outcome::Error(HttpErrorKind::Network, "reset"),
                                      std::chrono::milliseconds(24900), NotifcationType::TryAgain,
                                      "Please try again!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConversationControllerTest, ChatCallThatFailsIsLoggedAndEndsTheTurnWithoutANotification) {
    // Declared before the scene, so it is destroyed after it and captures lines from the scene's
    // whole life.
    LogCapture log;
    TurnScene s;
    s.Ready(/*withProfile=*/false);  // no profile: no prompts, so no request can be built
    s.PressAndStartListening();
    s.Frame();
    s.SaySentence("hello");
    ASSERT_TRUE(s.WaitForTurnsOver(1));

    // Processing had begun when the request failed to build, hence one event but no request.
    EXPECT_EQ(s.processingEvents.load(), 1);
    EXPECT_EQ(s.chatHttp.RequestCount(), 0u);
    EXPECT_FALSE(s.controller->QuedNotification().has_value());
    EXPECT_THAT(log.ConsoleLines(LogLevel::Error), Contains(HasSubstr("OnSpeechToTextCompleted exception: ")));
    s.Frame();
    EXPECT_TRUE(s.speakButton->IsInteractable());
}

TEST(ConversationControllerTest, PressCancelsTheChatRequestOfATurnInFlight) {
    TurnScene s;
    s.Ready();
    s.chatHttp.SetDelivery(FakeHttpClient::Delivery::Held);
    s.PressAndStartListening();
    s.Frame();
    s.SaySentence("what is the time", /*releaseFirst=*/false);
    ASSERT_TRUE(s.chatHttp.WaitForRequests(1, turn_test::kBound));
    // Waiting for the held count as well makes sure the request is parked before the press comes
    // to cancel it.
    ASSERT_TRUE(TurnScene::WaitFor([&] { return s.chatHttp.HeldCount() == 1; }));

    // Calls the controller directly because the button is still held down from the first press.
    s.controller->StartRecognitionButtonPressedAsync().Forget();

    EXPECT_EQ(s.chatHttp.HeldCount(), 0u) << "the cancelled request is no longer waiting for its answer";
    // This is the cancelled turn ending. It queues its own notification but must not clear the
    // in-progress state, which now belongs to the new press.
    ASSERT_TRUE(TurnScene::WaitFor([&] { return s.dialogProcessedEvents.load() == 1; }));
    EXPECT_EQ(s.controller->QuedNotification(), NotifcationType::TryAgain);
    EXPECT_TRUE(s.controller->DialogProcessingInProgress()) << "the new press's turn goes on";
    EXPECT_THAT(s.synthesizers.SpokenSsml(), IsEmpty());
}

// The speech components go while the chat answer travels: the turn, resumed by the answer, finds
// its synthesizer absent and ends with an error line instead of reaching a destroyed component, and
// the scene runs on; the next press ends at once for want of them.
TEST(ConversationControllerTest, SpeechComponentsDestroyedWhileTheAnswerTravelsEndTheTurnWithoutThem) {
    LogCapture log;
    TurnScene s;
    s.Ready();
    s.chatHttp.SetDelivery(FakeHttpClient::Delivery::Held);
    s.chatHttp.EnqueueAnswer(200, ChatAnswer("Hello Ana."));
    s.PressAndStartListening();
    s.Frame();
    s.SaySentence("how are you today");
    ASSERT_TRUE(s.chatHttp.WaitForRequests(1, turn_test::kBound));
    ASSERT_TRUE(TurnScene::WaitFor([&] { return s.chatHttp.HeldCount() == 1; }));

    // Destroyed while the answer is held, so the turn is suspended in its chat call and meets the
    // missing components only when it resumes.
    s.scene.Destroy(*s.scene.FindObject("Speech"));
    s.Frame();
    EXPECT_EQ(s.controller->TextToSpeech, nullptr);
    EXPECT_EQ(s.controller->SpeechToText, nullptr);
    ASSERT_TRUE(s.chatHttp.ReleaseNext());
    ASSERT_TRUE(s.WaitForTurnsOver(1));
    EXPECT_THAT(s.synthesizers.SpokenSsml(), IsEmpty());
    EXPECT_THAT(log.ConsoleLines(LogLevel::Error),
                Contains(HasSubstr("OnSpeechToTextCompleted exception: a scene reference was used after its object "
                                   "was destroyed")));

    s.Run(1.0);
    s.PointerDown();
    // Reached before the pointer is released: the press itself ends the turn.
    ASSERT_TRUE(s.WaitForTurnsOver(2));
    s.PointerUp();
    s.Run(1.0);
    EXPECT_FALSE(s.controller->DialogProcessingInProgress());
}

TEST(ConversationControllerTest, PressThatCannotStartRecognitionEndsTheTurnWithAnErrorLine) {
    LogCapture log;
    TurnScene s;
    // Cleared before Ready(), so the controller has no recognizer from the start.
    s.controller->SpeechToText = nullptr;
    s.Ready();
    s.PointerDown();

    // Checked without waiting: the failed press ends its turn before PointerDown() returns.
    EXPECT_EQ(s.dialogProcessedEvents.load(), 1);
    EXPECT_FALSE(s.controller->DialogProcessingInProgress());
    EXPECT_THAT(log.ConsoleLines(LogLevel::Error),
                Contains(HasSubstr("StartRecognitionButtonPressedAsync exception: ")));
}

}  // namespace
}  // namespace companion
