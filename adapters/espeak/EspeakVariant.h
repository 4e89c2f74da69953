#pragma once
// The espeak-ng voice variant an avatar speaks Romanian and Spanish in: its own ("f2", "m3"; empty
// keeps espeak-ng's default) and the one it whispers in ("whisperf"; empty: "whisper"). Variant
// names are espeak-ng file names: letters and digits only, anything else is ignored. Scene data;
// a plain value.

#include <string>

namespace companion {

struct EspeakVariant {
    std::string voice;
    std::string whisper;

    friend bool operator==(const EspeakVariant&, const EspeakVariant&) = default;
};

}  // namespace companion
