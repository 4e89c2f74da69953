#pragma once
// Holds SDL's audio subsystem open for as long as an instance lives; SDL counts the
// initialisations, so the microphone and the speaker may each hold one. The driver is SDL's choice
// (SDL_AUDIODRIVER picks one: "disk" reads capture from a file and writes playback to one).
//
// Threads: make and drop on the main thread.

namespace companion {

class SdlAudioSubsystem {
public:
    SdlAudioSubsystem();
    ~SdlAudioSubsystem();
    SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
    SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;

    // False when SDL could not start audio at all (no driver); devices then list as none.
    bool Available() const { return available_; }

private:
    bool available_ = false;
};

}  // namespace companion
