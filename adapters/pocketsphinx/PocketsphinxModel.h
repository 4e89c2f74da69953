#pragma once
// The three files pocketsphinx recognises one language with: the acoustic model folder, the
// language model and the pronunciation dictionary. They are looked up under a model root, in the
// layout of Debian's pocketsphinx-en-us package, with the language code in lower case:
//   <root>/<code>/<code>/mdef ...      the acoustic model
//   <root>/<code>/<code>.lm.bin        the language model
//   <root>/<code>/cmudict-<code>.dict  the dictionary
// The language code comes from configuration, so it is checked to be a code (letters, digits and
// hyphens) before it becomes part of a path.
// A plain value; ForLanguage only reads the file system and is safe from any thread.

#include <filesystem>
#include <string_view>

namespace companion {

struct PocketsphinxModel {
    std::filesystem::path AcousticModel;
    std::filesystem::path LanguageModel;
    std::filesystem::path Dictionary;

    // Throws PocketsphinxError saying why when the code is not a language code or no complete model
    // for it is installed.
    static PocketsphinxModel ForLanguage(const std::filesystem::path& root, std::string_view language);
};

}  // namespace companion
