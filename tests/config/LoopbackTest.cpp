// The connectivity probe and the configuration request on the real HTTP client, against a
// loopback server: what the time-out and the query encoding do on the wire.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "adapters/curl/CurlHttpClient.h"
#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "config/GeoCountry.h"
#include "config/UserAutheticationService.h"
#include "platform/async/ThreadPool.h"
#include "platform/engine/Settings.h"
#include "platform/log/Log.h"
#include "tests/config/ComponentTestSupport.h"
#include "tests/doubles/FakeAuthenticationPlatform.h"
#include "tests/doubles/FakeGameServicesSignIn.h"
#include "tests/support/LoopbackHttpServer.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using testing::SceneHarness;
using testing::TemporaryDirectory;

// Builds an answer from a body alone and leaves the other fields, such as the delay, at their
// defaults.
LoopbackHttpServer::Answer Body(std::string body) {
    LoopbackHttpServer::Answer answer;
    answer.body = std::move(body);
    return answer;
}

// Runs the connectivity service on a real client and server, and collects each result it reports
// in `answers`.
class CheckInternetConnectionServiceLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = &harness.CreateObject("NoInternetConnectionScreen");
        // Hidden at the start, so a visible panel later can only be the service's doing.
        panel->SetActive(false);
        service = &harness.CreateObject("Connectivity").AddComponent<CheckInternetConnectionService>(http);
        service->NoInternetConnectionScreen = panel;
        // Set after the server exists, because its base URL is known only then, and before the
        // first frame starts the scene.
        service->ProbeAddress = server.BaseUrl() + "/oauth2/v3/certs";
        subscriptions.push_back(service->OnCheckInternetConnectionEvent.Subscribe(
            [this](bool connected) { answers.push_back(connected); }));
        harness.Frame();
    }

    LogCapture log;
    LoopbackHttpServer server;
    // The client is built on this pool, so the pool is declared first and outlives it.
    ThreadPool completions{1};
    CurlHttpClient http{completions};
    SceneHarness harness;
    SceneObject* panel = nullptr;
    CheckInternetConnectionService* service = nullptr;
    std::vector<bool> answers;
    std::vector<Subscription> subscriptions;  // last, so they end first
};

TEST_F(CheckInternetConnectionServiceLoopbackTest, AServerAnsweringAfterOneAndAHalfSecondsMeansNoConnection) {
    LoopbackHttpServer::Answer slow;
    slow.body = R"({"keys":[]})";
    // Half a second longer than the probe waits, so the answer is valid but comes too late.
    slow.delay = std::chrono::milliseconds(1500);
    server.Handle("GET", "/oauth2/v3/certs", [slow](const LoopbackHttpServer::Request&) { return slow; });

    const auto started = std::chrono::steady_clock::now();
    service->StartCheckInternetConnection();
    // Sockets and time-outs run on the real clock, so the harness waits in real time here instead
    // of stepping scene time. The wait ends with the first reported result.
    ASSERT_TRUE(harness.RunUntilRealTime([this] { return !answers.empty(); }));
    const auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_THAT(answers, ElementsAre(false));
    EXPECT_TRUE(panel->ActiveSelf());
    // The limit lies between the two possible endings: giving up at about 1000 ms passes, while
    // waiting for the answer at 1500 ms fails. That leaves some 450 ms of slack for a slow
    // machine.
    EXPECT_LT(waited, std::chrono::milliseconds(1450)) << "the probe gave up at its one-second time-out";
}

TEST_F(CheckInternetConnectionServiceLoopbackTest, AQuickAnswerMeansConnected) {
    // The same path and body as in the slow case but without the delay, which shows that the delay
    // alone caused the other result.
    server.Handle("GET", "/oauth2/v3/certs", [](const LoopbackHttpServer::Request&) { return Body(R"({"keys":[]})"); });
    service->StartCheckInternetConnection();
    ASSERT_TRUE(harness.RunUntilRealTime([this] { return !answers.empty(); }));
    EXPECT_THAT(answers, ElementsAre(true));
    EXPECT_FALSE(panel->ActiveSelf());
}

// Follows the stored country and continent through the geo component and the manager to the
// request the server receives. Each case uses a character that has a meaning in a URL or may not
// appear there raw.
TEST(ConfigurationManagerLoopbackTest, CountriesTravelPercentEncodedAsOneValueEach) {
    struct Case {
        const char* country;
        const char* continent;
        const char* encodedCountry;
    };
    // A raw "&" would end the value after "Bosnia ", and a raw "#" would start a fragment and cut
    // off the rest of the query. Encoded, "No #1" travels as "No%20%231": %20 for the space and
    // %23 for the hash.
    for (const Case& c : {Case{"United States", "America", "United%20States"},
                          Case{"Bosnia & Herzegovina", "Europe", "Bosnia%20%26%20Herzegovina"},
                          Case{"a=b", "Europe", "a%3Db"}, Case{"No #1", "Asia", "No%20%231"}}) {
        SCOPED_TRACE(c.country);
        testing::MainThreadBinding mainThread;
        LogCapture log;
        TemporaryDirectory directory;
        Settings settings(directory.Path());
        // Stored before the geo component is created, so that it starts with these values.
        settings.SetString("UserCountry", c.country);
        settings.SetString("Continent", c.continent);
        LoopbackHttpServer server;
        // A refused lookup leaves the stored values in place, so the case's own country and
        // continent are the ones sent on.
        server.Handle("GET", "/json", [](const LoopbackHttpServer::Request&) { return Body(R"({"status":"fail"})"); });
        server.Handle("GET", "/ApplicationState", [](const LoopbackHttpServer::Request&) {
            return Body(R"({"CognitiveConfiguration":{"CognitiveRegion":"r"}})");
        });
        ThreadPool completions(1);
        CurlHttpClient http(completions);
        FakeAuthenticationPlatform platform;
        platform.SetAccessToken("loopback-token");
        FakeGameServicesSignIn gameServices;
        SceneHarness harness;
        auto& authObject = harness.CreateObject("Authentication");
        // The object is switched off, and the test raises the success event by hand further down
        // to stand for a finished sign-in.
        authObject.SetActive(false);
        auto& auth = authObject.AddComponent<UserAutheticationService>(platform, gameServices, settings);
        auto& geo = harness.CreateObject("GeoCountry").AddComponent<GeoCountry>(http, settings);
        geo.GeolocationEndpoint = server.BaseUrl() + "/json";
        auto& manager = harness.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(http);
        manager.UserAutheticationService = &auth;
        manager.GeoCountry = &geo;
        // A static member, so it is shared between cases; each one overwrites it with the address
        // of its own server.
        ConfigurationManager::BackendServerUrl = server.BaseUrl();
        harness.Frame();

        // This event sets off the configuration request, which takes its bearer token from the
        // fake platform through the authentication service.
        auth.OnAuthenticationSuccededEvent.Raise();
        ASSERT_TRUE(harness.RunUntilRealTime([&] { return manager.ApplicationServerConfigurationReady(); }));
        ConfigurationManager::BackendServerUrl.clear();

        std::vector<LoopbackHttpServer::Request> backendRequests;
        // The server has also recorded the geo lookup on /json, so only the configuration requests
        // are kept before counting.
        for (const auto& request : server.Requests()) {
            if (request.path == "/ApplicationState") backendRequests.push_back(request);
        }
        ASSERT_EQ(backendRequests.size(), 1u);
        const auto& request = backendRequests[0];
        // Compares the target as it came over the wire, before any decoding. The query checks
        // below then confirm that decoding gives back the original text.
        EXPECT_EQ(request.target,
                  std::string("/ApplicationState?country=") + c.encodedCountry + "&continent=" + c.continent);
        // An unencoded "&" in "Bosnia & Herzegovina" would show up here as a third parameter.
        EXPECT_EQ(request.query.size(), 2u);
        EXPECT_EQ(request.QueryValue("country"), c.country);
        EXPECT_EQ(request.QueryValue("continent"), c.continent);
        EXPECT_EQ(request.Header("Authorization"), "bearer loopback-token");
        EXPECT_EQ(manager.ApplicationServerConfiguration()->CognitiveConfiguration.CognitiveRegion, "r");
    }
}

}  // namespace
}  // namespace companion
