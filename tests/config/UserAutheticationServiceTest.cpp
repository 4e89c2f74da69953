/*
 * Tests the sign-in service together with the real connectivity service, on top of fakes for the
 * authentication platform, the game services and HTTP. At start the service initialises the
 * platform and signs in anonymously; a failure leads to a connectivity probe, and the retry button
 * probes again and signs in once online. Signing in through Google Play Games runs silently or
 * through the login panel, depending on a stored flag. Tests script the fakes first, since
 * StartApp() already runs the first attempt, and then step scene time and count calls, events and
 * log lines.
 */
#include "config/UserAutheticationService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/CheckInternetConnectionService.h"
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
using ::testing::HasSubstr;
using ::testing::Not;
using testing::SceneHarness;
using testing::TemporaryDirectory;
using Result = FakeAuthenticationPlatform::ResultKind;

class UserAutheticationServiceTest : public ::testing::Test {
protected:
    // Only builds and wires the scene. No frame runs here, so a test can still hold, fail or queue
    // platform results before StartApp().
    void SetUp() override {
        auto& connectivityObject = harness.CreateObject("Connectivity");
        noConnectionPanel = &harness.CreateObject("NoInternetConnectionScreen");
        retry = &harness.CreateObject("Retry", noConnectionPanel).AddComponent<Button>();
        // Both panels start hidden, so seeing one later means that a service opened it.
        noConnectionPanel->SetActive(false);
        connectivity = &connectivityObject.AddComponent<CheckInternetConnectionService>(http);
        connectivity->NoInternetConnectionScreen = noConnectionPanel;
        connectivity->ProbeAddress = "https://probe.test/oauth2/v3/certs";

        loginPanel = &harness.CreateObject("LoginScreen");
        loginButton = &harness.CreateObject("SignIn", loginPanel).AddComponent<Button>();
        loginPanel->SetActive(false);

        auto& authObject = harness.CreateObject("Authentication");
        auth = &authObject.AddComponent<UserAutheticationService>(platform, gameServices, settings);
        // The references are plain fields and have to be set before the first frame, when the
        // service starts its work.
        auth->CheckInternetConnectionService = connectivity;
        auth->LoginScreen = loginPanel;
        subscriptions.push_back(auth->OnAuthenticationSuccededEvent.Subscribe([this] { ++signedInEvents; }));
    }

    // Loads the scene and runs a few frames: creation, first enable, the first attempt.
    void StartApp() { harness.RunFor(0.1); }
    // Answers every probe the same way until it is called again, so a test can go from offline to
    // online halfway through.
    void SetOnline(bool online) {
        http.SetResponder([online](const HttpRequest&) {
            return online ? FakeHttpClient::Outcome::Answer(200, "{}")
                          : FakeHttpClient::Outcome::Error(HttpErrorKind::Network, "no route to host");
        });
    }

    testing::MainThreadBinding mainThread;
    LogCapture log;
    TemporaryDirectory directory;
    // Built from the directory above, so that one has to come first. The fakes in turn precede the
    // harness, which therefore ends before them.
    Settings settings{directory.Path()};
    FakeHttpClient http;
    FakeAuthenticationPlatform platform;
    FakeGameServicesSignIn gameServices;
    SceneHarness harness;
    SceneObject* noConnectionPanel = nullptr;
    Button* retry = nullptr;
    SceneObject* loginPanel = nullptr;
    Button* loginButton = nullptr;
    CheckInternetConnectionService* connectivity = nullptr;
    UserAutheticationService* auth = nullptr;
    // Counts successes of either kind, anonymous or Google Play Games.
    int signedInEvents = 0;
    std::vector<Subscription> subscriptions;  // last, so they end first
};

TEST_F(UserAutheticationServiceTest, StartSignsInAnonymouslyWithAccountCreationAndRaisesTheEventOnce) {
    StartApp();
    EXPECT_EQ(gameServices.ActivateCalls(), 1);
    EXPECT_EQ(platform.InitializeCalls(), 1);
    ASSERT_EQ(platform.AnonymousSignInCalls(), 1);
    // Without this option a player who has no account yet could not be signed in.
    EXPECT_TRUE(platform.AnonymousSignInOptions()[0].CreateAccount);
    EXPECT_EQ(signedInEvents, 1);
    EXPECT_EQ(auth->AccessToken(), platform.AccessToken());
    EXPECT_THAT(log.AppLines(), ElementsAre("PlayerID: fake-player", "PlayerID: fake-player"));
    // Goes through every captured line, whatever its level, because the access token must never
    // reach a log.
    for (const auto& line : log.Lines()) EXPECT_THAT(line.text, Not(HasSubstr("fake-access-token")));
}

TEST_F(UserAutheticationServiceTest, TheFirstAttemptWaitsForThePlatformInitialisation) {
    // While held, the initialisation does not complete, so a sign-in attempted too early would
    // show in the count below.
    platform.SetHeld(true);
    StartApp();
    EXPECT_EQ(platform.AnonymousSignInCalls(), 0);
    ASSERT_TRUE(platform.ReleaseNext());  // the initialisation
    // Lifted before time moves on, or the sign-in that follows would be held as well.
    platform.SetHeld(false);
    harness.RunFor(0.1);
    EXPECT_EQ(platform.AnonymousSignInCalls(), 1);
    EXPECT_EQ(signedInEvents, 1);
}

TEST_F(UserAutheticationServiceTest, AFailedInitialisationIsLoggedAndTriedAgainBeforeTheSignIn) {
    platform.FailInitialize("platform unreachable");
    StartApp();
    // One call at start and one more before the sign-in. Both fail, as the two logged exceptions
    // show, and the sign-in is attempted all the same.
    EXPECT_EQ(platform.InitializeCalls(), 2);
    EXPECT_THAT(log.ConsoleLines(LogLevel::Exception), ElementsAre("platform unreachable", "platform unreachable"));
    EXPECT_EQ(platform.AnonymousSignInCalls(), 1);
}

TEST_F(UserAutheticationServiceTest, AnonymousSignInAsyncTellsCompletionFromAuthenticationAndRequestErrors) {
    StartApp();
    // Queued after the start, so that the automatic first sign-in does not use them up. The first
    // two calls below take one result each, and the third finds the queue empty and succeeds.
    platform.EnqueueSignInResult(Result::AuthenticationError, "bad credentials");
    platform.EnqueueSignInResult(Result::RequestError, "server unreachable");
    auto refused = auth->AnonymousSignInAsync();
    auto unreachable = auth->AnonymousSignInAsync();
    auto completed = auth->AnonymousSignInAsync();
    ASSERT_TRUE(refused.IsReady() && unreachable.IsReady() && completed.IsReady());
    // Both kinds of error come back as false and not as an exception, so a caller learns only
    // whether the sign-in completed.
    EXPECT_FALSE(refused.Result());
    EXPECT_FALSE(unreachable.Result());
    EXPECT_TRUE(completed.Result());
}

TEST_F(UserAutheticationServiceTest, OfflineStartShowsThePanelAndTheRetryOnceOnlineSignsIn) {
    SetOnline(false);
    // Holding the platform lets the test decide when the initialisation ends and when the sign-in
    // fails.
    platform.SetHeld(true);
    platform.EnqueueSignInResult(Result::RequestError, "network unreachable");
    StartApp();
    ASSERT_TRUE(platform.ReleaseNext());  // the initialisation
    harness.RunFor(0.1);
    ASSERT_EQ(platform.AnonymousSignInCalls(), 1);
    // An offline attempt takes a while to fail: past the one-second throttle from start.
    harness.RunFor(1.5);
    // Applies to later calls only; the attempt already pending still has to be released by hand.
    platform.SetHeld(false);
    ASSERT_TRUE(platform.ReleaseNext());
    harness.RunFor(0.1);
    // The failed sign-in led to exactly one probe, and the failed probe opened the panel.
    EXPECT_EQ(http.RequestCount(), 1u);
    EXPECT_TRUE(noConnectionPanel->ActiveSelf());

    // Still offline: the panel stays and nothing signs in.
    ASSERT_TRUE(retry->Click());
    // The click probes right away although the last probe is only about 0.1 s old: the one-second
    // limit applies to failures, not to the button.
    harness.RunFor(0.1);
    EXPECT_EQ(http.RequestCount(), 2u);
    EXPECT_TRUE(noConnectionPanel->ActiveSelf());
    EXPECT_EQ(platform.AnonymousSignInCalls(), 1);
    EXPECT_EQ(signedInEvents, 0);

    SetOnline(true);
    ASSERT_TRUE(retry->Click());
    harness.RunFor(0.2);
    EXPECT_FALSE(noConnectionPanel->ActiveSelf());
    // One attempt from the start and one from the successful retry.
    EXPECT_EQ(platform.AnonymousSignInCalls(), 2);
    EXPECT_EQ(signedInEvents, 1);
    EXPECT_EQ(connectivity->OnCheckInternetConnectionEvent.SubscriberCount(), 0u)
        << "the service stops listening once connected";

    // A later probe started by someone else does not sign in again.
    connectivity->StartCheckInternetConnection();
    harness.RunFor(0.1);
    // Still two, because the service gave up its subscription once it was connected and no longer
    // hears this probe's result.
    EXPECT_EQ(platform.AnonymousSignInCalls(), 2);
}

// A failure within the second after the last probe waits for the next slot: never lost (an offline
// start fails within its first second and would otherwise never sign in), never more than one
// probe a second.
TEST_F(UserAutheticationServiceTest, FailuresStartAProbeAtMostOncePerSecondAndNeverForARateLimit) {
    struct Failure {
        double at;  // seconds of real time since start
        const char* message;
    };
    struct Case {
        const char* name;
        std::vector<Failure> failures;
        // Total number of probes expected by the end of the case, deferred ones included.
        std::size_t probes;
    };
    // Take "three within a second": the failure at 1.5 s probes at once, and those at 1.7 s and
    // 1.9 s share one probe deferred to about 2.5 s, which makes 2. In "within the first second"
    // the failure at 0.5 s waits until about 1 s. The rate-limit text must match exactly: with a
    // full stop added it counts as an ordinary failure.
    const Case cases[] = {
        {"after the first second", {{1.5, "network unreachable"}}, 1},
        {"within the first second", {{0.5, "network unreachable"}}, 1},
        {"two half a second apart", {{1.5, "network unreachable"}, {2.0, "network unreachable"}}, 2},
        {"three within a second", {{1.5, "timeout"}, {1.7, "timeout"}, {1.9, "timeout"}}, 2},
        {"two more than a second apart", {{1.5, "network unreachable"}, {2.7, "network unreachable"}}, 2},
        {"rate limit", {{1.5, "Rate limit has been exceeded"}}, 0},
        {"rate limit does not take the slot", {{1.5, "Rate limit has been exceeded"}, {1.8, "timeout"}}, 1},
        {"message only close to the rate limit", {{1.5, "Rate limit has been exceeded."}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpClient caseHttp;
        // Every probe fails, so no case gets online and only the number of requests matters.
        caseHttp.SetResponder([](const HttpRequest&) {
            return FakeHttpClient::Outcome::Error(HttpErrorKind::Network, "no route to host");
        });
        FakeAuthenticationPlatform casePlatform;
        SceneHarness caseHarness;
        auto& monitor = caseHarness.CreateObject("Connectivity").AddComponent<CheckInternetConnectionService>(caseHttp);
        auto& service = caseHarness.CreateObject("Authentication")
                            .AddComponent<UserAutheticationService>(casePlatform, gameServices, settings);
        service.CheckInternetConnectionService = &monitor;
        // Starts the scene without moving the clock, so the failure times count from zero.
        caseHarness.Frame(0.0);
        for (const Failure& failure : c.failures) {
            // Steps of 0.05 s have no exact binary form, so their sum may end a hair below 1.5.
            // The small tolerance keeps that from costing an extra frame.
            caseHarness.RunUntil([&] { return caseHarness.RealTime() >= failure.at - 1e-9; }, 1000, 0.05);
            // Raised directly on the platform's event instead of through a failed sign-in, which
            // gives exact control over both time and message.
            casePlatform.SignInFailed.Raise(std::string(failure.message));
            caseHarness.Frame();
        }
        // Long enough for a deferred probe, too short for a third one.
        caseHarness.RunFor(1.2);
        // In the three-failure case the run ends at about 3.1 s: after the deferred probe at 2.5
        // s, but before a further one could be due at 3.5 s.
        EXPECT_EQ(caseHttp.RequestCount(), c.probes);
    }
}

TEST_F(UserAutheticationServiceTest, GooglePlayGamesWithoutAnEarlierSignInShowsThePanelUntilItsButtonIsPressed) {
    StartApp();
    auth->LoginGooglePlayGames();
    EXPECT_TRUE(loginPanel->ActiveSelf());
    // Without the stored flag neither kind of sign-in starts by itself; the panel waits for the
    // player.
    EXPECT_EQ(gameServices.SilentCalls(), 0);
    EXPECT_EQ(gameServices.ManualCalls(), 0);

    ASSERT_TRUE(loginButton->Click());
    harness.RunFor(0.1);
    EXPECT_EQ(gameServices.ManualCalls(), 1);
    EXPECT_FALSE(loginPanel->ActiveSelf());
    // A successful manual sign-in stores the flag, which makes the next login silent. The server
    // code it obtains is then passed to the platform, and that second sign-in raises the event
    // again.
    EXPECT_TRUE(settings.HasKey("HasLoggedInBefore"));
    EXPECT_EQ(settings.GetInt("HasLoggedInBefore"), 1);
    EXPECT_THAT(gameServices.ServerAccessRequests(), ElementsAre(true));
    EXPECT_THAT(platform.AuthorizationCodes(), ElementsAre("fake-server-code"));
    EXPECT_EQ(signedInEvents, 2) << "the anonymous sign-in, then the Google Play Games one";
    // Neither the one-time server code nor the access token may appear in any log line.
    for (const auto& line : log.Lines()) {
        EXPECT_THAT(line.text, Not(HasSubstr("fake-server-code")));
        EXPECT_THAT(line.text, Not(HasSubstr("fake-access-token")));
    }
}

TEST_F(UserAutheticationServiceTest, GooglePlayGamesAfterAnEarlierSignInGoesSilently) {
    // The flag alone selects the silent route; nothing else differs from the test above.
    settings.SetInt("HasLoggedInBefore", 1);
    StartApp();
    auth->LoginGooglePlayGames();
    harness.RunFor(0.1);
    EXPECT_EQ(gameServices.SilentCalls(), 1);
    EXPECT_FALSE(loginPanel->ActiveSelf());
    EXPECT_THAT(platform.AuthorizationCodes(), ElementsAre("fake-server-code"));
}

TEST_F(UserAutheticationServiceTest, AnUnsuccessfulSilentSignInShowsThePanel) {
    settings.SetInt("HasLoggedInBefore", 1);
    gameServices.SetSilentStatus(SignInStatus::InternalError);
    StartApp();
    auth->LoginGooglePlayGames();
    // A failed silent attempt falls back to the panel, so the player can still sign in by hand. No
    // code may reach the platform in that case.
    EXPECT_TRUE(loginPanel->ActiveSelf());
    EXPECT_THAT(log.AppLines(), ::testing::Contains("Google Play Games silent sign-in: InternalError"));
    EXPECT_TRUE(platform.AuthorizationCodes().empty());
}

TEST_F(UserAutheticationServiceTest, ACancelledInteractiveSignInShowsThePanelAgainAndProbesWithoutRetrying) {
    SetOnline(true);
    gameServices.SetManualStatus(SignInStatus::Canceled);
    StartApp();
    // Moves past the first second after the start, so the probe that follows the cancellation runs
    // at once instead of waiting for its slot.
    harness.RunFor(1.0);
    auth->LoginGooglePlayGames();
    ASSERT_TRUE(loginButton->Click());
    harness.RunFor(0.1);
    EXPECT_TRUE(loginPanel->ActiveSelf());
    EXPECT_EQ(http.RequestCount(), 1u);
    // A cancelled sign-in must not set the flag, or the next login would try the silent route
    // without a sign-in to build on.
    EXPECT_FALSE(settings.HasKey("HasLoggedInBefore"));
    // The single call is the one made at start. The probe finds a connection, but a cancelled
    // Google Play Games login is no reason to sign in anonymously again.
    EXPECT_EQ(platform.AnonymousSignInCalls(), 1) << "this probe's answer starts no sign-in";
}

}  // namespace
}  // namespace companion
