#pragma once
// The argument of the speech start and end detection events: the session and where in its audio
// the start or end of speech was detected. A plain record: safe to copy and to pass between threads.

#include <chrono>
#include <string>

namespace companion {

struct RecognitionEventArgs {
    std::string SessionId;
    std::chrono::nanoseconds Offset{0};
};

}  // namespace companion
