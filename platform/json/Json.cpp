/*
 * Holds the parts of the JSON reader and writer that need no templates: parsing, printing, float
 * conversion and the wording of errors. The templates in the header pass a Path down as they read,
 * and it becomes text here only once a throw is certain. Library exceptions from parsing and
 * printing are turned into JsonError, so callers have one type to catch.
 */
#include "platform/json/Json.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace companion::Json::Detail {
namespace {

// nlohmann prefixes its messages with "[json.exception.<kind>.<id>] "; our callers log the message
// as the reason of a failed read, where that tag is noise.
std::string WithoutLibraryTag(const char* message) {
    std::string_view text(message);
    if (text.starts_with("[json.exception.")) {
        // A message with no closing bracket is kept whole rather than cut at a guess.
        if (const auto end = text.find("] "); end != std::string_view::npos) {
            text.remove_prefix(end + 2);
        }
    }
    return std::string(text);
}

// Frames link from child to parent, so the recursion writes the outermost part first. Root, member
// "items", index 2, member "id" builds "", "items", "items[2]", then "items[2].id".
void AppendPath(std::string& out, const Path& path) {
    if (path.parent != nullptr) {
        AppendPath(out, *path.parent);
    }
    switch (path.kind) {
        case Path::Kind::Root:
            break;
        case Path::Kind::Member:
            // The first member gets no leading dot, as the root adds no text.
            if (!out.empty()) {
                out += '.';
            }
            out += path.member;
            break;
        case Path::Kind::Index:
            out += '[';
            out += std::to_string(path.index);
            out += ']';
            break;
    }
}

std::string Where(const Path& path) {
    const std::string text = PathText(path);
    return text.empty() ? std::string("JSON value") : "JSON member \"" + text + "\"";
}

// Strings, arrays and objects are named by kind only, which keeps their contents out of error
// messages; numbers and booleans are shown as they are.
std::string Describe(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null:
            return "null";
        case Value::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case Value::value_t::string:
            return "a string";
        case Value::value_t::array:
            return "an array";
        case Value::value_t::object:
            return "an object";
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
            return "the number " + value.dump();
        default:
            return "a value of type " + std::string(value.type_name());
    }
}

}  // namespace

std::string PathText(const Path& path) {
    std::string out;
    AppendPath(out, path);
    return out;
}

void ThrowWrongType(const Path& path, std::string_view expected, const Value& found) {
    throw JsonError(Where(path) + ": expected " + std::string(expected) + ", found " + Describe(found));
}

void ThrowOutOfRange(const Path& path, const Value& found, std::string_view target) {
    throw JsonError(Where(path) + ": " + found.dump() + " does not fit " + std::string(target));
}

Value FloatToValue(float value) {
    if (!std::isfinite(value)) {
        return Value(nullptr);
    }
    // The shortest decimal form of the float, read back as a double, prints as that same short
    // form; widening the float directly would print all the binary digits of its nearest double.
    char buffer[64];
    // Without a format argument, to_chars picks the shortest digits that read back as the same
    // float. For 0.1f that is "0.1", which from_chars turns into the double 0.1, not
    // 0.10000000149011612.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    // The plain widening stands as the result if to_chars reports an error.
    double widened = static_cast<double>(value);
    if (written.ec == std::errc()) {
        std::from_chars(buffer, written.ptr, widened);
    }
    return Value(widened);
}

Value Parse(std::string_view text) {
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw JsonError("not valid JSON: " + WithoutLibraryTag(error.what()));
    }
}

std::string Dump(const Value& value) {
    try {
        // With its default settings dump throws on a string that is not valid UTF-8, which is how
        // such a string reaches the catch below.
        return value.dump();
    } catch (const nlohmann::json::exception& error) {
        throw JsonError("cannot write JSON: " + WithoutLibraryTag(error.what()));
    }
}

}  // namespace companion::Json::Detail
