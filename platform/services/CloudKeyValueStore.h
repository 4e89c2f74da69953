#pragma once
// The signed-in player's cloud key-value store of the sign-in platform: string values under string
// keys. Saves and deletes are unconditional (no version check). A load answers a map in which keys
// that hold nothing are missing. A failed call fails its task (RequestFailedException for transport
// and server errors).
//
// Thread rules: call from the main thread; the tasks complete on any thread.

#include <map>
#include <set>
#include <string>

#include "platform/async/Task.h"

namespace companion {

class CloudKeyValueStore {
public:
    virtual ~CloudKeyValueStore() = default;
    virtual Task<void> SaveAsync(std::map<std::string, std::string> data) = 0;
    virtual Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) = 0;
    virtual Task<void> DeleteAsync(std::string key) = 0;
};

}  // namespace companion
