#pragma once
// Where the pocketsphinx engine finds its models: one folder per language code under ModelRoot,
// laid out as Debian's pocketsphinx-en-us package lays out en-us (see PocketsphinxModel); and
// which of its second passes the decoder runs (the flat-lexicon search and the best-path rescoring)
// when an utterance ends. Those passes come after the user has released the button, so they are
// pure waiting; bench/pocketsphinx_passes.cpp weighs their time against the word error rate.
// A plain value.

#include <filesystem>

namespace companion {

struct PocketsphinxOptions {
    std::filesystem::path ModelRoot = "/usr/share/pocketsphinx/model";
    // Measured per voice on the turn-timing questions (docs/architecture.md, "Turn latency", with
    // its command): the best-path pass costs about 5 ms and lowers the word error rate for both
    // voices; the flat-lexicon pass costs about 40 ms and lowers it for one voice, raises it for
    // the other.
    bool FlatLexiconPass = false;
    bool BestPathPass = true;
    // The first pass's phone lookahead, in 10 ms frames. The search runs that far behind the audio
    // and catches up when the utterance ends, after the release; pocketsphinx's own 5 frames cost
    // about 3 ms more there than 3 frames, for the same word error rate (docs/architecture.md,
    // "Turn latency").
    int LookaheadFrames = 3;
};

}  // namespace companion
