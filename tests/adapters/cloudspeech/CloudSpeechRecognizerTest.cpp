#include "adapters/cloudspeech/CloudSpeechRecognizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapters/cloudspeech/CloudSpeechRecognizerFactory.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "tests/adapters/cloudspeech/CloudSpeechTestSupport.h"
#include "tests/adapters/cloudspeech/StreamingHttpFake.h"
#include "tests/support/LoopbackHttpServer.h"

namespace companion {
namespace {

using namespace std::chrono_literals;

// 16 kHz 16-bit mono PCM: a tone stands for speech, zeros for silence.
std::vector<std::uint8_t> Audio(std::chrono::milliseconds length, bool tone) {
    // Sixteen samples per millisecond: 900 ms give 14400 samples, or 28800 bytes.
    const std::size_t samples = static_cast<std::size_t>(length.count()) * 16;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples * 2);
    for (std::size_t i = 0; i < samples; ++i) {
        const auto value =
            tone ? static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / 16000.0)) : 0;
        // Low byte first, as WAV expects. The cast to unsigned comes before the shift so that a
        // negative sample keeps its bit pattern: -2 is 0xFFFE and gives FE, then FF.
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
    }
    return bytes;
}

// Every event, in order. Made before the recognizer, so it outlives the recognizer's thread.
class Events {
public:
    // Turns each event into one line of text, so a whole session can be compared as a list.
    // Attaching a second recognizer adds to the same list; nothing clears it.
    void Attach(SpeechRecognizer& recognizer) {
        subscriptions_.push_back(
            recognizer.SessionStarted.Subscribe([this](const SessionEventArgs&) { Add("SessionStarted"); }));
        subscriptions_.push_back(
            recognizer.SessionStopped.Subscribe([this](const SessionEventArgs&) { Add("SessionStopped"); }));
        subscriptions_.push_back(recognizer.SpeechStartDetected.Subscribe(
            [this](const RecognitionEventArgs&) { Add("SpeechStartDetected"); }));
        subscriptions_.push_back(
            recognizer.SpeechEndDetected.Subscribe([this](const RecognitionEventArgs&) { Add("SpeechEndDetected"); }));
        subscriptions_.push_back(recognizer.Recognizing.Subscribe(
            [this](const SpeechRecognitionEventArgs& e) { Add("Recognizing:" + e.Result.Text); }));
        subscriptions_.push_back(recognizer.Recognized.Subscribe([this](const SpeechRecognitionEventArgs& e) {
            Add(std::string(e.Result.Reason == ResultReason::NoMatch ? "NoMatch:" : "Recognized:") + e.Result.Text);
        }));
        subscriptions_.push_back(recognizer.Canceled.Subscribe([this](const SpeechRecognitionCanceledEventArgs& e) {
            Add("Canceled:" + std::string(CancellationReasonName(e.Reason)) + ":" +
                std::string(CancellationErrorCodeName(e.ErrorCode)));
            // Taken only after Add has returned, since Add locks the same mutex. The details
            // therefore arrive slightly later than the "Canceled" line: wait for a later event
            // such as SessionStopped before reading them.
            std::lock_guard lock(mutex_);
            details_ = e.ErrorDetails;
        }));
    }
    // Looks at the list before it sleeps, so an event that has already arrived counts. Returns
    // false after 20 seconds, which lets the test fail rather than hang.
    bool WaitFor(const std::string& kind) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return Has(kind); });
    }
    bool Seen(const std::string& kind) {
        std::lock_guard lock(mutex_);
        return Has(kind);
    }
    // The kinds in order, partial hypotheses left out.
    std::vector<std::string> Finals() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> kinds;
        for (const auto& kind : kinds_)
            if (!kind.starts_with("Recognizing")) kinds.push_back(kind);
        return kinds;
    }
    std::vector<std::string> All() {
        std::lock_guard lock(mutex_);
        return kinds_;
    }
    std::string Details() {
        std::lock_guard lock(mutex_);
        return details_;
    }

private:
    // Compares prefixes, so "Canceled" matches whatever reason and code follow it. The caller must
    // hold the mutex.
    bool Has(const std::string& kind) const {
        for (const auto& seen : kinds_)
            if (seen.starts_with(kind)) return true;
        return false;
    }
    void Add(std::string kind) {
        {
            std::lock_guard lock(mutex_);
            kinds_.push_back(std::move(kind));
        }
        // Notified after the lock is released, so a woken waiter can take the mutex at once.
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> kinds_;  // guarded by mutex_
    std::string details_;             // guarded by mutex_
    // Declared last and so destroyed first: no handler can run once the mutex and the lists it
    // uses are gone.
    std::vector<Subscription> subscriptions_;
};

class CloudSpeechRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Handle("POST", "/speech/recognition/conversation/cognitiveservices/v1",
                      [this](const LoopbackHttpServer::Request&) {
                          const int index = finals.fetch_add(1);
                          return Json("Success", index == 0 ? "What is your name?" : "How are you?");
                      });
    }

    // Static, so handlers that capture nothing can use it too. The display text is pasted into the
    // JSON unescaped and must not hold quotes or backslashes.
    static LoopbackHttpServer::Answer Json(const std::string& status, const std::string& display) {
        return test::Reply(200,
                           R"({"RecognitionStatus":")" + status +
                               R"(","Offset":0,"Duration":1,"NBest":[{"Confidence":0.9,"Display":")" + display +
                               R"("}]})",
                           "application/json");
    }

    void Make(const std::string& language = "en-US") { MakeFor(server.BaseUrl(), language); }

    void MakeFor(const std::string& base, const std::string& language = "en-US") {
        CloudSpeechOptions options;
        options.BaseUrl = base;
        recognizer = CloudSpeechRecognizerFactory(options).Create(test::CloudConfig(language),
                                                                  AudioConfig::FromStreamInput(stream));
        events.Attach(*recognizer);
    }

    void Write(std::chrono::milliseconds length, bool tone) { stream->Write(Audio(length, tone)); }

    std::vector<LoopbackHttpServer::Request> Finals() const { return server.Requests(); }

    // The order matters for destruction: the recognizer goes first, while the stream, the events
    // and the server it uses still exist, and the counter outlives the server whose handler
    // increments it.
    std::atomic<int> finals{0};
    LoopbackHttpServer server;
    Events events;
    std::shared_ptr<PushAudioInputStream> stream = PushAudioInputStream::Create();
    std::unique_ptr<SpeechRecognizer> recognizer;
};

TEST_F(CloudSpeechRecognizerTest, TwoUtterancesInOnePressGiveTheirEventsInOrder) {
    Make();
    test::Await(recognizer->StartContinuousRecognitionAsync());
    // The 700 ms silences are longer than the half second that ends an utterance, so the two tones
    // become two utterances.
    Write(400ms, false);
    Write(900ms, true);
    Write(700ms, false);
    Write(700ms, true);
    Write(700ms, false);
    // Closing the stream is what produces the cancellation with EndOfStream and NoError: the
    // normal end of the input, not a failure.
    stream->Close();
    ASSERT_TRUE(events.WaitFor("Canceled"));
    test::Await(recognizer->StopContinuousRecognitionAsync());

    EXPECT_EQ(events.Finals(),
              (std::vector<std::string>{"SessionStarted", "SpeechStartDetected", "Recognized:What is your name?",
                                        "SpeechEndDetected", "SpeechStartDetected", "Recognized:How are you?",
                                        "SpeechEndDetected", "Canceled:EndOfStream:NoError", "SessionStopped"}));
    const auto sent = Finals();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& request : sent) {
        EXPECT_EQ(request.QueryValue("language"), "en-US");
        EXPECT_EQ(request.QueryValue("format"), "detailed");
        EXPECT_EQ(request.QueryValue("profanity"), "masked");
        EXPECT_EQ(request.Header("Ocp-Apim-Subscription-Key"), test::TestKey);
        EXPECT_EQ(request.Header("Content-Type"), "audio/wav; codecs=audio/pcm; samplerate=16000");
        // A WAV header takes 44 bytes, so a larger body carries audio as well.
        ASSERT_GT(request.body.size(), 44u);
        EXPECT_EQ(request.body.substr(0, 4), "RIFF");
        EXPECT_EQ(request.body.substr(8, 8), "WAVEfmt ");
    }
    // The first utterance: its 900 ms of speech with the pre-roll and the half second that ends it.
    const double seconds = static_cast<double>(sent[0].body.size() - 44) / 32000.0;
    EXPECT_GT(seconds, 1.2);
    EXPECT_LT(seconds, 1.9);
}

// The service bills the audio it is sent: an utterance goes once, as it is spoken, from the
// pre-roll before its start to its last sound, not the silence that ended it.
TEST_F(CloudSpeechRecognizerTest, AnUtteranceIsSentOnceAsItIsSpokenWithoutTheSilenceThatEndsIt) {
    test::StreamingHttpFake fake([](const test::StreamingHttpFake::Request&) {
        test::StreamingHttpFake::Answer answer;
        answer.body = Json("Success", "What is your name?").body;
        return answer;
    });
    MakeFor(fake.BaseUrl());
    test::Await(recognizer->StartContinuousRecognitionAsync());
    Write(400ms, false);
    Write(2000ms, true);
    // Still speaking: most of what was said is at the service already.
    ASSERT_TRUE(fake.WaitForBodyBytes(44 + 32000 * 3 / 2, 10s));
    EXPECT_TRUE(fake.Requests().empty()) << "the body is still open";
    Write(8000ms, true);
    Write(1000ms, false);
    ASSERT_TRUE(events.WaitFor("SpeechEndDetected"));

    const auto requests = fake.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(requests[0].Header("Expect"), "100-continue");
    // 11.4 s heard, 10 s of it speech: within 5 % of the speech goes up.
    const double uploaded = static_cast<double>(requests[0].body.size() - 44) / 32000.0;
    EXPECT_GE(uploaded, 10.0);
    EXPECT_LE(uploaded, 10.5);
    EXPECT_EQ(events.Finals(), events.All()) << "no partial hypotheses";
    EXPECT_TRUE(events.Seen("Recognized:What is your name?"));
}

// A pause inside an utterance is part of it: the silence held back is sent once speech goes on,
// also when the pause arrives while the upload waits for audio.
TEST_F(CloudSpeechRecognizerTest, APauseInsideAnUtteranceIsSentWhole) {
    test::StreamingHttpFake fake([](const test::StreamingHttpFake::Request&) {
        test::StreamingHttpFake::Answer answer;
        answer.body = Json("Success", "What is your name?").body;
        return answer;
    });
    MakeFor(fake.BaseUrl());
    test::Await(recognizer->StartContinuousRecognitionAsync());
    Write(300ms, false);
    Write(1000ms, true);
    Write(100ms, false);
    // The header, the pre-roll (with the 60 ms the start took to detect), the rest of the speech
    // and the 100 ms of the pause that go at once: the upload then waits for more audio.
    ASSERT_TRUE(fake.WaitForBodyBytes(44 + (15 + 47 + 5) * 640, 10s));
    Write(300ms, false);  // held back: with the 100 ms, shorter than the 500 ms that end an utterance
    Write(1000ms, true);
    Write(700ms, false);
    ASSERT_TRUE(events.WaitFor("SpeechEndDetected"));
    const auto sent = fake.Requests();
    ASSERT_EQ(sent.size(), 1u);
    const double uploaded = static_cast<double>(sent[0].body.size() - 44) / 32000.0;
    // The pre-roll's 0.24 s before the speech, 2.4 s of speech and pause, 0.1 s of the ending silence.
    EXPECT_NEAR(uploaded, 2.74, 0.03);
    EXPECT_EQ(events.Finals(), (std::vector<std::string>{"SessionStarted", "SpeechStartDetected",
                                                         "Recognized:What is your name?", "SpeechEndDetected"}));
}

// A key the service refuses at the headers costs no audio: the body waits for 100 Continue.
TEST_F(CloudSpeechRecognizerTest, AServiceRefusingTheRequestAtItsHeadersIsSentNoAudio) {
    test::StreamingHttpFake fake(
        [](const test::StreamingHttpFake::Request&) { return test::StreamingHttpFake::Answer{}; });
    fake.AnswerAtHeaders([](const test::StreamingHttpFake::Request&) {
        test::StreamingHttpFake::Answer refused;
        refused.status = 401;
        refused.body = "{}";
        return std::optional<test::StreamingHttpFake::Answer>(refused);
    });
    MakeFor(fake.BaseUrl());
    test::Await(recognizer->StartContinuousRecognitionAsync());
    Write(600ms, true);
    Write(700ms, false);
    ASSERT_TRUE(events.WaitFor("SessionStopped"));
    EXPECT_TRUE(events.Seen("Canceled:Error:AuthenticationFailure"));
    EXPECT_EQ(fake.BodyBytes(), 0u);
}

// The recognition answer is a small document; a larger one is refused as it arrives, whether it
// declares its length or not, and a failed status stays the failure whatever its body.
TEST_F(CloudSpeechRecognizerTest, AnAnswerOver64KiBIsRefusedWithoutBeingReadWhole) {
    struct Case {
        const char* name;
        int status;
        bool declareLength;
        std::string code;
        std::string mention;
    };
    const std::vector<Case> cases{
        {"declared 200 MB", 200, true, "ServiceError", "65536 bytes"},
        {"200 MB to the end of the connection", 200, false, "ServiceError", "65536 bytes"},
        {"a 500 with 200 MB", 500, false, "ServiceError", "HTTP 500"},
    };
    constexpr std::size_t Huge = 200u * 1024 * 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StreamingHttpFake fake([&](const test::StreamingHttpFake::Request&) {
            test::StreamingHttpFake::Answer answer;
            answer.status = c.status;
            answer.body = R"({"RecognitionStatus":"Success","DisplayText":")";
            answer.fillTo = Huge;
            answer.declareLength = c.declareLength;
            return answer;
        });
        Events seen;
        stream = PushAudioInputStream::Create();
        CloudSpeechOptions options;
        options.BaseUrl = fake.BaseUrl();
        recognizer =
            CloudSpeechRecognizerFactory(options).Create(test::CloudConfig(), AudioConfig::FromStreamInput(stream));
        seen.Attach(*recognizer);
        test::Await(recognizer->StartContinuousRecognitionAsync());
        Write(600ms, true);
        Write(700ms, false);
        ASSERT_TRUE(seen.WaitFor("SessionStopped"));
        EXPECT_TRUE(seen.Seen("Canceled:Error:" + c.code));
        EXPECT_NE(seen.Details().find(c.mention), std::string::npos) << seen.Details();
        EXPECT_TRUE(fake.WaitForClientGone(10s));
        // What the socket buffers took, never the answer.
        EXPECT_LT(fake.AnswerBytesSent(), Huge / 10);
        recognizer.reset();
    }
}

TEST_F(CloudSpeechRecognizerTest, SpanishAndRomanianRequestsCarryTheirLanguage) {
    for (const std::string language : {"es-ES", "ro-RO"}) {
        SCOPED_TRACE(language);
        finals = 0;
        // The previous round's stream belongs to a recognizer that has been stopped, so the next
        // one gets its own before Make connects it.
        stream = PushAudioInputStream::Create();
        Make(language);
        test::Await(recognizer->StartContinuousRecognitionAsync());
        Write(600ms, true);
        Write(700ms, false);
        ASSERT_TRUE(events.WaitFor("SpeechEndDetected"));
        test::Await(recognizer->StopContinuousRecognitionAsync());
        recognizer.reset();
        const auto sent = Finals();
        ASSERT_FALSE(sent.empty());
        // The server keeps the requests of both rounds, so the last one is this round's.
        EXPECT_EQ(sent.back().QueryValue("language"), language);
    }
}

TEST_F(CloudSpeechRecognizerTest, AReleaseMidUtteranceFinishesItBeforeTheStopCompletes) {
    Make();
    test::Await(recognizer->StartContinuousRecognitionAsync());
    Write(300ms, false);
    Write(800ms, true);  // no silence after it: the user let go while speaking
    // The stop must come while the utterance is open; without this wait it could come before the
    // speech was noticed.
    ASSERT_TRUE(events.WaitFor("SpeechStartDetected"));
    test::Await(recognizer->StopContinuousRecognitionAsync());
    // The stop's task completes after the session ended, so everything is there already.
    EXPECT_EQ(events.Finals(),
              (std::vector<std::string>{"SessionStarted", "SpeechStartDetected", "Recognized:What is your name?",
                                        "SpeechEndDetected", "SessionStopped"}));
}

TEST_F(CloudSpeechRecognizerTest, AFailedAnswerIsACancellationWithItsCodeAndEndsTheSession) {
    // Takes the place of the handler from SetUp for the same route.
    server.Handle("POST", "/speech/recognition/conversation/cognitiveservices/v1",
                  [](const LoopbackHttpServer::Request&) { return test::Reply(401, "{}", "application/json"); });
    Make();
    test::Await(recognizer->StartContinuousRecognitionAsync());
    Write(600ms, true);
    Write(700ms, false);
    ASSERT_TRUE(events.WaitFor("SessionStopped"));
    // No SpeechEndDetected follows the failure: the cancellation stands where the result would be,
    // and the session stops without a call to do so.
    EXPECT_EQ(events.Finals(), (std::vector<std::string>{"SessionStarted", "SpeechStartDetected",
                                                         "Canceled:Error:AuthenticationFailure", "SessionStopped"}));
    EXPECT_EQ(events.Details().find(test::TestKey), std::string::npos);
}

TEST_F(CloudSpeechRecognizerTest, AnUtteranceTheServiceHeardNothingInIsANoMatch) {
    server.Handle("POST", "/speech/recognition/conversation/cognitiveservices/v1",
                  [](const LoopbackHttpServer::Request&) { return Json("NoMatch", ""); });
    Make();
    test::Await(recognizer->StartContinuousRecognitionAsync());
    Write(600ms, true);
    Write(700ms, false);
    // The result comes before the end of speech, so once this event is there the NoMatch line is
    // too.
    ASSERT_TRUE(events.WaitFor("SpeechEndDetected"));
    EXPECT_TRUE(events.Seen("NoMatch:"));
}

}  // namespace
}  // namespace companion
