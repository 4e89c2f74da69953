#pragma once
// Maps what the app's SSML asks for onto espeak-ng: a neural voice name ("ro-RO-AlinaNeural") or a
// language code ("en-us") onto an espeak-ng voice by its locale, and a speaking style onto prosody.
//
// Voices: the locale is the name's first two parts; en-GB gives "en-gb", any other English gives
// "en-us", Romanian "ro", Spanish "es"; another locale gives its language part, which espeak-ng may
// or may not know. Styles are matched without regard to case, as the speech service does:
// Excited, Friendly, Sad, Hopeful, Whispering (espeak-ng's whisper variant) and Chat; an unknown
// style speaks as Chat, as the service ignores a style a voice does not have.
// Stateless; safe from any thread.

#include <string>
#include <string_view>

#include "adapters/espeak/EspeakProsody.h"
#include "adapters/espeak/EspeakVariant.h"

namespace companion {

class EspeakVoiceMap {
public:
    // The espeak-ng voice for a voice name, or for the fallback language code when the name is
    // empty; "en-us" when both are; empty when the language part is not two or three letters.
    static std::string VoiceFor(std::string_view voiceName, std::string_view fallbackLanguage);
    static EspeakProsody ProsodyFor(std::string_view style);
    // The espeak-ng voice name with the avatar's variant ("ro+f2"), or its whisper variant
    // ("ro+whisperf", "ro+whisper" when it names none); a variant name that is not letters and
    // digits is left out.
    static std::string WithVariant(const std::string& voice, const EspeakVariant& variant, bool whisper);
};

}  // namespace companion
