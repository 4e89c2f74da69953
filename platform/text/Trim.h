#pragma once
// Trimming of Unicode white space at both ends of UTF-8 text, with the white-space set of .NET's
// Char.IsWhiteSpace: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000. Recognised speech and typed names arrive with any of these
// (a no-break space from a keyboard, an ideographic space from an IME), and a trim that knew only
// ASCII would leave them in. Bytes that are not well-formed UTF-8 are not white space: they stop
// the trim and are kept.
// Pure functions; safe from any thread.

#include <string>
#include <string_view>

namespace companion {

bool IsUnicodeWhiteSpace(char32_t codePoint) noexcept;

// The text without leading and trailing white space.
std::string TrimUnicode(std::string_view text);

// The same, as a view into text: valid only while text's storage lives.
std::string_view TrimUnicodeView(std::string_view text) noexcept;

}  // namespace companion
