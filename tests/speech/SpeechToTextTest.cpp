/*
 * Drives the push-to-talk speech component through a scene whose recognizer, microphone and
 * permission are fakes, and checks what one button press leads to. A test sets up the fakes,
 * delivers the configuration and profile, presses, and then raises recognizer events by hand where
 * a real engine would. Those events build the text and end the press, while physics frames move
 * recorded samples into the recognizer's stream, start network checks and report the press's
 * duration. Recognizer starts and stops run asynchronously, so their counts are read after
 * WaitIdle. The last two tests leave the scene aside and check the sample conversion on its own.
 */
#include "speech/SpeechToText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/microphone/MicrophonePermission.h"
#include "platform/log/Log.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "tests/doubles/recognition/FakeMicrophone.h"
#include "tests/doubles/recognition/FakeMicrophonePermission.h"
#include "tests/doubles/recognition/FakeSpeechRecognizerFactory.h"
#include "tests/speech/RecognitionScene.h"

namespace companion {
namespace {

using namespace std::chrono_literals;
using Recognizer = std::shared_ptr<FakeSpeechRecognizerFactory::Handle>;

// Matches a whole log line, not a part of one, so an expected text must include its leading dashes
// and its exact spelling.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Takes out what is buffered at the moment of the call and cuts the vector to the number of bytes
// really read. As the bytes leave the stream, the next call shows just what was sent since, which
// is how the streaming tests compare one physics step at a time.
std::vector<std::uint8_t> Drain(PushAudioInputStream& stream) {
    std::vector<std::uint8_t> bytes(stream.BufferedBytes());
    bytes.resize(stream.ReadAvailable(bytes));
    return bytes;
}

// Shares the fakes and one scene among the helpers. Ready() comes before Press(), and Press()
// before Release(). Tests that need several independent scenes build their own from local fakes
// instead.
class SpeechToTextTest : public ::testing::Test {
protected:
    // Permission is granted by default. A test about a missing permission takes it back before the
    // first press.
    SpeechToTextTest() { permission.SetGranted(true); }

    // The scene is made by the test, after it has set up the doubles.
    test::RecognitionScene& World() {
        // The first call builds the scene, so a setting that must hold from the start has to be
        // made on the fakes before it. After world.reset() the next call builds a new scene on the
        // same fakes, whose counters run on from the old one.
        if (!world) world = std::make_unique<test::RecognitionScene>(recognizers, microphone, permission);
        return *world;
    }
    SpeechToText& Stt() { return *World().speechToText; }

    // The backend's configuration and an English profile: a recognizer exists.
    void Ready(int maximumRecordedQuestionInSeconds = 60) {
        // The configuration is what creates the recognizer. The English profile that follows finds
        // one with its language already there, so a Ready() that succeeds leaves a created count
        // of 1, not 2.
        World().DeliverConfiguration("local", "speech-key", maximumRecordedQuestionInSeconds);
        World().SetProfile("English");
    }
    // A press with the button held; returns the recognizer it started.
    Recognizer Press() {
        // The button state is set before the start because the component can ask for it later,
        // when it decides whether to restart after a lost connection.
        World().buttonPressed = true;
        auto started = Stt().StartSpeechRecognitionAsync();
        // The start runs in the background; without this wait a test could read StartCount() too
        // early. It is EXPECT and not ASSERT because a gtest ASSERT needs a function that returns
        // void.
        EXPECT_TRUE(recognizers.WaitIdle());
        return recognizers.Latest();
    }
    // Lets go of the button first and then asks for the stop. It does not wait, so a test can
    // check what happens at once and must call WaitIdle() before it reads StopCount().
    void Release() {
        World().buttonPressed = false;
        Stt().StopContinuousRecognitionAtCompletedSentece();
    }
    // Reads the pointer directly, since a const method cannot build the scene. The scene must
    // exist already, through Ready() or World(). Texts of earlier presses stay in the list.
    std::vector<std::string> Completed() const { return world->completions.Texts(); }

    LogCapture log;
    FakeSpeechRecognizerFactory recognizers;
    FakeMicrophone microphone;
    FakeMicrophonePermission permission;
    // Declared last so that it is destroyed first, while the fakes it was built from still exist.
    std::unique_ptr<test::RecognitionScene> world;
};

// ---------------------------------------------------------------------------------------------
// Recognition

TEST_F(SpeechToTextTest, ConfigurationCreatesTheRecognizerWithTheProfilesLanguageAndRawProfanity) {
    Ready();
    ASSERT_EQ(recognizers.CreatedCount(), 1u);
    const auto& config = recognizers.Latest()->Config();
    EXPECT_EQ(config.Region, "local");
    EXPECT_EQ(config.SubscriptionKey, "speech-key");
    EXPECT_EQ(config.SpeechRecognitionLanguage, "en-us");
    EXPECT_EQ(config.Profanity, ProfanityOption::Raw);
    EXPECT_EQ(recognizers.Latest()->Stream()->Format(), AudioStreamFormat::GetDefaultInputFormat());
    // Each arrival of the configuration re-creates it.
    World().DeliverConfiguration();
    EXPECT_EQ(recognizers.CreatedCount(), 2u);
    // The handle held by the fake factory outlives the recognizer it describes, so the test can
    // still ask whether the first one is gone and its stream closed. Replacing must do both, or
    // two recognizers would live side by side.
    EXPECT_FALSE(recognizers.Recognizer(0)->Alive());
    EXPECT_TRUE(recognizers.Recognizer(0)->Stream()->IsClosed());
}

TEST_F(SpeechToTextTest, PartialAndFinalResultsAccumulateIntoTheCompletedText) {
    // The events an engine can send, as one script per case. NotSpeech is raised as a partial
    // result whose reason is NoMatch, to show that the reason decides and not the presence of
    // text.
    enum class Kind { Partial, Final, NotSpeech, End };
    struct Step {
        Kind kind;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string completed;
    };
    // A final phrase is stored with a space after it, and a partial behind the mark "[-]". For the
    // second case the text grows to "hello " and then "hello [-]how are"; completing drops the
    // mark and trims the ends, giving "hello how are". Trimming leaves inner spaces alone, so "yes
    // ", " " and "no " give "yes  no" with two spaces.
    const std::vector<Case> cases = {
        {"two final phrases: one space between, none at the end",
         {{Kind::Final, "what time is it"}, {Kind::Final, "in Bucharest"}, {Kind::End, ""}},
         "what time is it in Bucharest"},
        {"a phrase, then a partial hypothesis",
         {{Kind::Final, "hello"}, {Kind::Partial, "how are"}, {Kind::End, ""}},
         "hello how are"},
        {"each partial replaces the previous one",
         {{Kind::Partial, "wha"}, {Kind::Partial, "what is"}, {Kind::Partial, "what is up"}, {Kind::End, ""}},
         "what is up"},
        {"the final phrase replaces its partials",
         {{Kind::Partial, "good"}, {Kind::Partial, "good mor"}, {Kind::Final, "good morning"}, {Kind::End, ""}},
         "good morning"},
        {"an empty final phrase adds only its space",
         {{Kind::Final, "yes"}, {Kind::Final, ""}, {Kind::Final, "no"}, {Kind::End, ""}},
         "yes  no"},
        {"a partial of another reason is not text",
         {{Kind::Final, "ok"}, {Kind::NotSpeech, "noise"}, {Kind::End, ""}},
         "ok"},
        {"Unicode white space is trimmed", {{Kind::Partial, "\xC2\xA0hi\xE3\x80\x80"}, {Kind::End, ""}}, "hi"},
        {"nothing heard", {{Kind::End, ""}}, ""},
    };
    // Called once for the whole table, so the cases are consecutive presses on one component. A
    // case would fail if text of the previous press were still there.
    Ready();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Recognizer recognizer = Press();
        // The stop count adds up over the presses, so each case compares with the count taken
        // before its own events.
        const std::size_t stopsBefore = recognizer->StopCount();
        // The Raise calls return false when the component no longer listens to this recognizer.
        // Asserting on them keeps a case from going on with events that went nowhere.
        ASSERT_TRUE(recognizer->RaiseSpeechStartDetected());
        for (const auto& step : c.steps) {
            switch (step.kind) {
                case Kind::Partial:
                    ASSERT_TRUE(recognizer->RaiseRecognizing(step.text, 300ms));
                    break;
                case Kind::Final:
                    ASSERT_TRUE(recognizer->RaiseRecognized(step.text));
                    break;
                case Kind::NotSpeech:
                    ASSERT_TRUE(recognizer->RaiseRecognizing(step.text, 300ms, ResultReason::NoMatch));
                    break;
                case Kind::End:
                    ASSERT_TRUE(recognizer->RaiseSpeechEndDetected());
                    break;
            }
        }
        ASSERT_FALSE(Completed().empty());
        EXPECT_EQ(Completed().back(), c.completed);
        // The press has its text: recognition stops though the button is still held.
        ASSERT_TRUE(recognizers.WaitIdle());
        EXPECT_EQ(recognizer->StopCount(), stopsBefore + 1);
        EXPECT_FALSE(Stt().MicrofoneRecordingToggle());
    }
}

TEST_F(SpeechToTextTest, ResultsMoveTheRecognizerState) {
    Ready();
    const Recognizer recognizer = Press();
    // A running recognizer does not change the state by itself; it stays NotStarted until speech
    // is detected. The release relies on this difference to tell a silent press from one with a
    // sentence under way.
    EXPECT_EQ(Stt().State(), RecognizerState::NotStarted);
    EXPECT_EQ(recognizer->StartCount(), 1u);
    recognizer->RaiseSpeechStartDetected();
    EXPECT_EQ(Stt().State(), RecognizerState::SpeechStarted);
    recognizer->RaiseRecognizing("good", 200ms);
    EXPECT_EQ(Stt().State(), RecognizerState::Recognizing);
    // The mark shows where the unsettled part begins. The final phrase replaces everything from
    // the mark on, so "[-]good" becomes "good day " and not "good good day ".
    EXPECT_EQ(Stt().CurrentRecordedText(), "[-]good");
    recognizer->RaiseRecognized("good day");
    EXPECT_EQ(Stt().State(), RecognizerState::Recognized);
    EXPECT_EQ(Stt().CurrentRecordedText(), "good day ");
    // The end of speech completes the press, whose stop leaves the state ready for the next one.
    recognizer->RaiseSpeechEndDetected();
    ASSERT_TRUE(recognizers.WaitIdle());
    EXPECT_EQ(Stt().State(), RecognizerState::NotStarted);
}

TEST_F(SpeechToTextTest, ReleaseBeforeAnySpeechCompletesAtOnceWithTheEmptyText) {
    Ready();
    const Recognizer recognizer = Press();
    World().Frames(0.5);
    Release();
    // No end of speech is raised in this test, so the release itself must complete the press. It
    // is checked before WaitIdle() because the text may not depend on the recognizer's stop having
    // finished.
    EXPECT_EQ(Completed(), std::vector<std::string>{""});
    ASSERT_TRUE(recognizers.WaitIdle());
    EXPECT_EQ(recognizer->StopCount(), 1u);
    EXPECT_EQ(Stt().State(), RecognizerState::NotStarted);
    EXPECT_FALSE(Stt().MicrofoneRecordingToggle());
    // The next physics step reports the press once and ends the microphone; later ones are idle.
    World().Frame();
    // The duration is 0 although the button was held for half a second of frames: it counts speech
    // the recognizer reported, not the time the button was down.
    EXPECT_EQ(World().completions.Durations(), std::vector<float>{0.0f});
    EXPECT_EQ(microphone.EndCount(), 1u);
    EXPECT_FALSE(microphone.IsRecording("Fake microphone"));
    World().Frames(1.0);
    EXPECT_EQ(World().completions.Durations().size(), 1u);
    EXPECT_EQ(Completed().size(), 1u);
}

TEST_F(SpeechToTextTest, ReleaseSendsTheRecordingSoFarThenStopsTheRecognizer) {
    Ready();
    const Recognizer recognizer = Press();
    World().Frame();
    recognizer->RaiseSpeechStartDetected();
    recognizer->RaiseRecognizing("is it", 300ms);
    // Recorded after the last physics step: the release itself must send it.
    const std::vector<float> tail(160, 0.5f);
    microphone.Record(tail);
    // Read after the recording and before the release. The microphone alone puts nothing into the
    // stream, so the growth measured below belongs to the release.
    const std::size_t before = recognizer->Stream()->BufferedBytes();
    Release();
    ASSERT_TRUE(recognizers.WaitIdle());
    // Two bytes per sample: the 160 samples of the tail add 320 bytes. Without this last transfer
    // the end of the user's sentence would be missing from what is recognised.
    EXPECT_EQ(recognizer->Stream()->BufferedBytes(), before + tail.size() * 2);
    EXPECT_EQ(recognizer->StopCount(), 1u);
    EXPECT_FALSE(Stt().MicrofoneRecordingToggle());
    // The recognizer's stop ends the utterance: its final phrase and the end of speech complete the
    // press, and nothing stops it again.
    EXPECT_TRUE(Completed().empty());
    recognizer->RaiseRecognized("is it raining");
    recognizer->RaiseSpeechEndDetected();
    EXPECT_EQ(Completed(), std::vector<std::string>{"is it raining"});
    // What the microphone records after the stop stays out of the stream.
    const std::size_t afterStop = recognizer->Stream()->BufferedBytes();
    microphone.Record(tail);
    // Seven seconds of frames give a late transfer or a second stop ample time to show up.
    World().Frames(7.0);
    EXPECT_EQ(recognizer->Stream()->BufferedBytes(), afterStop);
    EXPECT_FALSE(microphone.IsRecording("Fake microphone"));
    EXPECT_EQ(World().completions.Durations().size(), 1u);
    EXPECT_EQ(recognizer->StopCount(), 1u);
}

TEST_F(SpeechToTextTest, MissingCredentialsShowTryAgainAndCreateNothing) {
    struct Case {
        const char* name;
        bool configured;
        std::string region;
        std::string key;
    };
    // The first row holds the sample value a configuration has before a real key is filled in, and
    // it counts as no key. In the last row nothing is delivered, so its region and key are not
    // used.
    const std::vector<Case> cases = {
        {"the sample key", true, "local", "YourSubscriptionKey"},
        {"an empty region", true, "", "speech-key"},
        {"no configuration yet", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSpeechRecognizerFactory factory;
        FakeMicrophone devices;
        test::RecognitionScene scene(factory, devices, permission);
        if (c.configured) scene.DeliverConfiguration(c.region, c.key);
        // Cleared after the configuration is delivered, so the error line checked below must come
        // from the press.
        log.Clear();
        auto press = scene.speechToText->StartSpeechRecognitionAsync();
        // A press that cannot start still completes, with the empty text, so whoever waits for its
        // text is not left waiting.
        EXPECT_EQ(scene.completions.Texts(), std::vector<std::string>{""});
        EXPECT_TRUE(scene.BubbleVisible());
        EXPECT_EQ(scene.bubbleText->text, "Please try again!");
        EXPECT_EQ(factory.CreatedCount(), 0u);
        EXPECT_EQ(devices.StartCount(), 0u);
        EXPECT_FALSE(log.ConsoleLines(LogLevel::Error).empty());
        // The key is a secret: no line shows it.
        for (const auto& line : log.AppLines()) EXPECT_EQ(line.find("speech-key"), std::string::npos) << line;
        for (const auto& line : log.ConsoleLines()) EXPECT_EQ(line.find("speech-key"), std::string::npos) << line;
    }
}

TEST_F(SpeechToTextTest, FailedCreationShowsTryAgain) {
    // The configuration, the profile and the press each try to create one.
    recognizers.FailCreation("engine unavailable", 3);
    Ready();
    // The component is called directly because Press() would return the latest recognizer, and
    // here none could be created.
    auto press = Stt().StartSpeechRecognitionAsync();
    EXPECT_EQ(Completed(), std::vector<std::string>{""});
    EXPECT_EQ(World().bubbleText->text, "Please try again!");
    EXPECT_TRUE(
        Contains(log.ConsoleLines(LogLevel::Error), "Could not create the speech recognizer: engine unavailable"));
}

TEST_F(SpeechToTextTest, NoMicrophoneShowsItsNotification) {
    microphone.SetDevices({});
    Ready();
    auto press = Stt().StartSpeechRecognitionAsync();
    EXPECT_EQ(Completed(), std::vector<std::string>{""});
    EXPECT_EQ(World().bubbleText->text, "You don't have\na microphone enabled.");
    // The recognizer exists, since its creation does not depend on a microphone. It must stay
    // unstarted, as no sound could reach it.
    EXPECT_EQ(recognizers.Latest()->StartCount(), 0u);
}

TEST_F(SpeechToTextTest, FirstPressWithoutPermissionAsksAndTheNextPressAfterAGrantRecords) {
    permission.SetGranted(false);
    Ready();
    auto first = Stt().StartSpeechRecognitionAsync();
    EXPECT_EQ(permission.RequestedPermissions(), std::vector<std::string>{"android.permission.RECORD_AUDIO"});
    // The press does not wait for the user's answer to the permission request; it ends at once
    // with the empty text. Granting later does not revive it, so the user has to press again.
    EXPECT_EQ(Completed(), std::vector<std::string>{""});
    EXPECT_EQ(World().bubbleText->text, "The app requires access to your microphone, to receive speech input.");
    EXPECT_EQ(microphone.StartCount(), 0u);
    EXPECT_EQ(recognizers.Latest()->StartCount(), 0u);
    // Without the permission the physics step does nothing.
    World().Frames(0.1);

    ASSERT_TRUE(permission.Grant());
    EXPECT_TRUE(Contains(log.ConsoleLines(LogLevel::Info), "Microfone Permision Granted"));
    EXPECT_TRUE(Stt().MicPermissionGranted());
    const Recognizer recognizer = Press();
    EXPECT_EQ(microphone.StartCount(), 1u);
    EXPECT_EQ(recognizer->StartCount(), 1u);
    EXPECT_EQ(permission.RequestCount(), 1u);
    // Still the one empty text of the first press: the second is recording and has not completed
    // yet.
    EXPECT_EQ(Completed().size(), 1u);
}

TEST_F(SpeechToTextTest, DeniedPermissionLogsAndEveryPressAsksAgain) {
    permission.SetGranted(false);
    Ready();
    auto first = Stt().StartSpeechRecognitionAsync();
    ASSERT_TRUE(permission.Deny());
    EXPECT_TRUE(
        Contains(log.ConsoleLines(LogLevel::Error),
                 "ERROR: Microphone access denied. This app cannot function without access to the microphone."));
    auto second = Stt().StartSpeechRecognitionAsync();
    // A denial is not remembered as final. The second press sends a second request and ends with
    // its own empty text, so both counts reach 2.
    EXPECT_EQ(permission.RequestCount(), 2u);
    EXPECT_EQ(Completed(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(microphone.StartCount(), 0u);
}

TEST_F(SpeechToTextTest, LanguageChangeRecreatesTheRecognizerAndANameChangeDoesNot) {
    Ready();
    ASSERT_EQ(recognizers.CreatedCount(), 1u);
    World().SetProfile("English", "Bob");
    EXPECT_EQ(recognizers.CreatedCount(), 1u);
    // The profile gives the language by its own name, here in UTF-8 bytes, and the component maps
    // it to the code es-ES. The user name stays "Bob", so the language alone causes the new
    // recognizer.
    World().SetProfile("Espa\xC3\xB1ol", "Bob");
    ASSERT_EQ(recognizers.CreatedCount(), 2u);
    EXPECT_EQ(recognizers.Latest()->Config().SpeechRecognitionLanguage, "es-ES");
    EXPECT_EQ(Stt().RecognizerLanguage(), "es-ES");
    EXPECT_FALSE(recognizers.Recognizer(0)->Alive());
    EXPECT_TRUE(recognizers.Recognizer(0)->Stream()->IsClosed());
    EXPECT_TRUE(Completed().empty()) << "no press was in progress";
    World().SetProfile("Espa\xC3\xB1ol", "Ana");
    EXPECT_EQ(recognizers.CreatedCount(), 2u);
}

TEST_F(SpeechToTextTest, LanguageChangeDuringAPressEndsItWithTheEmptyText) {
    Ready();
    const Recognizer recognizer = Press();
    recognizer->RaiseSpeechStartDetected();
    recognizer->RaiseRecognizing("buna", 300ms);
    World().SetProfile("Rom\xC3\xA2n\xC4\x83");
    // The partial "buna" is dropped and not delivered: it was heard under the old language and
    // never settled.
    EXPECT_EQ(Completed(), std::vector<std::string>{""});
    EXPECT_EQ(recognizers.Latest()->Config().SpeechRecognitionLanguage, "ro-RO");
    // The old recognizer's events no longer reach the component.
    EXPECT_FALSE(recognizer->RaiseSpeechEndDetected());
    EXPECT_EQ(Completed().size(), 1u);
}

// An engine error is not a lost network: one error ends the press with TryAgain, with no probe and
// no new recognizer, however long the button is held.
TEST_F(SpeechToTextTest, AnEngineErrorEndsThePressWithTryAgainAndNeverRestarts) {
    // None of these codes means a lost connection. ConnectionFailure, which does lead to a network
    // check, has its own test below.
    for (const CancellationErrorCode code : {CancellationErrorCode::BadRequest, CancellationErrorCode::RuntimeError,
                                             CancellationErrorCode::AuthenticationFailure}) {
        SCOPED_TRACE(std::string(CancellationErrorCodeName(code)));
        // A new scene for each code, so the completed texts start empty. The fakes stay, which is
        // why the created count is taken after the press and compared, not expected to be a fixed
        // number.
        world.reset();
        Ready();
        // A check would be answered with success here. A request count of 0 therefore shows that
        // no check was made, and not that one failed.
        World().probe.SetResponder([](const HttpRequest&) { return FakeHttpClient::Outcome::Answer(204); });
        const Recognizer recognizer = Press();
        const std::size_t created = recognizers.CreatedCount();
        ASSERT_TRUE(recognizer->RaiseCanceled(CancellationReason::Error, "No model for the language", code));
        // A network check would start in a frame step, so the frames must run before its absence
        // means anything. They also let the physics step end the microphone.
        World().Frames(1.0);
        ASSERT_TRUE(recognizers.WaitIdle());
        EXPECT_EQ(Completed(), std::vector<std::string>{""});
        EXPECT_EQ(World().probe.RequestCount(), 0u);
        EXPECT_EQ(recognizers.CreatedCount(), created);
        EXPECT_EQ(recognizer->StartCount(), 1u);
        EXPECT_TRUE(World().BubbleVisible());
        EXPECT_EQ(World().bubbleText->text, "Please try again!");
        EXPECT_FALSE(Stt().MicrofoneRecordingToggle());
        EXPECT_FALSE(microphone.IsRecording(World().microfones->SelectedMicrofoneName())) << "the microphone stops";
    }
}

// The release stops the recognizer after its sentence, and the engine's answer to that sentence is
// an error: the press still ends, with TryAgain, once.
TEST_F(SpeechToTextTest, AnEngineErrorAfterTheReleaseStillEndsThePressWithTryAgain) {
    Ready();
    const Recognizer recognizer = Press();
    ASSERT_TRUE(recognizer->RaiseSpeechStartDetected());
    Release();
    ASSERT_TRUE(recognizers.WaitIdle());
    EXPECT_TRUE(Completed().empty()) << "the sentence is still being recognised";
    ASSERT_TRUE(recognizer->RaiseCanceled(CancellationReason::Error, "The answer is not a recognition result",
                                          CancellationErrorCode::ServiceError));
    // The second error still reaches the component, as the true result shows, but the press is
    // over by then, so it must not add another completed text.
    ASSERT_TRUE(recognizer->RaiseCanceled(CancellationReason::Error, "again", CancellationErrorCode::ServiceError));
    World().Frames(0.1);
    EXPECT_EQ(Completed(), std::vector<std::string>{""});
    EXPECT_TRUE(World().BubbleVisible());
    EXPECT_EQ(World().bubbleText->text, "Please try again!");
    EXPECT_EQ(World().probe.RequestCount(), 0u);
}

// A profile language the engine has no model for: the first press says so, in the profile's
// language, and nothing is started; the recognizer of the previous language does not listen on.
TEST_F(SpeechToTextTest, ALanguageWithoutAModelSaysSoAtThePressInTheProfilesLanguage) {
    // Set before the scene exists. English stays supported, so Ready() works and the failure comes
    // with the change of profile.
    recognizers.SetUnsupportedLanguage("es-ES");
    Ready();
    ASSERT_TRUE(Stt().HasRecognizer());
    World().SetProfile("Espa\xC3\xB1ol");
    // The old recognizer is let go even though no new one takes its place. Otherwise the press
    // would be recognised in English under a Spanish profile.
    EXPECT_FALSE(Stt().HasRecognizer());
    World().buttonPressed = true;
    auto press = Stt().StartSpeechRecognitionAsync();
    EXPECT_EQ(Completed(), std::vector<std::string>{""});
    EXPECT_EQ(World().bubbleText->text,
              "El reconocimiento de voz no est\xC3\xA1 disponible\npara este idioma en este dispositivo.\nEscribe tu "
              "pregunta "
              "abajo.");
    EXPECT_EQ(microphone.StartCount(), 0u);
    EXPECT_FALSE(Stt().MicrofoneRecordingToggle());
}

// The configuration may arrive again (a later sign-in) while the button is held: the new
// recognizer is not the press's, so the press ends with the empty text instead of never.
TEST_F(SpeechToTextTest, AConfigurationArrivingDuringAPressEndsItWithTheEmptyText) {
    Ready();
    const Recognizer recognizer = Press();
    World().DeliverConfiguration();
    ASSERT_TRUE(recognizers.WaitIdle());
    EXPECT_EQ(Completed(), std::vector<std::string>{""});
    EXPECT_FALSE(Stt().MicrofoneRecordingToggle());
    EXPECT_FALSE(recognizer->RaiseSpeechEndDetected());
    // The press has ended already, but the microphone is ended by the physics step, so frames must
    // run before it is checked.
    World().Frames(0.1);
    EXPECT_FALSE(microphone.IsRecording(World().microfones->SelectedMicrofoneName()));
    EXPECT_EQ(Completed().size(), 1u);
}

TEST_F(SpeechToTextTest, CancellationWithAnErrorChecksTheNetworkAndRestartsOnlyWhileHeld) {
    struct Case {
        const char* name;
        bool networkBack;
        bool stillHeld;
        bool restarts;
        std::string connectivityLine;
    };
    // Restarting needs both the network and the held button. In the second row the check succeeds,
    // yet the user has let go, so the press ends with the empty text just as it does without a
    // network.
    const std::vector<Case> cases = {
        {"network back, button held", true, true, true, "--------SpeechToText - Internet Available"},
        {"network back, button released", true, false, false, "--------SpeechToText - Internet Available"},
        {"no network", false, true, false, "--------SpeechToText - Internet Not Available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSpeechRecognizerFactory factory;
        FakeMicrophone devices;
        test::RecognitionScene scene(factory, devices, permission);
        scene.DeliverConfiguration();
        scene.buttonPressed = true;
        auto press = scene.speechToText->StartSpeechRecognitionAsync();
        ASSERT_TRUE(factory.WaitIdle());
        const Recognizer first = factory.Latest();
        first->RaiseSpeechStartDetected();
        first->RaiseRecognizing("hello there", 600ms);
        ASSERT_EQ(scene.speechToText->CurrentRecordedText(), "[-]hello there");

        // The answer is queued before the error is raised, so it is ready when the frame step
        // sends the request.
        if (c.networkBack) {
            scene.probe.EnqueueAnswer(204);
        } else {
            scene.probe.EnqueueError(HttpErrorKind::Network, "unreachable");
        }
        // Changes the button state alone, without asking for a stop. The component has to read it
        // when the answer arrives.
        scene.buttonPressed = c.stillHeld;
        log.Clear();
        ASSERT_TRUE(first->RaiseCanceled(CancellationReason::Error, "Connection lost",
                                         CancellationErrorCode::ConnectionFailure));
        const auto lines = log.ConsoleLines(LogLevel::Info);
        EXPECT_TRUE(Contains(lines, "--------CANCELED: Reason=Error"));
        EXPECT_TRUE(Contains(lines, "CANCELED: ErrorDetails=Connection lost"));
        EXPECT_TRUE(Contains(lines, "CANCELED: Did you update the subscription info?"));
        EXPECT_EQ(scene.probe.RequestCount(), 0u) << "the check starts in the frame step";

        scene.Frames(0.1);
        ASSERT_TRUE(factory.WaitIdle());
        EXPECT_EQ(scene.probe.RequestCount(), 1u);
        EXPECT_TRUE(Contains(log.ConsoleLines(LogLevel::Info), c.connectivityLine));
        // The handler must leave the event once it has its answer; if it stayed, a later check
        // made for another purpose would restart or end a press again.
        EXPECT_EQ(scene.connectivity->OnCheckInternetConnectionEvent.SubscriberCount(), 0u) << "one check, one answer";
        if (c.restarts) {
            // A restart replaces the recognizer and keeps the press open: the partial "hello
            // there" is thrown away, no text is completed, and the microphone runs on, so its
            // start count stays 1.
            ASSERT_EQ(factory.CreatedCount(), 2u);
            EXPECT_FALSE(first->Alive());
            EXPECT_EQ(factory.Latest()->StartCount(), 1u);
            EXPECT_EQ(scene.speechToText->CurrentRecordedText(), "");
            EXPECT_TRUE(scene.completions.Texts().empty());
            EXPECT_TRUE(Contains(log.ConsoleLines(LogLevel::Info), "Microphone is already recording"));
            EXPECT_EQ(devices.StartCount(), 1u);
        } else {
            EXPECT_EQ(factory.CreatedCount(), 1u);
            // The partial heard before the connection broke is not delivered as the question.
            EXPECT_EQ(scene.completions.Texts(), std::vector<std::string>{""});
        }
    }
}

TEST_F(SpeechToTextTest, CancellationForAnyOtherReasonCompletesWithTheEmptyTextOncePerPress) {
    Ready();
    const Recognizer recognizer = Press();
    recognizer->RaiseCanceled(CancellationReason::EndOfStream);
    recognizer->RaiseCanceled(CancellationReason::CancelledByUser);
    // The second cancellation falls into the same press and adds nothing. The next press can
    // complete again, which the cancellation after it shows.
    EXPECT_EQ(Completed(), (std::vector<std::string>{""}));
    (void)Press();
    recognizer->RaiseCanceled(CancellationReason::CancelledByUser);
    EXPECT_EQ(Completed(), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(Contains(log.ConsoleLines(LogLevel::Info), "--------CANCELED: Reason=EndOfStream"));
    World().Frames(0.1);
    // Reasons other than Error say nothing about the connection, so no check is sent even after
    // the frames have run.
    EXPECT_EQ(World().probe.RequestCount(), 0u);
}

TEST_F(SpeechToTextTest, RecordedSpeechCounterStopsAtTheMaximumQuestionLength) {
    // A limit of 2 seconds, which is 2000 ms on the counter.
    Ready(2);
    const Recognizer recognizer = Press();
    recognizer->RaiseSpeechStartDetected();
    // Hypotheses cover their phrase from its start: only their growth counts.
    recognizer->RaiseRecognizing("one", 500ms);
    // The phrase grew from 500 to 1200 ms, so 700 is added and the counter stands at 1200. Adding
    // whole durations would give 1700. The final result adds nothing, and the next phrase starts
    // again from 0: 1200 + 700 = 1900, still under the limit.
    recognizer->RaiseRecognizing("one two", 1200ms);
    recognizer->RaiseRecognized("one two");
    EXPECT_DOUBLE_EQ(Stt().CurrentRecordingMiliseconds(), 1200.0);
    recognizer->RaiseRecognizing("three", 700ms);
    EXPECT_DOUBLE_EQ(Stt().CurrentRecordingMiliseconds(), 1900.0);
    EXPECT_EQ(recognizer->StopCount(), 0u);
    // The growth from 700 to 900 ms adds 200, and 2100 passes the limit of 2000, so the component
    // stops the recognizer although the button is held.
    recognizer->RaiseRecognizing("three four", 900ms);
    ASSERT_TRUE(recognizers.WaitIdle());
    EXPECT_EQ(recognizer->StopCount(), 1u);
    EXPECT_TRUE(Contains(log.ConsoleLines(LogLevel::Info), "--------stop after MaximumRecordedQuestionInSeconds:2"));
    // What was recognised comes with the end of speech that follows.
    recognizer->RaiseSpeechEndDetected();
    EXPECT_EQ(Completed(), std::vector<std::string>{"one two three four"});
    // The physics step reports the 2100 ms as 2.1 seconds and sets the counter back to 0, so the
    // next press does not start close to the limit.
    World().Frame();
    ASSERT_EQ(World().completions.Durations().size(), 1u);
    EXPECT_FLOAT_EQ(World().completions.Durations()[0], 2.1f);
    EXPECT_DOUBLE_EQ(Stt().CurrentRecordingMiliseconds(), 0.0);
}

TEST_F(SpeechToTextTest, DisablingReleasesTheRecognizerAndClosesItsStream) {
    Ready();
    const Recognizer recognizer = Press();
    Stt().GetObject().SetActive(false);
    EXPECT_FALSE(recognizer->Alive());
    EXPECT_TRUE(recognizer->Stream()->IsClosed());
    EXPECT_FALSE(Stt().HasRecognizer());
}

TEST_F(SpeechToTextTest, PartialAndFinalResultsArrivingTogetherNeverInterleave) {
    // Builds the scene before the threads start. They both go through World(), which would
    // otherwise create it from two threads at once.
    Ready();
    // Many rounds, so that the two threads really overlap and a gap between finding the mark and
    // replacing the text would be likely to show.
    constexpr int kRounds = 2000;
    std::thread finals([&] {
        for (int i = 0; i < kRounds; ++i) Stt().AppendRegonizedToCurrentText("F");
    });
    std::thread partials([&] {
        for (int i = 0; i < kRounds; ++i) Stt().AppendRecognizingToCurrentText("p");
    });
    finals.join();
    partials.join();
    // Whatever the order, the text is every final phrase with its space, then at most one hypothesis.
    const std::string text = Stt().CurrentRecordedText();
    std::string settled = text;
    // If a final phrase came last, there is no mark and the whole text is settled. Otherwise
    // exactly one "[-]p" may stand at the end, as each new partial replaces the one before.
    if (const auto mark = text.find("[-]"); mark != std::string::npos) {
        EXPECT_EQ(text.substr(mark), "[-]p");
        settled = text.substr(0, mark);
    }
    std::string expected;
    // The settled part must be 2000 times "F ", 4000 characters. A lost phrase or a stray "p"
    // changes it.
    for (int i = 0; i < kRounds; ++i) expected += "F ";
    EXPECT_EQ(settled, expected);
}

// ---------------------------------------------------------------------------------------------
// Streaming (the physics step)

TEST_F(SpeechToTextTest, MicrophoneIsStartedLoopingForTwoHundredSecondsAtSixteenKilohertz) {
    Ready();
    Press();
    ASSERT_EQ(microphone.StartCount(), 1u);
    const auto& start = microphone.Starts().front();
    EXPECT_EQ(start.deviceName, "Fake microphone");
    EXPECT_TRUE(start.loop);
    EXPECT_EQ(start.lengthSec, 200);
    EXPECT_EQ(start.frequency, 16000);
    // The source that plays the recording back uses the clip the microphone writes into, not a
    // copy.
    EXPECT_EQ(World().micSource->clip, microphone.Clip());
}

TEST_F(SpeechToTextTest, PhysicsStepSendsOnlyNewSamplesAndLoopsTheRecordingMutedOnce) {
    Ready();
    const Recognizer recognizer = Press();
    auto& stream = *recognizer->Stream();

    World().Frames(0.1);
    // A write position of 0 means that the microphone has not delivered anything yet, so the step
    // waits, both with sending and with the playback.
    EXPECT_EQ(stream.BufferedBytes(), 0u) << "nothing while the write position is 0";
    EXPECT_FALSE(World().micSource->IsPlaying()) << "no loopback while the write position is 0";

    const std::vector<float> first = {0.5f, -0.5f, 1.0f};
    microphone.Record(first);
    World().Frame();
    // The expected bytes come from the component's own conversion, so this test is about which
    // samples are sent. The values are checked in the conversion tests at the end.
    EXPECT_EQ(Drain(stream), SpeechToText::ConvertAudioClipDataToInt16ByteArray(first));
    AudioSource& loopback = *World().micSource;
    ASSERT_TRUE(loopback.IsPlaying());
    EXPECT_TRUE(loopback.loop);
    // The playback goes through a muted group, so the user does not hear their own voice from the
    // speakers.
    EXPECT_EQ(loopback.outputAudioMixerGroup, &World().spectrum->MutedOutputGroup());
    EXPECT_TRUE(loopback.outputAudioMixerGroup->mute);

    // 320 samples are 0.02 seconds at 16000 Hz. Five such rounds make the 0.1 seconds at which the
    // playback must stand after the loop.
    std::vector<float> second(320);
    // A sine gives neighbouring samples different values, so sending from a wrong position would
    // change the bytes.
    for (std::size_t i = 0; i < second.size(); ++i) second[i] = std::sin(static_cast<float>(i) * 0.05f) * 0.3f;
    for (int frame = 0; frame < 5; ++frame) {
        microphone.Record(second);
        World().Frame();
        // The stream is emptied in each round. Equality therefore rules out samples sent twice as
        // well as samples left out.
        EXPECT_EQ(Drain(stream), SpeechToText::ConvertAudioClipDataToInt16ByteArray(second)) << frame;
    }
    // Started once: a restarted source would be back near the start of the clip.
    EXPECT_NEAR(loopback.Time(), 0.1, 1e-6);
}

TEST_F(SpeechToTextTest, WrappedRecordingSkipsTheStepAndGoesOnFromTheNewPosition) {
    // A short clip, set before the press, brings the wrap within reach; at the usual 200 seconds
    // it would take 3,200,000 frames.
    microphone.SetClipFrames(1000);
    Ready();
    const Recognizer recognizer = Press();
    auto& stream = *recognizer->Stream();
    microphone.Record(std::vector<float>(900, 0.25f));
    World().Frame();
    EXPECT_EQ(Drain(stream).size(), 1800u);
    // 150 frames: 100 up to the end of the clip, then 50 from its start.
    microphone.Record(std::vector<float>(150, 0.5f));
    World().Frame();
    // The position went from 900 to 50. A position lower than the last one gives no plain range to
    // read, so the step sends nothing and just remembers 50.
    EXPECT_EQ(stream.BufferedBytes(), 0u);
    const std::vector<float> after(30, -0.75f);
    microphone.Record(after);
    World().Frame();
    // The position is now 80, so the step sends the 30 frames from 50 on, as 60 bytes.
    EXPECT_EQ(Drain(stream), SpeechToText::ConvertAudioClipDataToInt16ByteArray(after));
}

TEST_F(SpeechToTextTest, EachStopIsReportedOnceAndTheNextPressReadsFromTheStart) {
    Ready();
    Recognizer recognizer = Press();
    microphone.Record(std::vector<float>(500, 0.1f));
    World().Frame();
    Stt().StopContinuousRecognitionAsync();
    // The first call has already switched the recording off, so the second one logs a line and
    // must not cause a second report or another end of the microphone.
    Stt().StopContinuousRecognitionAsync();
    EXPECT_TRUE(Contains(log.ConsoleLines(LogLevel::Info),
                         "Microfone is  not recording Recording, recognition is already stopped"));
    World().Frames(0.5);
    EXPECT_EQ(World().completions.Durations().size(), 1u);
    EXPECT_EQ(microphone.EndCount(), 1u);

    recognizer = Press();
    EXPECT_EQ(microphone.StartCount(), 2u);
    // Clears what the first press put into the stream, 500 samples or 1000 bytes that this test
    // did not read.
    Drain(*recognizer->Stream());
    const std::vector<float> fresh(40, 0.2f);
    microphone.Record(fresh);
    World().Frame();
    // The new recording starts at position 0, so the read position must go back there too. If it
    // stayed at 500, the position 40 would look like a wrap and these samples would be skipped.
    EXPECT_EQ(Drain(*recognizer->Stream()), SpeechToText::ConvertAudioClipDataToInt16ByteArray(fresh));
    Stt().StopContinuousRecognitionAsync();
    World().Frame();
    EXPECT_EQ(World().completions.Durations().size(), 2u);
}

TEST(SpeechToTextConversionTest, SamplesBecomeLittleEndianSixteenBitPcm) {
    struct Row {
        float sample;
        std::uint8_t low;
        std::uint8_t high;
    };
    // The bytes are two's complement with the low byte first: -32767 is 0x8001 and is stored as 01
    // 80. Values are scaled by 32767, rounded to the nearest integer with ties to even, and
    // limited to the 16-bit range. NaN has no place in that range and becomes silence.
    const std::vector<Row> table = {
        {1.0f, 0xFF, 0x7F},   // 32767
        {-1.0f, 0x01, 0x80},  // -32767: the scale is 32767, not 32768
        {0.5f, 0x00, 0x40},   // 16383.5 ties to the even 16384
        {-0.5f, 0x00, 0xC0},  // -16383.5 ties to the even -16384
        {0.0f, 0x00, 0x00},
        {-0.0f, 0x00, 0x00},
        {2.0f, 0xFF, 0x7F},   // beyond the range: limited to 32767
        {-2.0f, 0x00, 0x80},  // and to -32768
        {std::numeric_limits<float>::infinity(), 0xFF, 0x7F},
        {-std::numeric_limits<float>::infinity(), 0x00, 0x80},
        {std::numeric_limits<float>::quiet_NaN(), 0x00, 0x00},
        {2.5f / 32767.0f, 0x02, 0x00},   // 2.5 ties to the even 2
        {3.5f / 32767.0f, 0x04, 0x00},   // 3.5 ties to the even 4
        {-1.4f / 32767.0f, 0xFF, 0xFF},  // -1
    };
    for (const auto& row : table) {
        const float sample[] = {row.sample};
        EXPECT_EQ(SpeechToText::ConvertAudioClipDataToInt16ByteArray(sample),
                  (std::vector<std::uint8_t>{row.low, row.high}))
            << row.sample;
    }
    EXPECT_TRUE(SpeechToText::ConvertAudioClipDataToInt16ByteArray({}).empty());
    // In order, two bytes per sample, into a reused buffer.
    std::vector<std::uint8_t> bytes(64, 0xAA);
    const float samples[] = {1.0f, 0.0f, -1.0f};
    // This form writes into the caller's buffer and sets its size: 64 bytes shrink to 6. The old
    // filling of 0xAA would show up if a byte were left unwritten.
    SpeechToText::ConvertAudioClipDataToInt16ByteArray(samples, bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFF, 0x7F, 0x00, 0x00, 0x01, 0x80}));
}

TEST(SpeechToTextConversionTest, LongInputsConvertEverySampleAsASingleOneWould) {
    // Long inputs go through the conversion several samples at a time; every lane and the tail
    // must agree with the sample on its own.
    const std::vector<float> special = {1.0f,
                                        -1.0f,
                                        0.5f,
                                        -0.5f,
                                        2.0f,
                                        -2.0f,
                                        1e30f,
                                        -1e30f,
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::quiet_NaN(),
                                        2.5f / 32767.0f,
                                        3.5f / 32767.0f,
                                        -0.0f,
                                        0.123456f,
                                        -0.999f,
                                        0.99999f};
    std::vector<float> samples;
    // Each round holds all 17 values and starts one value later than the round before: round 0
    // begins with 1.0, round 2 with 0.5.
    for (int round = 0; round < 5; ++round) {
        samples.insert(samples.end(), special.begin() + round, special.end());
        samples.insert(samples.end(), special.begin(), special.begin() + round);
    }
    // Five rounds of 17 are 85 samples, and 82 remain. Divided into groups of 4, 8 or 16 they
    // leave 2 over, so the code for the tail runs as well.
    samples.resize(samples.size() - 3);  // a tail that does not fill a whole group
    const auto bytes = SpeechToText::ConvertAudioClipDataToInt16ByteArray(samples);
    ASSERT_EQ(bytes.size(), samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float one[] = {samples[i]};
        const auto single = SpeechToText::ConvertAudioClipDataToInt16ByteArray(one);
        // Compares bytes and not floats, which also works for NaN, as NaN is not equal to itself.
        // Sample i stands at bytes 2i and 2i + 1, so a sample written to a wrong place is found
        // too.
        EXPECT_EQ(bytes[2 * i], single[0]) << i << ": " << samples[i];
        EXPECT_EQ(bytes[2 * i + 1], single[1]) << i << ": " << samples[i];
    }
}

}  // namespace
}  // namespace companion
