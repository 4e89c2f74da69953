#pragma once
// How far recognition of the current press has come: not started (a start begins, or a stop has
// finished), speech detected, a partial result arrived, a final phrase arrived, end of speech
// detected. Recognizing and Recognized alternate for each phrase. A plain value.

namespace companion {

enum class RecognizerState {
    NotStarted = 0,
    SpeechStarted = 1,
    Recognizing = 2,
    Recognized = 3,
    SpeechEnded = 4,
};

}  // namespace companion
