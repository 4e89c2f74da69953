#pragma once
// The colours that the interface built by the composition root shares across its panels, so that
// the wizard's, the conversation's and the scripted panels' text is one colour.
// Constants only; no thread rules.

#include "platform/engine/ui/Color.h"

namespace companion {

// Dark blue-grey text, #2C3E50.
inline constexpr Color kTextColor{0.173f, 0.243f, 0.314f, 1.0f};

}  // namespace companion
