/*
 * Cuts a text in one pass from left to right: one index looks for stop characters while another
 * marks where the open piece began. A run of stops closes the piece only when white space or the
 * end of the text follows and the stop is not the dot of an abbreviation. A last step then divides
 * the first piece at its first clause break.
 */
#include "adapters/flite/FliteSentences.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace companion {

namespace {

constexpr std::string_view Ellipsis = "\xE2\x80\xA6";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool IsClosing(char c) { return c == '"' || c == '\'' || c == ')' || c == ']' || c == '}'; }

// The word before a '.' at `stop`, lower-cased, without leading punctuation.
std::string WordBefore(std::string_view text, std::size_t stop) {
    std::size_t start = stop;
    while (start > 0 && !IsSpace(text[start - 1])) --start;
    std::string word;
    for (std::size_t i = start; i < stop; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (word.empty() && (c == '"' || c == '\'' || c == '(' || c == '[')) continue;
        word += static_cast<char>(std::tolower(c));
    }
    return word;
}

// Expects the word as WordBefore gives it, lower-cased and without the dot under test: "e.g."
// arrives as "e.g", with its inner dot kept.
bool IsAbbreviation(const std::string& word) {
    static constexpr std::array<std::string_view, 12> Known{"mr", "mrs", "ms", "dr",  "prof", "st",
                                                            "sr", "jr",  "vs", "e.g", "i.e",  "mt"};
    if (word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0]))) return true;
    return std::find(Known.begin(), Known.end(), word) != Known.end();
}

std::string Trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::vector<std::string> FliteSentences::Split(std::string_view text) {
    std::vector<std::string> sentences;
    const auto add = [&](std::string_view piece) {
        std::string sentence = Trimmed(piece);
        if (!sentence.empty()) sentences.push_back(std::move(sentence));
    };
    std::size_t begin = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // substr shortens itself near the end of the text, so comparing the three bytes of the
        // ellipsis never reads past it.
        const bool ellipsis = text.substr(at, Ellipsis.size()) == Ellipsis;
        const char c = text[at];
        if (!ellipsis && c != '.' && c != '!' && c != '?') {
            ++at;
            continue;
        }
        const std::size_t stop = at;
        // Takes the whole run as one stop, so "?!" or a stop with its closing quote ends one
        // sentence, not two.
        while (at < text.size()) {
            if (text.substr(at, Ellipsis.size()) == Ellipsis) {
                at += Ellipsis.size();
            } else if (text[at] == '.' || text[at] == '!' || text[at] == '?' || IsClosing(text[at])) {
                ++at;
            } else {
                break;
            }
        }
        // A stop inside a word ends nothing: in "3.5 km" the run is followed by '5', so begin
        // stays put and the search goes on behind the dot.
        if (at < text.size() && !IsSpace(text[at])) continue;
        // Only a lone '.' can mark an abbreviation: "St. Ives" stays whole, while "St... Ives" is
        // cut.
        if (!ellipsis && c == '.' && at == stop + 1 && IsAbbreviation(WordBefore(text, stop))) continue;
        add(text.substr(begin, at - begin));
        begin = at;
    }
    // The text behind the last cut, such as a line without a stop; if nothing but white space is
    // left, add drops it.
    add(text.substr(begin));
    if (!sentences.empty()) {
        // The first clause of the first sentence goes ahead on its own: the voice starts after its
        // analysis alone, and flite pauses at a comma about as long as between two utterances.
        const std::string first = sentences.front();
        // "Well, hello." becomes "Well," and "hello.", while "10,000" stays whole for want of
        // white space. The sentence is already trimmed, so the second part is never empty.
        for (std::size_t i = 1; i + 1 < first.size(); ++i) {
            if ((first[i] == ',' || first[i] == ';' || first[i] == ':') && IsSpace(first[i + 1])) {
                sentences.front() = first.substr(0, i + 1);
                sentences.insert(sentences.begin() + 1, Trimmed(std::string_view(first).substr(i + 1)));
                break;
            }
        }
    }
    return sentences;
}

}  // namespace companion
