#pragma once
// The face of a drawn character: brows, eyes, mouth, cheeks, for each of the thirteen feelings of
// an answer (ResponseFeeling values 0..12), and its blend with the body's own mood by the weights
// the animator's face parameters carry. Happy smiles with smiling eyes, Upset frowns under worried
// brows, Greetings beams, Excited grins wide-eyed, Surprised opens eyes and mouth round, Bored
// droops its lids, LOL laughs with its eyes shut, Shy blushes and looks down, Flirty blushes,
// half-winks and smirks, Confident smirks under level brows, Explaining raises its brows, Neutral
// rests, Dance grins. Stateless.

#include "desktop/AvatarPose.h"
#include "desktop/AvatarPosture.h"

namespace companion {

struct FaceShape {
    float browRaise = 0.0f;   // -1 lowered .. 1 raised
    float browWorry = 0.0f;   // inner ends up (worried) when positive, down (cross) when negative
    float browAsym = 0.0f;    // the right brow raised more than the left
    float eyeOpen = 1.0f;     // 0 shut .. 1 normal .. 1.4 wide
    float eyeSmile = 0.0f;    // 0 round .. 1 upturned arcs
    float wink = 0.0f;        // the right eye closes by this much more
    float smile = 0.25f;      // -1 frown .. 1 grin
    float smirk = 0.0f;       // one corner up
    float mouthOpen = 0.0f;   // the face's own opening (a laugh, a gasp)
    float mouthWidth = 1.0f;  // 0.6 small .. 1.3 wide
    float mouthRound = 0.0f;  // 0 .. 1 lips pursed into an O
    float blush = 0.0f;       // 0 .. 1
    float lipRed = 0.0f;      // 0 .. 1 lips redder
    float lipPale = 0.0f;     // 0 .. 1 lips paler
    float gazeX = 0.0f;       // -1 .. 1
    float gazeY = 0.0f;       // -1 up .. 1 down
};

class AvatarExpression {
public:
    static FaceShape ForFeeling(int feeling);
    // The face the body's mood gives (no feeling shown).
    static FaceShape ForPosture(const AvatarPosture& posture);
    // The pose's face: the body's mood under the feeling being left and the feeling being shown.
    static FaceShape Of(const AvatarPose& pose, const AvatarPosture& posture);
    static FaceShape Mix(const FaceShape& a, const FaceShape& b, float t);
};

}  // namespace companion
