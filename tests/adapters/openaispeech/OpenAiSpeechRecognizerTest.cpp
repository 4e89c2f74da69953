/*
 * Runs the recognizer against an HTTP server on the loopback interface and checks both the
 * requests it sends and the events it raises. A test queues answers if it needs special ones,
 * makes the recognizer, starts a session and writes PCM into the push stream; the recognizer cuts
 * this into utterances and posts them, and RecognizerEvents records what follows as strings.
 * Events arrive asynchronously, so a test waits for a named event or for the stop to complete
 * before it compares the list.
 */
#include "adapters/openaispeech/OpenAiSpeechRecognizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/openaispeech/OpenAiSpeechRecognizerFactory.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "tests/adapters/openaispeech/OpenAiSpeechTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

namespace companion {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kTranscriptionRoute = "/v1/audio/transcriptions";

// Fixture that joins the push stream, the recognizer, the fake server and the event recorder. The
// handler runs for requests while the test body queues answers, so both sides take the mutex.
class OpenAiSpeechRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Handle("POST", kTranscriptionRoute, [this](const LoopbackHttpServer::Request&) {
            std::lock_guard lock(mutex);
            // An empty queue means success. The spaces around the text are deliberate: the tests
            // expect the event without them, which shows that the recognizer trims the transcript.
            if (answers.empty()) return test::Reply(200, R"({"text":" Hola, ¿qué tal? "})", "application/json");
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }

    // The answers the next requests get, in order; after them every request is transcribed.
    void Answer(std::vector<LoopbackHttpServer::Answer> next) {
        std::lock_guard lock(mutex);
        answers.assign(next.begin(), next.end());
    }

    // Builds a new recognizer on the current stream and records its events. A test that wants
    // another stream has to replace it before this call.
    void Make(const std::string& language = "es-ES") {
        OpenAiSpeechOptions options;
        // The base URL ends in a slash here and has none in the test of the missing server. The
        // route must still come out as /v1/audio/transcriptions, without a double slash.
        options.Transcription = {server.BaseUrl() + "/v1/", test::TranscriptionKey};
        // Speech has an endpoint and key of its own, so a recognizer that picked the wrong pair
        // would miss the route or fail the Authorization check.
        options.Speech = {"http://127.0.0.1:1/v1", test::SpeechKey};
        options.TranscriptionModel = "whisper-large-v3";
        // Short enough that the answer delayed by 5 s runs into the time-out.
        options.RequestTimeout = 1500ms;
        SpeechConfig config;
        config.SpeechRecognitionLanguage = language;
        recognizer = OpenAiSpeechRecognizerFactory(options).Create(config, AudioConfig::FromStreamInput(stream));
        events.Attach(*recognizer);
    }

    void Write(std::chrono::milliseconds length, bool tone) { stream->Write(test::Audio(length, tone)); }

    // One spoken utterance: a little silence, speech, and the half second of silence that ends it.
    void SayOneUtterance() {
        Write(200ms, false);
        Write(600ms, true);
        Write(700ms, false);
    }

    // Members are destroyed in reverse order: the recognizer goes first, while the stream, the
    // recorder and the server it uses still exist, and the server goes before the queue and mutex
    // its handler uses. Keep this order when adding members.
    std::mutex mutex;
    std::deque<LoopbackHttpServer::Answer> answers;  // guarded by mutex
    LoopbackHttpServer server;
    test::RecognizerEvents events;
    std::shared_ptr<PushAudioInputStream> stream = PushAudioInputStream::Create();
    std::unique_ptr<SpeechRecognizer> recognizer;
};

TEST_F(OpenAiSpeechRecognizerTest, EachUtteranceIsSentOnceAsAWavFormAndGivesItsText) {
    Make();
    test::Await(recognizer->StartContinuousRecognitionAsync());
    // Two stretches of speech, 900 ms and 700 ms, each followed by 700 ms of silence. That is
    // longer than the half second that ends an utterance, so two requests must result.
    Write(400ms, false);
    Write(900ms, true);
    Write(700ms, false);
    Write(700ms, true);
    Write(700ms, false);
    // Closing the stream ends the session without a stop call, which is why the list below has
    // Canceled:EndOfStream:NoError before SessionStopped.
    stream->Close();
    ASSERT_TRUE(events.WaitFor("SessionStopped"));

    EXPECT_EQ(events.All(),
              (std::vector<std::string>{"SessionStarted", "SpeechStartDetected", "Recognized:Hola, ¿qué tal?",
                                        "SpeechEndDetected", "SpeechStartDetected", "Recognized:Hola, ¿qué tal?",
                                        "SpeechEndDetected", "Canceled:EndOfStream:NoError", "SessionStopped"}));
    const auto sent = server.Requests();
    ASSERT_EQ(sent.size(), 2u) << "one request per utterance";
    for (const auto& request : sent) {
        EXPECT_EQ(request.path, kTranscriptionRoute);
        EXPECT_EQ(request.Header("Authorization"), std::string("Bearer ") + test::TranscriptionKey);
        EXPECT_THAT(request.Header("Content-Type"), HasSubstr("multipart/form-data"));
        EXPECT_FALSE(request.HasHeader("Expect"));
        ASSERT_NE(request.Field("model"), nullptr);
        EXPECT_EQ(request.Field("model")->content, "whisper-large-v3");
        ASSERT_NE(request.Field("language"), nullptr);
        // The configured es-ES is reduced to its language part.
        EXPECT_EQ(request.Field("language")->content, "es");
        ASSERT_NE(request.Field("response_format"), nullptr);
        EXPECT_EQ(request.Field("response_format")->content, "json");
        const auto* file = request.Field("file");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->fileName, "utterance.wav");
        EXPECT_EQ(file->contentType, "audio/wav");
        // 44 bytes is the size of the WAV header, so a larger file holds at least some audio.
        ASSERT_GT(file->content.size(), 44u);
        // RIFF/WAVE, PCM, one channel, 16000 Hz, 16 bits.
        EXPECT_EQ(file->content.substr(0, 4), "RIFF");
        EXPECT_EQ(file->content.substr(8, 8), "WAVEfmt ");
        // The length is passed because the bytes contain zeros, at which a plain C string would
        // end. Values are little-endian: 80 3e is 0x3e80, or 16000.
        EXPECT_EQ(file->content.substr(20, 4), std::string("\x01\x00\x01\x00", 4));
        EXPECT_EQ(file->content.substr(24, 4), std::string("\x80\x3e\x00\x00", 4));
        EXPECT_EQ(file->content.substr(34, 2), std::string("\x10\x00", 2));
    }
    // The first utterance: its 900 ms of speech with the pre-roll and the half second that ends it.
    const double seconds = static_cast<double>(sent[0].Field("file")->content.size() - 44) / 32000.0;
    // One second is 16000 samples of 2 bytes, hence the 32000. Speech and closing silence make 0.9
    // + 0.5 = 1.4 s, and the pre-roll comes on top. The upper bound lies below the 2.0 s written
    // around this utterance, so sending all of the silence would fail.
    EXPECT_GT(seconds, 1.2);
    EXPECT_LT(seconds, 1.9);
}

TEST_F(OpenAiSpeechRecognizerTest, AReleaseMidUtteranceSendsWhatWasSaidBeforeTheStopCompletes) {
    Make();
    test::Await(recognizer->StartContinuousRecognitionAsync());
    Write(300ms, false);
    Write(800ms, true);  // no silence after it: the user let go while speaking
    // Stopping before speech was detected could leave no utterance to send, so the test waits
    // until one is open.
    ASSERT_TRUE(events.WaitFor("SpeechStartDetected"));
    test::Await(recognizer->StopContinuousRecognitionAsync());
    // The list is read with no further wait: the text and the end events must have been raised by
    // the time the stop task completes. A requested stop adds no Canceled event.
    EXPECT_EQ(events.All(),
              (std::vector<std::string>{"SessionStarted", "SpeechStartDetected", "Recognized:Hola, ¿qué tal?",
                                        "SpeechEndDetected", "SessionStopped"}));
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(OpenAiSpeechRecognizerTest, SilenceAndNonSpeechMarksAreNoMatch) {
    Answer({test::Reply(200, R"({"text":"  "})", "application/json"),
            test::Reply(200, R"({"text":"[BLANK_AUDIO]"})", "application/json")});
    Make();
    test::Await(recognizer->StartContinuousRecognitionAsync());
    SayOneUtterance();
    SayOneUtterance();
    // Both utterances must be finished before the stop, otherwise the second answer might not have
    // been used.
    ASSERT_TRUE(events.WaitFor("SpeechEndDetected", 2));
    test::Await(recognizer->StopContinuousRecognitionAsync());
    const auto all = events.All();
    // std::count compares whole strings, so the text after the colon must be empty. A mark such as
    // [BLANK_AUDIO] passed on as text would not be counted.
    EXPECT_EQ(std::count(all.begin(), all.end(), "NoMatch:"), 2);
}

// Every way the server can fail ends the session with a cancellation that says why (never with the
// key), and the next session is transcribed again.
TEST_F(OpenAiSpeechRecognizerTest, EveryFailureIsACancellationWithItsCodeAndTheNextSessionWorks) {
    // The body repeats the transcription key, so the check that the details never contain it has
    // something to find.
    auto retry = test::Reply(429, R"({"error":"slow down sk-transcription-server-9876543210"})", "application/json");
    retry.headers = {{"Retry-After", "7"}};
    auto cut = test::Reply(200, R"({"text":"never whole"})", "application/json");
    // The connection breaks off during a 200 answer, so the status alone must not count as
    // success.
    cut.cutOff = true;
    auto slow = test::Reply(200, R"({"text":"too late"})", "application/json");
    slow.delay = 5s;
    const struct {
        const char* name;
        LoopbackHttpServer::Answer answer;
        std::string expected;
        std::string details;
    } cases[] = {
        {"key refused", test::Reply(401, R"({"error":"bad key"})", "application/json"),
         "Canceled:Error:AuthenticationFailure", "HTTP 401"},
        {"too many requests", retry, "Canceled:Error:TooManyRequests", "retry after 7 s"},
        {"server error", test::Reply(500, "oops", "text/plain"), "Canceled:Error:ServiceError", "HTTP 500"},
        {"not ready", test::Reply(503, "loading model", "text/plain"), "Canceled:Error:ServiceUnavailable", "HTTP 503"},
        {"no such model", test::Reply(404, "{}", "application/json"), "Canceled:Error:BadRequest", "HTTP 404"},
        {"garbage", test::Reply(200, "<html>hello</html>", "text/html"), "Canceled:Error:ServiceError",
         "not a JSON object with a text"},
        {"text of the wrong type", test::Reply(200, R"({"text":5})", "application/json"), "Canceled:Error:ServiceError",
         "not a JSON object with a text"},
        {"huge answer", test::Reply(200, R"({"text":")" + std::string(70000, 'a') + R"("})", "application/json"),
         "Canceled:Error:ServiceError", "larger than 65536 bytes"},
        {"dropped connection", cut, "Canceled:Error:ConnectionFailure", "connection to the transcription server"},
        {"time-out", slow, "Canceled:Error:ServiceTimeout", "did not answer in time"},
    };
    // Each case uses a fresh stream and recognizer and runs two sessions: one that gets the queued
    // failure, then one that gets the default transcript because the queue is empty again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the SessionStopped of the previous case would satisfy the wait below at
        // once.
        events.Clear();
        stream = PushAudioInputStream::Create();
        Answer({c.answer});
        Make();
        test::Await(recognizer->StartContinuousRecognitionAsync());
        SayOneUtterance();
        ASSERT_TRUE(events.WaitFor("SessionStopped"));
        // The whole list is compared, so a failed utterance must raise neither Recognized nor
        // SpeechEndDetected, and the session must end without a stop call.
        EXPECT_EQ(events.All(),
                  (std::vector<std::string>{"SessionStarted", "SpeechStartDetected", c.expected, "SessionStopped"}));
        EXPECT_THAT(events.Details(), HasSubstr(c.details));
        EXPECT_THAT(events.Details(), Not(HasSubstr(test::TranscriptionKey)));

        // The same recognizer is started again, with no stop in between, to show that a failure
        // leaves it usable.
        test::Await(recognizer->StartContinuousRecognitionAsync());
        SayOneUtterance();
        // The events of the failed session are still recorded, but none of them begins with this
        // text, so the match can only come from the second session.
        ASSERT_TRUE(events.WaitFor("Recognized:Hola"));
        test::Await(recognizer->StopContinuousRecognitionAsync());
        // Ends the recognizer before the next case clears the recorder and replaces the stream, so
        // no late event lands in the wrong case.
        recognizer.reset();
    }
}

TEST_F(OpenAiSpeechRecognizerTest, TheLanguageIsTheCodesFirstPart) {
    // The part before a hyphen or an underscore is taken and put in lower case, so EN_GB gives en;
    // an empty code stays empty.
    EXPECT_EQ(OpenAiSpeechRecognizer::TranscriptionLanguage("es-ES"), "es");
    EXPECT_EQ(OpenAiSpeechRecognizer::TranscriptionLanguage("ro-RO"), "ro");
    EXPECT_EQ(OpenAiSpeechRecognizer::TranscriptionLanguage("en-us"), "en");
    EXPECT_EQ(OpenAiSpeechRecognizer::TranscriptionLanguage("EN_GB"), "en");
    EXPECT_EQ(OpenAiSpeechRecognizer::TranscriptionLanguage(""), "");

    // Without a language the field is left out and the server detects it.
    Make("");
    test::Await(recognizer->StartContinuousRecognitionAsync());
    SayOneUtterance();
    ASSERT_TRUE(events.WaitFor("SpeechEndDetected"));
    test::Await(recognizer->StopContinuousRecognitionAsync());
    ASSERT_EQ(server.RequestCount(), 1u);
    // The field must be absent, not present with empty content.
    EXPECT_EQ(server.Requests()[0].Field("language"), nullptr);
}

TEST_F(OpenAiSpeechRecognizerTest, AServerThatIsNotThereIsAConnectionFailure) {
    OpenAiSpeechOptions options;
    // A port of the test's own server after it has gone: nothing listens there.
    std::string gone;
    {
        // The inner scope destroys the server before the recognizer is made, leaving an address
        // whose port was valid a moment ago.
        LoopbackHttpServer closed;
        gone = closed.BaseUrl();
    }
    options.Transcription = {gone + "/v1", ""};
    recognizer = OpenAiSpeechRecognizerFactory(options).Create(SpeechConfig{}, AudioConfig::FromStreamInput(stream));
    events.Attach(*recognizer);
    test::Await(recognizer->StartContinuousRecognitionAsync());
    SayOneUtterance();
    ASSERT_TRUE(events.WaitFor("SessionStopped"));
    // Index 2 follows SessionStarted and SpeechStartDetected. The utterance has to be detected
    // first, as the failure shows only when it is sent.
    EXPECT_EQ(events.All()[2], "Canceled:Error:ConnectionFailure");
}

}  // namespace
}  // namespace companion
