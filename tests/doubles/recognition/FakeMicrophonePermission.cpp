/*
 * Keeps permission requests waiting until the test answers them all at once with a grant or a
 * denial.
 */
#include "tests/doubles/recognition/FakeMicrophonePermission.h"

#include <utility>

namespace companion {

bool FakeMicrophonePermission::HasUserAuthorizedPermission(std::string_view permission) const {
    return granted_ && permission == RecordAudio;
}

void FakeMicrophonePermission::RequestUserPermission(std::string_view permission, PermissionCallbacks callbacks) {
    requests_.emplace_back(permission);
    waiting_.push_back(std::move(callbacks));
}

bool FakeMicrophonePermission::Grant() {
    granted_ = true;
    // The list is emptied before the callbacks run, so one that asks again waits for the next
    // answer instead of changing the vector being walked. granted_ is already true, so a callback
    // that queries it sees the grant.
    auto waiting = std::exchange(waiting_, {});
    for (auto& callbacks : waiting) {
        if (callbacks.PermissionGranted) callbacks.PermissionGranted(std::string(RecordAudio));
    }
    return !waiting.empty();
}

bool FakeMicrophonePermission::Deny() {
    granted_ = false;
    auto waiting = std::exchange(waiting_, {});
    for (auto& callbacks : waiting) {
        if (callbacks.PermissionDenied) callbacks.PermissionDenied(std::string(RecordAudio));
    }
    return !waiting.empty();
}

}  // namespace companion
