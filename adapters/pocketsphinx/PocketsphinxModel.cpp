/*
 * Turns a configured language code into the paths of the three model files. The code is checked,
 * then lowercased, then joined to the root, and the files must exist before the paths are
 * returned; a malformed code or a missing file ends in a PocketsphinxError.
 */
#include "adapters/pocketsphinx/PocketsphinxModel.h"

#include <cctype>
#include <string>
#include <system_error>

#include "adapters/pocketsphinx/PocketsphinxError.h"

namespace companion {

namespace {

// "en-us", "ro-RO", "es-419": letters and digits in parts joined by single hyphens.
bool IsLanguageCode(std::string_view code) {
    if (code.empty() || code.size() > 35 || code.front() == '-' || code.back() == '-') return false;
    char previous = '\0';
    for (const char c : code) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // A hyphen passes only after a letter or digit, so "en--us" fails at its second hyphen.
        // Slashes and dots fail too, which keeps "../x" out of the path.
        if (!alphanumeric && !(c == '-' && previous != '-')) return false;
        previous = c;
    }
    return true;
}

}  // namespace

PocketsphinxModel PocketsphinxModel::ForLanguage(const std::filesystem::path& root, std::string_view language) {
    if (!IsLanguageCode(language)) {
        throw PocketsphinxError("The recognition language is not a language code.");
    }
    std::string code(language);
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    const std::filesystem::path folder = root / code;
    PocketsphinxModel model{folder / code, folder / (code + ".lm.bin"), folder / ("cmudict-" + code + ".dict")};
    // With an error code, the checks answer false for a missing or unreadable path instead of
    // throwing a filesystem error. Of the acoustic folder only mdef is looked for.
    std::error_code error;
    const bool complete = std::filesystem::is_regular_file(model.AcousticModel / "mdef", error) &&
                          std::filesystem::is_regular_file(model.LanguageModel, error) &&
                          std::filesystem::is_regular_file(model.Dictionary, error);
    if (!complete) {
        throw PocketsphinxError("No pocketsphinx model is installed for the language '" + std::string(language) +
                                "' (looked in " + folder.string() + ").");
    }
    return model;
}

}  // namespace companion
