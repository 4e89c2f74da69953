#pragma once
// Lays a label's rich text out in its rectangle, as the desktop draws it: the text falls into
// pieces (a word with the blanks after it, a sprite, a line break), the pieces fill lines no wider
// than the rectangle, and the lines are centred both ways, LineSpacing times their tallest piece
// apart. Text that would not fit, a word wider than the rectangle or more lines than its height
// holds, is set smaller as a whole, at the largest size at which it fits (a game engine's best-fit
// text, downwards only) with a margin of FitMargin of the rectangle's height on every side, so it
// does not touch the edges of its key; never below SmallestFit of its own size, where it is left as
// it falls. A rectangle without area lays the text out at its own size.
//
// The layout keeps its buffers from one label to the next, so a frame's labels cost no
// allocations. Pieces point into the runs laid out, which must outlive the use of the result.
//
// Threads: main thread, with the font's atlas built.

#include <cstddef>
#include <vector>

#include "desktop/RichTextRun.h"

struct ImFont;

namespace companion {

class RichTextLayout {
public:
    static constexpr float LineSpacing = 1.15f;
    static constexpr float SmallestFit = 0.25f;
    static constexpr float FitMargin = 0.1f;

    struct Piece {
        const RichTextRun* run;
        std::size_t begin, end;  // byte range in run->text; sprites and line breaks: 0, 0
        float width;             // with its trailing blanks, in window pixels; a line break: -1
        float size;              // pixel size as set
    };
    struct Line {
        std::size_t first, last;         // its pieces, [first, last)
        float left, top, width, height;  // window pixels; the width without the blanks at its end
    };

    explicit RichTextLayout(const ImFont& font) : font_(font) {}

    // `scale`: window pixels per reference pixel (run sizes are reference pixels); the rectangle
    // in window pixels.
    void Lay(const std::vector<RichTextRun>& runs, float scale, float left, float top, float right, float bottom);

    const std::vector<Piece>& Pieces() const { return pieces_; }
    const std::vector<Line>& Lines() const { return lines_; }
    // The factor the text was set at: 1 when it fits at its own size.
    float Fit() const { return fit_; }

private:
    // Fills lines_ from the pieces at their own size times `fit`; true when they fit.
    bool Break(float fit, float maxWidth, float maxHeight);

    const ImFont& font_;
    std::vector<Piece> pieces_;
    std::vector<float> ownWidths_, ownBlanks_, ownSizes_;  // per piece, at the text's own size
    std::vector<Line> lines_;
    float fit_ = 1.0f;
};

}  // namespace companion
