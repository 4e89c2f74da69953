#pragma once
// One recognition result: its reason, the recognised text, and where the phrase lies in the audio
// of the session (offset from the start of the session, duration of the phrase or hypothesis so
// far). A plain record: safe to copy and to pass between threads.

#include <chrono>
#include <string>

#include "platform/speech/recognition/ResultReason.h"

namespace companion {

struct SpeechRecognitionResult {
    ResultReason Reason = ResultReason::NoMatch;
    std::string Text;
    std::chrono::nanoseconds Offset{0};
    std::chrono::nanoseconds Duration{0};
};

}  // namespace companion
