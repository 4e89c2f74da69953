#pragma once
// The body's motion for each animation state of the avatars' animator asset: every state has a
// pose of its own, so neighbouring ids look different (three waves at three speeds and reaches,
// four dances with four rhythms, four surprises with the hands at four places, ...). The base layer
// gives the pose; the "NoArms" layer nods, looks around, shrugs and sways over it; the "NoHands"
// layer bows or worries. Idle states breathe. States of other assets are matched by words in
// their names (Talk, Happy, Dance, Walk, ...), and anything else idles.
//
// Stateless.

#include "desktop/AvatarPose.h"
#include "desktop/AvatarPosture.h"

namespace companion {

class AvatarStateMotion {
public:
    static AvatarPosture Posture(const AvatarPose& pose);
    // Whether the base state is one of the resting idles (breathing only), where the body moves
    // by less than a pixel most frames.
    static bool Resting(const AvatarPose& pose);
};

}  // namespace companion
