#pragma once
// The body of a drawn character at one moment: arm and leg angles (radians, 0 = hanging straight
// down, positive = outwards and up), the whole body's lean, bob and crouch, the head's tilt, nod
// and turn, and the mood the body lends the face when no feeling is shown. AvatarStateMotion makes it
// from the animation states; the scene drawer blends two of them across a change of state. A
// plain value.

namespace companion {

struct AvatarPosture {
    float leftShoulder = 0.15f, leftElbow = 0.1f;
    float rightShoulder = 0.15f, rightElbow = 0.1f;
    float leftHip = 0.0f, leftKnee = 0.0f;  // hip: forward swing; knee: bend
    float rightHip = 0.0f, rightKnee = 0.0f;
    float lean = 0.0f;        // whole body sideways about the feet
    float bob = 0.0f;         // up, fractions of the height
    float crouch = 0.0f;      // 0 standing .. 1 squatting
    float headTilt = 0.0f;    // sideways
    float headDrop = 0.0f;    // nod, fractions of the head radius (negative: chin up)
    float lookAside = 0.0f;   // -1..1, face and eyes towards a side
    float lookUp = 0.0f;      // -1..1
    float smile = 0.25f;      // -1 frown .. 1 grin: the body's mood
    float brows = 0.0f;       // -1 worried .. 1 raised
    float mouthOpen = 0.0f;   // a laugh or a gasp the body makes
    float eyesClosed = 0.0f;  // 0 open .. 1 shut (a laugh squeezes them)
    int victory = 0;          // fingers shown in a V: 0 none, 1 right hand
};

AvatarPosture Blend(const AvatarPosture& from, const AvatarPosture& to, float t);

}  // namespace companion
