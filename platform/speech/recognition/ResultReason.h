#pragma once
// What a recognition result holds: a partial hypothesis of the phrase being spoken
// (RecognizingSpeech), a final phrase (RecognizedSpeech), a final phrase in which no words were
// recognised (NoMatch), or nothing because recognition was cancelled. A plain value.

namespace companion {

enum class ResultReason { NoMatch = 0, Canceled = 1, RecognizingSpeech = 2, RecognizedSpeech = 3 };

}  // namespace companion
