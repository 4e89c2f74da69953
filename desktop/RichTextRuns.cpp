/*
 * Splits marked-up text into runs in a single pass. Parser gathers plain characters in pending_
 * and keeps the open sizes and colours on two stacks whose tops style the next run. A tag that is
 * understood closes the pending text before it changes a stack; one that is not stays in the text
 * as ordinary characters.
 */
#include "desktop/RichTextRuns.h"

#include <charconv>
#include <optional>

#include "platform/text/RichTextSizeTags.h"

namespace companion {
namespace {

// Digits with one decimal point between them ("50.6"); whole numbers are RichTextSizeTags' part.
std::optional<float> Decimal(std::string_view text) {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos || point == 0 || point + 1 == text.size()) return std::nullopt;
    // A second point fails this test, as it is neither at the found position nor a digit. So does
    // an exponent, which from_chars would otherwise accept, as in "1.5e3".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != point && (text[i] < '0' || text[i] > '9')) return std::nullopt;
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A whole number of zero or more that fills the entire text; "12px", "-1" and a value too large
// for int give nullopt.
std::optional<int> Number(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
    return value;
}

// Takes #RRGGBB or #RRGGBBAA. Without the last pair alpha keeps its initial 1. "#FF8000" runs the
// loop three times and gives 1, 128 / 255 (about 0.5) and 0.
std::optional<Color> HexColor(std::string_view hex) {
    if (hex.size() != 7 && hex.size() != 9) return std::nullopt;
    if (hex[0] != '#') return std::nullopt;
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t i = 0; i * 2 + 1 < hex.size(); ++i) {
        unsigned value = 0;
        const char* first = hex.data() + 1 + i * 2;
        const auto [end, error] = std::from_chars(first, first + 2, value, 16);
        if (error != std::errc() || end != first + 2) return std::nullopt;
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

class Parser {
public:
    // Each stack starts with the base style, which closing tags do not remove, so back() is valid
    // throughout.
    Parser(float baseSize, Color baseColor) : sizes_{baseSize}, colors_{baseColor} {}

    std::vector<RichTextRun> Run(std::string_view text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\n') {
                Flush();
                runs_.push_back({RichTextRunKind::LineBreak, {}, sizes_.back(), colors_.back(), -1});
                ++i;
                continue;
            }
            if (c == '<') {
                const std::size_t close = text.find('>', i);
                // A '<' without a closing '>', or with a tag that Tag refuses, falls through and
                // is kept as a character, so "a < b" survives.
                if (close != std::string_view::npos && Tag(text.substr(i, close - i + 1))) {
                    i = close + 1;
                    continue;
                }
            }
            pending_ += c;
            ++i;
        }
        Flush();
        // This moves the runs out, so a Parser serves one text only.
        return std::move(runs_);
    }

private:
    // True when the tag was markup (and has been applied).
    bool Tag(std::string_view tag) {
        const std::string_view body = tag.substr(1, tag.size() - 2);
        if (body.starts_with("size=")) {
            const auto tags = RichTextSizeTags::Find(tag);
            float size = 0.0f;
            if (tags.size() == 1) {
                size = static_cast<float>(tags.front().value);
            } else if (const auto decimal = Decimal(body.substr(5))) {
                // A pulsing notification writes its sizes scaled, with decimals ("<size=50.6>").
                size = *decimal;
            } else {
                return false;
            }
            // The flush must come before the push, or the text ahead of the tag would take the new
            // size.
            Flush();
            sizes_.push_back(size);
            return true;
        }
        if (body == "/size") {
            Flush();
            // A surplus closing tag is swallowed but leaves the base size in place.
            if (sizes_.size() > 1) sizes_.pop_back();
            return true;
        }
        if (body.starts_with("sprite=")) {
            const auto index = Number(body.substr(7));
            if (!index) return false;
            Flush();
            runs_.push_back({RichTextRunKind::Sprite, {}, sizes_.back(), colors_.back(), *index});
            return true;
        }
        if (body.starts_with("color=")) {
            const auto color = HexColor(body.substr(6));
            if (!color) return false;
            Flush();
            colors_.push_back(*color);
            return true;
        }
        if (body == "/color") {
            Flush();
            if (colors_.size() > 1) colors_.pop_back();
            return true;
        }
        // These tags are removed without effect and without a flush, so "a<b>b</b>" becomes the
        // single run "ab".
        return body == "b" || body == "/b" || body == "i" || body == "/i" || body == "u" || body == "/u";
    }

    void Flush() {
        // Tags that stand side by side therefore leave no empty text runs between them.
        if (pending_.empty()) return;
        runs_.push_back({RichTextRunKind::Text, std::move(pending_), sizes_.back(), colors_.back(), -1});
        // A moved-from string has an unspecified value, so it is emptied before more characters
        // are added.
        pending_.clear();
    }

    std::vector<float> sizes_;
    std::vector<Color> colors_;
    std::vector<RichTextRun> runs_;
    std::string pending_;
};

}  // namespace

std::vector<RichTextRun> RichTextRuns::Parse(std::string_view text, float baseSize, Color baseColor) {
    return Parser(baseSize, baseColor).Run(text);
}

}  // namespace companion
