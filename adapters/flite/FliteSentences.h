#pragma once
// The sentences of a line, each spoken by flite as an utterance of its own. flite analyses a whole
// utterance (words, phrasing, durations, the acoustic parameters of every frame) before it makes its
// first sample, so a line spoken as one utterance is silent for as long as its whole analysis
// takes; sentence by sentence, the first audio waits only for the first sentence's. This is how
// flite's own text-to-speech reads a longer text.
//
// A sentence ends after a run of '.', '!', '?' or '…' (closing quotes and brackets stay with it)
// that is followed by white space, unless the word before the stop is a title or a common
// abbreviation ("Mr.", "Dr.", "e.g.") or a single letter (an initial). The pieces keep their text
// as written, trimmed of surrounding white space. The first sentence is split once more after its
// first clause break (',', ';' or ':' followed by white space), so that the voice starts after the
// analysis of that clause alone: flite pauses at a comma about as long as between two utterances; a text with no stop is one sentence, and a text of
// white space alone has none.

#include <string>
#include <string_view>
#include <vector>

namespace companion {

class FliteSentences {
public:
    static std::vector<std::string> Split(std::string_view text);
};

}  // namespace companion
