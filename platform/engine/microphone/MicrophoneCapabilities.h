#pragma once
// The recording rates a microphone supports, in frames per second: the lowest and the highest.
// Both 0 means the device records at any rate asked for. A plain value.

namespace companion {

struct MicrophoneCapabilities {
    int minFreq = 0;
    int maxFreq = 0;

    friend constexpr bool operator==(const MicrophoneCapabilities&, const MicrophoneCapabilities&) = default;
};

}  // namespace companion
