#pragma once
// One argument of a TextFormat call: a string, a character, a bool, an integer, a floating-point
// number or a DateTime, converted to text the way .NET's composite formatting converts it:
// - strings and characters as they are; an item format is ignored, as .NET ignores it for types
//   that take none;
// - bools as "True" / "False" (item format ignored);
// - integers: no format gives the decimal number; "D<n>" pads with zeros to n digits; "X<n>" /
//   "x<n>" is hexadecimal (negative numbers in the two's complement of their own width);
//   "F<n>" fixed point (n defaults to 2); "N<n>" fixed point with "," group separators;
// - floating point: no format gives the shortest text that reads back as the same number (of its
//   own type: 0.7f gives "0.7"), in scientific form from 1E-05 down and from 1E+15 up ("NaN", "Infinity", "-Infinity" for the rest);
//   "F<n>" and "N<n>" as for integers;
// - DateTime: see DateTime.h.
// Any other item format throws FormatError: a silent misformat would put wrong numbers in front of
// users. Separators are invariant ("." decimal, "," group).
// A string argument is a view: it lives only for the TextFormat call it is made for.
// Safe from any thread.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/text/DateTime.h"

namespace companion {

class FormatArgument {
public:
    FormatArgument(std::string_view text) noexcept : value_(text) {}
    FormatArgument(const std::string& text) noexcept : value_(std::string_view(text)) {}
    FormatArgument(const char* text) noexcept : value_(std::string_view(text ? text : "")) {}
    FormatArgument(char character) noexcept : value_(Character{character}) {}
    FormatArgument(bool flag) noexcept : value_(flag) {}
    template <std::integral Integer>
    requires(!std::same_as<Integer, bool> && !std::same_as<Integer, char>) FormatArgument(Integer number)
    noexcept {
        if constexpr (std::is_signed_v<Integer>) {
            value_ = Signed{static_cast<std::int64_t>(number), sizeof(Integer)};
        } else {
            value_ = Unsigned{static_cast<std::uint64_t>(number)};
        }
    }
    FormatArgument(double number) noexcept : value_(number) {}
    FormatArgument(float number) noexcept : value_(number) {}
    FormatArgument(const DateTime& time) noexcept : value_(time) {}

    // Appends the argument formatted with itemFormat (the text after ':' in the item, may be empty).
    void AppendTo(std::string& out, std::string_view itemFormat) const;

private:
    struct Character {
        char value;
    };
    struct Signed {
        std::int64_t value;
        std::size_t bytes;  // width of the original type, for hexadecimal of negative numbers
    };
    struct Unsigned {
        std::uint64_t value;
    };
    std::variant<std::string_view, Character, bool, Signed, Unsigned, float, double, DateTime> value_;
};

}  // namespace companion
