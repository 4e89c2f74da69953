/*
 * Keeps a key-value map in memory and answers save, load and delete calls on it. Each of the three
 * records its arguments first, then passes Answer a closure that checks for a failure, touches the
 * map and completes the task. Because the closure does this work when it runs, a held call sees
 * the failure state and data of its release, not of its start. The mutex is released before a task
 * is completed, so a continuation may call the store again.
 */
#include "tests/doubles/FakeCloudKeyValueStore.h"

#include <exception>
#include <utility>

#include "platform/async/TaskCompletionSource.h"
#include "platform/services/AuthenticationErrors.h"

namespace companion {

// Takes the lock itself, so callers must not hold mutex_. The copy stays valid if Heal runs
// meanwhile.
std::optional<std::string> FakeCloudKeyValueStore::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

Task<void> FakeCloudKeyValueStore::SaveAsync(std::map<std::string, std::string> data) {
    {
        std::lock_guard lock(mutex_);
        // Copied here because the closure below moves the argument away.
        saves_.push_back(data);
    }
    TaskCompletionSource<void> completion;
    auto task = completion.GetTask();
    Answer([this, completion, data = std::move(data)]() mutable {
        // Checked on delivery: a Heal before the release lets a held save succeed, and a FailWith
        // makes it fail with the data untouched.
        if (auto failure = Failure()) {
            completion.TrySetException(std::make_exception_ptr(RequestFailedException(*failure)));
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // Merges rather than replaces: with a=1 and b=2 stored, saving b=3 leaves a=1 and b=3.
            for (auto& [key, value] : data) data_[key] = value;
        }
        completion.TrySetResult();
    });
    return task;
}

Task<std::map<std::string, std::string>> FakeCloudKeyValueStore::LoadAsync(std::set<std::string> keys) {
    {
        std::lock_guard lock(mutex_);
        loads_.push_back(keys);
    }
    TaskCompletionSource<std::map<std::string, std::string>> completion;
    auto task = completion.GetTask();
    Answer([this, completion, keys = std::move(keys)]() mutable {
        if (auto failure = Failure()) {
            completion.TrySetException(std::make_exception_ptr(RequestFailedException(*failure)));
            return;
        }
        std::map<std::string, std::string> found;
        {
            std::lock_guard lock(mutex_);
            for (const auto& key : keys) {
                // Keys with no value are left out of the result and are no error. Asking for a and
                // x when just a is stored gives a map with a alone; an empty set gives an empty
                // map.
                if (auto it = data_.find(key); it != data_.end()) found.insert(*it);
            }
        }
        completion.TrySetResult(std::move(found));
    });
    return task;
}

Task<void> FakeCloudKeyValueStore::DeleteAsync(std::string key) {
    {
        std::lock_guard lock(mutex_);
        deletes_.push_back(key);
    }
    TaskCompletionSource<void> completion;
    auto task = completion.GetTask();
    Answer([this, completion, key = std::move(key)]() mutable {
        if (auto failure = Failure()) {
            completion.TrySetException(std::make_exception_ptr(RequestFailedException(*failure)));
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // Erasing an absent key does nothing, and the delete still succeeds.
            data_.erase(key);
        }
        completion.TrySetResult();
    });
    return task;
}

void FakeCloudKeyValueStore::Put(std::string key, std::string value) {
    std::lock_guard lock(mutex_);
    data_[std::move(key)] = std::move(value);
}

std::map<std::string, std::string> FakeCloudKeyValueStore::Data() const {
    std::lock_guard lock(mutex_);
    return data_;
}

// Replaces an earlier message. It stays in force for any number of calls, until Heal.
void FakeCloudKeyValueStore::FailWith(std::string message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

void FakeCloudKeyValueStore::Heal() {
    std::lock_guard lock(mutex_);
    failure_.reset();
}

std::vector<std::map<std::string, std::string>> FakeCloudKeyValueStore::Saves() const {
    std::lock_guard lock(mutex_);
    return saves_;
}

std::vector<std::set<std::string>> FakeCloudKeyValueStore::Loads() const {
    std::lock_guard lock(mutex_);
    return loads_;
}

std::vector<std::string> FakeCloudKeyValueStore::Deletes() const {
    std::lock_guard lock(mutex_);
    return deletes_;
}

}  // namespace companion
