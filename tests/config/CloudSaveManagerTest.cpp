/*
 * Checks how CloudSaveManager passes saves, loads and deletes to a fake key-value store, above all
 * that a save is neither lost nor overtaken by an older one. A main-thread save goes out at once
 * unless its key is busy, a save from another thread waits for the next frame, and a failed save
 * is repeated after a growing pause. The fake store can fail, heal or hold its answers; Saves()
 * lists attempts, failed ones included, while Data() shows what was stored. Most tests first run a
 * frame to enable the manager and then raise the sign-in event by hand.
 */
#include "config/CloudSaveManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "config/UserAutheticationService.h"
#include "platform/engine/Settings.h"
#include "platform/log/Log.h"
#include "platform/services/AuthenticationErrors.h"
#include "tests/config/ComponentTestSupport.h"
#include "tests/doubles/FakeAuthenticationPlatform.h"
#include "tests/doubles/FakeCloudKeyValueStore.h"
#include "tests/doubles/FakeGameServicesSignIn.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using testing::SceneHarness;
using testing::TemporaryDirectory;
using Saves = std::vector<std::map<std::string, std::string>>;

// Builds the one-entry map that a single save is expected to hand to the store; several of them in
// a row spell out the expected order of attempts.
std::map<std::string, std::string> One(const std::string& key, const std::string& value) { return {{key, value}}; }

// The directory precedes the settings that take its path, and the platform, sign-in and store
// fakes precede the scene, so they outlive the components that were given them.
class CloudSaveManagerTest : public ::testing::Test {
protected:
    // Runs no frame, so the manager is not yet enabled when a test starts. That lets a test choose
    // what happens before the first enable.
    void SetUp() override {
        // The sign-in service stays inactive: the test raises its signed-in event.
        auto& authObject = harness.CreateObject("Authentication");
        authObject.SetActive(false);
        auth = &authObject.AddComponent<UserAutheticationService>(platform, gameServices, settings);
        manager = &harness.CreateObject("CloudSaveManager").AddComponent<CloudSaveManager>(store);
        manager->UserAutheticationService = auth;
        subscriptions.push_back(manager->CloudSaveManagerReadyEvent.Subscribe([this] { ++readyEvents; }));
    }

    // The first frame enables the manager. Until then even saves from the main thread are queued.
    void Load() { harness.Frame(); }
    // Stands in for a completed sign-in: raising the event is all the manager needs to become
    // ready.
    void SignIn() { auth->OnAuthenticationSuccededEvent.Raise(); }
    void StartSignedIn() {
        Load();
        SignIn();
    }

    testing::MainThreadBinding mainThread;
    LogCapture log;
    TemporaryDirectory directory;
    Settings settings{directory.Path()};
    FakeAuthenticationPlatform platform;
    FakeGameServicesSignIn gameServices;
    FakeCloudKeyValueStore store;
    SceneHarness harness;
    UserAutheticationService* auth = nullptr;
    CloudSaveManager* manager = nullptr;
    int readyEvents = 0;
    std::vector<Subscription> subscriptions;  // last, so they end first
};

// A repeated sign-in is announced again although the manager is already ready, so subscribers must
// cope with hearing the event more than once.
TEST_F(CloudSaveManagerTest, EverySignedInEventMakesItReadyAndAnnouncesIt) {
    Load();
    EXPECT_FALSE(manager->CloudSaveManagerReady());
    SignIn();
    EXPECT_TRUE(manager->CloudSaveManagerReady());
    EXPECT_EQ(readyEvents, 1);
    SignIn();
    EXPECT_EQ(readyEvents, 2);
}

TEST_F(CloudSaveManagerTest, AMainThreadSaveGoesAtOnceAsOneEntryAndALoadReadsItBack) {
    StartSignedIn();
    auto save = manager->SaveUserData("_playerBotConfiguration", R"({"BotName":"Ava"})");
    // No frame has run since the call, so the save must have reached the store and completed
    // inside it.
    ASSERT_TRUE(save.IsReady());
    EXPECT_NO_THROW(save.Get());
    EXPECT_EQ(store.Saves(), (Saves{One("_playerBotConfiguration", R"({"BotName":"Ava"})")}));

    auto load = manager->GetUserData("_playerBotConfiguration");
    ASSERT_TRUE(harness.RunUntil([&] { return load.IsReady(); }));
    EXPECT_EQ(load.Get(), R"({"BotName":"Ava"})");
    EXPECT_EQ(store.Loads().back(), std::set<std::string>{"_playerBotConfiguration"});
    // An empty log shows that the save did not take the queue, which would have logged a "queued
    // for saving" line, and that the load found its data.
    EXPECT_THAT(log.Lines(), IsEmpty());
}

TEST_F(CloudSaveManagerTest, ALoadOfAKeyNeverSavedGivesEmptyAndOneNoLoadedDataLine) {
    StartSignedIn();
    auto load = manager->GetUserData("missing");
    ASSERT_TRUE(harness.RunUntil([&] { return load.IsReady(); }));
    // A missing key is an ordinary result, not a failure: the caller gets an empty string and can
    // tell the case from an error, which throws.
    EXPECT_EQ(load.Get(), "");
    EXPECT_THAT(log.AppLines(), ElementsAre("CloudSaveManager key:missing no loadedData"));
}

TEST_F(CloudSaveManagerTest, DeleteRemovesTheKey) {
    store.Put("k", "v");
    StartSignedIn();
    auto removal = manager->DeleteUserData("k");
    ASSERT_TRUE(harness.RunUntil([&] { return removal.IsReady(); }));
    EXPECT_NO_THROW(removal.Get());
    EXPECT_THAT(store.Deletes(), ElementsAre("k"));
    EXPECT_TRUE(store.Data().empty());
}

// Not being ready is reported but blocks nothing: each of the three calls logs one error and still
// sends its request.
TEST_F(CloudSaveManagerTest, UseBeforeSignInLogsNotReadyAndStillReachesTheStore) {
    Load();
    auto save = manager->SaveUserData("k", "v");
    auto load = manager->GetUserData("k");
    auto removal = manager->DeleteUserData("k");
    ASSERT_TRUE(harness.RunUntil([&] { return save.IsReady() && load.IsReady() && removal.IsReady(); }));
    EXPECT_THAT(log.ConsoleLines(LogLevel::Error),
                ElementsAre("CloudSaveManager not ready", "CloudSaveManager not ready", "CloudSaveManager not ready"));
    EXPECT_EQ(store.Saves().size(), 1u);
    EXPECT_EQ(store.Loads().size(), 1u);
    EXPECT_EQ(store.Deletes().size(), 1u);
}

// Unlike a save, which the manager repeats by itself, a failed load or delete is handed to the
// caller as an exception from Get().
TEST_F(CloudSaveManagerTest, FailedLoadsAndDeletesFailTheCallersTask) {
    StartSignedIn();
    store.FailWith("store unreachable");
    auto load = manager->GetUserData("k");
    auto removal = manager->DeleteUserData("k");
    ASSERT_TRUE(harness.RunUntil([&] { return load.IsReady() && removal.IsReady(); }));
    EXPECT_THROW(load.Get(), RequestFailedException);
    EXPECT_THROW(removal.Get(), RequestFailedException);
}

TEST_F(CloudSaveManagerTest, WorkerThreadSavesAreLoggedQueuedAndSentNextFrameInOrder) {
    StartSignedIn();
    std::vector<bool> completedAtOnce;
    std::thread worker([&] {
        for (const char* key : {"first", "second", "third"}) {
            auto save = manager->SaveUserData(key, std::string("value of ") + key);
            // A queued save counts as complete for its caller as soon as it is queued, so a ready
            // task does not mean that the value is stored.
            completedAtOnce.push_back(save.IsReady());
        }
    });
    // Joining first makes the vector filled by the worker safe to read here. No frame has run yet,
    // so the store must still be empty below.
    worker.join();

    EXPECT_THAT(completedAtOnce, ElementsAre(true, true, true));
    EXPECT_THAT(log.AppLines(), ElementsAre("queued for saving: key:first  value:value of first",
                                            "queued for saving: key:second  value:value of second",
                                            "queued for saving: key:third  value:value of third"));
    EXPECT_TRUE(store.Saves().empty());

    harness.Frame();
    EXPECT_EQ(store.Saves(), (Saves{One("first", "value of first"), One("second", "value of second"),
                                    One("third", "value of third")}));
}

// Frames run on this thread while four workers add saves, so the queue is filled and emptied at
// the same time. Order is promised within a thread; saves of different threads may interleave
// freely.
TEST_F(CloudSaveManagerTest, SavesFromManyThreadsWhileFramesRunAllArriveInEachThreadsOrder) {
    StartSignedIn();
    constexpr int kThreads = 4;
    constexpr int kSavesPerThread = 25;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int n = 0; n < kSavesPerThread; ++n) {
                manager->SaveUserData("t" + std::to_string(t) + "-" + std::to_string(n), std::to_string(n)).Forget();
            }
            finished.fetch_add(1);
        });
    }
    const bool allFinished = harness.RunUntilRealTime([&] { return finished.load() == kThreads; });
    // The joins come before the assertion because a failing ASSERT_TRUE returns from the test, and
    // destroying a std::thread that is still joinable ends the process.
    for (auto& worker : workers) worker.join();
    ASSERT_TRUE(allFinished);
    // Sends what was queued after the last frame of the loop above.
    harness.Frame();

    EXPECT_EQ(store.Data().size(), static_cast<std::size_t>(kThreads * kSavesPerThread));
    std::map<int, int> lastSeen;
    for (const auto& save : store.Saves()) {
        const auto& [key, value] = *save.begin();
        // Takes the thread number from the key: "t2-17" has '2' at index 1, giving 2, and its
        // value 17 is the position within that thread. This reads one digit, so kThreads must not
        // exceed 10.
        const int thread = key[1] - '0';
        const int n = std::stoi(value);
        // The first save seen from a thread has nothing to be compared with; without this check
        // operator[] would supply 0 and the thread's save number 0 would fail the comparison.
        if (lastSeen.count(thread)) {
            EXPECT_GT(n, lastSeen[thread]) << key;
        }
        lastSeen[thread] = n;
    }
}

// The save is neither refused nor lost before the manager is enabled: it waits in the queue and
// goes out with the first frame, without any sign-in.
TEST_F(CloudSaveManagerTest, BeforeTheFirstEnableEvenAMainThreadSaveIsQueued) {
    auto save = manager->SaveUserData("k", "v");
    EXPECT_TRUE(save.IsReady());
    EXPECT_THAT(log.AppLines(), ElementsAre("queued for saving: key:k  value:v"));
    EXPECT_TRUE(store.Saves().empty());
    Load();
    EXPECT_EQ(store.Saves(), Saves{One("k", "v")});
}

// What used to lose data: failed saves are logged and tried again until they are stored.

TEST_F(CloudSaveManagerTest, AFailedMainThreadSaveCompletesNormallyIsLoggedAndRetried) {
    StartSignedIn();
    store.FailWith("store unreachable");
    auto save = manager->SaveUserData("k", "v");
    ASSERT_TRUE(harness.RunUntil([&] { return save.IsReady(); }));
    // The caller is not told of the failure, because the manager has taken over the job of storing
    // the value; the log and PendingSaveCount() are where it shows.
    EXPECT_NO_THROW(save.Get());
    EXPECT_THAT(log.ConsoleLines(LogLevel::Exception), ElementsAre("store unreachable"));
    EXPECT_THAT(log.ConsoleLines(LogLevel::Warning),
                ElementsAre("CloudSaveManager key:k save failed, retrying in 1 s"));
    EXPECT_EQ(manager->PendingSaveCount(), 1u);

    store.Heal();
    harness.RunFor(0.9);
    // The one attempt counted here is the failed one. After 0.9 s the 1 s pause is not over; the
    // next 0.2 s brings the total to 1.1 s and with it the second attempt.
    EXPECT_EQ(store.Saves().size(), 1u) << "not before its back-off";
    harness.RunFor(0.2);
    EXPECT_EQ(store.Saves().size(), 2u);
    EXPECT_THAT(store.Data(), ElementsAre(Pair("k", "v")));
    EXPECT_EQ(manager->PendingSaveCount(), 0u);
}

TEST_F(CloudSaveManagerTest, AFailedQueuedSaveIsLoggedAndRetried) {
    StartSignedIn();
    store.FailWith("store unreachable");
    std::thread([&] { manager->SaveUserData("k", "v").Forget(); }).join();
    // The worker's save is first tried in this frame, so its failure and its 1 s pause start here
    // and not at the call.
    harness.Frame();
    EXPECT_THAT(log.ConsoleLines(LogLevel::Exception), ElementsAre("store unreachable"));
    store.Heal();
    harness.RunFor(1.1);
    EXPECT_THAT(store.Data(), ElementsAre(Pair("k", "v")));
}

TEST_F(CloudSaveManagerTest, RetryPausesDoubleUpToThirtySeconds) {
    StartSignedIn();
    store.FailWith("store unreachable");
    manager->SaveUserData("k", "v").Forget();
    // Each try follows the last by the pause just logged: 1, 2, 4, 8 and 16 s lead to 31 s, then
    // 32 is cut to 30 and leads to 61 s. The next try would come at 91 s, past the 80 s run, which
    // leaves seven warnings.
    harness.RunFor(80.0, 0.25);  // tries at 0, 1, 3, 7, 15, 31 and 61 s
    EXPECT_THAT(log.ConsoleLines(LogLevel::Warning),
                ElementsAre("CloudSaveManager key:k save failed, retrying in 1 s",
                            "CloudSaveManager key:k save failed, retrying in 2 s",
                            "CloudSaveManager key:k save failed, retrying in 4 s",
                            "CloudSaveManager key:k save failed, retrying in 8 s",
                            "CloudSaveManager key:k save failed, retrying in 16 s",
                            "CloudSaveManager key:k save failed, retrying in 30 s",
                            "CloudSaveManager key:k save failed, retrying in 30 s"));
    EXPECT_EQ(manager->PendingSaveCount(), 1u);
}

TEST_F(CloudSaveManagerTest, ANewerValueReplacesAPendingRetryAndTheOlderOneNeverReturns) {
    StartSignedIn();
    store.FailWith("store unreachable");
    manager->SaveUserData("k", "old").Forget();
    manager->SaveUserData("k", "new").Forget();
    // One pending save and not two: the newer value took the place of the older one's retry.
    EXPECT_EQ(manager->PendingSaveCount(), 1u);
    store.Heal();
    harness.RunFor(5.0);
    // "new" was tried at once instead of waiting out the pause of "old". Both first attempts
    // failed, and just the newest value was repeated.
    EXPECT_EQ(store.Saves(), (Saves{One("k", "old"), One("k", "new"), One("k", "new")}));
    EXPECT_THAT(store.Data(), ElementsAre(Pair("k", "new")));
}

TEST_F(CloudSaveManagerTest, OneSaveOfAKeyTravelsAtATimeAndTheNewestWaitingValueFollows) {
    StartSignedIn();
    store.SetHeld(true);
    auto first = manager->SaveUserData("k", "1");
    auto second = manager->SaveUserData("k", "2");
    auto third = manager->SaveUserData("k", "3");
    auto other = manager->SaveUserData("other", "x");
    // The limit is per key: "2" and "3" wait behind "1", while the save of another key leaves
    // immediately.
    EXPECT_EQ(store.Saves(), (Saves{One("k", "1"), One("other", "x")}));

    // Replaced before it was sent: its caller is released at once.
    ASSERT_TRUE(harness.RunUntil([&] { return second.IsReady(); }));
    EXPECT_FALSE(first.IsReady());

    store.SetHeld(false);
    store.ReleaseAll();
    ASSERT_TRUE(harness.RunUntil([&] { return first.IsReady() && third.IsReady() && other.IsReady(); }));
    // "2" does not appear, since "3" replaced it while it waited; intermediate values may be
    // skipped as long as the newest one arrives.
    EXPECT_EQ(store.Saves(), (Saves{One("k", "1"), One("other", "x"), One("k", "3")}));
    EXPECT_THAT(store.Data(), ElementsAre(Pair("k", "3"), Pair("other", "x")));
}

// A delete sent while a save of the key travels could reach the store first, and the save would
// write the deleted profile back.
TEST_F(CloudSaveManagerTest, ADeleteWaitsForTheKeysSaveInFlightAndALaterSaveWaitsForTheDelete) {
    StartSignedIn();
    store.SetHeld(true);
    auto save = manager->SaveUserData("k", "old");
    auto removal = manager->DeleteUserData("k");
    auto other = manager->SaveUserData("other", "x");
    harness.Frame();
    EXPECT_THAT(store.Deletes(), IsEmpty());
    EXPECT_EQ(store.Saves(), (Saves{One("k", "old"), One("other", "x")}));

    // Lets the save of "old" finish, which is what frees the key for the waiting delete.
    ASSERT_TRUE(store.ReleaseNext());
    ASSERT_TRUE(harness.RunUntil([&] { return store.Deletes().size() == 1; }));
    auto later = manager->SaveUserData("k", "new");
    harness.Frame();
    // The two attempts are "old" and "other". Sending "new" now could let the delete arrive after
    // it and wipe the newer value.
    EXPECT_EQ(store.Saves().size(), 2u) << "the later save waits for the delete";
    EXPECT_FALSE(removal.IsReady());

    store.SetHeld(false);
    store.ReleaseAll();
    ASSERT_TRUE(harness.RunUntil([&] { return removal.IsReady() && later.IsReady() && save.IsReady(); }));
    EXPECT_EQ(store.Saves(), (Saves{One("k", "old"), One("other", "x"), One("k", "new")}));
    EXPECT_THAT(store.Data(), ElementsAre(Pair("k", "new"), Pair("other", "x")));
    EXPECT_EQ(manager->PendingSaveCount(), 0u);
}

TEST_F(CloudSaveManagerTest, AnOlderSaveThatFailsWhileANewerOneWaitsIsNotRetried) {
    StartSignedIn();
    store.SetHeld(true);
    manager->SaveUserData("k", "old").Forget();
    manager->SaveUserData("k", "new").Forget();
    // Set after both calls, while "old" is still held: the fake settles an outcome on release, not
    // on sending. That is why "new", sent during the failure, succeeds once the store has healed.
    store.FailWith("store unreachable");
    ASSERT_TRUE(store.ReleaseNext());  // "old" fails; "new" goes out
    harness.Frame();
    store.Heal();
    store.SetHeld(false);
    store.ReleaseAll();
    // Far longer than the 1 s first pause, so a retry of "old" would show up as a third attempt
    // and could overwrite "new".
    harness.RunFor(5.0);
    EXPECT_EQ(store.Saves(), (Saves{One("k", "old"), One("k", "new")}));
    EXPECT_THAT(store.Data(), ElementsAre(Pair("k", "new")));
}

TEST_F(CloudSaveManagerTest, RetriesGoInTheOrderTheirSavesWereAskedFor) {
    StartSignedIn();
    store.FailWith("store unreachable");
    // The keys are not in alphabetical order on purpose: retries kept sorted by key would go out
    // as alpha, mid, zeta and fail the check.
    for (const char* key : {"zeta", "alpha", "mid"}) manager->SaveUserData(key, "v").Forget();
    store.Heal();
    harness.RunFor(1.1);
    EXPECT_EQ(store.Saves(), (Saves{One("zeta", "v"), One("alpha", "v"), One("mid", "v"), One("zeta", "v"),
                                    One("alpha", "v"), One("mid", "v")}));
}

TEST_F(CloudSaveManagerTest, ADeleteCancelsAPendingRetryOfItsKey) {
    StartSignedIn();
    store.FailWith("store unreachable");
    manager->SaveUserData("k", "v").Forget();
    store.Heal();
    // The store works again before the delete, so a retry left in place would succeed and bring
    // the deleted value back. The single attempt counted below is the original failed one.
    auto removal = manager->DeleteUserData("k");
    harness.RunFor(5.0);
    ASSERT_TRUE(removal.IsReady());
    EXPECT_EQ(store.Saves().size(), 1u);
    EXPECT_TRUE(store.Data().empty());
    EXPECT_EQ(manager->PendingSaveCount(), 0u);
}

TEST_F(CloudSaveManagerTest, ASignInSendsPendingRetriesWithoutWaitingForTheirBackOff) {
    Load();
    store.FailWith("not signed in");
    manager->SaveUserData("k", "v").Forget();
    harness.RunFor(3.5);  // tries at 0, 1 and 3 s; the next waits 4 s
    ASSERT_EQ(store.Saves().size(), 3u);
    store.Heal();
    SignIn();
    // After the try at 3 s the next is due at 7 s, and only about 3.5 s have passed. A value
    // stored within this one frame can therefore come just from the sign-in.
    harness.Frame();
    EXPECT_THAT(store.Data(), ElementsAre(Pair("k", "v")));
}

TEST_F(CloudSaveManagerTest, ASaveStillTravellingWhenTheManagerIsDestroyedCompletesNormally) {
    StartSignedIn();
    store.SetHeld(true);
    auto save = manager->SaveUserData("k", "v");
    harness.GetScene().Destroy(manager->GetObject());
    // The frame lets the destruction take effect before the store answers, so finishing the save
    // must not depend on the manager still existing.
    harness.Frame();
    store.ReleaseAll();
    ASSERT_TRUE(harness.RunUntil([&] { return save.IsReady(); }));
    EXPECT_NO_THROW(save.Get());
}

}  // namespace
}  // namespace companion
