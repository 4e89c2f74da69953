/*
 * Runs the platform's sign-in against a scripted HTTP client and checks the requests sent, the
 * state left behind and the notifications raised. Start() plays one launch of the app: it makes a
 * fresh session and platform over the same token file, so calling it twice in a test is a restart.
 * Its subscriptions append to one shared event list, which the tests compare in order. Answers
 * have to be queued before the sign-in call that consumes them. With the client's initial delivery
 * mode a task is ready as soon as the call returns; after a switch to held or worker-thread
 * delivery the test has to pump the main-thread queue.
 */
#include "adapters/backend_client/BackendAuthenticationPlatform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/MainThread.h"
#include "platform/services/AuthenticationErrors.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/support/MainThreadPump.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

std::string SignInAnswer(const std::string& player, const std::string& access, const std::string& session,
                         int expiresIn = 3600) {
    return nlohmann::json{
        {"playerId", player}, {"accessToken", access}, {"sessionToken", session}, {"expiresIn", expiresIn}}
        .dump();
}

class BackendAuthenticationPlatformTest : public ::testing::Test {
protected:
    // The test's own thread becomes the main thread, and the queue is emptied so that work left by
    // an earlier test cannot run in this one.
    void SetUp() override {
        MainThread::BindCurrentThread();
        MainThread::Clear();
    }
    // Runs before the fixture's members are destroyed, so a callback still queued is dropped while
    // the objects it may refer to exist.
    void TearDown() override { MainThread::Clear(); }

    // A platform as one start of the app makes it: a new session over the same token file.
    std::unique_ptr<BackendAuthenticationPlatform> Start() {
        BackendClientOptions options;
        options.baseUrl = "http://127.0.0.1:9/";
        // The path is the same for every call within a test, which is how a token stored by one
        // start reaches the next.
        options.sessionTokenFile = directory.Path() / "session-token";
        session = BackendSession::Create(http, options);
        auto platform = std::make_unique<BackendAuthenticationPlatform>(session);
        // The raw pointer is captured because ownership goes to the caller. The subscriptions stay
        // in the fixture and so end after the platform they belong to.
        subscriptions.push_back(platform->SignedIn.Subscribe([this, p = platform.get()] {
            events.push_back("SignedIn");
            // The platform's state is complete when the notification comes.
            EXPECT_TRUE(p->AccessToken().has_value());
        }));
        subscriptions.push_back(platform->SignInFailed.Subscribe(
            [this](const std::string& message) { events.push_back("SignInFailed: " + message); }));
        subscriptions.push_back(platform->Expired.Subscribe([this] { events.push_back("Expired"); }));
        auto init = platform->InitializeAsync();
        // EXPECT rather than ASSERT, since an ASSERT macro cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(init.IsReady());
        return platform;
    }

    static nlohmann::json BodyOf(const HttpRequest& request) { return nlohmann::json::parse(request.body); }

    TemporaryDirectory directory;
    // Declared before the session that is created over it, so it is destroyed after the fixture
    // has let go of that session.
    FakeHttpClient http;
    std::shared_ptr<BackendSession> session;
    std::vector<std::string> events;
    std::vector<Subscription> subscriptions;  // last, so they end first
};

TEST_F(BackendAuthenticationPlatformTest, FirstSignInCreatesAPlayerAndTheNextStartSignsItInAgain) {
    auto first = Start();
    EXPECT_EQ(first->PlayerId(), std::nullopt);
    EXPECT_EQ(first->AccessToken(), std::nullopt);
    http.EnqueueAnswer(200, SignInAnswer("player-1", "access-1", "session-1"));
    auto task = first->SignInAnonymouslyAsync({});
    ASSERT_TRUE(task.IsReady());
    task.Get();

    const auto request = http.LastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "http://127.0.0.1:9/auth/anonymous");
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(first->PlayerId(), "player-1");
    EXPECT_EQ(first->AccessToken(), "access-1");
    EXPECT_EQ(events, std::vector<std::string>{"SignedIn"});

    // Ends the first run; the next platform gets a new session, so "session-1" in its request can
    // only come from the token file.
    first.reset();
    auto second = Start();
    http.EnqueueAnswer(200, SignInAnswer("player-1", "access-2", "session-1"));
    second->SignInAnonymouslyAsync({}).Get();
    EXPECT_EQ(BodyOf(http.LastRequest()), (nlohmann::json{{"sessionToken", "session-1"}}));
    EXPECT_EQ(second->PlayerId(), "player-1");
    EXPECT_EQ(second->AccessToken(), "access-2");
}

TEST_F(BackendAuthenticationPlatformTest, RefusedStoredSessionCreatesANewPlayerWhenAllowed) {
    auto platform = Start();
    http.EnqueueAnswer(200, SignInAnswer("old", "access-1", "session-old"));
    platform->SignInAnonymouslyAsync({}).Get();

    auto restarted = Start();
    // The refusal and the new account belong to one sign-in call: the stored token is sent, the
    // 401 comes back, and a second request without a token follows. With the earlier sign-in that
    // makes the three requests counted below.
    http.EnqueueAnswer(401, R"({"error":"invalid_session","message":"unknown session"})");
    http.EnqueueAnswer(200, SignInAnswer("new", "access-2", "session-new"));
    restarted->SignInAnonymouslyAsync({}).Get();

    const auto requests = http.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(BodyOf(requests[1]), (nlohmann::json{{"sessionToken", "session-old"}}));
    EXPECT_EQ(requests[2].body, "{}");
    EXPECT_EQ(restarted->PlayerId(), "new");
    // The new session is the one kept for the next start.
    EXPECT_EQ(SessionTokenFile(directory.Path() / "session-token").Load(), "session-new");
}

TEST_F(BackendAuthenticationPlatformTest, WithoutAccountCreationNothingIsCreated) {
    auto platform = Start();
    auto task = platform->SignInAnonymouslyAsync({.CreateAccount = false});
    ASSERT_TRUE(task.IsReady());
    EXPECT_THROW(task.Get(), AuthenticationException);
    // With no stored session and creation forbidden, the failure is decided locally, before
    // anything is sent.
    EXPECT_EQ(http.RequestCount(), 0u);
    ASSERT_EQ(events.size(), 1u);
    // A reverse search limited to position 0 is a prefix test, so the wording after the prefix
    // stays open.
    EXPECT_EQ(events[0].rfind("SignInFailed: ", 0), 0u);
}

// The expected message is the body's "message" where there is one, as in "Broken." for the 500;
// the unreadable 400 falls back to its status line, and the 429 has a fixed text. All cases share
// one token file, so a case that stored a session would change what the later ones send.
TEST_F(BackendAuthenticationPlatformTest, FailuresFailTheTaskThenNotifyWithTheSameMessage) {
    enum class Kind { Authentication, Request };
    const struct {
        FakeHttpClient::Outcome outcome;
        Kind kind;
        std::string message;
    } cases[] = {
        {FakeHttpClient::Outcome::Answer(401, R"({"error":"x","message":"Refused."})"), Kind::Authentication,
         "Refused."},
        {FakeHttpClient::Outcome::Answer(400, "not json"), Kind::Authentication, "HTTP/1.1 400"},
        {FakeHttpClient::Outcome::Answer(429, "{}"), Kind::Request, "Rate limit has been exceeded"},
        {FakeHttpClient::Outcome::Answer(500, R"({"message":"Broken."})"), Kind::Request, "Broken."},
        {FakeHttpClient::Outcome::Answer(200, "{\"playerId\":"), Kind::Request,
         "The backend's sign-in answer is malformed."},
        {FakeHttpClient::Outcome::Answer(200, R"({"playerId":"p"})"), Kind::Request,
         "The backend's sign-in answer is incomplete."},
        {FakeHttpClient::Outcome::Error(HttpErrorKind::Network, "no route"), Kind::Request,
         "The sign-in request failed: no route"},
        {FakeHttpClient::Outcome::Error(HttpErrorKind::Timeout, "too slow"), Kind::Request,
         "The sign-in request failed: too slow"},
    };
    for (const auto& c : cases) {
        events.clear();
        auto platform = Start();
        http.Enqueue(c.outcome);
        // The notification must find the task already failed.
        Task<void> task;
        bool failedFirst = false;
        subscriptions.push_back(
            platform->SignInFailed.Subscribe([&](const std::string&) { failedFirst = task.IsReady(); }));
        // Holding the answer lets `task` be assigned first. Delivered inside the call, the
        // notification would look at the empty default task and failedFirst would say nothing
        // about the order.
        http.SetDelivery(FakeHttpClient::Delivery::Held);
        task = platform->SignInAnonymouslyAsync({});
        http.ReleaseAll();
        ASSERT_TRUE(MainThreadPump::RunUntil([&] { return task.IsReady(); }, std::chrono::seconds(10))) << c.message;
        // Both the exception's type and its text matter, so each handler checks the expected kind
        // as well; any other exception type escapes and fails the test.
        try {
            task.Get();
            ADD_FAILURE() << "succeeded: " << c.message;
        } catch (const AuthenticationException& error) {
            EXPECT_EQ(c.kind, Kind::Authentication) << c.message;
            EXPECT_EQ(error.what(), c.message);
        } catch (const RequestFailedException& error) {
            EXPECT_EQ(c.kind, Kind::Request) << c.message;
            EXPECT_EQ(error.what(), c.message);
        }
        // Exactly one entry: a second notification, or a SignedIn beside the failure, breaks the
        // comparison.
        EXPECT_EQ(events, std::vector<std::string>{"SignInFailed: " + c.message});
        EXPECT_TRUE(failedFirst) << c.message;
        EXPECT_EQ(platform->AccessToken(), std::nullopt);
    }
}

TEST_F(BackendAuthenticationPlatformTest, CodeSignInIsPassedToTheBackend) {
    auto platform = Start();
    // On this route a 501 surfaces as an authentication error, unlike the 500 of the anonymous
    // sign-in above.
    http.EnqueueAnswer(501, R"({"error":"no_provider","message":"No game-services provider."})");
    auto task = platform->SignInWithGooglePlayGamesAsync("one-time-code");
    ASSERT_TRUE(task.IsReady());
    EXPECT_THROW(task.Get(), AuthenticationException);
    EXPECT_EQ(http.LastRequest().url, "http://127.0.0.1:9/auth/code");
    EXPECT_EQ(BodyOf(http.LastRequest()), (nlohmann::json{{"code", "one-time-code"}}));
    EXPECT_EQ(events, std::vector<std::string>{"SignInFailed: No game-services provider."});

    // The same platform is used again, so a failed attempt must not block the next one.
    http.EnqueueAnswer(200, SignInAnswer("gpg-player", "access", "session"));
    platform->SignInWithGooglePlayGamesAsync("another-code").Get();
    EXPECT_EQ(platform->PlayerId(), "gpg-player");
}

TEST_F(BackendAuthenticationPlatformTest, NotificationsOfWorkFinishingElsewhereArriveOnTheMainThread) {
    auto platform = Start();
    http.SetDelivery(FakeHttpClient::Delivery::WorkerThread);
    http.EnqueueAnswer(200, SignInAnswer("player", "access", "session"));
    // A default id matches no running thread, so the final comparison also fails if SignedIn is
    // never raised.
    std::thread::id raisedOn;
    subscriptions.push_back(platform->SignedIn.Subscribe([&] { raisedOn = std::this_thread::get_id(); }));
    auto task = platform->SignInAnonymouslyAsync({});
    ASSERT_TRUE(MainThreadPump::RunUntil([&] { return task.IsReady(); }, std::chrono::seconds(10)));
    task.Get();
    EXPECT_EQ(raisedOn, std::this_thread::get_id());
}

TEST_F(BackendAuthenticationPlatformTest, NotificationPostedAfterThePlatformIsGoneDoesNothing) {
    auto platform = Start();
    http.SetDelivery(FakeHttpClient::Delivery::Held);
    http.EnqueueAnswer(200, SignInAnswer("player", "access", "session"));
    auto task = platform->SignInAnonymouslyAsync({});
    // The platform goes while its request is still held; the task must complete all the same.
    platform.reset();
    // Released off the main thread: the work comes back through the main-thread queue.
    std::thread([&] { http.ReleaseAll(); }).join();
    ASSERT_TRUE(MainThreadPump::RunUntil([&] { return task.IsReady(); }, std::chrono::seconds(10)));
    // The answer was a successful one and the subscriptions still exist, so a notification that
    // got through would show up here as "SignedIn".
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace companion
