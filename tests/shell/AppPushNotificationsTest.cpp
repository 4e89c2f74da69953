#include "shell/AppPushNotifications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>

#include "platform/engine/SceneObject.h"
#include "tests/shell/ShellScene.h"
#include "tests/support/RecordingGameServices.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Step = test::RecordingGameServices::Step;

// Counts its frames: the rest of the app.
class FrameCounter : public Component {
public:
    int frames = 0;

protected:
    void Update() override { ++frames; }
};

class AppPushNotificationsTest : public ::testing::Test {
protected:
    // One double is passed for all three service parameters, so its counters show the whole
    // sequence. The routine does not run until a frame does, which leaves tests time to set up
    // failures or holds.
    AppPushNotifications& Make() {
        auto& object = s.scene.CreateObject("AppPushNotifications");
        return object.AddComponent<AppPushNotifications>(services, services, services);
    }
    void ExpectNoTokenLogged() const {
        for (const LogLine& line : s.log.Lines()) EXPECT_THAT(line.text, ::testing::Not(HasSubstr(services.Token)));
    }

    test::ShellScene s;
    test::RecordingGameServices services;
};

// The second frame shows that the routine does not start over. Switching the component off and on
// must not register again either.
TEST_F(AppPushNotificationsTest, RegistersOnceAndLogsOneLinePerNotification) {
    auto& push = Make();
    s.Frame();
    s.Frame();
    EXPECT_EQ(services.initializeCalls, 1);
    EXPECT_EQ(services.consentCalls, 1);
    EXPECT_EQ(services.registerCalls, 1);
    EXPECT_TRUE(push.IsListening());
    EXPECT_THAT(s.log.ConsoleLines(), ElementsAre("Push notifications registered."));

    s.log.Clear();
    services.RaiseNotification({{"title", "Hello"}, {"body", "Come back"}});
    EXPECT_THAT(s.log.ConsoleLines(), ElementsAre("Data retrieved!"));
    // A notification without data still logs its line, which makes two since the log was cleared.
    services.RaiseNotification({});
    EXPECT_THAT(s.log.ConsoleLines(), SizeIs(2));

    push.SetEnabled(false);
    push.SetEnabled(true);
    s.Frame();
    EXPECT_EQ(services.registerCalls, 1) << "once per app start";
    ExpectNoTokenLogged();
}

TEST_F(AppPushNotificationsTest, NotificationFromAnotherThreadLogsTheSameLine) {
    Make();
    s.Frame();
    std::thread service([&] { services.RaiseNotification({{"k", "v"}}); });
    // After the join the log is read without another frame, so the line must be written without
    // waiting for the main loop.
    service.join();
    EXPECT_THAT(s.log.ConsoleLines(), ElementsAre("Push notifications registered.", "Data retrieved!"));
}

// The counts tell how far the routine got. A failing consent check gives 1 and 0: it was called,
// and registration was never reached.
struct FailureCase {
    const char* name;
    Step step;
    int consentCalls;
    int registerCalls;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the existing fixture, so the failure cases share its scene, services and
// Make().
class AppPushNotificationsFailureTest : public AppPushNotificationsTest,
                                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AppPushNotificationsFailureTest, FailedStepEndsTheRoutineThereAndTheAppGoesOn) {
    const FailureCase& c = GetParam();
    // Must be set before the first frame, in which the routine already makes its calls.
    services.FailAt(c.step, GameServicesErrorCode::NetworkUnavailable);
    auto& push = Make();
    auto& rest = s.scene.CreateObject("Rest").AddComponent<FrameCounter>();
    s.Frame();
    s.Frame();

    EXPECT_EQ(services.initializeCalls, 1);
    EXPECT_EQ(services.consentCalls, c.consentCalls);
    EXPECT_EQ(services.registerCalls, c.registerCalls);
    EXPECT_FALSE(push.IsListening());
    const auto errors = s.log.ConsoleLines(LogLevel::Exception);
    // One error after two frames: the failure is reported once, and errors[0] below needs the
    // entry to exist.
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], HasSubstr("Unhandled error: "));
    EXPECT_THAT(errors[0], HasSubstr("NetworkUnavailable"));

    services.RaiseNotification({});
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Info), IsEmpty()) << "not listening, nothing registered";
    s.Frame();
    // Three frames were run in all, and the other component was updated in each, so the failed
    // routine did not hold up the loop.
    EXPECT_EQ(rest.frames, 3);
    EXPECT_EQ(services.initializeCalls, 1) << "nothing is retried";
}

// The name generator feeds test names, which may hold only letters, digits and underscores, so the
// case names have no spaces.
INSTANTIATE_TEST_SUITE_P(AppPushNotificationsTest, AppPushNotificationsFailureTest,
                         ::testing::Values(FailureCase{"Initialisation", Step::Initialize, 0, 0},
                                           FailureCase{"ConsentCheck", Step::ConsentCheck, 1, 0},
                                           FailureCase{"Registration", Step::Register, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a game-services platform (the stand-ins of this build) the routine ends with a line of
// information, not an error, at whichever step says so.
class AppPushNotificationsNotAvailableTest : public AppPushNotificationsTest,
                                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AppPushNotificationsNotAvailableTest, AServiceThatIsNotAvailableEndsTheRoutineWithInformation) {
    services.FailAt(GetParam().step, GameServicesErrorCode::NotAvailable);
    auto& push = Make();
    s.Frame();
    s.Frame();
    EXPECT_EQ(services.registerCalls, GetParam().registerCalls);
    EXPECT_FALSE(push.IsListening());
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Exception), IsEmpty());
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Error), IsEmpty());
    const auto told = s.log.ConsoleLines(LogLevel::Info);
    ASSERT_THAT(told, SizeIs(1));
    EXPECT_THAT(told[0], HasSubstr("Push notifications are off: "));
    EXPECT_THAT(told[0], HasSubstr("NotAvailable"));
}

INSTANTIATE_TEST_SUITE_P(AppPushNotificationsTest, AppPushNotificationsNotAvailableTest,
                         ::testing::Values(FailureCase{"Initialisation", Step::Initialize, 0, 0},
                                           FailureCase{"ConsentCheck", Step::ConsentCheck, 1, 0},
                                           FailureCase{"Registration", Step::Register, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppPushNotificationsTest, StepsWaitForTheServiceAndStopOnceTheComponentIsGone) {
    services.HoldAt(Step::ConsentCheck);
    auto& push = Make();
    s.Frame();
    EXPECT_EQ(services.consentCalls, 1);
    EXPECT_EQ(services.registerCalls, 0) << "waits for the consent check";

    // The order matters: the component goes while the consent check is still pending, and only
    // then does the service complete it. A late answer must neither continue to registration nor
    // log anything.
    s.scene.Destroy(push.GetObject());
    s.Frame();
    services.Complete();
    s.Frame();
    s.Frame();
    EXPECT_EQ(services.registerCalls, 0);
    EXPECT_THAT(s.log.ConsoleLines(), IsEmpty());
}

TEST_F(AppPushNotificationsTest, HeldRegistrationContinuesOnTheMainThread) {
    services.HoldAt(Step::Register);
    auto& push = Make();
    s.Frame();
    EXPECT_FALSE(push.IsListening());
    // The answer arrives on a second thread. Joining it first proves that the answer is already in
    // when the next check still finds the component not listening; the following frame then picks
    // it up.
    std::thread service([&] { services.Complete(); });
    service.join();
    EXPECT_FALSE(push.IsListening()) << "resumes through the main-thread queue, not on the service's thread";
    s.Frame();
    EXPECT_TRUE(push.IsListening());
    ExpectNoTokenLogged();
}

}  // namespace
}  // namespace companion
