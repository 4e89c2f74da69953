#pragma once
// What the local engine takes from an SSML document: the voice's name, the speaking style of the
// express-as element (empty when there is none) and the text to speak, with the markup's escapes
// already resolved. A plain record.

#include <string>

namespace companion {

struct SsmlSpeech {
    std::string voiceName;
    std::string style;
    std::string text;
};

}  // namespace companion
