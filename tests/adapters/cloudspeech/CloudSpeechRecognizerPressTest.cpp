// The cloud recognizer behind the speech input of the app: presses of the speak button, wired as
// the app wires them (SpeechToText, its notification bubble, the connectivity monitor), against a
// loopback fake of the service. Whatever the service answers to one press, that press ends (with
// TryAgain for an answer that is no recognition, with nothing heard for silence), and the next
// press is heard.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "adapters/cloudspeech/CloudSpeechRecognizerFactory.h"
#include "tests/adapters/cloudspeech/CloudSpeechTestSupport.h"
#include "tests/adapters/cloudspeech/StreamingHttpFake.h"
#include "tests/doubles/recognition/FakeMicrophone.h"
#include "tests/doubles/recognition/FakeMicrophonePermission.h"
#include "tests/speech/RecognitionScene.h"

namespace companion {
namespace {

using namespace std::chrono_literals;
using Answer = test::StreamingHttpFake::Answer;

const std::string TryAgain = "Please try again!";

Answer Json(const std::string& body, int status = 200) {
    Answer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

Answer Recognised(const std::string& text) {
    return Json(R"({"RecognitionStatus":"Success","Offset":0,"Duration":1,"NBest":[{"Display":")" + text +
                R"("}],"DisplayText":")" + text + R"("})");
}

class CloudSpeechRecognizerPressTest : public ::testing::Test {
protected:
    struct Press {
        bool ended = false;
        std::string text;
        bool bubble = false;
        std::string bubbleText;
    };

    CloudSpeechRecognizerPressTest() { permission.SetGranted(true); }

    // One press: the button held while the microphone hears `speech` (a tone) between silences,
    // then released, one physics step at a time; the frames go on until the press has ended. The
    // frames run faster than the audio is read, so the release waits until the service has been
    // sent some of the speech, as a person releases after speaking.
    static Press Hold(test::RecognitionScene& world, FakeMicrophone& microphone, const test::StreamingHttpFake& fake,
                      std::chrono::milliseconds speech) {
        const std::size_t before = world.completions.Texts().size();
        const std::size_t sent = fake.BodyBytes();
        world.buttonPressed = true;
        auto started = world.speechToText->StartSpeechRecognitionAsync();
        const int silent = 15;
        const auto spoken = static_cast<int>(speech.count() / 20);
        for (int frame = 0; frame < silent + spoken + 35; ++frame) {
            const bool tone = frame >= silent && frame < silent + spoken;
            std::vector<float> samples(320);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                samples[i] =
                    tone ? 0.25f * static_cast<float>(std::sin(2.0 * 3.14159265 * 440.0 * (frame * 320 + i) / 16000.0))
                         : 0.0f;
            }
            microphone.Record(samples);
            world.Frame();
        }
        if (speech.count() > 0) {
            EXPECT_TRUE(fake.WaitForBodyBytes(sent + 1, 10s)) << "no speech was heard";
        }
        world.buttonPressed = false;
        world.speechToText->StopContinuousRecognitionAtCompletedSentece();
        Press press;
        for (int frame = 0; frame < 1500 && !press.ended; ++frame) {
            world.Frame();
            press.ended = world.completions.WaitFor(before + 1, 10ms);
        }
        // The frame step shows what the recognizer's thread queued.
        world.Frames(0.1);
        if (press.ended) press.text = world.completions.Texts()[before];
        press.bubble = world.BubbleVisible();
        press.bubbleText = world.bubbleText->text;
        return press;
    }

    FakeMicrophonePermission permission;
};

TEST_F(CloudSpeechRecognizerPressTest, EveryBadAnswerEndsItsPressAndTheNextPressIsHeard) {
    struct Case {
        const char* name;
        Answer answer;
        bool tryAgain;  // false: nothing heard, as for silence
        std::chrono::milliseconds speech = 600ms;
    };
    Answer huge = Json(R"({"RecognitionStatus":"Success","DisplayText":")");
    huge.fillTo = 30u * 1024 * 1024;
    huge.declareLength = false;
    Answer slow = Recognised("too late");
    slow.delay = 5s;
    Answer dropped;
    dropped.drop = true;
    const std::vector<Case> cases{
        {"broken JSON", Json(R"({"RecognitionStatus":"Succ)"), true},
        {"a status that is no string", Json(R"({"RecognitionStatus":7,"DisplayText":"seven"})"), true},
        {"a text that is no string", Json(R"({"RecognitionStatus":"Success","DisplayText":42})"), true},
        {"status Error", Json(R"({"RecognitionStatus":"Error"})"), true},
        {"status EndOfDictation", Json(R"({"RecognitionStatus":"EndOfDictation","DisplayText":"x"})"), true},
        {"an empty status", Json(R"({"RecognitionStatus":""})"), true},
        {"10 KB of text", Recognised(std::string(10 * 1024, 'a')), true},
        {"30 MB of answer", huge, true},
        {"HTTP 500", Json("{}", 500), true},
        {"HTTP 401", Json("{}", 401), true},
        {"HTTP 429", Json("{}", 429), true},
        {"NoMatch", Json(R"({"RecognitionStatus":"NoMatch"})"), false},
        {"InitialSilenceTimeout", Json(R"({"RecognitionStatus":"InitialSilenceTimeout"})"), false},
        {"a press with no speech", Recognised("never asked"), false, 0ms},
        // A lost service is a connectivity question: the monitor is asked, and a released button
        // ends the press with nothing to answer.
        {"no answer in time", slow, false},
        {"a dropped connection", dropped, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> failing{true};
        test::StreamingHttpFake fake(
            [&](const test::StreamingHttpFake::Request&) { return failing ? c.answer : Recognised("How are you?"); });
        CloudSpeechOptions options;
        options.BaseUrl = fake.BaseUrl();
        options.RequestTimeout = 500ms;
        CloudSpeechRecognizerFactory recognizers(options);
        FakeMicrophone microphone;
        test::RecognitionScene world(recognizers, microphone, permission);
        world.probe.SetResponder([](const HttpRequest&) { return FakeHttpClient::Outcome::Answer(204); });
        world.DeliverConfiguration("westeurope", test::TestKey);
        world.SetProfile("English");

        const Press first = Hold(world, microphone, fake, c.speech);
        ASSERT_TRUE(first.ended) << "the press never ended";
        EXPECT_EQ(first.text, "");
        EXPECT_EQ(first.bubble, c.tryAgain);
        if (c.tryAgain) {
            EXPECT_EQ(first.bubbleText, TryAgain);
        }
        EXPECT_FALSE(world.speechToText->MicrofoneRecordingToggle());

        failing = false;
        world.Frames(3.5);  // the bubble hides
        const Press second = Hold(world, microphone, fake, 600ms);
        ASSERT_TRUE(second.ended);
        EXPECT_EQ(second.text, "How are you?");
        EXPECT_FALSE(second.bubble);
        EXPECT_EQ(fake.Requests().size(), c.speech.count() > 0 ? 2u : 1u);
    }
}

}  // namespace
}  // namespace companion
