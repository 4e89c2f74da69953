// A typed question through the real stack: the libcurl client, companion-backend on loopback with
// its built-in responder, the configuration manager's download, ChatGenerator and OpenAI.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "adapters/curl/CurlHttpClient.h"
#include "backend/BackendOptions.h"
#include "backend/BackendServer.h"
#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "config/UserAutheticationService.h"
#include "conversation/ChatGenerator.h"
#include "conversation/OpenAI.h"
#include "platform/async/MainThread.h"
#include "platform/async/ThreadPool.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Settings.h"
#include "platform/json/Json.h"
#include "tests/doubles/FakeAuthenticationPlatform.h"
#include "tests/doubles/FakeGameServicesSignIn.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;

// This limit applies to each wait separately: one blocking HTTP wait in SignIn and one FramesUntil
// call. A test with several waits can therefore run longer than 20 seconds before it fails.
constexpr std::chrono::seconds kBound{20};

class OpenAIEndToEndTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the server can take its database path
    // from the temporary directory. Start returns the port, and the address made from it goes into
    // a static field that the rest of the test reads.
    OpenAIEndToEndTest() {
        BackendOptions options;
        options.databasePath = backendDirectory.Path() / "backend.db";
        options.threadCount = 4;
        const int port = server.Start(options);
        ConfigurationManager::BackendServerUrl = "http://127.0.0.1:" + std::to_string(port);
    }
    // The backend address is static and would outlive the fixture, so it is cleared for the next
    // test in the process. This body runs before the members are destroyed, so the server, the
    // pool and the scene still exist here.
    ~OpenAIEndToEndTest() override {
        ConfigurationManager::BackendServerUrl.clear();
        MainThread::Clear();
    }

    // Runs frames until the condition holds or the real-time bound passes.
    bool FramesUntil(const std::function<bool()>& condition) {
        // Two clocks are at work: the deadline is real time, while the scene sees only the manual
        // clock, 20 ms further on each pass. A condition that already holds returns true without
        // running a frame.
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            clock.Advance(std::chrono::milliseconds(20));
            loop.Step();
        }
        return true;
    }

    // Blocks on the exchange without stepping frames. The checks are EXPECT, not ASSERT, because a
    // fatal googletest assertion needs a function that returns void. A reply without accessToken
    // makes at() throw, which fails the test.
    std::string SignIn() {
        HttpRequest request;
        request.method = "POST";
        request.url = ConfigurationManager::BackendServerUrl + "/auth/anonymous";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = "{}";
        auto exchange = http.Send(std::move(request));
        EXPECT_TRUE(exchange.Wait(kBound));
        const HttpResponse& response = exchange.Result();
        EXPECT_EQ(response.status, 200) << response.body;
        return nlohmann::json::parse(response.body).at("accessToken").get<std::string>();
    }

    // First: the settings store checks that it is made on the main thread.
    struct MainThreadBinding {
        MainThreadBinding() {
            MainThread::BindCurrentThread();
            MainThread::Clear();
        }
    } binding;
    // Members are destroyed in reverse order, so the server goes before the directory that holds
    // its database, and the HTTP client before the pool it was given. Keep this order when adding
    // members.
    TemporaryDirectory backendDirectory;
    TemporaryDirectory appDirectory;
    BackendServer server;
    ThreadPool pool{2};
    CurlHttpClient http{pool};
    Settings settings{appDirectory.Path()};
    FakeAuthenticationPlatform platform;
    FakeGameServicesSignIn gameServices;
    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
};

TEST_F(OpenAIEndToEndTest, TypedQuestionGetsAnAnswerAndTheHistoryIsStored) {
    platform.SetAccessToken(SignIn());

    auto& authObject = scene.CreateObject("Authentication");
    // The object stays inactive for the whole test; the OpenAI component still reaches the service
    // through the pointer set below.
    authObject.SetActive(false);
    auto& auth = authObject.AddComponent<UserAutheticationService>(platform, gameServices, settings);
    auto& connectivity = scene.CreateObject("Connectivity").AddComponent<CheckInternetConnectionService>(http);
    // The probe is aimed at the loopback backend, so a connectivity check does not leave the
    // machine.
    connectivity.ProbeAddress = ConfigurationManager::BackendServerUrl + "/oauth2/v3/certs";
    auto& manager = scene.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(http);
    manager.UserAutheticationService = &auth;
    auto& chatObject = scene.CreateObject("Chat");
    auto& generator = chatObject.AddComponent<ChatGenerator>(settings);
    generator.Configuration = &manager;
    auto& openAi = chatObject.AddComponent<OpenAI>(http);
    openAi.ChatGenerator = &generator;
    openAi.Configuration = &manager;
    openAi.UserAutheticationService = &auth;
    openAi.CheckInternetConnectionService = &connectivity;
    std::vector<ChatResponse> raised;
    const Subscription subscription1 =
        openAi.OnOpenAiResponse.Subscribe([&](const ChatResponse& response) { raised.push_back(response); });

    // The first frame runs only after the components' pointers have been set.
    loop.Step();
    manager.DownloadApplicationConfiguration(*platform.AccessToken());
    ASSERT_TRUE(FramesUntil([&] { return manager.ApplicationServerConfigurationReady(); }));
    // The profile is needed before the first question, since a turn without one cannot build its
    // request. PlayerName also supplies the "Ana: " in front of the stored questions.
    auto profile = std::make_shared<PlayerBotConfiguration>();
    profile->BotName = "Max";
    profile->PlayerName = "Ana";
    profile->Language = "English";
    manager.SetPlayerBotConfiguration(profile);

    // Each turn finishes before the next starts, so the second question is reliably pair 1 of the
    // history.
    for (const char* question : {"hello there", "tell me a joke"}) {
        Task<OpenAiResponse> turn = openAi.GetChatAnswer(question);
        ASSERT_TRUE(FramesUntil([&] { return turn.IsReady(); }));
        const OpenAiResponse answer = std::move(turn).Result();
        EXPECT_FALSE(answer.responseContent.empty()) << question;
        // The feeling the backend named is the one the turn reports.
        ASSERT_FALSE(raised.empty());
        // A substring is enough because the raised feeling is free text, while the turn reports
        // the one value found in it.
        EXPECT_THAT(raised.back().feeling, HasSubstr(std::string(FeelingName(answer.responseFeeling))));
    }
    EXPECT_EQ(openAi.SuccessiveTimeOutCount(), 0);
    // 25 seconds is the timeout with no errors counted; a timeout on the first question would have
    // made this 27.
    EXPECT_EQ(openAi.GetLastTimeout(), 25);
    const ChatData history = generator.PreviousChats();
    ASSERT_THAT(history.chatMessagePairs, SizeIs(2));
    EXPECT_EQ(history.chatMessagePairs[1].Question.content, "Ana: tell me a joke");
    // Only as many characters as the history kept are compared, so a stored answer may be a
    // shortened beginning of the raised one.
    EXPECT_EQ(history.chatMessagePairs[1].Answer.content,
              raised.back().content.substr(0, history.chatMessagePairs[1].Answer.content.size()));

    // Quitting comes before the second store is opened, so that what is saved on quitting can be
    // read back.
    loop.NotifyApplicationQuit();
    // Read back by a second store on the same directory, as the next run would.
    Settings reopened(appDirectory.Path());
    const ChatData stored = Json::Read<ChatData>(reopened.GetString("previousChats"));
    ASSERT_THAT(stored.chatMessagePairs, SizeIs(2));
    EXPECT_EQ(stored.chatMessagePairs[0].Question.content, history.chatMessagePairs[0].Question.content);
    EXPECT_EQ(stored.chatMessagePairs[1].Answer.content, history.chatMessagePairs[1].Answer.content);
    EXPECT_EQ(stored.language, "English");
    EXPECT_EQ(stored.quotedCharacter, "None");
}

}  // namespace
}  // namespace companion
