#pragma once
// CloudSaveManager is the app's one gateway to the signed-in player's cloud key-value store: it
// saves, loads and deletes one string value under one string key at a time. It becomes ready at
// each signed-in event and says so with CloudSaveManagerReadyEvent; used before that, each
// operation logs "CloudSaveManager not ready" and goes ahead all the same.
//
// Saves may be requested from any thread. One made on the main thread is sent at once; one made
// elsewhere (or before the component was first enabled) is queued, under a lock, and sent by the
// main thread in the next frame, in the order queued. Either way the returned task completes
// normally whatever becomes of the save.
//
// A save that fails is not dropped: the failure is logged and the value is sent again in the
// background, after 1, 2, 4, ... seconds of real time (at most 30 s between tries), and at once
// after the next signed-in event, until it is stored. Per key, one save travels at a time, so the
// store receives a key's values in the order they were asked for; a newer value for a key (or a
// delete of it) replaces a value still waiting to be sent or retried. A delete also waits for the
// key's save in flight, so an older value can never be written back over it, and a save asked for
// after a delete goes after it. Retries live in memory only:
// a value still unsent when the app quits is lost.
//
// Threads: SaveUserData from any thread. GetUserData, DeleteUserData, the readiness handler, the
// queue drain and the retries run on the main thread, and their awaits resume there.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class CloudKeyValueStore;
class UserAutheticationService;

using CloudSaveManagerReady = std::function<void()>;

class CloudSaveManager : public Component {
public:
    explicit CloudSaveManager(CloudKeyValueStore& store);

    SceneRef<companion::UserAutheticationService> UserAutheticationService;
    // Raised at each signed-in event, after the ready flag is set.
    Event<> CloudSaveManagerReadyEvent;

    // True once the player has signed in; never false again. Any thread.
    bool CloudSaveManagerReady() const { return cloudSaveManagerReady_.load(); }

    // Writes the value under the key, unconditionally. Any thread; completes normally in every
    // case (see above for what happens to a save that fails).
    Task<void> SaveUserData(std::string key, std::string value);
    // The stored value, or "" when the key holds nothing. Fails with the store's error.
    Task<std::string> GetUserData(std::string key);
    // Removes the key, unconditionally. Fails with the store's error.
    Task<void> DeleteUserData(std::string key);

    // Keys whose value waits to be sent: after a failure, or behind a save of the same key still
    // travelling. Main thread.
    std::size_t PendingSaveCount() const;

    // The longest pause, in seconds, between two tries of a failed save.
    static constexpr double MaximumRetryDelay = 30.0;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    struct PendingValue {
        std::string value;
        std::uint64_t sequence = 0;
        // Main-thread callers waiting for this value's first try.
        std::vector<TaskCompletionSource<void>> firstTryDone;
    };
    struct KeySlot {
        // A save or a delete of the key is travelling.
        bool inFlight = false;
        // Deletes waiting for the key's operation in flight, in the order asked; each is handed the
        // key when the one before it ends.
        std::deque<TaskCompletionSource<void>> deleteTurns;
        std::optional<PendingValue> waiting;
        // The newest save or delete asked for this key; a failed older save is not retried.
        std::uint64_t latestSequence = 0;
        int failures = 0;
        double retryAt = 0.0;
    };

    bool OnRecordedMainThread() const;
    void OnSignedIn();
    // Makes value the key's next save and sends it unless one of the key is travelling; the task
    // completes after its first try (or when a newer value replaces it before that).
    Task<void> Submit(std::string key, std::string value);
    void SendWaiting(const std::string& key);
    static Task<void> SendOne(std::weak_ptr<CloudSaveManager> weak, CloudKeyValueStore& store, std::string key,
                              PendingValue pending);
    void OnSendFinished(const std::string& key, PendingValue pending, std::exception_ptr error);
    // A delete is newer than any save of the key that has not reached the store.
    void ForgetPendingSave(const std::string& key);
    // The key's operation in flight has ended: the next delete goes, else the waiting save (when
    // due), else the key is forgotten.
    void HandOn(const std::string& key);
    void DrainWorkerQueue();
    void SendDueRetries();
    double Now() const;
    static void CompleteAll(std::vector<TaskCompletionSource<void>>& waiters);

    CloudKeyValueStore& store_;
    std::atomic<bool> cloudSaveManagerReady_{false};

    mutable std::mutex queueMutex_;
    std::optional<std::thread::id> _mainThread;                            // guarded by queueMutex_
    std::deque<std::pair<std::string, std::string>> OrkerThreadsQuedData;  // guarded by queueMutex_

    std::map<std::string, KeySlot> slots_;  // main thread only
    std::uint64_t nextSequence_ = 0;        // main thread only
    Subscription signedInSubscription_;
};

}  // namespace companion
