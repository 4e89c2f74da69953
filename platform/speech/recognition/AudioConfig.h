#pragma once
// Where a recognizer takes its audio from: here always a push stream the app writes into. The
// recognizer shares the stream with the app, which keeps writing while the recognizer reads.
// A plain value: safe to copy; the stream itself is thread-safe (see PushAudioInputStream).

#include <memory>
#include <utility>

#include "platform/speech/recognition/PushAudioInputStream.h"

namespace companion {

struct AudioConfig {
    std::shared_ptr<PushAudioInputStream> Stream;

    static AudioConfig FromStreamInput(std::shared_ptr<PushAudioInputStream> stream) {
        return AudioConfig{std::move(stream)};
    }
};

}  // namespace companion
