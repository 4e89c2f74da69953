#pragma once
// The phase a speak button shows: ready for a press, listening while it is held, and processing
// the question after it was released. SpeechButton names it SpeechButton::ButtonState.
// A plain value.

namespace companion {

enum class ButtonState {
    Interactible = 0,
    Recording = 1,
    Processing = 2,
};

}  // namespace companion
