/*
 * Runs the key-value store and the sign-in platform over one shared session, with a fake HTTP
 * client that hands out queued answers and records what was asked. A test queues its answers in
 * the order the requests will go out, makes the call, and then compares the recorded requests. The
 * store takes its access token from the session, so a sign-in has to come first and also takes the
 * first place in the request log. Time is a plain field that the session reads through a callback,
 * so a token expires by adding to it.
 */
#include "adapters/backend_client/BackendCloudKeyValueStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "adapters/backend_client/BackendAuthenticationPlatform.h"
#include "platform/async/MainThread.h"
#include "platform/services/AuthenticationErrors.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

using namespace std::chrono_literals;

// Serves as the answer to a sign-in and to a renewal alike: both carry the same fields. The
// session token stays "session", so a test tells the answers apart by the access token.
std::string SignInAnswer(const std::string& access, int expiresIn = 3600) {
    return nlohmann::json{
        {"playerId", "player"}, {"accessToken", access}, {"sessionToken", "session"}, {"expiresIn", expiresIn}}
        .dump();
}

// Moves the result out of the task, so a task can be passed here once. A failed call rethrows its
// exception from Get, which the EXPECT_THROW checks rely on.
template <class T>
T Completed(Task<T>& task) {
    // Nothing in these tests pumps the main thread, so waiting for a pending task could hang; it
    // is reported at once instead.
    if (!task.IsReady()) throw std::logic_error("the call did not complete synchronously");
    return std::move(task).Get();
}

class BackendCloudKeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThread::BindCurrentThread();
        MainThread::Clear();
        BackendClientOptions options;
        // Compared only as text in the expected URLs; the fake client answers in place of a
        // server.
        options.baseUrl = "http://127.0.0.1:9";
        options.sessionTokenFile = directory.Path() / "session-token";
        // Reads the field at the time of the call, so a test can move the clock after the session
        // was built.
        options.clock = [this] { return now; };
        session = BackendSession::Create(http, options);
        platform = std::make_unique<BackendAuthenticationPlatform>(session);
        subscriptions.push_back(platform->Expired.Subscribe([this] { ++expired; }));
        store = std::make_unique<BackendCloudKeyValueStore>(session);
    }
    void TearDown() override { MainThread::Clear(); }

    void SignIn(const std::string& access = "access-1") {
        http.EnqueueAnswer(200, SignInAnswer(access));
        auto task = platform->SignInAnonymouslyAsync({});
        Completed(task);
    }

    // The requests after the sign-in, as "METHOD url [token]".
    std::vector<std::string> Calls() const {
        // The sign-in is counted too: after SignIn() it stands at index 0 and the store's first
        // request at index 1.
        std::vector<std::string> calls;
        for (const auto& request : http.Requests()) {
            std::string token;
            for (const auto& [name, value] : request.headers) {
                // A request without this header gets no bracketed suffix, which is how a renewal
                // shows that it sent no access token.
                if (name == "Authorization") token = " [" + value + "]";
            }
            calls.push_back(request.method + " " + request.url + token);
        }
        return calls;
    }

    // Members die in reverse order, so the store, the platform and the session go before the HTTP
    // client and the clock value they use.
    TemporaryDirectory directory;
    FakeHttpClient http;
    std::chrono::steady_clock::time_point now{};
    std::shared_ptr<BackendSession> session;
    std::unique_ptr<BackendAuthenticationPlatform> platform;
    std::unique_ptr<BackendCloudKeyValueStore> store;
    int expired = 0;
    std::vector<Subscription> subscriptions;  // last, so they end first
};

TEST_F(BackendCloudKeyValueStoreTest, SaveLoadAndDeleteSpeakTheItemRoutes) {
    SignIn();
    http.EnqueueAnswer(204);
    auto save = store->SaveAsync({{"_playerBotConfiguration", "{\"BotName\":\"Ana\"}"}});
    Completed(save);
    const auto put = http.LastRequest();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.url, "http://127.0.0.1:9/cloud/items/_playerBotConfiguration");
    // The stored value is JSON text itself, but it travels as one string under "value" and is not
    // merged into the body as an object.
    EXPECT_EQ(nlohmann::json::parse(put.body), (nlohmann::json{{"value", "{\"BotName\":\"Ana\"}"}}));
    EXPECT_EQ(Calls().back(), "PUT http://127.0.0.1:9/cloud/items/_playerBotConfiguration [bearer access-1]");

    http.EnqueueAnswer(200, R"({"value":"stored"})");
    http.EnqueueAnswer(404, R"({"error":"no_value","message":"No value is stored under this key."})");
    // The answers are used up in key order: "a" gets the 200 and "missing" the 404. A 404 leaves
    // its key out of the result and does not fail the load.
    auto load = store->LoadAsync({"a", "missing"});
    EXPECT_EQ(Completed(load), (std::map<std::string, std::string>{{"a", "stored"}}));

    // Deleting a key that holds nothing is no error.
    http.EnqueueAnswer(404, "{}");
    auto remove = store->DeleteAsync("missing");
    Completed(remove);
    EXPECT_EQ(Calls().back(), "DELETE http://127.0.0.1:9/cloud/items/missing [bearer access-1]");
}

// A key may hold characters that mean something in a URL, and each has to arrive as data.
// "../../etc" becomes "..%2F..%2Fetc", which has no slash left to climb with. The percent sign is
// escaped as well: if "%2F" were sent unchanged, it would name the same item as the key "/".
TEST_F(BackendCloudKeyValueStoreTest, KeyTravelsAsOnePathSegment) {
    SignIn();
    const struct {
        std::string key;
        std::string segment;
    } cases[] = {
        {"a/b", "a%2Fb"},       {"../../etc", "..%2F..%2Fetc"}, {"%2F", "%252F"}, {"q?x=1#f", "q%3Fx%3D1%23f"},
        {"sp ace", "sp%20ace"},
    };
    for (const auto& c : cases) {
        http.EnqueueAnswer(204);
        auto remove = store->DeleteAsync(c.key);
        Completed(remove);
        EXPECT_EQ(http.LastRequest().url, "http://127.0.0.1:9/cloud/items/" + c.segment) << c.key;
    }
}

TEST_F(BackendCloudKeyValueStoreTest, RefusedTokenIsRenewedOnceThroughTheSession) {
    SignIn("access-1");
    http.EnqueueAnswer(401, R"({"error":"invalid_token"})");
    http.EnqueueAnswer(200, SignInAnswer("access-2"));
    http.EnqueueAnswer(200, R"({"value":"v"})");
    auto load = store->LoadAsync({"k"});
    EXPECT_EQ(Completed(load).at("k"), "v");

    const auto requests = http.Requests();
    // The four are the sign-in, the refused GET, the renewal with the session token and the
    // repeated GET with the new access token.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(nlohmann::json::parse(requests[2].body), (nlohmann::json{{"sessionToken", "session"}}));
    EXPECT_EQ(Calls()[3], "GET http://127.0.0.1:9/cloud/items/k [bearer access-2]");
    EXPECT_EQ(platform->AccessToken(), "access-2");

    // Refused again after a renewal: that is the answer, not a loop.
    http.EnqueueAnswer(401, "{}");
    http.EnqueueAnswer(200, SignInAnswer("access-3"));
    http.EnqueueAnswer(401, "{}");
    auto again = store->LoadAsync({"k"});
    EXPECT_THROW(Completed(again), RequestFailedException);
    // Four earlier requests plus GET, renewal and GET make seven; another round would have added
    // more.
    EXPECT_EQ(http.RequestCount(), 7u);
}

TEST_F(BackendCloudKeyValueStoreTest, ExpiredTokenIsRenewedBeforeTheCall) {
    SignIn("access-1");
    // Exactly the lifetime given in the sign-in answer, so the token must count as expired at the
    // boundary already. No 401 is queued, so the clock alone causes the renewal.
    now += 3600s;
    http.EnqueueAnswer(200, SignInAnswer("access-2"));
    http.EnqueueAnswer(204);
    auto save = store->SaveAsync({{"k", "v"}});
    Completed(save);
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], "POST http://127.0.0.1:9/auth/anonymous");
    EXPECT_EQ(calls[2], "PUT http://127.0.0.1:9/cloud/items/k [bearer access-2]");
}

TEST_F(BackendCloudKeyValueStoreTest, RefusedRenewalRaisesExpiredAndFailsTheCall) {
    SignIn();
    now += 2h;
    http.EnqueueAnswer(401, R"({"error":"invalid_session"})");
    auto load = store->LoadAsync({"k"});
    EXPECT_THROW(Completed(load), RequestFailedException);
    EXPECT_EQ(expired, 1);
    // The sign-in and the refused renewal: the GET itself is not sent without a valid token.
    EXPECT_EQ(http.RequestCount(), 2u);
}

TEST_F(BackendCloudKeyValueStoreTest, FailuresBecomeRequestFailedWithoutQuotingValuesOrTokens) {
    SignIn("secret-access");
    // The three cases take different paths: a JSON error body adds its message after the status, a
    // body that is not JSON is dropped, and a transport error gets a prefix of its own. Comparing
    // the whole text also proves that neither the saved value nor the token is in it.
    const struct {
        FakeHttpClient::Outcome outcome;
        std::string message;
    } cases[] = {
        {FakeHttpClient::Outcome::Answer(500, R"({"error":"internal_error","message":"Broken."})"),
         "Cloud save failed: HTTP/1.1 500: Broken."},
        {FakeHttpClient::Outcome::Answer(413, "too big"), "Cloud save failed: HTTP/1.1 413"},
        {FakeHttpClient::Outcome::Error(HttpErrorKind::Network, "GET x: refused"),
         "The request to the backend failed: GET x: refused"},
    };
    for (const auto& c : cases) {
        http.Enqueue(c.outcome);
        auto save = store->SaveAsync({{"k", "secret-value"}});
        try {
            Completed(save);
            ADD_FAILURE() << "succeeded: " << c.message;
        } catch (const RequestFailedException& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    // A number under "value" is not turned into the text "5"; the load fails as malformed.
    http.EnqueueAnswer(200, R"({"value": 5})");
    auto load = store->LoadAsync({"k"});
    try {
        Completed(load);
        ADD_FAILURE() << "a malformed answer was accepted";
    } catch (const RequestFailedException& error) {
        EXPECT_EQ(std::string(error.what()), "Cloud load failed: the backend's answer is malformed.");
    }
}

// The store does not sign in by itself: without a session the call fails before the HTTP client is
// asked, hence the count of zero.
TEST_F(BackendCloudKeyValueStoreTest, UseBeforeSignInFailsWithoutARequest) {
    auto load = store->LoadAsync({"k"});
    EXPECT_THROW(Completed(load), RequestFailedException);
    EXPECT_EQ(http.RequestCount(), 0u);
}

}  // namespace
}  // namespace companion
