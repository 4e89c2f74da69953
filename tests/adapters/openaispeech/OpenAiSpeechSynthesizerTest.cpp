/*
 * Runs the speech synthesizer against an HTTP server on the loopback interface and checks the JSON
 * it posts, the audio it returns and the cancellation it reports when something fails. A test
 * adjusts the options, makes a synthesizer and speaks SSML built by TextToSpeech, as the handler
 * takes queued answers in order and falls back to a good WAV. Results come through tasks, not
 * events, so awaiting a task is the only synchronization most checks need.
 */
#include "adapters/openaispeech/OpenAiSpeechSynthesizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/openaispeech/OpenAiSpeechSynthesizerFactory.h"
#include "speech/TextToSpeech.h"
#include "speech/WavUtility.h"
#include "tests/adapters/openaispeech/OpenAiSpeechTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

namespace companion {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kSpeechRoute = "/v1/audio/speech";

// Fixture with the fake server, its queue of answers and the options. Options are set up before
// each test and reach the synthesizer through Make, so a test changes them before calling it.
class OpenAiSpeechSynthesizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Handle("POST", kSpeechRoute, [this](const LoopbackHttpServer::Request&) {
            std::lock_guard lock(mutex);
            // With nothing queued the line succeeds, which the tests use to show that a
            // synthesizer still works after a failure or a stop.
            if (answers.empty()) return test::Reply(200, audio, "audio/wav");
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        });
        options.Speech = {server.BaseUrl() + "/v1", test::SpeechKey};
        options.Transcription = {"http://127.0.0.1:1/v1", test::TranscriptionKey};
        options.SpeechModel = "kokoro";
        // Only one voice is mapped; a different name has to fall back to DefaultVoice.
        options.Voices = {{"en-US-AvaNeural", "af_bella"}};
        options.DefaultVoice = "af_sky";
        options.RequestTimeout = 1500ms;
    }

    // Replaces whatever is still queued, so an answer left from an earlier step can't leak into
    // the next one.
    void Answer(std::vector<LoopbackHttpServer::Answer> next) {
        std::lock_guard lock(mutex);
        answers.assign(next.begin(), next.end());
    }

    std::unique_ptr<SpeechSynthesizer> Make() { return OpenAiSpeechSynthesizerFactory(options).Create(SpeechConfig{}); }

    static std::string Line(const std::string& voice, const std::string& style, const std::string& text) {
        return TextToSpeech::BuildSsml(voice, style, text);
    }

    // Half a second of audio: 12000 samples at 24000 Hz, or 24044 bytes with the header. The
    // handler reads this and the queue, so they are declared before the server and outlive it.
    const std::string audio = test::Wav(24000, 12000);
    std::mutex mutex;
    std::deque<LoopbackHttpServer::Answer> answers;  // guarded by mutex
    LoopbackHttpServer server;
    OpenAiSpeechOptions options;
};

TEST_F(OpenAiSpeechSynthesizerTest, TheLineGoesAsJsonWithItsVoiceAndStyleAndTheWavComesBack) {
    auto synthesizer = Make();
    const auto result = test::Await(synthesizer->SpeakSsmlAsync(Line("en-US-AvaNeural", "Excited", "Tom & Jerry!")));
    ASSERT_EQ(result.Reason, SynthesisResultReason::SynthesizingAudioCompleted);
    // The sizes in this file are already right, so the bytes must come back unchanged.
    EXPECT_EQ(std::string(result.AudioData.begin(), result.AudioData.end()), audio);

    ASSERT_EQ(server.RequestCount(), 1u);
    const auto request = server.Requests()[0];
    EXPECT_EQ(request.Header("Authorization"), std::string("Bearer ") + test::SpeechKey);
    EXPECT_THAT(request.Header("Content-Type"), HasSubstr("application/json"));
    const auto body = nlohmann::json::parse(request.body);
    EXPECT_EQ(body.at("model"), "kokoro");
    EXPECT_EQ(body.at("voice"), "af_bella");
    EXPECT_EQ(body.at("input"), "Tom & Jerry!") << "the text without its markup escapes";
    EXPECT_EQ(body.at("response_format"), "wav");
    // The expected text comes from the same function the synthesizer offers, so rewording it
    // doesn't break this line; the check below makes sure it really speaks of excitement.
    EXPECT_EQ(body.at("instructions"), OpenAiSpeechSynthesizer::InstructionsFor("Excited"));
    EXPECT_THAT(body.at("instructions").get<std::string>(), HasSubstr("excitement"));
}

TEST_F(OpenAiSpeechSynthesizerTest, OtherVoicesSpeakTheDefaultAndTheFirstModelsGetNoInstructions) {
    // This model takes no instructions, so the field must be missing even though the line has the
    // style Sad. The model name is compared without regard to case, as TTS-1-HD shows.
    options.SpeechModel = "tts-1";
    auto synthesizer = Make();
    ASSERT_EQ(test::Await(synthesizer->SpeakSsmlAsync(Line("es-ES-LaiaNeural", "Sad", "¿Qué tal?"))).Reason,
              SynthesisResultReason::SynthesizingAudioCompleted);
    const auto body = nlohmann::json::parse(server.Requests()[0].body);
    EXPECT_EQ(body.at("voice"), "af_sky");
    EXPECT_EQ(body.at("input"), "¿Qué tal?");
    EXPECT_FALSE(body.contains("instructions"));
    EXPECT_TRUE(OpenAiSpeechSynthesizer::TakesInstructions("gpt-4o-mini-tts"));
    EXPECT_FALSE(OpenAiSpeechSynthesizer::TakesInstructions("TTS-1-HD"));
}

TEST_F(OpenAiSpeechSynthesizerTest, AStreamedWavGetsTrueSizesSoTheAppDecodesIt) {
    // The size fields of this WAV hold 0xFFFFFFFF, as its length was unknown when the header was
    // written. The synthesizer has to put in the real ones, here 4800 bytes of data, for the
    // decoder to find exactly 2400 samples.
    Answer({test::Reply(200, test::Wav(24000, 2400, true), "audio/wav")});
    auto synthesizer = Make();
    const auto result = test::Await(synthesizer->SpeakSsmlAsync(Line("en-US-AvaNeural", "Chat", "Hello")));
    ASSERT_EQ(result.Reason, SynthesisResultReason::SynthesizingAudioCompleted);
    const auto clip = WavUtility::ToAudioClipData(result.AudioData, "wav");
    EXPECT_EQ(clip.sampleRate, 24000);
    EXPECT_EQ(clip.data.size(), 2400u);
}

// Every way the server can fail is a cancellation that says why (never with the key), and the next
// line is spoken again.
TEST_F(OpenAiSpeechSynthesizerTest, EveryFailureIsACancellationWithItsCodeAndTheNextLineIsSpoken) {
    // The wait reaches the caller only through the Retry-After header, which must turn up in the
    // details as seconds.
    auto retry = test::Reply(429, "slow down", "text/plain");
    retry.headers = {{"Retry-After", "3"}};
    auto cut = test::Reply(200, audio, "audio/wav");
    cut.cutOff = true;
    auto slow = test::Reply(200, audio, "audio/wav");
    // Well beyond the 1500 ms the fixture allows for a request.
    slow.delay = 5s;
    // Each case pairs one answer with the error code and a piece of the details it must lead to.
    // For the huge answer the limit is 1048576 + 122880 = 1171456 bytes, while 700 * 1024 samples
    // of 2 bytes plus the header make 1433644.
    const struct {
        const char* name;
        LoopbackHttpServer::Answer answer;
        CancellationErrorCode code;
        std::string details;
    } cases[] = {
        {"key refused", test::Reply(401, "echo sk-speech-server-0123456789", "text/plain"),
         CancellationErrorCode::AuthenticationFailure, "refused the key"},
        {"too many requests", retry, CancellationErrorCode::TooManyRequests, "retry after 3 s"},
        {"server error", test::Reply(500, "oops", "text/plain"), CancellationErrorCode::ServiceError, "HTTP 500"},
        {"not ready", test::Reply(503, "", "text/plain"), CancellationErrorCode::ServiceUnavailable, "HTTP 503"},
        {"garbage", test::Reply(200, "ID3 an mp3 after all", "audio/mpeg"), CancellationErrorCode::ServiceError,
         "not a RIFF/WAVE file"},
        // Five bytes of text may take 1 MiB and 120 KiB of audio.
        {"huge answer", test::Reply(200, test::Wav(24000, 700 * 1024), "audio/wav"),
         CancellationErrorCode::ServiceError, "larger than 1171456 bytes"},
        {"dropped connection", cut, CancellationErrorCode::ConnectionFailure, "connection to the speech server"},
        {"time-out", slow, CancellationErrorCode::ServiceTimeout, "did not answer in time"},
    };
    // One synthesizer serves all the cases, so state left behind by a failure would show in the
    // lines after it.
    auto synthesizer = Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly one answer is queued: the first line uses it up and the second gets the default
        // audio.
        Answer({c.answer});
        const auto failed = test::Await(synthesizer->SpeakSsmlAsync(Line("en-US-AvaNeural", "Chat", "Hello")));
        ASSERT_EQ(failed.Reason, SynthesisResultReason::Canceled);
        EXPECT_EQ(failed.CancellationDetails.Reason, CancellationReason::Error);
        EXPECT_EQ(failed.CancellationDetails.ErrorCode, c.code);
        EXPECT_THAT(failed.CancellationDetails.ErrorDetails, HasSubstr(c.details));
        EXPECT_THAT(failed.CancellationDetails.ErrorDetails, Not(HasSubstr(test::SpeechKey)));
        const auto next = test::Await(synthesizer->SpeakSsmlAsync(Line("en-US-AvaNeural", "Chat", "Again")));
        EXPECT_EQ(next.Reason, SynthesisResultReason::SynthesizingAudioCompleted);
    }
}

TEST_F(OpenAiSpeechSynthesizerTest, ALineThatCannotBeReadIsABadRequestAndNothingIsSent) {
    auto synthesizer = Make();
    // The first input is broken markup, the second is well formed but has only spaces to say. Both
    // are refused before a request is made, which the count of zero confirms.
    for (const std::string& ssml : {std::string("<speak"), Line("en-US-AvaNeural", "Chat", "  ")}) {
        const auto result = test::Await(synthesizer->SpeakSsmlAsync(ssml));
        ASSERT_EQ(result.Reason, SynthesisResultReason::Canceled);
        EXPECT_EQ(result.CancellationDetails.ErrorCode, CancellationErrorCode::BadRequest);
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(OpenAiSpeechSynthesizerTest, AStopCancelsTheLineInFlightAndThoseBehindIt) {
    auto slow = test::Reply(200, audio, "audio/wav");
    slow.delay = 10s;
    Answer({slow});
    // Longer than the 10 s delay, so the time-out can't be what ends the line; it would complete
    // normally if the stop had no effect.
    options.RequestTimeout = 20s;
    auto synthesizer = Make();
    auto first = synthesizer->SpeakSsmlAsync(Line("en-US-AvaNeural", "Chat", "one"));
    auto second = synthesizer->SpeakSsmlAsync(Line("en-US-AvaNeural", "Chat", "two"));
    // The stop must find the first request under way. Stopping earlier would test only lines that
    // were still waiting.
    ASSERT_TRUE(server.WaitForRequests(1, 10s));
    test::Await(synthesizer->StopSpeakingAsync());
    // Await takes its task by value, so the loop goes through pointers and moves each task out.
    for (auto* task : {&first, &second}) {
        const auto result = test::Await(std::move(*task));
        ASSERT_EQ(result.Reason, SynthesisResultReason::Canceled);
        // A stop is reported as CancelledByUser, which sets it apart from the Error reason of the
        // failures above.
        EXPECT_EQ(result.CancellationDetails.Reason, CancellationReason::CancelledByUser);
    }
    EXPECT_EQ(server.RequestCount(), 1u) << "the line behind the stopped one is not sent";
    // A stop cancels only the lines given before it; the synthesizer accepts new ones afterwards.
    EXPECT_EQ(test::Await(synthesizer->SpeakSsmlAsync(Line("en-US-AvaNeural", "Chat", "three"))).Reason,
              SynthesisResultReason::SynthesizingAudioCompleted);
}

TEST(OpenAiSpeechSynthesizerInstructionsTest, EveryStyleOfTheFeelingsSaysHowToSpeak) {
    for (const auto feeling : {ResponseFeeling::Happy, ResponseFeeling::Upset, ResponseFeeling::Greetings,
                               ResponseFeeling::Bored, ResponseFeeling::Shy, ResponseFeeling::Neutral}) {
        // The style names come from the application's own mapping, so a feeling mapped to a style
        // without instructions fails here.
        const auto style = TextToSpeech::FeelingToSpeakingSyle(feeling);
        EXPECT_THAT(OpenAiSpeechSynthesizer::InstructionsFor(style), HasSubstr("Speak")) << style;
    }
    EXPECT_EQ(OpenAiSpeechSynthesizer::InstructionsFor("Whispering"), "Speak in a soft whisper.");
    EXPECT_EQ(OpenAiSpeechSynthesizer::InstructionsFor(""), "");
}

}  // namespace
}  // namespace companion
