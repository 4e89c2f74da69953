#pragma once
// The English voice name of the companion's avatar, as the latest profile names it, for the local
// engines to give Romanian and Spanish lines (whose markup names a fixed voice) the avatar's own
// variant. The scene sets it on the main thread when the profile changes; synthesizers read it on
// whatever thread asks for speech. Guarded by a mutex.

#include <mutex>
#include <string>
#include <utility>

namespace companion {

class CurrentAvatarVoice {
public:
    void Set(std::string voiceName) {
        std::lock_guard lock(mutex_);
        voiceName_ = std::move(voiceName);
    }
    std::string Get() const {
        std::lock_guard lock(mutex_);
        return voiceName_;
    }

private:
    mutable std::mutex mutex_;
    std::string voiceName_;  // guarded by mutex_
};

}  // namespace companion
