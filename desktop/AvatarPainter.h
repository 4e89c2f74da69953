#pragma once
// Draws a character procedurally (no model files), in the look its scene data give
// (CharacterAppearance: skin, eyes, lips, hair style and colour, clothes, glasses; a character
// without one gets a stable look from its name), posed by its animation states (AvatarStateMotion) and
// with the face its feeling asks for (AvatarExpression): brows, eyes, mouth shape and colour,
// blush. The mouth takes the lip-sync's shape (closed, half-open, open, rounded) within the
// feeling's. Idle life: breathing, blinks at irregular intervals (now and then a double blink),
// and the gaze following the pointer for a few seconds now and then. The body narrows and the face
// slides as the view turns, and shows the back past a quarter turn.
//
// Positions are whole pixels wherever a motion is slow (breathing, a sway), so a character at rest
// draws the same picture frame after frame until it has moved by a pixel: the window redraws only
// then.
//
// Stateless; call with the ImGui context of the draw list current.

#include "desktop/AvatarPose.h"
#include "desktop/AvatarPosture.h"

struct ImDrawList;

namespace companion {

class AvatarPainter {
public:
    // Draws the character standing with its feet at (footX, footY) in window pixels, `height` tall,
    // in the posture given (the scene drawer blends it across state changes).
    static void Draw(ImDrawList& list, float footX, float footY, float height, const AvatarPose& pose,
                     const AvatarPosture& posture);
    // The same in the posture of the pose's states.
    static void Draw(ImDrawList& list, float footX, float footY, float height, const AvatarPose& pose);
    // How shut the eyes are from blinking at a time (0 open .. 1 shut), for a character.
    static float Blink(double clockSeconds, std::string_view character);
    // How much the eyes follow the pointer at a time (0 .. 1).
    static float Attention(double clockSeconds, std::string_view character);
};

}  // namespace companion
