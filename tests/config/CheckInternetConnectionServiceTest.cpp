/*
 * Drives CheckInternetConnectionService with a fake HTTP client in a test scene that runs frame by
 * frame, so no real network is needed. A test sets the outcome, starts a probe and runs frames
 * until the service reports none in progress; the verdict reaches the fixture's subscriber as a
 * bool, and the answers, the panel and the log are compared afterwards. Tests that switch delivery
 * to Held decide themselves when, or whether, the answer arrives. The checks also pin down the
 * order of event and panel change, and what happens when subscribers act during an answer.
 */
#include "config/CheckInternetConnectionService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/ui/Button.h"
#include "platform/log/Log.h"
#include "tests/config/ComponentTestSupport.h"
#include "tests/doubles/FakeHttpClient.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using testing::SceneHarness;

constexpr const char* kProbeAddress = "https://probe.test/oauth2/v3/certs";

// Members are destroyed in reverse order, so the declaration order matters: the subscription ends
// before the scene that holds the service, and the scene ends before the HTTP client the service
// was given by reference.
class CheckInternetConnectionServiceTest : public ::testing::Test {
protected:
    // The panel, its button child and the service's fields have to be in place before the closing
    // Frame(), because the service looks for the button when it is first enabled. The button field
    // is deliberately left unassigned here.
    void SetUp() override {
        auto& serviceObject = harness.CreateObject("Connectivity");
        panel = &harness.CreateObject("NoInternetConnectionScreen");
        auto& buttonObject = harness.CreateObject("Retry", panel);
        retry = &buttonObject.AddComponent<Button>();
        // The scene starts with the panel hidden.
        panel->SetActive(false);
        service = &serviceObject.AddComponent<CheckInternetConnectionService>(http);
        service->NoInternetConnectionScreen = panel;
        service->ProbeAddress = kProbeAddress;
        // Records the panel's state at the moment of the answer, which the final state cannot
        // show. Both vectors grow together, so index i in each belongs to the same answer.
        answerSubscription = service->OnCheckInternetConnectionEvent.Subscribe([this](bool connected) {
            answers.push_back(connected);
            panelShownDuringAnswer.push_back(panel->ActiveSelf());
        });
        harness.Frame();
    }

    // Runs frames until the probe in progress has answered.
    void FinishProbe() {
        // A failed ASSERT_TRUE returns from this helper alone; the calling test carries on with
        // its next line.
        ASSERT_TRUE(harness.RunUntil([this] { return !service->CheckInternetInProgress(); }));
    }

    LogCapture log;
    FakeHttpClient http;
    SceneHarness harness;
    SceneObject* panel = nullptr;
    Button* retry = nullptr;
    CheckInternetConnectionService* service = nullptr;
    std::vector<bool> answers;
    std::vector<bool> panelShownDuringAnswer;
    Subscription answerSubscription;
};

TEST_F(CheckInternetConnectionServiceTest, FindsTheRetryButtonInsideThePanelWhenFirstEnabled) {
    EXPECT_EQ(service->RetryCheckInternetConnectionBtn, retry);
}

TEST_F(CheckInternetConnectionServiceTest, ProbeIsOneGetWithAOneSecondTimeOut) {
    http.EnqueueAnswer(200, "{}");
    service->StartCheckInternetConnection();
    FinishProbe();

    ASSERT_EQ(http.RequestCount(), 1u);
    const HttpRequest request = http.LastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, kProbeAddress);
    ASSERT_TRUE(request.timeout.has_value());
    EXPECT_EQ(*request.timeout, std::chrono::milliseconds(1000));
}

TEST_F(CheckInternetConnectionServiceTest, OfflineShowsThePanelAndRetryWhileOfflineKeepsIt) {
    // A responder serves the retry as well, where a single queued outcome would cover just the
    // first request.
    http.SetResponder(
        [](const HttpRequest&) { return FakeHttpClient::Outcome::Error(HttpErrorKind::Network, "no route to host"); });
    service->StartCheckInternetConnection();
    FinishProbe();

    EXPECT_THAT(answers, ElementsAre(false));
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_THAT(log.ConsoleLines(), ElementsAre("Error"));
    EXPECT_THAT(log.AppLines(), ElementsAre("CheckInternetConnectionService - Internet Not Available"));

    // Going through the button instead of calling the service shows that the click is wired to a
    // new probe.
    ASSERT_TRUE(retry->Click());
    FinishProbe();
    EXPECT_THAT(answers, ElementsAre(false, false));
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(http.RequestCount(), 2u);
}

TEST_F(CheckInternetConnectionServiceTest, BackOnlineSubscribersHearTrueBeforeThePanelHides) {
    http.EnqueueError(HttpErrorKind::Network, "no route to host");
    service->StartCheckInternetConnection();
    FinishProbe();
    ASSERT_TRUE(panel->ActiveSelf());

    // Drops the lines of the offline probe, so the checks below see the second probe alone.
    log.Clear();
    http.EnqueueAnswer(204);
    ASSERT_TRUE(retry->Click());
    FinishProbe();

    EXPECT_THAT(answers, ElementsAre(false, true));
    // The first false means the panel was still hidden when subscribers heard about the lost
    // connection; the true means it was still showing when they heard that the connection was
    // back.
    EXPECT_THAT(panelShownDuringAnswer, ElementsAre(false, true));
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_THAT(log.ConsoleLines(), ElementsAre("Success"));
    EXPECT_THAT(log.AppLines(), ElementsAre("CheckInternetConnectionService - Internet Available!"));
}

TEST_F(CheckInternetConnectionServiceTest, AnyFailureToGetASuccessfulAnswerMeansNoConnection) {
    const std::vector<FakeHttpClient::Outcome> failures = {
        FakeHttpClient::Outcome::Error(HttpErrorKind::Timeout, "timed out after 1000 ms"),
        FakeHttpClient::Outcome::Error(HttpErrorKind::Network, "connection refused"),
        FakeHttpClient::Outcome::Answer(503),
        FakeHttpClient::Outcome::Answer(404),
    };
    for (const auto& failure : failures) {
        http.Enqueue(failure);
        service->StartCheckInternetConnection();
        FinishProbe();
    }
    EXPECT_THAT(answers, ElementsAre(false, false, false, false));
    EXPECT_TRUE(panel->ActiveSelf());
}

TEST_F(CheckInternetConnectionServiceTest, TwoRequestsInOneFrameSendOneProbeAndBothSubscribersHearIt) {
    // Holding the answer keeps the first probe in progress, so the second call is certain to
    // arrive during it.
    http.SetDelivery(FakeHttpClient::Delivery::Held);
    http.EnqueueAnswer(200);
    std::vector<bool> second;
    const Subscription secondSubscription =
        service->OnCheckInternetConnectionEvent.Subscribe([&](bool connected) { second.push_back(connected); });

    service->StartCheckInternetConnection();
    service->StartCheckInternetConnection();
    EXPECT_EQ(http.RequestCount(), 1u);

    ASSERT_TRUE(http.ReleaseNext());
    FinishProbe();
    EXPECT_THAT(answers, ElementsAre(true));
    EXPECT_THAT(second, ElementsAre(true));
    EXPECT_EQ(http.RequestCount(), 1u);
}

TEST_F(CheckInternetConnectionServiceTest, ARequestFromInsideAnAnswerIsIgnored) {
    // If the service accepted this call, each answer would start the next probe and the chain
    // would not end.
    const Subscription again =
        service->OnCheckInternetConnectionEvent.Subscribe([this](bool) { service->StartCheckInternetConnection(); });
    http.EnqueueAnswer(200);
    service->StartCheckInternetConnection();
    FinishProbe();
    // Gives a wrongly started second probe time to show up in the request count.
    harness.RunFor(0.2);
    EXPECT_EQ(http.RequestCount(), 1u);
    EXPECT_THAT(answers, ElementsAre(true));
}

TEST_F(CheckInternetConnectionServiceTest, ASubscriberRemovingItselfLeavesTheOthersTheirAnswer) {
    // Declared before it is assigned because the callback captures it by reference and resets it
    // while the event is being raised. It sits between the fixture's subscriber and a later one,
    // so a removal that skipped a neighbour would leave `later` one answer short.
    Subscription self;
    int selfCalls = 0;
    self = service->OnCheckInternetConnectionEvent.Subscribe([&](bool) {
        ++selfCalls;
        self.Reset();
    });
    std::vector<bool> later;
    const Subscription laterSubscription =
        service->OnCheckInternetConnectionEvent.Subscribe([&](bool connected) { later.push_back(connected); });

    http.EnqueueAnswer(200);
    http.EnqueueAnswer(200);
    service->StartCheckInternetConnection();
    FinishProbe();
    service->StartCheckInternetConnection();
    FinishProbe();

    EXPECT_EQ(selfCalls, 1);
    EXPECT_THAT(later, ElementsAre(true, true));
    EXPECT_THAT(answers, ElementsAre(true, true));
}

TEST_F(CheckInternetConnectionServiceTest, DisablingDuringAProbeLetsALaterProbeStart) {
    http.SetDelivery(FakeHttpClient::Delivery::Held);
    service->StartCheckInternetConnection();
    service->SetEnabled(false);
    service->SetEnabled(true);
    // The first probe is never released. Had disabling left it marked as in progress, this call
    // would be ignored and the count would stay at 1.
    service->StartCheckInternetConnection();
    EXPECT_EQ(http.RequestCount(), 2u);
}

}  // namespace
}  // namespace companion
