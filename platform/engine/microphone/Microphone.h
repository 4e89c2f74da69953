#pragma once
// The device's microphones as the engine offers them: the device names in the platform's order,
// each device's rate capabilities, and recording into a clip. Start gives an AudioClip of
// lengthSec × frequency frames that the device records into, one channel per channel of the device
// (our microphones record one channel); a looping recording wraps to the start of the clip when it
// reaches its end, a plain one stops there. GetPosition is the write position: the frame the next
// sample will be written to. Every frame before it holds what was recorded, so a reader takes the
// samples from the clip between its last position and the new one (RecordedSamples).
//
// Device names are the platform's; an empty name means the default microphone. Starting a device
// that is already recording restarts it with a new clip. An unknown device gives a null clip and a
// console error, and is never recording.
//
// Implementations: the WAV-file microphone of headless runs (adapters/wavmic), the sound-card one of
// the desktop front-end, and the test double (tests/doubles/recognition).
//
// Thread rules: main thread only, like the clips it records into. An implementation that captures
// on a device thread hands the samples over itself and moves them into the clip when GetPosition is
// called.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/microphone/MicrophoneCapabilities.h"

namespace companion {

class Microphone {
public:
    virtual ~Microphone() = default;

    virtual std::vector<std::string> Devices() const = 0;
    // The number of devices, without building their names.
    virtual int DeviceCount() const = 0;
    // The capabilities of a device; {0, 0} for an unknown one.
    virtual MicrophoneCapabilities GetDeviceCaps(std::string_view deviceName) const = 0;

    virtual std::shared_ptr<AudioClip> Start(std::string_view deviceName, bool loop, int lengthSec, int frequency) = 0;
    // Stops recording; the clip keeps what was recorded. Ending a device that is not recording does
    // nothing.
    virtual void End(std::string_view deviceName) = 0;
    virtual bool IsRecording(std::string_view deviceName) const = 0;
    // The write position in frames within the clip; 0 when the device is not recording.
    virtual int GetPosition(std::string_view deviceName) = 0;
    // The write position once what the device captured up to this call is in the clip: a device
    // that hands over whole periods waits (briefly, with a bound) for the one in progress, so that
    // a release keeps the last words. Microphones that hand over at once need not override it.
    virtual int GetPositionUpToNow(std::string_view deviceName) { return GetPosition(deviceName); }

    // The samples of frames [fromFrame, toFrame) of a recording clip, as a view into it; empty when
    // the range is empty or does not lie within the clip. Reading allocates nothing.
    static std::span<const float> RecordedSamples(const AudioClip& clip, int fromFrame, int toFrame);
};

}  // namespace companion
