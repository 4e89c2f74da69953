/*
 * Derives espeak-ng settings from text in the SSML, using string work and one constant table.
 * VoiceFor cuts a base voice out of a name, ProsodyFor looks up a style, and WithVariant appends a
 * variant to the base voice. Name parts taken from input are checked for their characters before
 * they are used.
 */
#include "adapters/espeak/EspeakVoiceMap.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace companion {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // Takes unsigned char because std::tolower is undefined for the negative values a plain char
    // can give for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

struct StyleProsody {
    std::string_view style;  // lower case
    EspeakProsody prosody;
};

// Chosen by ear: livelier styles speak faster and higher with a wider range, sad ones slower,
// lower and flatter.
constexpr std::array<StyleProsody, 6> Styles{{
    {"chat", {175, 50, 50, 100, false}},
    {"excited", {195, 62, 75, 115, false}},
    {"friendly", {180, 56, 60, 105, false}},
    {"sad", {145, 38, 30, 85, false}},
    {"hopeful", {170, 56, 55, 100, false}},
    {"whispering", {160, 50, 40, 90, true}},
}};

// Refusing "+", "/" and "." keeps a variant from adding a second suffix or a path.
bool PlainName(const std::string& name) {
    return !name.empty() && name.size() <= 32 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

std::string EspeakVoiceMap::WithVariant(const std::string& voice, const EspeakVariant& variant, bool whisper) {
    // An unusable whisper name falls back to "whisper", whereas an unusable own variant leaves the
    // voice without a suffix. The expression yields a temporary string, whose life the const
    // reference extends.
    const std::string& chosen = whisper ? (PlainName(variant.whisper) ? variant.whisper : "whisper") : variant.voice;
    return PlainName(chosen) ? voice + "+" + chosen : voice;
}

std::string EspeakVoiceMap::VoiceFor(std::string_view voiceName, std::string_view fallbackLanguage) {
    const std::string source = Lower(!voiceName.empty() ? voiceName : fallbackLanguage);
    if (source.empty()) return "en-us";
    const auto firstDash = source.find('-');
    const std::string language = source.substr(0, firstDash);
    std::string region;
    // For "ro-ro-alinaneural" the dashes are at 2 and 5, so the region is the 2 characters from 3,
    // "ro". Without a second dash the region runs to the end; without any dash it stays empty.
    if (firstDash != std::string::npos) {
        const auto secondDash = source.find('-', firstDash + 1);
        region = source.substr(firstDash + 1,
                               secondDash == std::string::npos ? std::string::npos : secondDash - firstDash - 1);
    }
    // The language becomes a name espeak-ng looks up among its files: letters only, so a voice name
    // can never point it elsewhere.
    const bool plain = language.size() >= 2 && language.size() <= 3 &&
                       std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!plain) return {};
    if (language == "en") return region == "gb" ? "en-gb" : "en-us";
    return language;
}

EspeakProsody EspeakVoiceMap::ProsodyFor(std::string_view style) {
    const std::string lower = Lower(style);
    for (const auto& entry : Styles) {
        if (entry.style == lower) return entry.prosody;
    }
    // The first entry doubles as the default, so "chat" must stay first in the table.
    return Styles[0].prosody;
}

}  // namespace companion
