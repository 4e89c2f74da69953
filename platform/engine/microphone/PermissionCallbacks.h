#pragma once
// The answers to a run-time permission request: granted or denied, each given the permission's
// name. Either may be empty. A plain value; see MicrophonePermission for the thread they run on.

#include <functional>
#include <string>

namespace companion {

struct PermissionCallbacks {
    std::function<void(const std::string& permissionName)> PermissionGranted;
    std::function<void(const std::string& permissionName)> PermissionDenied;
};

}  // namespace companion
