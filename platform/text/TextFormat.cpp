/*
 * Expands a composite format string in one pass from left to right. FormatArguments copies literal
 * runs, turns doubled braces into single ones, and parses each item into index, width and format
 * before handing that format to the argument's AppendTo. The text grows in a local string, so an
 * exception from Fail or from an argument leaves the caller with no partial result. Escape is the
 * counterpart that makes a text pass through as a literal.
 */
#include "platform/text/TextFormat.h"

#include <algorithm>
#include <cstring>

#include "platform/text/FormatError.h"
#include "platform/text/Utf16.h"

namespace companion {
namespace {

// The same limits as .NET: beyond them a format string is rejected rather than left to exhaust
// memory with padding.
constexpr std::size_t IndexLimit = 1'000'000;
constexpr std::size_t WidthLimit = 1'000'000;

[[noreturn]] void Fail(std::size_t offset, std::string_view reason) {
    throw FormatError("invalid format string at offset " + std::to_string(offset) + ": " + std::string(reason));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string TextFormat::FormatArguments(std::string_view format, std::span<const FormatArgument> arguments) {
    std::string out;
    out.reserve(format.size());
    std::string item;
    const std::size_t length = format.size();
    // Gives length when the brace does not occur, so that std::min below works without a special
    // case.
    const auto find = [&](char brace, std::size_t from) {
        if (from >= length) {
            return length;  // also keeps a null data pointer away from memchr
        }
        const void* found = std::memchr(format.data() + from, brace, length - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - format.data()) : length;
    };
    // Both positions are kept between rounds and searched again just when pos has passed them. A
    // brace kind that no longer occurs stays at length, so the rest is not scanned again for each
    // item.
    std::size_t nextOpen = find('{', 0);
    std::size_t nextClose = find('}', 0);
    std::size_t pos = 0;
    while (pos < length) {
        // Literal runs are copied whole; memchr finds the next brace of each kind far faster than
        // a byte loop, and a prompt is mostly literal text.
        if (nextOpen < pos) {
            nextOpen = find('{', pos);
        }
        if (nextClose < pos) {
            nextClose = find('}', pos);
        }
        const std::size_t brace = std::min(nextOpen, nextClose);
        if (brace == length) {
            out.append(format.substr(pos));
            break;
        }
        out.append(format.substr(pos, brace - pos));
        pos = brace;
        const char c = format[pos];
        if (c == '}') {
            if (pos + 1 < length && format[pos + 1] == '}') {
                out += '}';
                pos += 2;
                continue;
            }
            Fail(pos, "'}' without a matching '{' (write '}}' for a literal brace)");
        }
        // Doubled braces are taken first from the left: "{{{0}}}" with argument 5 gives "{", then
        // the item "5", then "}" from the last two braces.
        if (pos + 1 < length && format[pos + 1] == '{') {
            out += '{';
            pos += 2;
            continue;
        }

        const std::size_t itemStart = pos;
        // Reports the opening brace rather than the end of the text. Fail throws, so the code
        // after each call can read format[pos] without a further bounds check.
        const auto unterminated = [&] {
            Fail(itemStart, "format item is not closed by '}' (write '{{' for a literal brace)");
        };
        ++pos;
        if (pos == length) {
            unterminated();
        }
        if (!IsDigit(format[pos])) {
            Fail(pos, "format item index must be a number");
        }
        std::size_t index = 0;
        while (pos < length && IsDigit(format[pos])) {
            index = index * 10 + static_cast<std::size_t>(format[pos] - '0');
            // Checked after each digit, so index is below 1,000,000 before the next multiplication
            // and cannot overflow, however many digits follow.
            if (index >= IndexLimit) {
                Fail(itemStart, "format item index is too large");
            }
            ++pos;
        }
        while (pos < length && format[pos] == ' ') {
            ++pos;
        }
        if (pos == length) {
            unterminated();
        }

        // A width of 0 stands for no alignment, so "{0,0}" behaves like "{0}". The minus sign must
        // touch its number: "{0, -8}" is accepted, "{0,- 8}" is not.
        bool leftAligned = false;
        std::size_t width = 0;
        if (format[pos] == ',') {
            ++pos;
            while (pos < length && format[pos] == ' ') {
                ++pos;
            }
            if (pos < length && format[pos] == '-') {
                leftAligned = true;
                ++pos;
            }
            if (pos == length) {
                unterminated();
            }
            if (!IsDigit(format[pos])) {
                Fail(pos, "format item alignment must be a number");
            }
            while (pos < length && IsDigit(format[pos])) {
                width = width * 10 + static_cast<std::size_t>(format[pos] - '0');
                if (width >= WidthLimit) {
                    Fail(itemStart, "format item alignment is too large");
                }
                ++pos;
            }
            while (pos < length && format[pos] == ' ') {
                ++pos;
            }
            if (pos == length) {
                unterminated();
            }
        }

        std::string_view itemFormat;
        if (format[pos] == ':') {
            const std::size_t formatStart = ++pos;
            // The first "}" ends the item, even when another follows. An empty format, as in
            // "{0:}", reaches the argument just as if no colon were there.
            while (pos < length && format[pos] != '}') {
                if (format[pos] == '{') {
                    Fail(pos, "'{' inside a format item's format");
                }
                ++pos;
            }
            if (pos == length) {
                unterminated();
            }
            itemFormat = format.substr(formatStart, pos - formatStart);
        } else if (format[pos] != '}') {
            Fail(pos, "format item must end with '}' after its index and alignment");
        }
        ++pos;  // the closing brace

        // Tested once the whole item has been parsed, so a malformed item is reported as such even
        // when its index has no argument either.
        if (index >= arguments.size()) {
            Fail(itemStart, "format item index " + std::to_string(index) + " has no argument (" +
                                std::to_string(arguments.size()) + " given)");
        }
        if (width == 0) {
            arguments[index].AppendTo(out, itemFormat);
            continue;
        }
        // Padded items go through this buffer because the left padding depends on the finished
        // length; it is reused from item to item.
        item.clear();
        arguments[index].AppendTo(item, itemFormat);
        // Width counts UTF-16 units, not bytes: "é" takes two bytes but one unit, so "{0,3}" adds
        // two spaces. Text longer than the width is kept whole.
        const std::size_t units = Utf16Length(item);
        const std::size_t padding = units < width ? width - units : 0;
        if (!leftAligned) {
            out.append(padding, ' ');
        }
        out += item;
        if (leftAligned) {
            out.append(padding, ' ');
        }
    }
    return out;
}

// Doubles each brace, so "a{b}" becomes "a{{b}}" and FormatArguments turns it back into "a{b}".
std::string TextFormat::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '{' || c == '}') {
            out += c;
        }
    }
    return out;
}

}  // namespace companion
