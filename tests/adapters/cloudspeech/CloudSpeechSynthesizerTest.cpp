/*
 * Drives the speech synthesizer over real loopback HTTP: a test sets up a fake service, builds a
 * synthesizer pointed at it, posts one fixed SSML document and waits for the result. A good answer
 * must come back byte for byte, while failed statuses, oversized answers, timeouts, lost
 * connections and a stop must come back as canceled results rather than exceptions. Only a bad
 * region throws, and it does so when the synthesizer is created.
 */
#include "adapters/cloudspeech/CloudSpeechSynthesizer.h"

// GCC 12 at -O2 reports a copy of a longer std::string built in a lambda here as out of bounds
// (known false positives of its -Warray-bounds and -Wstringop-overflow in basic_string); the code is plain string copying.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "adapters/cloudspeech/CloudSpeechSynthesizer.h"
#include "adapters/cloudspeech/CloudSpeechSynthesizerFactory.h"
#include "tests/adapters/cloudspeech/CloudSpeechTestSupport.h"
#include "tests/adapters/cloudspeech/StreamingHttpFake.h"
#include "tests/support/LoopbackHttpServer.h"

namespace companion {
namespace {

using namespace std::chrono_literals;

// The size tests derive their limit from this text, so changing it moves the limit with it. It
// holds a non-ASCII character, so the body comparison also covers the encoding.
const std::string Ssml =
    R"(<speak version="1.0" xmlns="http://www.w3.org/2001/10/synthesis" xml:lang="es-ES"><voice name="es-ES-ElviraNeural">¡Hola!</voice></speak>)";
// The length 16 is given because the literal holds zero bytes; without it the string would end
// after RIFF and the byte 0x24. With the 28 filler bytes it is 44 bytes long, and 0x24 is 36,
// which is 44 less the 8 bytes of tag and size. The filler is no real format, so no test here may
// rely on those fields.
const std::string Wave = std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(28, '\x01');

// Takes the task by value, so a call's result can be passed directly and a named task is moved in.
SpeechSynthesisResult Wait(Task<SpeechSynthesisResult> task) { return test::Await(std::move(task)); }

class CloudSpeechSynthesizerTest : public ::testing::Test {
protected:
    // The default of 5 s is for answers that come at once; tests that delay the answer pass their
    // own timeout, shorter or longer than the delay depending on what should end the request.
    std::unique_ptr<SpeechSynthesizer> Make(const std::string& base, std::chrono::milliseconds timeout = 5000ms) {
        CloudSpeechOptions options;
        options.BaseUrl = base;
        options.RequestTimeout = timeout;
        return CloudSpeechSynthesizerFactory(options).Create(test::CloudConfig("es-ES"));
    }

    // Shared by the tests that need one handler; those that walk a table start a fresh fake for
    // each case instead.
    LoopbackHttpServer server;
};

TEST_F(CloudSpeechSynthesizerTest, PostsTheDocumentUnchangedAndAnswersTheServicesWave) {
    server.Handle("POST", "/cognitiveservices/v1",
                  [](const LoopbackHttpServer::Request&) { return test::Reply(200, Wave, "audio/x-wav"); });
    auto synthesizer = Make(server.BaseUrl());
    const auto result = Wait(synthesizer->SpeakSsmlAsync(Ssml));

    ASSERT_EQ(result.Reason, SynthesisResultReason::SynthesizingAudioCompleted);
    // Compared as a string of the full length, so the zero bytes in the header count too.
    EXPECT_EQ(std::string(result.AudioData.begin(), result.AudioData.end()), Wave);
    const auto requests = server.Requests();
    // Stops the test here if nothing arrived, since the checks below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, Ssml);
    EXPECT_EQ(requests[0].Header("Ocp-Apim-Subscription-Key"), test::TestKey);
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/ssml+xml");
    EXPECT_EQ(requests[0].Header("X-Microsoft-OutputFormat"), "riff-24khz-16bit-mono-pcm");
    EXPECT_FALSE(requests[0].Header("User-Agent").empty());
}

TEST_F(CloudSpeechSynthesizerTest, FailedAnswersAreCancellationsWithTheirCodeAndNeverTheKey) {
    // The mention is a piece of the error details that must be present, which leaves the rest of
    // the wording free to change.
    struct Case {
        int status;
        std::vector<std::pair<std::string, std::string>> headers;
        CancellationErrorCode code;
        std::string mention;
    };
    // The 429 case also checks that the header value reaches the details: Retry-After 7 becomes
    // "retry after 7 s". In the last case the status is fine, and the echoed text in the body is
    // what makes it an error.
    const std::vector<Case> cases{
        {401, {}, CancellationErrorCode::AuthenticationFailure, "key or region"},
        {403, {}, CancellationErrorCode::Forbidden, "403"},
        {429, {{"Retry-After", "7"}}, CancellationErrorCode::TooManyRequests, "retry after 7 s"},
        {500, {}, CancellationErrorCode::ServiceError, "500"},
        {503, {}, CancellationErrorCode::ServiceUnavailable, "unavailable"},
        {400, {}, CancellationErrorCode::BadRequest, "refused"},
        {200, {}, CancellationErrorCode::ServiceError, "not a RIFF/WAVE"},  // an answer that is no audio
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        LoopbackHttpServer fake;
        fake.Handle("POST", "/cognitiveservices/v1", [&](const LoopbackHttpServer::Request&) {
            // The service's body may echo what it was sent; none of it may reach the details.
            const std::string body = std::string("echo ") + test::TestKey;
            LoopbackHttpServer::Answer answer = test::Reply(c.status, body, "text/plain");
            answer.headers = c.headers;
            return answer;
        });
        // The temporary synthesizer lives until the end of the full expression, so it is still
        // there while Wait blocks on its task.
        const auto result = Wait(Make(fake.BaseUrl())->SpeakSsmlAsync(Ssml));
        ASSERT_EQ(result.Reason, SynthesisResultReason::Canceled);
        EXPECT_EQ(result.CancellationDetails.Reason, CancellationReason::Error);
        EXPECT_EQ(result.CancellationDetails.ErrorCode, c.code);
        EXPECT_NE(result.CancellationDetails.ErrorDetails.find(c.mention), std::string::npos)
            << result.CancellationDetails.ErrorDetails;
        EXPECT_EQ(result.CancellationDetails.ErrorDetails.find(test::TestKey), std::string::npos);
    }
}

// The answer is bounded by the longest reading of its text: up to that it is taken, past it it is
// refused as it arrives, whether or not it declares its length, and never read whole.
TEST_F(CloudSpeechSynthesizerTest, AnAnswerLongerThanItsTextCanBeSpokenIsRefusedAsItArrives) {
    // Taken from the synthesizer's own function, so the cases sit exactly on its limit and one
    // byte past it whatever the formula gives.
    const std::size_t longest = CloudSpeechSynthesizer::LongestAnswerBytes(Ssml);
    constexpr std::size_t Huge = 200u * 1024 * 1024;
    struct Case {
        const char* name;
        std::size_t size;
        bool declareLength;
        bool taken;
    };
    const std::vector<Case> cases{
        {"as long as the text can be spoken", longest, true, true},
        {"as long, to the end of the connection", longest, false, true},
        {"one byte longer", longest + 1, true, false},
        {"one byte longer, to the end of the connection", longest + 1, false, false},
        {"200 MB", Huge, true, false},
        {"200 MB to the end of the connection", Huge, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body starts as a valid 44-byte wave and is padded up to fillTo, so size alone
        // decides whether it is refused.
        test::StreamingHttpFake fake([&](const test::StreamingHttpFake::Request&) {
            test::StreamingHttpFake::Answer answer;
            answer.contentType = "audio/x-wav";
            answer.body = Wave;
            answer.fillTo = c.size;
            answer.declareLength = c.declareLength;
            return answer;
        });
        const auto result = Wait(Make(fake.BaseUrl())->SpeakSsmlAsync(Ssml));
        if (c.taken) {
            ASSERT_EQ(result.Reason, SynthesisResultReason::SynthesizingAudioCompleted);
            EXPECT_EQ(result.AudioData.size(), c.size);
            EXPECT_EQ(std::string(result.AudioData.begin(), result.AudioData.begin() + 4), "RIFF");
            continue;
        }
        ASSERT_EQ(result.Reason, SynthesisResultReason::Canceled);
        EXPECT_EQ(result.CancellationDetails.Reason, CancellationReason::Error);
        EXPECT_EQ(result.CancellationDetails.ErrorCode, CancellationErrorCode::ServiceError);
        // The message names the limit, not the size received, which is unknown when the answer
        // declares no length.
        EXPECT_NE(result.CancellationDetails.ErrorDetails.find("larger than the " + std::to_string(longest) + " bytes"),
                  std::string::npos)
            << result.CancellationDetails.ErrorDetails;
        // Only the 200 MB cases can show an early refusal, as an answer one byte too long may have
        // been sent in full by then. The wait comes first so that the count is read after the
        // client has left.
        if (c.size == Huge) {
            // What the socket buffers took, never the answer.
            EXPECT_TRUE(fake.WaitForClientGone(10s));
            EXPECT_LT(fake.AnswerBytesSent(), Huge / 10);
        }
    }
}

TEST_F(CloudSpeechSynthesizerTest, ATimeOutADroppedConnectionAndNoServerAreCancellations) {
    server.Handle("POST", "/cognitiveservices/v1", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Answer answer = test::Reply(200, Wave, "audio/x-wav");
        // Far beyond the 300 ms timeout used below, so the timeout ends the request, not the
        // answer.
        answer.delay = 5s;
        return answer;
    });
    const auto slow = Wait(Make(server.BaseUrl(), 300ms)->SpeakSsmlAsync(Ssml));
    EXPECT_EQ(slow.CancellationDetails.ErrorCode, CancellationErrorCode::ServiceTimeout);

    // A connection that is accepted and lost and a port where nobody listens give the same code;
    // only the timeout has its own.
    test::DroppingListener dropping;
    const auto dropped = Wait(Make(dropping.BaseUrl())->SpeakSsmlAsync(Ssml));
    EXPECT_EQ(dropped.CancellationDetails.ErrorCode, CancellationErrorCode::ConnectionFailure);

    const std::string nobody = "http://127.0.0.1:" + std::to_string(test::UnusedPort());
    const auto refused = Wait(Make(nobody)->SpeakSsmlAsync(Ssml));
    EXPECT_EQ(refused.CancellationDetails.ErrorCode, CancellationErrorCode::ConnectionFailure);
}

TEST_F(CloudSpeechSynthesizerTest, StoppingCancelsTheSynthesisInFlightAndThoseQueued) {
    server.Handle("POST", "/cognitiveservices/v1", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Answer answer = test::Reply(200, Wave, "audio/x-wav");
        answer.delay = 20s;
        return answer;
    });
    // The 30 s timeout is longer than the 20 s delay, so neither a timeout nor an answer should
    // end the tasks before the stop does.
    auto synthesizer = Make(server.BaseUrl(), 30s);
    auto first = synthesizer->SpeakSsmlAsync(Ssml);
    auto second = synthesizer->SpeakSsmlAsync(Ssml);
    // Once the first request has arrived it is in flight and the second is still queued, so the
    // stop meets both states.
    ASSERT_TRUE(server.WaitForRequests(1, 10s));
    test::Await(synthesizer->StopSpeakingAsync());
    // Pointers, because each task is moved out of its variable when it is awaited.
    for (auto* task : {&first, &second}) {
        const auto result = Wait(std::move(*task));
        EXPECT_EQ(result.Reason, SynthesisResultReason::Canceled);
        EXPECT_EQ(result.CancellationDetails.Reason, CancellationReason::CancelledByUser);
    }
    // Still one request after both tasks ended: the queued synthesis was canceled without being
    // posted.
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(CloudSpeechSynthesizerFactoryTest, ARegionThatWouldChangeTheHostIsRefused) {
    // Starts from the working test configuration, so the region is the only thing that can cause
    // the refusal.
    auto config = test::CloudConfig();
    config.Region = "westeurope.attacker.example";
    EXPECT_THROW(CloudSpeechSynthesizerFactory().Create(config), std::invalid_argument);
}

}  // namespace
}  // namespace companion
