#pragma once
// Where the pocketsphinx engine finds its models: one folder per language code under ModelRoot,
// laid out as Debian's pocketsphinx-en-us package lays out en-us (see PocketsphinxModel).
// A plain value.

#include <filesystem>

namespace companion {

struct PocketsphinxOptions {
    std::filesystem::path ModelRoot = "/usr/share/pocketsphinx/model";
};

}  // namespace companion
