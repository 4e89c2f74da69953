// The whole speech input with real engines: espeak-ng speaks a question into a WAV file, the
// WAV-file microphone records it in engine time, the physics step streams it into the pocketsphinx
// recognizer, and the press completes with text that shares words with the question.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "adapters/pocketsphinx/PocketsphinxRecognizerFactory.h"
#include "adapters/wavmic/WavFileMicrophone.h"
#include "platform/speech/recognition/RegionalSpeechRecognizerFactory.h"
#include "tests/doubles/recognition/FakeMicrophonePermission.h"
#include "tests/speech/RecognitionScene.h"
#include "tests/speech/SpokenSentence.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

using test::RecognitionScene;

TEST(SpeechToTextEndToEndTest, SpokenQuestionIsRecognisedThroughTheMicrophoneAndPocketsphinx) {
    TemporaryDirectory directory;
    const auto wav = directory.Path() / "question.wav";
    ASSERT_TRUE(test::SpeakToWav(test::WeatherQuestion.text, wav)) << "espeak-ng must be installed";

    PocketsphinxRecognizerFactory pocketsphinx;
    RegionalSpeechRecognizerFactory recognizers;
    recognizers.Register("local", pocketsphinx);
    FakeMicrophonePermission permission;
    permission.SetGranted(true);
    double fileSeconds = 0;
    RecognitionScene world(
        recognizers,
        [&](const Time& time) {
            auto microphone = std::make_unique<WavFileMicrophone>(wav, time);
            fileSeconds = static_cast<double>(microphone->FileFrames()) / microphone->FileSampleRate();
            return microphone;
        },
        permission);
    ASSERT_GT(fileSeconds, 0.5);
    world.DeliverConfiguration("local");
    world.SetProfile("English");
    ASSERT_TRUE(world.speechToText->HasRecognizer());
    EXPECT_EQ(world.speechToText->RecognizerLanguage(), "en-us");

    world.buttonPressed = true;
    auto press = world.speechToText->StartSpeechRecognitionAsync();
    // The question and a second and a half of silence after it, in physics steps of engine time.
    world.Frames(fileSeconds + 1.5);

    // pocketsphinx hears the end of the question in the silence and completes the press.
    ASSERT_TRUE(world.completions.WaitFor(1, std::chrono::seconds(60)));
    const std::string text = world.completions.Texts().front();
    RecordProperty("recognised", text);
    ASSERT_FALSE(text.empty());
    const auto words = test::Words(text);
    std::size_t shared = 0;
    for (const auto& expected : test::WeatherQuestion.expectedWords) {
        if (std::find(words.begin(), words.end(), expected) != words.end()) ++shared;
    }
    EXPECT_GE(shared, 2u) << "recognised: " << text;

    // The press has its question: recognition stops though the button is still held, and the
    // next physics step ends the microphone and reports the press.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((world.speechToText->MicrofoneRecordingToggle() ||
            world.speechToText->State() != RecognizerState::NotStarted) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(world.speechToText->MicrofoneRecordingToggle());
    EXPECT_EQ(world.speechToText->State(), RecognizerState::NotStarted);
    world.Frame();
    EXPECT_EQ(world.completions.Durations().size(), 1u);

    // The late release finds nothing left to stop.
    world.buttonPressed = false;
    world.speechToText->StopContinuousRecognitionAtCompletedSentece();
    world.Frames(1.0);
    EXPECT_EQ(world.completions.Texts().size(), 1u);
    EXPECT_EQ(world.completions.Durations().size(), 1u);
}

}  // namespace
}  // namespace companion
