#pragma once
// Draws a character procedurally (no model files): a look per avatar (skin, hair style and colour,
// clothes), posed from its animation states: talking and explaining gesture with the hands, happy
// ones raise the arms and smile, sad ones hang the head, dances sway, idles breathe and shift,
// walking swings the legs, greetings wave, surprises bring the hands to the face; the head nods and
// looks away on the gesture layer; the eyes blink; the mouth opens with the lip-sync level; the
// body narrows and the face slides as the view turns, and shows the back past a quarter turn.
//
// Stateless; call with the ImGui context of the draw list current.

#include "desktop/AvatarPose.h"

struct ImDrawList;

namespace companion {

class AvatarPainter {
public:
    // Draws the character standing with its feet at (footX, footY) in window pixels, `height` tall.
    static void Draw(ImDrawList& list, float footX, float footY, float height, const AvatarPose& pose);
};

}  // namespace companion
