/*
 * Finds the numbers inside size tags and splices new ones in their place. Find records byte
 * positions, the caller makes one replacement string per tag, for instance with FormatNumber, and
 * Replace copies the text between the tags unchanged. Positions refer to the original text, so
 * they stay valid however long the replacements are.
 */
#include "platform/text/RichTextSizeTags.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

namespace companion {

namespace {
constexpr std::string_view kOpening = "<size=";
}  // namespace

std::vector<RichTextSizeTag> RichTextSizeTags::Find(std::string_view text) {
    std::vector<RichTextSizeTag> tags;
    std::size_t from = 0;
    while (true) {
        const std::size_t opening = text.find(kOpening, from);
        if (opening == std::string_view::npos) break;
        const std::size_t position = opening + kOpening.size();
        // "<size=" cannot overlap itself, so the next search may start right after this opening.
        from = position;
        const std::size_t closing = text.find('>', position);
        // No ">" after this opening means none after a later one either, so the search can end.
        if (closing == std::string_view::npos) break;
        const std::string_view number = text.substr(position, closing - position);
        // The sign test is needed because from_chars would accept "-5". In "<size=<size=20>" the
        // first opening fails here, and the next search still finds the inner tag at position 12.
        if (number.empty() || number.front() < '0' || number.front() > '9') continue;
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        // "50%" stops before the end and "99999999999" does not fit, so both are skipped.
        if (error != std::errc() || end != number.data() + number.size()) continue;
        tags.push_back({position, number.size(), value});
    }
    return tags;
}

std::string RichTextSizeTags::Replace(std::string_view text, std::span<const RichTextSizeTag> tags,
                                      std::span<const std::string> numbers) {
    if (tags.size() != numbers.size()) throw std::invalid_argument("Every size tag needs one number.");
    std::string result;
    result.reserve(text.size() + 8 * tags.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const RichTextSizeTag& tag = tags[i];
        // The length is compared with what remains after position, because adding the two could
        // wrap around; the test before it keeps that subtraction from going below zero.
        if (tag.position < copied || tag.position > text.size() || tag.length > text.size() - tag.position) {
            throw std::invalid_argument("A size tag lies outside the text.");
        }
        result.append(text.substr(copied, tag.position - copied));
        result.append(numbers[i]);
        copied = tag.position + tag.length;
    }
    result.append(text.substr(copied));
    return result;
}

std::string RichTextSizeTags::FormatNumber(float value) {
    char buffer[64];
    // Seven significant digits are all a 32-bit float holds; more would print its binary error.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

}  // namespace companion
