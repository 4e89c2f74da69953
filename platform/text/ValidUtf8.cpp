/*
 * Walks text with Utf8Decoder::Next, either stopping at the first invalid unit or copying good
 * runs with a replacement between them.
 */
#include "platform/text/ValidUtf8.h"

#include "platform/text/Utf8Decoder.h"

namespace companion {

bool IsValidUtf8(std::string_view text) noexcept {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Decoder::Step step = Utf8Decoder::Next(text, at);
        if (step.codePoint == Utf8Decoder::Invalid) return false;
        at += step.length;
    }
    return true;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    AppendValidUtf8(out, text);
    return out;
}

void AppendValidUtf8(std::string& out, std::string_view text) {
    // Only a lower bound: one bad byte grows to three.
    out.reserve(out.size() + text.size());
    // Runs of well-formed text are copied whole; only the broken parts are looked at one by one.
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Decoder::Step step = Utf8Decoder::Next(text, at);
        if (step.codePoint == Utf8Decoder::Invalid) {
            // For "ab", a stray 0xFF, then "cd", this appends "ab" and run becomes 3.
            out.append(text.substr(run, at - run));
            out.append(ReplacementCharacter);
            run = at + step.length;
        }
        at += step.length;
    }
    // When text ends in a bad unit, run equals its size and this appends nothing.
    out.append(text.substr(run));
}

}  // namespace companion
