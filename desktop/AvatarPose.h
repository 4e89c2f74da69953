#pragma once
// What the avatar painter needs of one character in one frame: which character and its look, the
// animator's state per layer with its time, the face the animator's parameters ask for (the
// feeling and its weight, the one it blends away from, the mouth shape), the lip-sync opening, the
// angle it is seen from and where the pointer is. Filled by the scene drawer from the Animator,
// LipSync, CharacterAppearance and Transform of the character. A plain value.

#include <string_view>

#include "platform/engine/animation/CharacterAppearance.h"

namespace companion {

struct AvatarPose {
    std::string_view character;                       // the avatar's object name
    const CharacterAppearance::Look* look = nullptr;  // null: a look made from the name
    std::string_view baseState;                       // base layer state
    float baseSeconds = 0.0f;                         // time in the base state
    std::string_view armsState;                       // "NoArms" layer: head and body gestures
    float armsSeconds = 0.0f;
    std::string_view handsState;  // "NoHands" layer: bows and worried looks
    float handsSeconds = 0.0f;
    // The face: a ResponseFeeling value and its weight (0..1), and the one it blends away from.
    int feeling = 11;
    float feelingWeight = 0.0f;
    int feelingBefore = 11;
    float feelingBeforeWeight = 0.0f;
    int mouthShape = -1;        // 0 closed, 1 half-open, 2 open, 3 rounded; -1: from mouthOpening
    float mouthOpening = 0.0f;  // 0 closed .. 1 fully open
    float yawDegrees = 0.0f;    // 0 faces the viewer; 180 shows the back
    double clockSeconds = 0.0;  // unscaled time, for blinking, breathing and the gaze
    bool pointerKnown = false;  // the pointer, in window pixels, for the gaze
    float pointerX = 0.0f;
    float pointerY = 0.0f;
};

}  // namespace companion
