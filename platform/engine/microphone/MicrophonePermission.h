#pragma once
// The platform's run-time permission to record audio ("android.permission.RECORD_AUDIO" on a
// phone): whether the user has granted it, and asking for it. A request answers later through one
// of its callbacks, at most once; a permanent denial answers every request with the denial.
//
// Implementations: AlwaysGrantedMicrophonePermission for desktop and headless runs, where the app
// needs no run-time permission, and the test double (tests/doubles/recognition).
//
// Thread rules: main thread only; the callbacks run on the main thread, never inside
// RequestUserPermission itself.

#include <string_view>

#include "platform/engine/microphone/PermissionCallbacks.h"

namespace companion {

class MicrophonePermission {
public:
    static constexpr std::string_view RecordAudio = "android.permission.RECORD_AUDIO";

    virtual ~MicrophonePermission() = default;

    virtual bool HasUserAuthorizedPermission(std::string_view permission) const = 0;
    virtual void RequestUserPermission(std::string_view permission, PermissionCallbacks callbacks) = 0;
};

}  // namespace companion
