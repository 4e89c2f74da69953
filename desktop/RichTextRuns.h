#pragma once
// Parses a label's rich text into runs (RichTextRun) for drawing. Understood tags: "<size=N>" (N in
// reference pixels, a well-formed size tag as RichTextSizeTags reads them) and "</size>" (back to
// the size before), "<sprite=N>" (an inline icon of the current size), "<color=#RRGGBB>" or
// "#RRGGBBAA" and "</color>", and the style tags b, i, u (shown plain). Anything else between "<" and
// ">" is not markup and stays in the text as written, as a text engine shows tags it does not know.
// "\n" breaks the line.
//
// Stateless; safe from any thread.

#include <string_view>
#include <vector>

#include "desktop/RichTextRun.h"

namespace companion {

class RichTextRuns {
public:
    static std::vector<RichTextRun> Parse(std::string_view text, float baseSize, Color baseColor);
};

}  // namespace companion
