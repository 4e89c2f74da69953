/*
 * Checks what ConfigurationManager sends, stores, logs and raises, with HTTP, sign-in and game
 * time all under the test's control. A test scripts the backend's answers, loads the scene with
 * one frame, raises the signed-in event and runs frames until the download has succeeded or
 * failed. The scene records backend requests with their game times, and the assertions compare
 * these with the expected headers and pauses. Answers are taken from the script in order and an
 * empty script means a 500, so the script's length decides when failures begin. The last tests
 * cover the companion profile and need no sign-in.
 */
#include "config/ConfigurationManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/CheckInternetConnectionService.h"
#include "config/GeoCountry.h"
#include "config/UserAutheticationService.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/Button.h"
#include "platform/log/Log.h"
#include "tests/config/ComponentTestSupport.h"
#include "tests/doubles/FakeAuthenticationPlatform.h"
#include "tests/doubles/FakeGameServicesSignIn.h"
#include "tests/doubles/FakeHttpClient.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using testing::SceneHarness;
using testing::TemporaryDirectory;
using Outcome = FakeHttpClient::Outcome;

constexpr const char* kBackend = "https://backend.test";
constexpr const char* kGeoEndpoint = "http://geo.test/json";
constexpr const char* kProbe = "https://probe.test/oauth2/v3/certs";

// Builds a complete response body in which just the region varies, so a test can tell which
// download's record was stored. The region is pasted in unescaped and must not hold a quote or a
// backslash.
std::string Configuration(const std::string& region) {
    return R"({"OpenAiConfiguration":{"OpenAiModel":"gpt","OpenAiMaxTokens":256,"OpenAiTemperature":0.7,"OpenAiKey":""},)"
           R"("CognitiveConfiguration":{"CognitiveRegion":")" +
           region +
           R"(","CognitiveApiKey":"k"},)"
           R"("ChatConfigurations":{"ChatConfiguration":{"AvailableCharacters":["Yoda"]}},)"
           R"("AplicationSettings":{"MaximumRecordedQuestionInSeconds":20,"NumberOfSavedQuestions":5}})";
}

// The start-up services around the manager: a sign-in service whose object stays inactive (so the
// test raises its signed-in event), a country lookup whose answer the test picks, and a backend
// whose answers the test scripts.
class ManagerScene {
public:
    explicit ManagerScene(std::optional<std::pair<std::string, std::string>> storedRegion = {}) {
        ConfigurationManager::BackendServerUrl = kBackend;
        if (storedRegion) {
            settings.SetString("UserCountry", storedRegion->first);
            settings.SetString("Continent", storedRegion->second);
        }
        // Reads geoAnswer and probeAnswer when it runs, so a test may change them after
        // construction. The lambda holds this, so the scene must stay where it was built.
        http.SetResponder([this](const HttpRequest& request) {
            if (request.url == kGeoEndpoint) return geoAnswer;
            if (request.url == kProbe) return probeAnswer;
            backendRequests.push_back(request);
            requestTimes.push_back(harness.GameTime());
            // Running out of script is how tests get lasting failure: one scripted 200 followed by
            // a second download gives three 500s.
            if (backendScript.empty()) return Outcome::Answer(500);
            Outcome next = backendScript.front();
            backendScript.pop_front();
            return next;
        });

        auto& authObject = harness.CreateObject("Authentication");
        // Made inactive before the service is added, so the service does not start a sign-in of
        // its own; one test activates the object later to run the real chain.
        authObject.SetActive(false);
        auth = &authObject.AddComponent<UserAutheticationService>(platform, gameServices, settings);
        geo = &harness.CreateObject("GeoCountry").AddComponent<GeoCountry>(http, settings);
        geo->GeolocationEndpoint = kGeoEndpoint;
        manager = &harness.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(http);
        manager->UserAutheticationService = auth;
        manager->GeoCountry = geo;
        subscriptions.push_back(manager->OnApplicationServerConfigurationReady.Subscribe([this] { ++readyEvents; }));
        subscriptions.push_back(manager->OnBotConfigurationChangedEvent.Subscribe([this] { ++profileEvents; }));
    }
    // The URL is static and outlives the scene, so it is cleared to keep one test's backend from
    // reaching the next.
    ~ManagerScene() { ConfigurationManager::BackendServerUrl.clear(); }

    void Load() { harness.Frame(); }
    void SignIn(const std::string& token) {
        // The token must be in place before the event, because the download that the event starts
        // asks for it.
        platform.SetAccessToken(token);
        auth->OnAuthenticationSuccededEvent.Raise();
    }
    // Long enough for three attempts and their pauses.
    void FinishDownload() { harness.RunFor(2.0, 0.05); }

    // The connectivity monitor with its panel and Retry button, wired to the manager; before Load.
    void AddConnectivityMonitor() {
        panel = &harness.CreateObject("NoInternetConnectionScreen");
        retry = &harness.CreateObject("Retry", panel).AddComponent<Button>();
        panel->SetActive(false);
        connectivity = &harness.CreateObject("Connectivity").AddComponent<CheckInternetConnectionService>(http);
        connectivity->NoInternetConnectionScreen = panel;
        connectivity->ProbeAddress = kProbe;
        manager->CheckInternetConnectionService = connectivity;
    }
    // The game time of the backend requests from `from` on.
    std::vector<double> RequestTimesFrom(double from) const {
        std::vector<double> times;
        for (double time : requestTimes) {
            // Inclusive, because a request may go out at the very game time the test noted, before
            // the clock moves on.
            if (time >= from) times.push_back(time);
        }
        return times;
    }

    // Members are built top to bottom and destroyed in reverse. The binding comes first because
    // the settings check their thread, and the fakes come before the harness so that the
    // components, which hold references to them, are gone before the fakes are.
    testing::MainThreadBinding mainThread;
    TemporaryDirectory directory;
    Settings settings{directory.Path()};
    FakeHttpClient http;
    FakeAuthenticationPlatform platform;
    FakeGameServicesSignIn gameServices;
    SceneHarness harness;
    UserAutheticationService* auth = nullptr;
    GeoCountry* geo = nullptr;
    ConfigurationManager* manager = nullptr;
    CheckInternetConnectionService* connectivity = nullptr;
    SceneObject* panel = nullptr;
    Button* retry = nullptr;

    Outcome probeAnswer = Outcome::Answer(200);
    // The lookup fails by default, so the region in a request comes from the stored settings
    // unless a test supplies an answer.
    Outcome geoAnswer = Outcome::Error(HttpErrorKind::Network, "geolocation unreachable");
    std::deque<Outcome> backendScript;
    std::vector<HttpRequest> backendRequests;
    std::vector<double> requestTimes;
    int readyEvents = 0;
    int profileEvents = 0;
    std::vector<Subscription> subscriptions;  // last, so they end first
};

class ConfigurationManagerTest : public ::testing::Test {
protected:
    LogCapture log;
    ManagerScene world{std::make_pair(std::string("Romania"), std::string("Europe"))};
};

TEST_F(ConfigurationManagerTest, TheRequestCarriesRegionHeadersAndBearerToken) {
    world.backendScript.push_back(Outcome::Answer(200, Configuration("westeurope")));
    world.Load();
    world.SignIn("token-1");
    world.FinishDownload();

    ASSERT_EQ(world.backendRequests.size(), 1u);
    const HttpRequest& request = world.backendRequests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, "https://backend.test/ApplicationState");
    EXPECT_THAT(request.query, ElementsAre(Pair("country", "Romania"), Pair("continent", "Europe")));
    EXPECT_THAT(request.headers, ElementsAre(Pair("Content-Type", "application/json"), Pair("accept", "text/plain"),
                                             Pair("Authorization", "bearer token-1")));
    EXPECT_EQ(request.body, "");
    EXPECT_FALSE(request.timeout.has_value());
    // The token may travel in the header but must not appear in any captured log line.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("token-1"), std::string::npos) << line.text;
}

// The pair is sent whole or not at all: Romania with an empty continent sends Unkown twice, not a
// half-known region. That spelling is the value the request must carry, so it is matched letter
// for letter. The later cases hold characters with a meaning in a URL, such as & = and #, which
// must reach the request unchanged.
TEST(ConfigurationManagerRegionTest, EitherValueEmptySendsUnkownForBoth) {
    struct Case {
        const char* country;
        const char* continent;
        const char* sentCountry;
        const char* sentContinent;
    };
    for (const Case& c : {Case{"Romania", "Europe", "Romania", "Europe"}, Case{"Romania", "", "Unkown", "Unkown"},
                          Case{"", "Europe", "Unkown", "Unkown"}, Case{"", "", "Unkown", "Unkown"},
                          Case{"United States", "America", "United States", "America"},
                          Case{"Bosnia & Herzegovina", "Europe", "Bosnia & Herzegovina", "Europe"},
                          Case{"a=b", "#top", "a=b", "#top"}}) {
        SCOPED_TRACE(std::string(c.country) + "/" + c.continent);
        LogCapture log;
        ManagerScene world{std::make_pair(std::string(c.country), std::string(c.continent))};
        world.Load();
        world.SignIn("token");
        world.harness.Frame();
        ASSERT_FALSE(world.backendRequests.empty());
        // Raw values, one pair each: the HTTP layer encodes them, so none can add a parameter.
        EXPECT_THAT(world.backendRequests[0].query,
                    ElementsAre(Pair("country", c.sentCountry), Pair("continent", c.sentContinent)));
    }
}

TEST(ConfigurationManagerRegionTest, WithoutACountryLookupTheQueryIsUnkown) {
    LogCapture log;
    ManagerScene world;
    world.manager->GeoCountry = nullptr;
    world.Load();
    world.SignIn("token");
    world.harness.Frame();
    ASSERT_FALSE(world.backendRequests.empty());
    EXPECT_THAT(world.backendRequests[0].query, ElementsAre(Pair("country", "Unkown"), Pair("continent", "Unkown")));
}

TEST(ConfigurationManagerRegionTest, ARetryBuiltAfterTheLookupFinishedCarriesItsValues) {
    LogCapture log;
    ManagerScene world;
    // Held delivery catches the lookup's answer; switching to synchronous before the sign-in lets
    // the backend's answers through at once, so the two can be interleaved.
    world.http.SetDelivery(FakeHttpClient::Delivery::Held);
    world.geoAnswer = Outcome::Answer(200, R"({"status":"success","country":"Romania","query":"1.2.3.4",)"
                                           R"("timezone":"Europe/Bucharest"})");
    world.Load();  // the lookup is now held
    world.http.SetDelivery(FakeHttpClient::Delivery::Synchronous);
    world.backendScript.push_back(Outcome::Answer(503));
    world.backendScript.push_back(Outcome::Answer(200, Configuration("westeurope")));
    world.SignIn("token");
    world.harness.Frame();
    // Released after the first attempt and within the half-second pause before the second. The
    // first query therefore says Unkown, and the second is built anew with Romania and with
    // Europe, taken from the timezone Europe/Bucharest.
    ASSERT_TRUE(world.http.ReleaseNext());
    world.FinishDownload();

    ASSERT_EQ(world.backendRequests.size(), 2u);
    EXPECT_THAT(world.backendRequests[0].query, ElementsAre(Pair("country", "Unkown"), Pair("continent", "Unkown")));
    EXPECT_THAT(world.backendRequests[1].query, ElementsAre(Pair("country", "Romania"), Pair("continent", "Europe")));
    EXPECT_TRUE(world.manager->ApplicationServerConfigurationReady());
}

TEST_F(ConfigurationManagerTest, ThreeFailuresHalfASecondApartLogOneErrorAndChangeNothing) {
    // A refusal, a network error and a server error are all tried again, and the reason logged is
    // that of the last one, the 500.
    world.backendScript = {Outcome::Answer(403), Outcome::Error(HttpErrorKind::Network, "connection reset"),
                           Outcome::Answer(500)};
    world.Load();
    world.SignIn("token");
    // Two seconds cover one failing download and no second: attempts go out at about 0, 0.5 and 1
    // s, the failure is settled at 1.5 s, and the next download would begin at about 2.5 s.
    world.FinishDownload();

    ASSERT_EQ(world.requestTimes.size(), 3u);
    // Time moves in steps of 0.05 s, so a pause can end up to a frame late; 0.06 allows that step
    // and a little rounding.
    EXPECT_NEAR(world.requestTimes[1] - world.requestTimes[0], 0.5, 0.06);
    EXPECT_NEAR(world.requestTimes[2] - world.requestTimes[1], 0.5, 0.06);
    EXPECT_THAT(log.ConsoleLines(LogLevel::Error), ElementsAre("get ApplicationState failed:HTTP/1.1 500"));
    EXPECT_EQ(world.readyEvents, 0);
    EXPECT_FALSE(world.manager->ApplicationServerConfigurationReady());
    EXPECT_EQ(world.manager->ApplicationServerConfiguration(), nullptr);
}

TEST_F(ConfigurationManagerTest, TheLastAttemptsNetworkErrorIsTheLoggedReason) {
    world.backendScript = {
        Outcome::Answer(500), Outcome::Answer(500),
        Outcome::Error(HttpErrorKind::Timeout, "GET https://backend.test/ApplicationState timed out")};
    world.Load();
    world.SignIn("token");
    world.FinishDownload();
    EXPECT_THAT(log.ConsoleLines(LogLevel::Error),
                ElementsAre("get ApplicationState failed:GET https://backend.test/ApplicationState timed out"));
}

TEST_F(ConfigurationManagerTest, AFailureThenASuccessStoresTheConfigurationAndRaisesOnce) {
    world.backendScript = {Outcome::Answer(502), Outcome::Answer(200, Configuration("westeurope"))};
    world.Load();
    log.Clear();
    world.SignIn("token");
    world.FinishDownload();

    EXPECT_EQ(world.backendRequests.size(), 2u);
    EXPECT_EQ(world.readyEvents, 1);
    EXPECT_TRUE(world.manager->ApplicationServerConfigurationReady());
    auto configuration = world.manager->ApplicationServerConfiguration();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->CognitiveConfiguration.CognitiveRegion, "westeurope");
    EXPECT_EQ(configuration->AplicationSettings.NumberOfSavedQuestions, 5);
    EXPECT_THAT(configuration->ChatConfigurations.ChatConfiguration.AvailableCharacters, ElementsAre("Yoda"));
    EXPECT_THAT(log.ConsoleLines(LogLevel::Info), ElementsAre("OnApplicationConfigurationReady"));
    EXPECT_THAT(log.ConsoleLines(LogLevel::Error), IsEmpty());
}

// A download long after sign-in must not send the token of the signed-in event: a due token is
// renewed first, and a 401 renews it once and sends the attempt again at once.
TEST_F(ConfigurationManagerTest, AnAttemptSendsAFreshTokenAndRenewsOnceOnA401) {
    world.backendScript = {Outcome::Answer(401), Outcome::Answer(200, Configuration("westeurope"))};
    world.Load();
    // The token is set and then expired by hand, so the attempt has to renew before it sends:
    // first-token never leaves, fake-access-token-1 gets the scripted 401, and a second renewal
    // gives fake-access-token-2.
    world.platform.SetAccessToken("first-token");
    world.platform.ExpireAccessToken();
    world.auth->OnAuthenticationSuccededEvent.Raise();
    world.FinishDownload();
    ASSERT_EQ(world.backendRequests.size(), 2u);
    EXPECT_THAT(world.backendRequests[0].headers,
                ::testing::Contains(Pair("Authorization", "bearer fake-access-token-1")));
    EXPECT_THAT(world.backendRequests[1].headers,
                ::testing::Contains(Pair("Authorization", "bearer fake-access-token-2")));
    // The retry after the 401 is part of the same attempt: no half-second pause between the two.
    EXPECT_LT(world.requestTimes[1] - world.requestTimes[0], 0.5);
    // One renewal for the expired token and one for the 401; the earlier one does not use up the
    // later.
    EXPECT_EQ(world.platform.RenewalCalls(), 2);
    EXPECT_EQ(world.readyEvents, 1);
}

TEST_F(ConfigurationManagerTest, ASecond401EndsTheAttempt) {
    world.backendScript = {Outcome::Answer(401), Outcome::Answer(401), Outcome::Answer(401),
                           Outcome::Answer(401), Outcome::Answer(401), Outcome::Answer(401)};
    world.Load();
    world.SignIn("first-token");
    world.FinishDownload();
    // Three attempts of two sends each, then the error line; nothing ready.
    EXPECT_EQ(world.backendRequests.size(), 6u);
    EXPECT_EQ(world.readyEvents, 0);
    // The token is valid at the start, so renewals come just from the first 401 of each attempt:
    // three, not six, because the second 401 in an attempt ends it.
    EXPECT_EQ(world.platform.RenewalCalls(), 3);
}

TEST_F(ConfigurationManagerTest, KeysTheRecordsDoNotDeclareAreIgnored) {
    // Whole sections are missing here too, and a number the body leaves out reads as 0, as
    // NumberOfSavedQuestions shows.
    world.backendScript.push_back(Outcome::Answer(
        200, R"({"Extra":{"deep":[1,2]},"CognitiveConfiguration":{"CognitiveRegion":"eastus","Endpoint":"x"},)"
             R"("AplicationSettings":{"MaximumRecordedQuestionInSeconds":30,"Other":true}})"));
    world.Load();
    world.SignIn("token");
    world.FinishDownload();
    auto configuration = world.manager->ApplicationServerConfiguration();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->CognitiveConfiguration.CognitiveRegion, "eastus");
    EXPECT_EQ(configuration->AplicationSettings.MaximumRecordedQuestionInSeconds, 30);
    EXPECT_EQ(configuration->AplicationSettings.NumberOfSavedQuestions, 0);
}

TEST_F(ConfigurationManagerTest, ABodyThatIsNotTheConfigurationLogsAnErrorAndRaisesNothing) {
    // The first body fails as JSON and the second as a record, since a string stands where a
    // number belongs.
    for (const char* body : {"not json", R"({"AplicationSettings":{"NumberOfSavedQuestions":"five"}})"}) {
        SCOPED_TRACE(body);
        LogCapture caseLog;
        // Building and destroying this scene sets and clears the static backend URL, so the
        // fixture's own world is left unloaded in this test.
        ManagerScene caseWorld;
        caseWorld.backendScript.push_back(Outcome::Answer(200, body));
        caseWorld.Load();
        caseWorld.SignIn("token");
        // An unusable body ends the download after a single request, without the half-second
        // attempts. The 1 s pause between downloads applies instead: one request by 0.5 s, and the
        // second by 1.5 s.
        caseWorld.harness.RunFor(0.5, 0.05);
        EXPECT_EQ(caseWorld.backendRequests.size(), 1u);
        EXPECT_EQ(caseLog.ConsoleLines(LogLevel::Error).size(), 1u);
        EXPECT_EQ(caseWorld.readyEvents, 0);
        EXPECT_FALSE(caseWorld.manager->ApplicationServerConfigurationReady());
        // Tried again after the pause, as any download that brings no configuration.
        caseWorld.harness.RunFor(1.0, 0.05);
        EXPECT_EQ(caseWorld.backendRequests.size(), 2u);
    }
}

TEST_F(ConfigurationManagerTest, TwoSignedInEventsGiveTwoDownloadsAndTheSecondRecordWins) {
    world.backendScript = {Outcome::Answer(200, Configuration("first")), Outcome::Answer(200, Configuration("second"))};
    world.Load();
    world.SignIn("token-1");
    world.FinishDownload();
    world.SignIn("token-2");
    world.FinishDownload();

    ASSERT_EQ(world.backendRequests.size(), 2u);
    EXPECT_THAT(world.backendRequests[1].headers, ::testing::Contains(Pair("Authorization", "bearer token-2")));
    EXPECT_EQ(world.readyEvents, 2);
    EXPECT_EQ(world.manager->ApplicationServerConfiguration()->CognitiveConfiguration.CognitiveRegion, "second");
}

TEST_F(ConfigurationManagerTest, ALaterFailedDownloadKeepsTheStoredConfiguration) {
    world.backendScript = {Outcome::Answer(200, Configuration("first"))};
    world.Load();
    world.SignIn("token");
    world.FinishDownload();
    world.SignIn("token");  // the script is empty now: three failures
    world.FinishDownload();
    EXPECT_EQ(world.backendRequests.size(), 4u);
    EXPECT_TRUE(world.manager->ApplicationServerConfigurationReady());
    EXPECT_EQ(world.manager->ApplicationServerConfiguration()->CognitiveConfiguration.CognitiveRegion, "first");
    EXPECT_EQ(world.readyEvents, 1);
}

TEST_F(ConfigurationManagerTest, ASignInThroughThePlatformStartsTheDownload) {
    // The whole chain: the platform's notification, the service's event, the manager's handler.
    world.backendScript.push_back(Outcome::Answer(200, Configuration("westeurope")));
    world.Load();
    world.auth->GetObject().SetActive(true);
    world.harness.RunFor(0.2);
    world.FinishDownload();
    ASSERT_EQ(world.backendRequests.size(), 1u);
    EXPECT_THAT(world.backendRequests[0].headers,
                ::testing::Contains(Pair("Authorization", "bearer " + *world.platform.AccessToken())));
    EXPECT_EQ(world.readyEvents, 1);
}

// Without a first configuration the app cannot start: the download starts again by itself.
TEST_F(ConfigurationManagerTest, AFailedFirstDownloadStartsAgainAfterAPauseDoublingUpTo30Seconds) {
    world.Load();
    world.SignIn("token");
    // The script is empty, so every attempt gets a 500. A failing download lasts 1.5 s, so
    // downloads start at about 0, 2.5, 6, 11.5, 21, 38.5, 70 and 101.5 s; the ninth would start at
    // 133 s. That makes eight downloads of three requests, 24, within 120 s.
    world.harness.RunFor(120.0, 0.05);

    // Downloads of three attempts, each after the last one's failure (0.5 s after its third
    // attempt) and a pause of 1, 2, 4, 8, 16, then 30 s.
    ASSERT_EQ(world.requestTimes.size(), 24u);
    const double pauses[] = {1, 2, 4, 8, 16, 30, 30};
    for (std::size_t download = 1; download < 8; ++download) {
        SCOPED_TRACE(download);
        // Index of this download's first request, with the previous download's last request just
        // before it. For download 2 the gap runs from request 5 to request 6 and is 0.5 + 2 = 2.5
        // s; the wider tolerance allows for two waits that each end on a frame.
        const std::size_t first = download * 3;
        EXPECT_NEAR(world.requestTimes[first] - world.requestTimes[first - 1], 0.5 + pauses[download - 1], 0.11);
        EXPECT_NEAR(world.requestTimes[first + 1] - world.requestTimes[first], 0.5, 0.06);
    }
    EXPECT_EQ(log.ConsoleLines(LogLevel::Error).size(), 8u) << "one error line per failed download";
    EXPECT_EQ(world.readyEvents, 0);

    // The backend answers again: the next download stores the configuration, and that is the end.
    world.backendScript.push_back(Outcome::Answer(200, Configuration("westeurope")));
    // From 120 s this runs to 155 s, past the ninth download due at about 133 s.
    world.harness.RunFor(35.0, 0.05);
    EXPECT_TRUE(world.manager->ApplicationServerConfigurationReady());
    EXPECT_EQ(world.readyEvents, 1);
    const std::size_t requests = world.requestTimes.size();
    world.harness.RunFor(120.0, 0.05);
    EXPECT_EQ(world.requestTimes.size(), requests);
}

TEST(ConfigurationManagerRetryTest, OfflineThePanelShowsAndItsRetryDownloadsAtOnceWhenTheNetworkIsBack) {
    LogCapture log;
    ManagerScene world;
    world.AddConnectivityMonitor();
    world.probeAnswer = Outcome::Error(HttpErrorKind::Network, "no network");
    world.Load();
    world.SignIn("token");
    world.FinishDownload();
    ASSERT_EQ(world.requestTimes.size(), 3u);
    EXPECT_TRUE(world.panel->ActiveSelf()) << "after the third failure the user sees why and can retry";

    world.probeAnswer = Outcome::Answer(200);
    world.backendScript.push_back(Outcome::Answer(200, Configuration("westeurope")));
    const double pressedAt = world.harness.GameTime();
    ASSERT_TRUE(world.retry->Click());
    // The failure came at 1.5 s and the pause would last until 2.5 s, while this window ends at
    // about 2.3 s. A configuration by then can only come from the button.
    world.harness.RunFor(0.3, 0.05);
    EXPECT_TRUE(world.manager->ApplicationServerConfigurationReady()) << "not after the rest of the pause";
    EXPECT_EQ(world.RequestTimesFrom(pressedAt).size(), 1u);
    EXPECT_FALSE(world.panel->ActiveSelf());
    world.harness.RunFor(60.0, 0.05);
    // Three failed requests and the one after the click; the retry that was waiting must have been
    // dropped, not just overtaken.
    EXPECT_EQ(world.requestTimes.size(), 4u);
}

TEST(ConfigurationManagerRetryTest, OnlineTheBackendsFailureKeepsThePauseAndASignInReplacesTheWaitingRetry) {
    LogCapture log;
    ManagerScene world;
    world.AddConnectivityMonitor();
    world.Load();
    world.SignIn("token");
    world.harness.RunFor(1.75, 0.05);  // failed at 1.5 s; the probe found the network
    ASSERT_EQ(world.requestTimes.size(), 3u);
    EXPECT_FALSE(world.panel->ActiveSelf());

    // A sign-in in the pause downloads at once, and the retry that waited does not run besides.
    world.SignIn("token");
    // The sign-in's attempts go out at about 1.75, 2.25 and 2.75 s. The waiting retry was due at
    // 2.5 s, so a fourth request in this window, which ends at 4.25 s, would mean that it still
    // ran.
    world.harness.RunFor(2.5, 0.05);
    EXPECT_EQ(world.RequestTimesFrom(1.75).size(), 3u);
    // That download failed too: the next pause is the doubled one.
    world.harness.RunFor(3.0, 0.05);
    const auto later = world.RequestTimesFrom(1.75);
    ASSERT_GE(later.size(), 4u);
    // The second failure in a row falls at 3.25 s and the pause is 2 s, so the next request comes
    // at about 5.25 s, 2.5 s after the one at 2.75 s. A sign-in thus does not reset the doubling.
    EXPECT_NEAR(later[3] - later[2], 0.5 + 2.0, 0.11);
}

// The companion profile.

std::shared_ptr<PlayerBotConfiguration> ProfileWithTraits(std::optional<std::vector<std::string>> english,
                                                          std::optional<std::vector<std::string>> localized) {
    // No value and an empty list are different inputs: std::nullopt leaves the field absent, and
    // an empty vector is a list that is present but has no traits.
    auto profile = std::make_shared<PlayerBotConfiguration>();
    profile->ChoosenBotTraits = std::move(english);
    profile->ChoosenBotTraits_loc = std::move(localized);
    return profile;
}

TEST_F(ConfigurationManagerTest, TraitsStringPrefersTheLocalizedListUnlessItIsEmpty) {
    using List = std::optional<std::vector<std::string>>;
    struct Case {
        const char* name;
        List english;
        List localized;
        const char* traits;
    };
    // The English list is used when the localized one is present but empty; when the localized one
    // is absent the result is empty, even with English traits at hand. Traits are joined as trait
    // plus separator with the last separator cut, so two empty traits give ", , " and then ", ".
    const Case cases[] = {
        {"localized", List{{"Funny", "Kind"}}, List{{"Amuzant", "Bun"}}, "Amuzant, Bun"},
        {"localized empty", List{{"Funny", "Kind"}}, List{std::vector<std::string>{}}, "Funny, Kind"},
        {"both absent", std::nullopt, std::nullopt, ""},
        {"localized absent", List{{"Funny", "Kind"}}, std::nullopt, ""},
        {"single trait", List{{"Funny"}}, List{{"Gracioso"}}, "Gracioso"},
        {"five traits", std::nullopt, List{{"a", "b", "c", "d", "e"}}, "a, b, c, d, e"},
        {"a trait holding the separator", std::nullopt, List{{"calm, warm", "bold"}}, "calm, warm, bold"},
        // Only the final separator is cut.
        {"empty traits", std::nullopt, List{{"", ""}}, ", "},
    };
    world.Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = world.profileEvents;
        world.manager->SetPlayerBotConfiguration(ProfileWithTraits(c.english, c.localized));
        EXPECT_EQ(world.manager->BotTraitsString(), c.traits);
        EXPECT_TRUE(world.manager->BotConfigurationReady());
        EXPECT_EQ(world.profileEvents, before + 1);
    }
}

TEST_F(ConfigurationManagerTest, SettingAProfileKeepsTheCallersRecordAndRaisesEachTime) {
    world.Load();
    log.Clear();
    EXPECT_FALSE(world.manager->BotConfigurationReady());
    EXPECT_EQ(world.manager->PlayerBotConfiguration(), nullptr);

    auto profile = ProfileWithTraits(std::nullopt, std::vector<std::string>{"Kind"});
    world.manager->SetPlayerBotConfiguration(profile);
    // The same record again still raises the event; there is no check for an unchanged profile.
    world.manager->SetPlayerBotConfiguration(profile);
    // Compares addresses: the manager shares the caller's object and makes no copy, so later
    // changes by the caller show through it.
    EXPECT_EQ(world.manager->PlayerBotConfiguration().get(), profile.get());
    EXPECT_EQ(world.profileEvents, 2);
    EXPECT_THAT(log.ConsoleLines(LogLevel::Info),
                ElementsAre("OnBotConfigurationChangedEvent", "OnBotConfigurationChangedEvent"));
}

TEST_F(ConfigurationManagerTest, ClearingForgetsTheProfileButKeepsTheFlagAndTraits) {
    world.Load();
    world.manager->SetPlayerBotConfiguration(ProfileWithTraits(std::nullopt, std::vector<std::string>{"Kind", "Calm"}));
    world.manager->ClearPlayerBotConfiguration();
    EXPECT_EQ(world.manager->PlayerBotConfiguration(), nullptr);
    // After clearing, the ready flag says that a profile was once set, not that there is one, so a
    // caller must test the pointer before using it.
    EXPECT_TRUE(world.manager->BotConfigurationReady());
    EXPECT_EQ(world.manager->BotTraitsString(), "Kind, Calm");
    EXPECT_EQ(world.profileEvents, 1);
}

TEST_F(ConfigurationManagerTest, ANullProfileIsRefusedAndChangesNothing) {
    world.Load();
    // The null is refused before anything is stored, so neither the flag nor the event count
    // moves.
    EXPECT_THROW(world.manager->SetPlayerBotConfiguration(nullptr), std::invalid_argument);
    EXPECT_FALSE(world.manager->BotConfigurationReady());
    EXPECT_EQ(world.profileEvents, 0);
}

}  // namespace
}  // namespace companion
