#pragma once
// Maps what the app's SSML asks for onto flite: the neural voice name of the document onto the
// avatar's flite voice (the voice book, scene data; a name it lacks speaks in the book's first
// voice, or cmu_us_slt when the book is empty), and the speaking style onto what flite can vary:
// pitch (for the voices whose pitch follows a target: cmu_us_rms keeps its own), pitch spread and
// pace. Excited speaks higher, livelier and faster, Sad lower, flatter and slower, Whispering
// (flite cannot whisper) softly slow and low in spread, Friendly and Hopeful a little up; an
// unknown style speaks as Chat. Styles are matched without regard to case.
// Stateless apart from the book it is given; safe from any thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/flite/FliteProsody.h"
#include "adapters/flite/FliteVoice.h"

namespace companion {

// Neural voice name ("en-US-AvaNeural") to the flite voice that speaks it.
using FliteVoiceBook = std::vector<std::pair<std::string, FliteVoice>>;

class FliteVoiceMap {
public:
    explicit FliteVoiceMap(FliteVoiceBook book) : book_(std::move(book)) {}

    FliteVoice VoiceFor(std::string_view voiceName) const;
    FliteProsody ProsodyFor(std::string_view voiceName, std::string_view style) const;
    // The pitch a flite voice speaks at by itself, in Hz, where a style's change is applied to.
    static float NaturalPitchHz(std::string_view voice);
    // Whether flite's voice follows a pitch target at all.
    static bool FollowsPitch(std::string_view voice);

private:
    FliteVoiceBook book_;
};

}  // namespace companion
