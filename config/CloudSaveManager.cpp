/*
 * Each key with work to do has a slot in slots_, and the slot's inFlight flag acts as that key's
 * lock: one save or delete holds it at a time and HandOn passes it on. A main-thread save goes
 * through Submit, SendWaiting and SendOne, then comes back through OnSendFinished, which either
 * drops the value or puts it back in the slot to wait for a retry. Worker threads touch only the
 * locked queue, which Update empties into the same path. Sequence numbers, rising across all keys,
 * decide whether a finished save is still the newest request for its key.
 */
#include "config/CloudSaveManager.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "config/UserAutheticationService.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "platform/services/CloudKeyValueStore.h"

namespace companion {

namespace {

constexpr const char* kNotReady = "CloudSaveManager not ready";
constexpr double kFirstRetryDelay = 1.0;

// The count includes the failure just seen, so it starts at 1: failures 1, 2 and 5 give 1, 2 and
// 16 seconds, and the sixth would give 32 but is held at 30.
double RetryDelay(int failures) {
    return std::min(CloudSaveManager::MaximumRetryDelay, kFirstRetryDelay * std::pow(2.0, failures - 1));
}

}  // namespace

CloudSaveManager::CloudSaveManager(CloudKeyValueStore& store) : store_(store) {}

void CloudSaveManager::Awake() {
    if (UserAutheticationService == nullptr) return;
    signedInSubscription_ =
        UserAutheticationService->OnAuthenticationSuccededEvent.Subscribe(Bind(this, &CloudSaveManager::OnSignedIn));
}

void CloudSaveManager::OnEnable() {
    std::lock_guard lock(queueMutex_);
    // Recorded once and kept over later enables. Until then OnRecordedMainThread answers false for
    // every thread, which is why early saves are queued.
    if (!_mainThread) _mainThread = std::this_thread::get_id();
}

void CloudSaveManager::Update() {
    // The queue goes first so that a newer value from a worker replaces one waiting for a retry
    // before that older value can be sent.
    DrainWorkerQueue();
    SendDueRetries();
}

void CloudSaveManager::OnSignedIn() {
    cloudSaveManagerReady_.store(true);
    // Saves that failed for want of a signed-in player go now rather than at their next back-off.
    const double now = Now();
    for (auto& [key, slot] : slots_) {
        // Only the due time moves; the send itself is left to SendDueRetries or HandOn. The
        // failure count stays, so another failure continues the back-off instead of restarting it.
        if (slot.waiting) slot.retryAt = now;
    }
    CloudSaveManagerReadyEvent.Raise();
}

bool CloudSaveManager::OnRecordedMainThread() const {
    std::lock_guard lock(queueMutex_);
    return _mainThread && *_mainThread == std::this_thread::get_id();
}

double CloudSaveManager::Now() const { return GetTime().RealtimeSinceStartup(); }

Task<void> CloudSaveManager::SaveUserData(std::string key, std::string value) {
    if (!CloudSaveManagerReady()) Log::Error(kNotReady);
    if (!OnRecordedMainThread()) {
        Log::App("queued for saving: key:" + key + "  value:" + value);
        std::lock_guard lock(queueMutex_);
        OrkerThreadsQuedData.emplace_back(std::move(key), std::move(value));
        // On this path the task completes once the value is queued, not after its first try.
        co_return;
    }
    auto firstTry = Submit(std::move(key), std::move(value));
    try {
        co_await firstTry;
    } catch (...) {
        // Only a manager destroyed before the try ended gets here; the caller still completes
        // normally.
    }
}

Task<std::string> CloudSaveManager::GetUserData(std::string key) {
    COMPANION_ASSERT_MAIN_THREAD();
    if (!CloudSaveManagerReady()) Log::Error(kNotReady);
    // Nothing of the component is used after the await: it may be gone by then.
    CloudKeyValueStore& store = store_;
    // Built outside the co_await: GCC 12 rejects an initializer list inside one.
    std::set<std::string> keys{key};
    auto loaded = co_await store.LoadAsync(std::move(keys));
    if (auto found = loaded.find(key); found != loaded.end()) co_return std::move(found->second);
    Log::App("CloudSaveManager key:" + key + " no loadedData");
    co_return std::string();
}

Task<void> CloudSaveManager::DeleteUserData(std::string key) {
    COMPANION_ASSERT_MAIN_THREAD();
    if (!CloudSaveManagerReady()) Log::Error(kNotReady);
    // This must come before the slot is looked up, because it may erase the slot and leave a
    // reference taken earlier dangling.
    ForgetPendingSave(key);
    // Nothing of the component is used after an await but through the weak reference.
    const auto weak = WeakSelf<CloudSaveManager>();
    CloudKeyValueStore& store = store_;
    KeySlot& slot = slots_[key];
    std::optional<Task<void>> turn;
    if (slot.inFlight) {
        // A save of the key still travels: overtaking it would let it write the value back.
        TaskCompletionSource<void> handedOn;
        turn = handedOn.GetTask();
        slot.deleteTurns.push_back(std::move(handedOn));
    } else {
        slot.inFlight = true;
    }
    if (turn) {
        auto waitForTurn = std::move(*turn);
        co_await std::move(waitForTurn);
    }
    // The error is held back until the key has been handed on. Letting it escape here would leave
    // inFlight set, and later saves and deletes of the key would wait for good.
    std::exception_ptr error;
    try {
        auto removal = store.DeleteAsync(key);
        co_await std::move(removal);
    } catch (...) {
        error = std::current_exception();
    }
    if (auto self = weak.lock()) self->HandOn(key);
    if (error) std::rethrow_exception(error);
}

void CloudSaveManager::HandOn(const std::string& key) {
    auto found = slots_.find(key);
    if (found == slots_.end()) return;
    KeySlot& slot = found->second;
    slot.inFlight = false;
    // Deletes go before the waiting save without breaking the order asked for: each delete drops
    // the save waiting at that moment, so one still waiting here was requested after every queued
    // delete.
    if (!slot.deleteTurns.empty()) {
        // The key is taken again, and the turn removed from the queue, before the delete is woken,
        // so code that runs from SetResult finds the key busy and the queue consistent.
        slot.inFlight = true;
        auto next = std::move(slot.deleteTurns.front());
        slot.deleteTurns.pop_front();
        next.SetResult();
        return;
    }
    if (!slot.waiting) {
        // Losing the slot's latestSequence does no harm, since nextSequence_ belongs to the
        // manager and a later slot gets a higher number.
        slots_.erase(found);
    } else if (slot.retryAt <= Now()) {
        // A newly submitted value is due from the moment it was asked for and leaves now; one that
        // has just failed has a later retryAt and stays for SendDueRetries.
        SendWaiting(key);
    }
}

std::size_t CloudSaveManager::PendingSaveCount() const {
    return static_cast<std::size_t>(std::count_if(slots_.begin(), slots_.end(),
                                                  [](const auto& entry) { return entry.second.waiting.has_value(); }));
}

Task<void> CloudSaveManager::Submit(std::string key, std::string value) {
    COMPANION_ASSERT_MAIN_THREAD();
    TaskCompletionSource<void> firstTryDone;
    auto task = firstTryDone.GetTask();
    KeySlot& slot = slots_[key];
    slot.latestSequence = ++nextSequence_;
    // The replaced value will not be sent, so its callers are released here or they would wait
    // forever. With v1 travelling, asking for v2 and then v3 completes v2's task at once, and v3
    // follows v1.
    if (slot.waiting) CompleteAll(slot.waiting->firstTryDone);
    slot.waiting = PendingValue{std::move(value), slot.latestSequence, {std::move(firstTryDone)}};
    slot.failures = 0;
    slot.retryAt = Now();
    if (!slot.inFlight) SendWaiting(key);
    return task;
}

void CloudSaveManager::SendWaiting(const std::string& key) {
    KeySlot& slot = slots_.at(key);
    // The slot must exist and hold a waiting value. Moving out of an optional leaves it engaged,
    // so the reset below is what stops the value being counted or sent a second time.
    PendingValue pending = std::move(*slot.waiting);
    slot.waiting.reset();
    slot.inFlight = true;
    // The send may finish before it returns and change the slots; nothing here touches them after.
    SendOne(WeakSelf<CloudSaveManager>(), store_, key, std::move(pending)).Forget();
}

// Static, with its own copies of the key and value, so a send under way doesn't depend on the
// component staying alive. If the component is gone at the end, the callers are released and no
// retry follows.
Task<void> CloudSaveManager::SendOne(std::weak_ptr<CloudSaveManager> weak, CloudKeyValueStore& store, std::string key,
                                     PendingValue pending) {
    std::exception_ptr error;
    try {
        std::map<std::string, std::string> entry{{key, pending.value}};
        co_await store.SaveAsync(std::move(entry));
    } catch (...) {
        error = std::current_exception();
    }
    if (auto self = weak.lock()) {
        self->OnSendFinished(key, std::move(pending), error);
    } else {
        CompleteAll(pending.firstTryDone);
    }
}

void CloudSaveManager::OnSendFinished(const std::string& key, PendingValue pending, std::exception_ptr error) {
    auto found = slots_.find(key);
    if (found == slots_.end()) {
        CompleteAll(pending.firstTryDone);
        return;
    }
    KeySlot& slot = found->second;
    slot.inFlight = false;
    auto waiters = std::move(pending.firstTryDone);
    // If save 1 is travelling when save 2 is asked for, latestSequence is 2; should save 1 then
    // fail, it is logged and dropped, and save 2 takes its place.
    const bool newest = pending.sequence == slot.latestSequence;
    if (error) {
        Log::Exception(error);
        if (newest) {
            ++slot.failures;
            const double delay = RetryDelay(slot.failures);
            slot.retryAt = Now() + delay;
            Log::Warning("CloudSaveManager key:" + key + " save failed, retrying in " +
                         std::to_string(static_cast<int>(delay)) + " s");
            // The old sequence is kept so the value still counts as newest and keeps its place
            // among the retries. The waiter list is empty because callers wait for the first try
            // only.
            slot.waiting = PendingValue{std::move(pending.value), pending.sequence, {}};
        }
    } else if (newest) {
        slot.failures = 0;
    }

    // HandOn may erase the slot, so the slot isn't used past this point. Callers are completed
    // last, once the key's state is settled.
    HandOn(key);
    CompleteAll(waiters);
}

void CloudSaveManager::ForgetPendingSave(const std::string& key) {
    auto found = slots_.find(key);
    if (found == slots_.end()) return;
    KeySlot& slot = found->second;
    // The new number makes a save still in flight outdated, so if it fails it isn't retried after
    // the delete.
    slot.latestSequence = ++nextSequence_;
    if (slot.waiting) {
        CompleteAll(slot.waiting->firstTryDone);
        slot.waiting.reset();
    }
    if (!slot.inFlight) slots_.erase(found);
}

void CloudSaveManager::DrainWorkerQueue() {
    for (;;) {
        std::pair<std::string, std::string> entry;
        {
            // Held for the single take only, never across a save.
            std::lock_guard lock(queueMutex_);
            if (OrkerThreadsQuedData.empty()) return;
            entry = std::move(OrkerThreadsQuedData.front());
            OrkerThreadsQuedData.pop_front();
        }
        Submit(std::move(entry.first), std::move(entry.second)).Forget();
    }
}

void CloudSaveManager::SendDueRetries() {
    const double now = Now();
    // Keys are collected before anything is sent, because a send can finish at once and change
    // slots_ during the loop. For the same reason each key is checked again before its turn.
    std::vector<std::pair<std::uint64_t, std::string>> due;
    for (const auto& [key, slot] : slots_) {
        if (!slot.inFlight && slot.waiting && slot.retryAt <= now) due.emplace_back(slot.waiting->sequence, key);
    }
    // Retries go in the order their saves were asked for.
    std::sort(due.begin(), due.end());
    for (const auto& [sequence, key] : due) {
        auto found = slots_.find(key);
        if (found != slots_.end() && !found->second.inFlight && found->second.waiting) SendWaiting(key);
    }
}

void CloudSaveManager::CompleteAll(std::vector<TaskCompletionSource<void>>& waiters) {
    for (auto& waiter : waiters) waiter.TrySetResult();
    waiters.clear();
}

}  // namespace companion
