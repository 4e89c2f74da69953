/*
 * Mutes the group during construction, before anything can play into it.
 */
#include "platform/engine/microphone/VoiceSpectrumDisplay.h"

namespace companion {

VoiceSpectrumDisplay::VoiceSpectrumDisplay() : mutedOutputGroup_("UserVoiceSpectrum") { mutedOutputGroup_.mute = true; }

}  // namespace companion
