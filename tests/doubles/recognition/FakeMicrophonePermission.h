#pragma once
// FakeMicrophonePermission: the platform's microphone permission for tests. It starts not granted;
// a request is recorded and waits for the test to answer it (Grant or Deny), which runs the
// request's callback on the test's thread, as the platform answers on the main thread later.
// Main thread only, like the interface.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/microphone/MicrophonePermission.h"

namespace companion {

class FakeMicrophonePermission final : public MicrophonePermission {
public:
    bool HasUserAuthorizedPermission(std::string_view permission) const override;
    void RequestUserPermission(std::string_view permission, PermissionCallbacks callbacks) override;

    // Sets the platform's answer without a request, as a grant made earlier in the settings would.
    void SetGranted(bool granted) { granted_ = granted; }
    // Answers every waiting request; false when none was waiting.
    bool Grant();
    bool Deny();

    std::size_t RequestCount() const { return requests_.size(); }
    const std::vector<std::string>& RequestedPermissions() const { return requests_; }

private:
    bool granted_ = false;
    std::vector<std::string> requests_;
    std::vector<PermissionCallbacks> waiting_;
};

}  // namespace companion
