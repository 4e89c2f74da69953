#pragma once
// The argument of a partial-result (Recognizing) or final-phrase (Recognized) event: the session it
// belongs to and the result. A plain record: safe to copy and to pass between threads.

#include <string>

#include "platform/speech/recognition/SpeechRecognitionResult.h"

namespace companion {

struct SpeechRecognitionEventArgs {
    std::string SessionId;
    SpeechRecognitionResult Result;
};

}  // namespace companion
