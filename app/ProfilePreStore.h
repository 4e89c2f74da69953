#pragma once
// PreStoreProfile: what `--profile FILE` does in the headless app. Before the scene starts, the
// profile's JSON is checked (it must read as a companion profile) and stored, in the form the wizard
// itself writes, under the wizard's cloud key, so that the wizard finds it at start-up as a saved
// profile.
//
// Threads: call from the thread that owns the store; the task completes as the store's does.

#include <string>

#include "platform/async/Task.h"

namespace companion {

class CloudKeyValueStore;

// Throws JsonError at once, storing nothing, when the text is not a companion profile.
Task<void> PreStoreProfile(CloudKeyValueStore& store, const std::string& profileJson);

}  // namespace companion
