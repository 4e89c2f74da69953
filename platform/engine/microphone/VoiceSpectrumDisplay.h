#pragma once
// The spectrum display of the user's voice: a visual component of the scene that analyses what is
// played into its output group. The microphone's loopback plays the recording there, so the group
// is muted: it still plays (its sources run and report playing) but nobody hears the user's own
// voice. What the display draws is scene data; here it is only the muted group that the loopback
// needs. Main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/audio/AudioOutputGroup.h"

namespace companion {

class VoiceSpectrumDisplay : public Component {
public:
    VoiceSpectrumDisplay();

    AudioOutputGroup& MutedOutputGroup() { return mutedOutputGroup_; }

private:
    AudioOutputGroup mutedOutputGroup_;
};

}  // namespace companion
