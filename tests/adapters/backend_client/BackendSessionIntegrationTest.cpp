// The backend client against the real companion-backend, run in-process on loopback, over the real
// libcurl client.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "adapters/backend_client/BackendAuthenticationPlatform.h"
#include "adapters/backend_client/BackendCloudKeyValueStore.h"
#include "adapters/curl/CurlHttpClient.h"
#include "backend/BackendServer.h"
#include "platform/async/MainThread.h"
#include "platform/async/ThreadPool.h"
#include "platform/log/Log.h"
#include "platform/services/AuthenticationErrors.h"
#include "tests/support/MainThreadPump.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

using namespace std::chrono_literals;

// The backend and the token file belong to the fixture and outlive an App, so making a second App
// within a test acts as a restart of the client against the same server.
class BackendSessionIntegrationTest : public ::testing::Test {
protected:
    // One start of the app: a session over the token file, its platform and store.
    struct App {
        std::shared_ptr<BackendSession> session;
        std::unique_ptr<BackendAuthenticationPlatform> platform;
        std::unique_ptr<BackendCloudKeyValueStore> store;
    };

    void SetUp() override {
        MainThread::BindCurrentThread();
        MainThread::Clear();
        BackendOptions options;
        options.databasePath = directory.Path() / "backend.db";
        options.clock = [this] { return backendNow.load(); };
        options.threadCount = 4;
        // The port is known only once the backend runs, so Start() can build its base URL only
        // after this.
        port = backend.Start(options);
    }
    // The client goes first (members die in reverse order), so the backend's stop finds no
    // keep-alive connection to wait for.
    void TearDown() override { MainThread::Clear(); }

    // The client gets no clock of its own here, so moving backendNow leaves its idea of the expiry
    // unchanged. The "data" directory does not exist at first and has to be created when the token
    // is saved. The platform is initialized before the App is handed out, so a test can sign in
    // right away.
    App Start() {
        BackendClientOptions options;
        options.baseUrl = "http://127.0.0.1:" + std::to_string(port);
        options.sessionTokenFile = directory.Path() / "data" / "session-token";
        App app;
        app.session = BackendSession::Create(http, options);
        app.platform = std::make_unique<BackendAuthenticationPlatform>(app.session);
        app.store = std::make_unique<BackendCloudKeyValueStore>(app.session);
        Await(app.platform->InitializeAsync());
        return app;
    }

    // Pumps the main thread while it waits, because the work happens on other threads and its
    // completion may need this one. A call still pending after 20 seconds throws, so the test
    // fails and does not hang. A failed task rethrows its exception from Get.
    template <class T>
    T Await(Task<T> task) {
        if (!MainThreadPump::RunUntil([&] { return task.IsReady(); }, 20s)) throw std::runtime_error("the call hung");
        return std::move(task).Get();
    }

    TemporaryDirectory directory;
    // Atomic because the backend reads it through its clock callback, possibly on its own threads,
    // while the test moves it.
    std::atomic<std::chrono::system_clock::time_point> backendNow{std::chrono::system_clock::now()};
    BackendServer backend;
    int port = 0;
    // Declared before the HTTP client that is built on it, so it is also destroyed after that
    // client.
    ThreadPool pool{2};
    CurlHttpClient http{pool};
};

TEST_F(BackendSessionIntegrationTest, SamePlayerAndItsItemsComeBackOnTheNextStart) {
    const std::map<std::string, std::string> items = {
        {"_playerBotConfiguration", R"({"BotName":"Ana","Language":"Română"})"},
        {"a/b", "slash"},
        {"../x", "dots"},
        {"%2F", "escaped"},
        {"q?x=1#f", "query-like"},
    };
    // Kept outside the block below: the first App ends with the block, so the second can learn of
    // the player only from the token file and the backend.
    std::string playerId;
    {
        auto app = Start();
        Await(app.platform->SignInAnonymouslyAsync({}));
        playerId = app.platform->PlayerId().value();
        Await(app.store->SaveAsync(items));
        Await(app.store->SaveAsync({{"gone", "soon"}}));
        Await(app.store->DeleteAsync("gone"));
    }
    auto app = Start();
    // With account creation turned off, this succeeds only by resuming the stored session, so the
    // same player has to come back.
    Await(app.platform->SignInAnonymouslyAsync({.CreateAccount = false}));
    EXPECT_EQ(app.platform->PlayerId(), playerId);

    // Neither a deleted key nor one that was never saved may show up, so the load still has to
    // equal the saved items exactly.
    std::set<std::string> keys = {"gone", "never-saved"};
    for (const auto& [key, value] : items) keys.insert(key);
    EXPECT_EQ(Await(app.store->LoadAsync(keys)), items);
}

TEST_F(BackendSessionIntegrationTest, AnotherPlayerSeesNoneOfTheItems) {
    {
        auto app = Start();
        Await(app.platform->SignInAnonymouslyAsync({}));
        Await(app.store->SaveAsync({{"k", "mine"}}));
    }
    // Without the token file the next start has no session to resume and becomes a new player. The
    // backend and its database stay the same, so an empty load of "k" shows that items are kept
    // per player.
    std::filesystem::remove(directory.Path() / "data" / "session-token");
    auto other = Start();
    Await(other.platform->SignInAnonymouslyAsync({}));
    EXPECT_TRUE(Await(other.store->LoadAsync({"k"})).empty());
}

TEST_F(BackendSessionIntegrationTest, ExpiredAccessTokenIsRenewedAgainstTheBackend) {
    auto app = Start();
    Await(app.platform->SignInAnonymouslyAsync({}));
    const auto before = app.platform->AccessToken();
    Await(app.store->SaveAsync({{"k", "v"}}));

    // Only the backend's clock moves: the client learns of the expiry from the 401.
    backendNow = backendNow.load() + 2h;
    // One load covers the refusal, the renewal with the session token and the repeated request;
    // the caller sees only the value. Two hours end the access token but not the session.
    EXPECT_EQ(Await(app.store->LoadAsync({"k"})).at("k"), "v");
    EXPECT_NE(app.platform->AccessToken(), before);
}

// The token handed out for requests sent elsewhere (the chat turn, the configuration download):
// kept while valid, renewed when the backend refused it, and a renewal another request already made
// is not repeated.
TEST_F(BackendSessionIntegrationTest, ARefusedTokenHandedOutForOtherRequestsIsRenewedOnce) {
    auto app = Start();
    Await(app.platform->SignInAnonymouslyAsync({}));
    // The argument is the token that was refused elsewhere; nullopt means none was, so the current
    // token comes back unchanged on both calls.
    const std::string first = Await(app.platform->GetAccessTokenAsync(std::nullopt));
    EXPECT_EQ(first, app.platform->AccessToken());
    EXPECT_EQ(Await(app.platform->GetAccessTokenAsync(std::nullopt)), first);

    backendNow = backendNow.load() + 2h;
    const std::string renewed = Await(app.platform->GetAccessTokenAsync(first));
    EXPECT_NE(renewed, first);
    // The refused token is no longer the current one, so the current one is the answer. Renewing
    // again would have given a third token and failed the comparison.
    EXPECT_EQ(Await(app.platform->GetAccessTokenAsync(first)), renewed);
    // An empty result without an exception shows that the backend accepts the renewed token.
    EXPECT_EQ(Await(app.store->LoadAsync({"k"})).size(), 0u);
}

TEST_F(BackendSessionIntegrationTest, NeitherTokenReachesAnyLogLine) {
    LogCapture log;
    std::vector<std::string> secrets;
    // Collects the current access token and the session token on disk. It is called again after a
    // renewal or a new sign-in, because those replace tokens and the older ones must stay out of
    // the log too.
    auto remember = [&](const App& app) {
        if (auto token = app.platform->AccessToken()) secrets.push_back(*token);
        if (auto stored = SessionTokenFile(directory.Path() / "data" / "session-token").Load())
            secrets.push_back(*stored);
    };
    {
        auto app = Start();
        // Declared after the App, so it ends before the platform whose event it listens to. Its
        // line also gives the capture something to hold.
        const Subscription subscription1 =
            app.platform->SignedIn.Subscribe([&] { Log::App("PlayerID: " + app.platform->PlayerId().value_or("")); });
        Await(app.platform->SignInAnonymouslyAsync({}));
        remember(app);
        Await(app.store->SaveAsync({{"k", "v"}}));
        Await(app.store->LoadAsync({"k", "missing"}));
        Await(app.store->DeleteAsync("k"));
        // A failure as a component would log it: the backend refuses a value over 1 MiB.
        try {
            // Two MiB, twice the limit, so the refusal is certain, and the exception's text goes
            // through the log like any other.
            Await(app.store->SaveAsync({{"big", std::string(2 * 1024 * 1024, 'x')}}));
            ADD_FAILURE() << "an oversized value was accepted";
        } catch (const RequestFailedException&) {
            Log::Exception(std::current_exception());
        }
    }
    {
        auto app = Start();
        Await(app.platform->SignInAnonymouslyAsync({}));
        remember(app);
        backendNow = backendNow.load() + 2h;
        Await(app.store->LoadAsync({"k"}));
        remember(app);
        // A session the backend no longer knows: refused, then a new player.
        backendNow = backendNow.load() + std::chrono::hours(24 * 365);
        try {
            Await(app.store->LoadAsync({"k"}));
            ADD_FAILURE() << "an expired session was accepted";
        } catch (const RequestFailedException&) {
            Log::Exception(std::current_exception());
        }
        Await(app.platform->SignInAnonymouslyAsync({}));
        remember(app);
    }

    // Four calls of remember add at most two entries each, eight in total with repeats. The lower
    // bound keeps the search below from passing merely because few or no tokens were collected.
    ASSERT_GE(secrets.size(), 5u);
    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty()) << "the test must see the log";
    for (const auto& line : lines) {
        for (const auto& secret : secrets) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    }
}

}  // namespace
}  // namespace companion
