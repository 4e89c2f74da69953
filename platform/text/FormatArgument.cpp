/*
 * Converts one variant value to text at the end of the caller's string. AppendTo picks a branch by
 * the held type: strings, characters and bools are written at once, while numbers go through
 * AppendInteger or AppendFloating, which check the item format first and so throw before they
 * append anything. Integers travel as a sign, a magnitude and a bit pattern, so one routine serves
 * both decimal and hexadecimal. Floating-point numbers take either the shortest text or
 * fixed-point text, and AppendGrouped serves both number families.
 */
#include "platform/text/FormatArgument.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/text/FormatError.h"

namespace companion {
namespace {

// .NET caps precisions at 99 in its classic rules; the cap also bounds the memory a configured
// text can make us allocate.
constexpr int MaximumPrecision = 99;

struct Specifier {
    char kind = '\0';    // '\0' for no format
    int precision = -1;  // -1 when none is given
};

// Splits a format such as "N2" into letter and precision; the callers decide which letters they
// accept. A letter alone keeps precision -1, which differs from an explicit 0: "F" gives two
// decimals, "F0" none.
Specifier ParseSpecifier(std::string_view format) {
    Specifier specifier;
    if (format.empty()) {
        return specifier;
    }
    specifier.kind = format[0];
    const std::string_view digits = format.substr(1);
    if (!digits.empty()) {
        int precision = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), precision);
        // The whole rest must be one number: "F2x" stops early and "F99999999999" overflows int,
        // so both are rejected here. A minus sign does parse, so "F-1" is caught by the range
        // check below.
        if (error != std::errc() || end != digits.data() + digits.size()) {
            throw FormatError("item format \"" + std::string(format) + "\" is not supported");
        }
        if (precision < 0 || precision > MaximumPrecision) {
            throw FormatError("item format \"" + std::string(format) + "\": precision must be 0 to 99");
        }
        specifier.precision = precision;
    }
    return specifier;
}

[[noreturn]] void UnsupportedFor(std::string_view format, std::string_view type) {
    throw FormatError("item format \"" + std::string(format) + "\" is not supported for " + std::string(type));
}

// The first group takes the digits left over, so that the rest divides into threes: "1234567" has
// lead 1 and gives "1,234,567", while "123456" has lead 3 and gets no leading comma.
void AppendGrouped(std::string& out, std::string_view digits) {
    // digits holds the integer part without sign.
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits.substr(0, lead));
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        out += ',';
        out.append(digits.substr(i, 3));
    }
}

// Fixed-point text of a finite number, grouped or not.
void AppendFixed(std::string& out, double number, int precision, bool grouped) {
    // The longest text is a sign, 309 integer digits, the point and 99 decimals, 410 characters in
    // all, so the buffer suffices while precision stays within MaximumPrecision.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, precision);
    std::string_view text(buffer, result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - buffer) : 0);
    if (!grouped) {
        out.append(text);
        return;
    }
    // The sign must go out before grouping, because AppendGrouped counts characters: "-123456"
    // would count as seven and come out as "-,123,456".
    if (!text.empty() && text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    // With precision 0 there is no point; find then gives npos and substr takes the whole text as
    // the integer part.
    const auto point = text.find('.');
    AppendGrouped(out, text.substr(0, point));
    if (point != std::string_view::npos) {
        out.append(text.substr(point));
    }
}

// Works on decimal digits because a double cannot hold every 64-bit integer exactly. The fraction
// is plain zeros: 1234567 grouped with precision 2 gives "1,234,567.00".
void AppendFixedInteger(std::string& out, bool negative, std::string_view digits, int precision, bool grouped) {
    if (negative) {
        out += '-';
    }
    if (grouped) {
        AppendGrouped(out, digits);
    } else {
        out.append(digits);
    }
    if (precision > 0) {
        out += '.';
        out.append(static_cast<std::size_t>(precision), '0');
    }
}

// The decimal forms use negative and magnitude; hexadecimal uses twosComplement alone, which the
// caller must already have cut to the width of the original type.
void AppendInteger(std::string& out, bool negative, std::uint64_t magnitude, std::uint64_t twosComplement,
                   std::string_view format) {
    const Specifier specifier = ParseSpecifier(format);
    char buffer[32];
    switch (specifier.kind) {
        case '\0':
        case 'D':
        case 'd': {
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
            const std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
            if (negative) {
                out += '-';
            }
            // The precision is a minimum count of digits without the sign: -42 with "D5" gives
            // "-00042". The test for > 0 must come first, since -1 cast to size_t would be a huge
            // width.
            if (specifier.precision > 0 && digits.size() < static_cast<std::size_t>(specifier.precision)) {
                out.append(static_cast<std::size_t>(specifier.precision) - digits.size(), '0');
            }
            out.append(digits);
            return;
        }
        case 'X':
        case 'x': {
            auto end = std::to_chars(buffer, buffer + sizeof buffer, twosComplement, 16).ptr;
            std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
            if (specifier.precision > 0 && digits.size() < static_cast<std::size_t>(specifier.precision)) {
                out.append(static_cast<std::size_t>(specifier.precision) - digits.size(), '0');
            }
            // Taken after the padding, so the upper-casing loop touches just the new digits and
            // not text the caller already had in out.
            const std::size_t start = out.size();
            out.append(digits);
            if (specifier.kind == 'X') {
                for (std::size_t i = start; i < out.size(); ++i) {
                    if (out[i] >= 'a' && out[i] <= 'f') {
                        out[i] = static_cast<char>(out[i] - 'a' + 'A');
                    }
                }
            }
            return;
        }
        case 'F':
        case 'f':
        case 'N':
        case 'n': {
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
            AppendFixedInteger(out, negative, std::string_view(buffer, static_cast<std::size_t>(end - buffer)),
                               specifier.precision < 0 ? 2 : specifier.precision,
                               specifier.kind == 'N' || specifier.kind == 'n');
            return;
        }
        default:
            UnsupportedFor(format, "an integer");
    }
}

// .NET's default text of a float or double: the shortest digits that read back as the same number,
// fixed for decimal exponents -4..14 and scientific ("1E+15", "1E-05") outside.
template <class Floating>
void AppendShortest(std::string& out, Floating number) {
    char buffer[64];
    // Scientific form has one digit before the point, so digits and exponent separate easily: 150
    // arrives as "1.5e+02" and becomes digits "15" with exponent 2.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific).ptr;
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    const std::string_view exponentText = text.substr(e + 1);
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over.
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    if (exponent >= -4 && exponent < 15) {
        // Three layouts follow: 0.05 has digits "5" and exponent -2, so one zero follows "0."; 150
        // has digits "15" and exponent 2, so one zero is added; 12.5 has digits "125" and exponent
        // 1, so the point goes after two digits.
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
            out += digits;
            out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
        } else {
            out.append(digits, 0, static_cast<std::size_t>(exponent) + 1);
            out += '.';
            out.append(digits, static_cast<std::size_t>(exponent) + 1);
        }
        return;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += exponent < 0 ? "E-" : "E+";
    const int magnitude = std::abs(exponent);
    // The exponent has at least two digits, as in "1E-05", and grows when needed, as in "1E+100".
    if (magnitude < 10) {
        out += '0';
    }
    out += std::to_string(magnitude);
}

template <class Floating>
void AppendFloating(std::string& out, Floating number, std::string_view format) {
    const Specifier specifier = ParseSpecifier(format);
    // Checked before the value is looked at, so an unsupported format throws for NaN and the
    // infinities too.
    if (specifier.kind != '\0' && specifier.kind != 'F' && specifier.kind != 'f' && specifier.kind != 'N' &&
        specifier.kind != 'n') {
        UnsupportedFor(format, "a floating-point number");
    }
    if (std::isnan(number)) {
        out += "NaN";
    } else if (std::isinf(number)) {
        out += number < 0 ? "-Infinity" : "Infinity";
    } else if (specifier.kind == '\0') {
        AppendShortest(out, number);
    } else {
        // Widening a float is exact, so fixed-point text shows its stored value: 0.7f with "F10"
        // gives "0.6999999881".
        AppendFixed(out, static_cast<double>(number), specifier.precision < 0 ? 2 : specifier.precision,
                    specifier.kind == 'N' || specifier.kind == 'n');
    }
}

}  // namespace

void FormatArgument::AppendTo(std::string& out, std::string_view itemFormat) const {
    struct Visitor {
        std::string& out;
        std::string_view format;

        void operator()(std::string_view text) const { out.append(text); }
        void operator()(Character character) const { out += character.value; }
        void operator()(bool flag) const { out += flag ? "True" : "False"; }
        void operator()(Signed number) const {
            const bool negative = number.value < 0;
            // The magnitude of the most negative value does not fit int64, so negate unsigned.
            const std::uint64_t magnitude =
                negative ? 0 - static_cast<std::uint64_t>(number.value) : static_cast<std::uint64_t>(number.value);
            // Shifting by 64 bits would be undefined, so eight-byte values get the full mask. For
            // a one-byte -1 the mask is 0xFF, and "X" gives "FF" rather than sixteen digits.
            const std::uint64_t mask = number.bytes >= 8 ? std::numeric_limits<std::uint64_t>::max()
                                                         : (std::uint64_t{1} << (number.bytes * 8)) - 1;
            AppendInteger(out, negative, magnitude, static_cast<std::uint64_t>(number.value) & mask, format);
        }
        void operator()(Unsigned number) const { AppendInteger(out, false, number.value, number.value, format); }
        void operator()(float number) const { AppendFloating(out, number, format); }
        void operator()(double number) const { AppendFloating(out, number, format); }
        void operator()(const DateTime& time) const {
            out += time.ToString(format.empty() ? DateTime::DefaultPattern : format);
        }
    };
    std::visit(Visitor{out, itemFormat}, value_);
}

}  // namespace companion
