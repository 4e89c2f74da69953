#pragma once
// One pocketsphinx decoder loaded with a model: feed it 16 kHz 16-bit mono samples within an
// utterance, ask its voice activity detection whether speech is going on, read the hypothesis so
// far, and end the utterance for the final one. pocketsphinx's own log lines are kept off the
// console; its error lines while loading become the message of the error thrown.
//
// Thread rules: one thread at a time per decoder; several decoders may live on several threads.
// Loading is serialised across decoders, since pocketsphinx keeps its logging state global.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "adapters/pocketsphinx/PocketsphinxModel.h"

struct ps_decoder_s;
struct cmd_ln_s;

namespace companion {

class PocketsphinxDecoder {
public:
    // pocketsphinx's own phone lookahead: the search runs this many frames (10 ms each) behind the
    // audio, and catches up when the utterance ends.
    static constexpr int DefaultLookaheadFrames = 5;

    // Throws PocketsphinxError when pocketsphinx cannot load the model. The two second passes run
    // when an utterance ends: the flat-lexicon search and the best-path rescoring of the lattice;
    // without them the final hypothesis is the first pass's. `lookaheadFrames` (not negative) is
    // the phone lookahead of the first pass; 0 turns it off.
    explicit PocketsphinxDecoder(const PocketsphinxModel& model, bool flatLexiconPass = true, bool bestPathPass = true,
                                 int lookaheadFrames = DefaultLookaheadFrames);
    ~PocketsphinxDecoder();
    PocketsphinxDecoder(const PocketsphinxDecoder&) = delete;
    PocketsphinxDecoder& operator=(const PocketsphinxDecoder&) = delete;

    // An utterance starts from the cepstral mean as the last utterance heard as words left it (the
    // acoustic model's own estimate before the first): the estimate follows the speaker and the
    // room from question to question, and a press of silence or noise, heard as nothing, does not
    // drag it away from speech (pocketsphinx alone carries its live estimate over whatever it was).
    void StartUtterance();
    void Process(std::span<const std::int16_t> samples);
    // Whether the voice activity detection hears speech in what was processed last.
    bool InSpeech() const;
    // The best hypothesis of the utterance so far; empty when none.
    std::string Hypothesis() const;
    // Ends the utterance and returns its final hypothesis; empty when none or no utterance runs.
    std::string EndUtterance();

private:
    cmd_ln_s* config_ = nullptr;
    ps_decoder_s* decoder_ = nullptr;
    bool inUtterance_ = false;
    std::vector<float> startingCepstralMean_;
};

}  // namespace companion
