#pragma once
// What the avatar painter needs of one character in one frame: which character, the animator's
// state per layer with its time, the lip-sync opening and the angle it is seen from. Filled by the
// scene drawer from the Animator, LipSync and Transform of the character. A plain value.

#include <string_view>

namespace companion {

struct AvatarPose {
    std::string_view character;  // the avatar's object name: picks the look
    std::string_view baseState;  // base layer state
    float baseSeconds = 0.0f;    // time in the base state
    std::string_view armsState;  // "NoArms" layer: head and body gestures
    float armsSeconds = 0.0f;
    std::string_view handsState;  // "NoHands" layer: bows and worried looks
    float handsSeconds = 0.0f;
    float mouthOpening = 0.0f;  // 0 closed .. 1 fully open
    float yawDegrees = 0.0f;    // 0 faces the viewer; 180 shows the back
    double clockSeconds = 0.0;  // unscaled time, for blinking and breathing
};

}  // namespace companion
