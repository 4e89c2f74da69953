#pragma once
// Lengths of UTF-8 text counted in UTF-16 code units: the unit in which the app's limits and
// records count text (a name's minimum length, the characters of a spoken answer), because the
// platforms the app talks to count so. A code point above U+FFFF counts 2, any other 1. Bytes that
// are not well-formed UTF-8 count 1 per maximal invalid subpart, as the U+FFFD a replacing decoder
// would produce in their place; no input makes it fail.
// Pure functions; safe from any thread.

#include <cstddef>
#include <string_view>

namespace companion {

std::size_t Utf16Length(std::string_view utf8) noexcept;

}  // namespace companion
