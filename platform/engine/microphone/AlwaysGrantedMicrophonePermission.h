#pragma once
// The microphone permission of platforms without run-time permissions (the desktop and headless
// app): always granted, so a request is never needed; one that is made anyway is answered granted
// through the main-thread queue. Main thread only.

#include <string>
#include <string_view>
#include <utility>

#include "platform/async/MainThread.h"
#include "platform/engine/microphone/MicrophonePermission.h"

namespace companion {

class AlwaysGrantedMicrophonePermission final : public MicrophonePermission {
public:
    bool HasUserAuthorizedPermission(std::string_view /*permission*/) const override { return true; }

    void RequestUserPermission(std::string_view permission, PermissionCallbacks callbacks) override {
        if (!callbacks.PermissionGranted) return;
        MainThread::Post(
            [name = std::string(permission), granted = std::move(callbacks.PermissionGranted)] { granted(name); });
    }
};

}  // namespace companion
