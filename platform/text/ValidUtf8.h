#pragma once
// Text made valid UTF-8 the way a replacing decoder reads it: every maximal invalid subpart (as
// Utf8Decoder delimits them) becomes one U+FFFD, and well-formed text passes unchanged. For text
// that comes from outside (a keyboard, a file) before it reaches what must hold UTF-8.
// Pure functions; safe from any thread.

#include <string>
#include <string_view>

namespace companion {

inline constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

bool IsValidUtf8(std::string_view text) noexcept;
std::string ValidUtf8(std::string_view text);
// Appends text to out, replaced as above; out's own bytes are left as they are.
void AppendValidUtf8(std::string& out, std::string_view text);

}  // namespace companion
