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
    bool FlatLexiconPass = true;
    bool BestPathPass = true;
};

}  // namespace companion
