#pragma once
// What the companion's voice is doing: nothing, waiting for the synthesizer, decoding the audio it
// returned, or playing it. Other components read it to know whether the companion is busy speaking.
// A plain value.

namespace companion {

enum class TextToSpeachState : int {
    NotStarted = 0,
    SynthesizingAudio = 1,
    SavingAudio = 2,
    PlayingAudio = 3,
};

}  // namespace companion
