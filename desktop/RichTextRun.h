#pragma once
// One piece of a parsed rich text: a stretch of text in one size and colour, an inline sprite, or a
// line break. Sizes are in reference pixels, as a label's font size. A plain value.

#include <string>

#include "platform/engine/ui/Color.h"

namespace companion {

enum class RichTextRunKind { Text, Sprite, LineBreak };

struct RichTextRun {
    RichTextRunKind kind = RichTextRunKind::Text;
    std::string text;  // Text runs only
    float size = 0.0f;
    Color color;
    int sprite = -1;  // Sprite runs only

    friend bool operator==(const RichTextRun&, const RichTextRun&) = default;
};

}  // namespace companion
