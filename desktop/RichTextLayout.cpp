#include "desktop/RichTextLayout.h"

#include <imgui.h>

#include <algorithm>
#include <limits>

namespace companion {
namespace {

// How close the search for the fitting size gets: a tenth of a percent of the text's own size.
constexpr int kFitSteps = 10;
// Rounding in the sums of widths must not make a fitting text count as too wide.
constexpr float kSlack = 0.01f;

}  // namespace

void RichTextLayout::Lay(const std::vector<RichTextRun>& runs, float scale, float left, float top, float right,
                         float bottom) {
    pieces_.clear();
    ownWidths_.clear();
    ownBlanks_.clear();
    ownSizes_.clear();
    lines_.clear();
    fit_ = 1.0f;
    if (runs.empty()) return;
    const auto add = [this](const RichTextRun& run, std::size_t begin, std::size_t end, float width, float blank,
                            float size) {
        pieces_.push_back({&run, begin, end, width, size});
        ownWidths_.push_back(width);
        ownBlanks_.push_back(blank);
        ownSizes_.push_back(size);
    };
    for (const RichTextRun& run : runs) {
        const float size = run.size * scale;
        if (run.kind == RichTextRunKind::LineBreak) {
            add(run, 0, 0, -1.0f, 0.0f, size);
        } else if (run.kind == RichTextRunKind::Sprite) {
            add(run, 0, 0, size * 1.05f, 0.0f, size);
        } else {
            const std::string& text = run.text;
            std::size_t begin = 0;
            while (begin < text.size()) {
                std::size_t word = text.find(' ', begin);
                word = word == std::string::npos ? text.size() : word;
                std::size_t end = text.find_first_not_of(' ', word);
                end = end == std::string::npos ? text.size() : end;
                // Text widths grow in proportion to the size (and add up: the font has no kerning), so
                // each piece is measured once, the word and its blanks apart.
                const auto measure = [&](std::size_t from, std::size_t to) {
                    return font_
                        .CalcTextSizeA(size, std::numeric_limits<float>::max(), 0.0f, text.data() + from,
                                       text.data() + to)
                        .x;
                };
                const float blank = measure(word, end);
                add(run, begin, end, measure(begin, word) + blank, blank, size);
                begin = end;
            }
        }
    }

    const float maxWidth = right - left, maxHeight = bottom - top;
    const bool hasArea = maxWidth >= 1.0f && maxHeight >= 1.0f;
    if (hasArea && !Break(1.0f, maxWidth, maxHeight)) {
        // Shrunk text keeps off the edges of its key; a rectangle too small for the margin has none.
        const float margin = FitMargin * maxHeight;
        const bool roomy = maxWidth - 2 * margin >= 1.0f && maxHeight - 2 * margin >= 1.0f;
        const float innerWidth = roomy ? maxWidth - 2 * margin : maxWidth;
        const float innerHeight = roomy ? maxHeight - 2 * margin : maxHeight;
        // The largest fit that fits: what fits at one size nearly always fits at any smaller one.
        float fits = SmallestFit, fails = 1.0f;
        for (int step = 0; step < kFitSteps; ++step) {
            const float middle = (fits + fails) / 2;
            (Break(middle, innerWidth, innerHeight) ? fits : fails) = middle;
        }
        fit_ = fits;
    }
    Break(fit_, hasArea ? maxWidth : std::numeric_limits<float>::max(), maxHeight);

    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        if (pieces_[i].width >= 0.0f) pieces_[i].width = ownWidths_[i] * fit_;
        pieces_[i].size = ownSizes_[i] * fit_;
    }
    float total = 0.0f;
    for (const Line& line : lines_) total += line.height * LineSpacing;
    float y = (top + bottom - total) / 2;
    for (Line& line : lines_) {
        line.left = (left + right - line.width) / 2;
        line.top = y;
        y += line.height * LineSpacing;
    }
}

bool RichTextLayout::Break(float fit, float maxWidth, float maxHeight) {
    lines_.clear();
    Line line{0, 0, 0.0f, 0.0f, 0.0f, 0.0f};
    float filled = 0.0f;  // the line's width with the blanks after its last word
    float total = 0.0f;
    bool fits = true;
    const auto close = [&](std::size_t at, float emptyHeight) {
        line.last = at;
        if (line.height == 0.0f) line.height = emptyHeight;
        fits = fits && line.width <= maxWidth + kSlack;
        total += line.height * LineSpacing;
        lines_.push_back(line);
    };
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const float size = ownSizes_[i] * fit;
        if (ownWidths_[i] < 0.0f) {
            close(i, size);
            line = {i + 1, 0, 0.0f, 0.0f, 0.0f, 0.0f};
            filled = 0.0f;
            continue;
        }
        const float width = ownWidths_[i] * fit, ink = width - ownBlanks_[i] * fit;
        if (i > line.first && filled + ink > maxWidth + kSlack) {
            close(i, size);
            line = {i, 0, 0.0f, 0.0f, 0.0f, 0.0f};
            filled = 0.0f;
        }
        line.width = filled + ink;
        filled += width;
        line.height = std::max(line.height, size);
    }
    close(pieces_.size(), 0.0f);
    return fits && total <= maxHeight + kSlack;
}

}  // namespace companion
