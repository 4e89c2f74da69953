#pragma once
// Reads the app's SSML document with libxml2: a `speak` root in the W3C synthesis namespace, its
// first `voice` element (the name attribute) and, inside it, the first `express-as` element of the
// Azure extension namespace (the style attribute). The text is all character data under the voice
// element, with surrounding white space trimmed.
//
// The document is outside input (it carries the chat answer): the parser loads nothing from the
// network or disk, substitutes no entities beyond the five predefined ones, and a document that
// declares a DTD is refused, so no entity expansion can blow it up. Failures throw SsmlError.
// libxml2 must have been set up (Prepare) before the first call from a second thread.
//
// Stateless; safe from any thread.

#include <string_view>

#include "adapters/ssml/SsmlSpeech.h"

namespace companion {

class SsmlReader {
public:
    static constexpr std::string_view SynthesisNamespace = "http://www.w3.org/2001/10/synthesis";
    static constexpr std::string_view AzureNamespace = "http://www.w3.org/2001/mstts";

    // libxml2's one-time set-up; call before threads read (an engine's constructor does).
    static void Prepare();
    static SsmlSpeech Read(std::string_view ssml);
};

}  // namespace companion
