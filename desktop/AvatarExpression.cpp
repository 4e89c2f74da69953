/*
 * Works out the numbers a face is drawn from, out of two sources: the body's posture and the
 * feelings of an answer. Of starts from the posture's face, lays the feeling being left over it
 * and then the feeling being shown, each by its own eased weight. Nothing is kept between calls,
 * so equal inputs give equal faces.
 */
#include "desktop/AvatarExpression.h"

#include <algorithm>

namespace companion {

// A case sets just the fields that leave FaceShape's resting defaults; Greetings, for one, doesn't
// touch mouthWidth and keeps 1. Value 11 has no case and shares the default with out-of-range
// values, so any int is valid input.
FaceShape AvatarExpression::ForFeeling(int feeling) {
    FaceShape f;
    switch (feeling) {
        case 0:  // Happy
            f.smile = 1.0f, f.eyeSmile = 0.45f, f.browRaise = 0.35f, f.blush = 0.25f, f.mouthWidth = 1.15f;
            f.mouthOpen = 0.15f;
            break;
        case 1:  // Upset
            f.smile = -0.9f, f.browWorry = 1.0f, f.browRaise = -0.1f, f.eyeOpen = 0.8f, f.gazeY = 0.5f;
            f.mouthWidth = 0.85f, f.lipPale = 0.6f;
            break;
        case 2:  // Greetings
            f.smile = 0.8f, f.browRaise = 0.6f, f.eyeOpen = 1.1f, f.eyeSmile = 0.3f, f.mouthOpen = 0.2f;
            break;
        case 3:  // Excited
            f.smile = 1.0f, f.browRaise = 0.9f, f.eyeOpen = 1.3f, f.mouthOpen = 0.55f, f.mouthWidth = 1.25f;
            f.blush = 0.2f;
            break;
        case 4:  // Surprised
            f.smile = 0.0f, f.browRaise = 1.0f, f.eyeOpen = 1.45f, f.mouthOpen = 0.6f, f.mouthRound = 1.0f;
            f.mouthWidth = 0.7f;
            break;
        case 5:  // Bored
            f.smile = -0.1f, f.eyeOpen = 0.42f, f.browRaise = -0.35f, f.smirk = -0.2f, f.gazeX = 0.45f;
            f.mouthWidth = 0.9f, f.lipPale = 0.3f;
            break;
        case 6:  // LOL
            f.smile = 1.0f, f.eyeOpen = 0.15f, f.eyeSmile = 1.0f, f.mouthOpen = 0.8f, f.mouthWidth = 1.3f;
            f.browRaise = 0.5f, f.blush = 0.35f;
            break;
        case 7:  // Shy
            f.smile = 0.35f, f.blush = 1.0f, f.gazeX = -0.5f, f.gazeY = 0.7f, f.mouthWidth = 0.7f;
            f.browWorry = 0.4f, f.eyeOpen = 0.8f;
            break;
        case 8:  // Flirty
            f.smile = 0.6f, f.smirk = 0.5f, f.wink = 0.55f, f.blush = 0.6f, f.lipRed = 1.0f, f.browAsym = 0.5f;
            f.eyeSmile = 0.3f, f.gazeX = 0.2f;
            break;
        case 9:  // Confident
            f.smile = 0.45f, f.smirk = 0.45f, f.eyeOpen = 0.85f, f.browRaise = -0.1f, f.browWorry = -0.35f;
            f.lipRed = 0.3f;
            break;
        case 10:  // Explaining
            f.smile = 0.2f, f.browRaise = 0.55f, f.browAsym = 0.25f, f.eyeOpen = 1.05f, f.mouthWidth = 0.95f;
            break;
        case 12:  // Dance
            f.smile = 1.0f, f.eyeSmile = 0.6f, f.mouthOpen = 0.35f, f.blush = 0.3f, f.browRaise = 0.4f;
            f.mouthWidth = 1.2f;
            break;
        default:  // Neutral, and values outside the thirteen
            break;
    }
    return f;
}

FaceShape AvatarExpression::ForPosture(const AvatarPosture& p) {
    FaceShape f;
    f.smile = p.smile;
    // One signed brow value feeds two fields: -0.5 gives browRaise 0 and browWorry 0.5, and 0.5
    // gives the reverse.
    f.browRaise = std::max(0.0f, p.brows);
    f.browWorry = std::max(0.0f, -p.brows);
    f.mouthOpen = p.mouthOpen;
    // Fully closed eyes leave 0.15, which is under the 0.22 where the painter's Eye switches to an
    // arc.
    f.eyeOpen = 1.0f - 0.85f * p.eyesClosed;
    f.eyeSmile = p.eyesClosed > 0.5f && p.smile > 0.5f ? 1.0f : 0.0f;
    f.gazeX = p.lookAside;
    f.gazeY = -p.lookUp;
    return f;
}

// The blend is linear and t isn't clamped here; Of passes weights already within 0 to 1. A field
// added to FaceShape needs its own line here, or a blended face falls back to that field's
// default.
FaceShape AvatarExpression::Mix(const FaceShape& a, const FaceShape& b, float t) {
    const auto mix = [t](float x, float y) { return x + (y - x) * t; };
    FaceShape f;
    f.browRaise = mix(a.browRaise, b.browRaise);
    f.browWorry = mix(a.browWorry, b.browWorry);
    f.browAsym = mix(a.browAsym, b.browAsym);
    f.eyeOpen = mix(a.eyeOpen, b.eyeOpen);
    f.eyeSmile = mix(a.eyeSmile, b.eyeSmile);
    f.wink = mix(a.wink, b.wink);
    f.smile = mix(a.smile, b.smile);
    f.smirk = mix(a.smirk, b.smirk);
    f.mouthOpen = mix(a.mouthOpen, b.mouthOpen);
    f.mouthWidth = mix(a.mouthWidth, b.mouthWidth);
    f.mouthRound = mix(a.mouthRound, b.mouthRound);
    f.blush = mix(a.blush, b.blush);
    f.lipRed = mix(a.lipRed, b.lipRed);
    f.lipPale = mix(a.lipPale, b.lipPale);
    f.gazeX = mix(a.gazeX, b.gazeX);
    f.gazeY = mix(a.gazeY, b.gazeY);
    return f;
}

FaceShape AvatarExpression::Of(const AvatarPose& pose, const AvatarPosture& posture) {
    // Eased weights: the expression starts and settles softly.
    const auto ease = [](float w) {
        const float x = std::clamp(w, 0.0f, 1.0f);
        // Flat at both ends, with 0.5 in the middle: a weight of 0.25 becomes 0.0625 * 2.5, about
        // 0.16.
        return x * x * (3.0f - 2.0f * x);
    };
    FaceShape face = ForPosture(posture);
    // The order matters, since a later mix covers the earlier ones and at weight 1 replaces them.
    // With both weights at 0.5 the face is a quarter posture, a quarter old feeling and half new
    // feeling.
    if (pose.feelingBeforeWeight > 0.0f)
        face = Mix(face, ForFeeling(pose.feelingBefore), ease(pose.feelingBeforeWeight));
    if (pose.feelingWeight > 0.0f) face = Mix(face, ForFeeling(pose.feeling), ease(pose.feelingWeight));
    return face;
}

}  // namespace companion
