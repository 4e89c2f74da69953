#pragma once
// Reads and rewrites the numbers of the size tags of a rich text, "<size=80>", so that a label can
// scale them along with its base font size.
//
// A tag counts only when it is well formed: "<size=", then one or more decimal digits whose value
// fits a 32-bit integer, then ">". Anything else that starts with "<size=" (no closing ">", no
// number, a sign, a unit such as "%" or "em", a number too large) is not a size tag of this kind:
// it is left in the text as it stands and never scaled, so a label whose text holds one still
// pulses through its font size. The text is outside input (scene data, translations), and this
// keeps a stray tag from ending the pulse with an error.
//
// Stateless; safe from any thread.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/RichTextSizeTag.h"

namespace companion {

class RichTextSizeTags {
public:
    // The well-formed size tags of the text, in text order.
    static std::vector<RichTextSizeTag> Find(std::string_view text);
    // The text with the number of tags[i] replaced by numbers[i]. The tags must be those Find gave
    // for this text; throws std::invalid_argument when the counts differ or a tag lies outside the
    // text or overlaps the one before it.
    static std::string Replace(std::string_view text, std::span<const RichTextSizeTag> tags,
                               std::span<const std::string> numbers);
    // A number as decimal text without superfluous digits: at most seven significant digits, as a
    // 32-bit float is written, and no trailing zeros: 88 for 88.0, 50.6 for 46 × 1.1 (whose float
    // is 50.600002...).
    static std::string FormatNumber(float value);
};

}  // namespace companion
