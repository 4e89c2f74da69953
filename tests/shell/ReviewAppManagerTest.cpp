/*
 * Checks when the app asks for a store review: the time used in total must exceed 600 s and the
 * current session must exceed 120 s, and a session asks at most once. The total is the stored
 * value plus the running session; a pause or quit writes it to the settings, and a resume begins a
 * new session. Tests store a total, step simulated seconds through the scene, and count the
 * requests that the recording double received.
 */
#include "shell/ReviewAppManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "platform/engine/SceneObject.h"
#include "tests/shell/ShellScene.h"
#include "tests/support/RecordingInAppReview.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kKey = "timeSpentInTheApp";

class ReviewAppManagerTest : public ::testing::Test {
protected:
    // Wires the component; a stored total is written first, as a previous run would have.
    ReviewAppManager& Make(std::optional<float> stored, bool enabled = true) {
        if (stored) s.settings.SetFloat(kKey, *stored);
        auto& manager = s.scene.CreateObject("ReviewAppManager").AddComponent<ReviewAppManager>(review, s.settings);
        manager.SetEnabled(enabled);
        return manager;
    }

    test::ShellScene s;
    test::RecordingInAppReview review;
};

TEST_F(ReviewAppManagerTest, FreshInstallIsNotAskedInTheFirstTenMinutesOfUseWhateverTheSessions) {
    Make(std::nullopt);
    s.RunFor(400.0);
    s.loop.NotifyApplicationPause(true);
    // If this gap counted as use, the total would pass 600 s at once and the request would come
    // too early.
    s.clock.Advance(std::chrono::seconds(1000));  // away from the app: a paused app runs no frames
    s.loop.NotifyApplicationPause(false);
    s.RunFor(199.0);
    EXPECT_EQ(review.requests, 0) << "400 + 199 s of use";
    // The 199 s of the running session are not in the store: the value is still what the pause
    // wrote.
    EXPECT_FLOAT_EQ(s.settings.GetFloat(kKey), 400.0f);

    // Two frames of 1 s take the total to 600, which is not enough, and then to 601.
    s.RunFor(2.0);
    EXPECT_EQ(review.requests, 1) << "400 + 201 s, and 201 s in this session";
}

TEST_F(ReviewAppManagerTest, StoredTotalOf590IsAskedOnceTheSessionPasses120Seconds) {
    Make(590.0f);
    // The total is already 590 + 120 = 710, so the session length alone holds the request back.
    s.RunFor(120.0);
    EXPECT_EQ(review.requests, 0) << "exactly 120 s in the session";
    s.Frame(1.0);
    EXPECT_EQ(review.requests, 1);
    // One more frame passes before the launch is checked, so the test does not demand that request
    // and launch share a frame.
    s.Frame(1.0);
    EXPECT_THAT(review.launchedWith, ElementsAre("review-info"));
    s.RunFor(600.0, 10.0);
    EXPECT_EQ(review.requests, 1) << "at most once per session";
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Error), IsEmpty());
}

TEST_F(ReviewAppManagerTest, StoredTotalOf3000IsAskedOncePerSessionAfterEachResume) {
    Make(3000.0f);
    s.RunFor(300.0);
    ASSERT_EQ(review.requests, 1);
    // Pausing and resuming ends the session that has already asked; the next one may ask again,
    // but has to pass 120 s on its own first.
    s.loop.NotifyApplicationPause(true);
    s.loop.NotifyApplicationPause(false);
    s.RunFor(120.0);
    EXPECT_EQ(review.requests, 1) << "120 s into the new session";
    s.Frame(1.0);
    EXPECT_EQ(review.requests, 2);
    s.RunFor(500.0, 10.0);
    EXPECT_EQ(review.requests, 2);
}

struct ThresholdCase {
    const char* name;
    float stored;
    double session;
    bool asked;
};

// GoogleTest finds this through the namespace of ThresholdCase and prints the case's name in place
// of its raw bytes.
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class ReviewAppManagerThresholdTest : public ReviewAppManagerTest,
                                      public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ReviewAppManagerThresholdTest, BothComparisonsAreStrict) {
    const ThresholdCase& c = GetParam();
    Make(c.stored);
    s.RunFor(c.session);
    EXPECT_EQ(review.requests, c.asked ? 1 : 0);
}

// In each refused case at least one sum lands exactly on its limit: 400 + 200 = 600 fails on the
// total alone, 1000 with 120 s on the session alone, and 480 + 120 = 600 on both. One second more,
// in the first two, is enough.
INSTANTIATE_TEST_SUITE_P(ReviewAppManagerTest, ReviewAppManagerThresholdTest,
                         ::testing::Values(ThresholdCase{"TotalExactly600", 400.0f, 200.0, false},
                                           ThresholdCase{"TotalJustOver600", 400.0f, 201.0, true},
                                           ThresholdCase{"SessionExactly120", 1000.0f, 120.0, false},
                                           ThresholdCase{"SessionJustOver120", 1000.0f, 121.0, true},
                                           ThresholdCase{"BothExactly", 480.0f, 120.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReviewAppManagerTest, PauseBeforeTheStoredTotalWasReadWritesNothing) {
    // A disabled component never reads the stored total. Writing from that state could replace a
    // real total with one that is too small, so pause and quit must leave the key alone.
    Make(std::nullopt, /*enabled=*/false);
    s.RunFor(30.0);
    s.loop.NotifyApplicationPause(true);
    s.loop.NotifyApplicationQuit();
    EXPECT_FALSE(s.settings.HasKey(kKey));
}

TEST_F(ReviewAppManagerTest, PauseThenQuitCountsTheSessionOnce) {
    Make(100.0f);
    s.RunFor(50.0);
    s.loop.NotifyApplicationPause(true);
    EXPECT_FLOAT_EQ(s.settings.GetFloat(kKey), 150.0f);
    // These frames run while the app is paused and must add nothing; the quit must not add the
    // earlier 50 s again either.
    s.RunFor(20.0);
    s.loop.NotifyApplicationQuit();
    EXPECT_FLOAT_EQ(s.settings.GetFloat(kKey), 150.0f) << "the paused time is no use of the app";

    s.loop.NotifyApplicationPause(false);
    s.RunFor(30.0);
    s.loop.NotifyApplicationQuit();
    // The 150 s stored at the pause plus the 30 s since the resume.
    EXPECT_FLOAT_EQ(s.settings.GetFloat(kKey), 180.0f);
}

struct ReviewErrorCase {
    const char* name;
    ReviewErrorCode requestError;
    ReviewErrorCode launchError;
    // Counts attempts, so a launch that fails still counts as one.
    int launches;
    std::vector<std::string> errors;
};

void PrintTo(const ReviewErrorCase& c, std::ostream* os) { *os << c.name; }

class ReviewAppManagerErrorTest : public ReviewAppManagerTest, public ::testing::WithParamInterface<ReviewErrorCase> {};

TEST_P(ReviewAppManagerErrorTest, ReviewErrorsAreLoggedByNameAndNotRetried) {
    const ReviewErrorCase& c = GetParam();
    review.requestError = c.requestError;
    review.launchError = c.launchError;
    Make(1000.0f);
    // The conditions are met at 121 s, which leaves 79 more frames in which a retry would show up
    // as a second request.
    s.RunFor(200.0);
    EXPECT_EQ(review.requests, 1);
    EXPECT_EQ(static_cast<int>(review.launchedWith.size()), c.launches);
    EXPECT_EQ(s.log.ConsoleLines(LogLevel::Error), c.errors);
}

// A failed request stops the sequence before any launch; a failed launch comes after a request
// that succeeded. Either way one error line names the code.
INSTANTIATE_TEST_SUITE_P(
    ReviewAppManagerTest, ReviewAppManagerErrorTest,
    ::testing::Values(
        ReviewErrorCase{"Success", ReviewErrorCode::None, ReviewErrorCode::None, 1, {}},
        ReviewErrorCase{
            "RequestFails", ReviewErrorCode::StoreNotFound, ReviewErrorCode::None, 0, {"Error StoreNotFound"}},
        ReviewErrorCase{
            "LaunchFails", ReviewErrorCode::None, ReviewErrorCode::LaunchFailed, 1, {"Error LaunchFailed"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace companion
