#pragma once
// FakeCloudKeyValueStore: an in-memory CloudKeyValueStore for tests. It keeps the data of one player,
// records every call, and can be told to fail: FailWith(message) makes every following call fail
// with RequestFailedException(message) and change nothing, until Heal(). By default every call
// completes before it returns; with SetHeld(true) calls wait, unapplied, until the test calls
// ReleaseNext / ReleaseAll (the data changes when the call is released).
//
// Thread rules: every method may be called from any thread; tasks are never completed while the
// fake's lock is held.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services/CloudKeyValueStore.h"
#include "tests/doubles/HeldCalls.h"

namespace companion {

class FakeCloudKeyValueStore final : public CloudKeyValueStore, public HeldCalls {
public:
    Task<void> SaveAsync(std::map<std::string, std::string> data) override;
    Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) override;
    Task<void> DeleteAsync(std::string key) override;

    // Seeds or reads the stored data directly, without recording a call.
    void Put(std::string key, std::string value);
    std::map<std::string, std::string> Data() const;

    void FailWith(std::string message);
    void Heal();

    // Every call, in order of arrival (failed ones included).
    std::vector<std::map<std::string, std::string>> Saves() const;
    std::vector<std::set<std::string>> Loads() const;
    std::vector<std::string> Deletes() const;

private:
    // The failure message in force, if any.
    std::optional<std::string> Failure() const;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> data_;                // guarded by mutex_
    std::optional<std::string> failure_;                     // guarded by mutex_
    std::vector<std::map<std::string, std::string>> saves_;  // guarded by mutex_
    std::vector<std::set<std::string>> loads_;               // guarded by mutex_
    std::vector<std::string> deletes_;                       // guarded by mutex_
};

}  // namespace companion
