#pragma once
// The app's font: DejaVu Sans from the system's fonts, rasterised with the glyphs English,
// Romanian and Spanish text needs (Latin-1 with the no-break space, ¿ ¡ á é í ñ ó ú ü; Latin
// Extended-A with ă â î ş ţ; the comma-below ș ț; the general punctuation with the narrow no-break
// space). Drawing scales it to each label's size.
//
// Threads: main thread, with the ImGui context whose atlas it fills current.

#include <filesystem>
#include <string_view>

struct ImFont;
struct ImFontAtlas;

namespace companion {

class DesktopFont {
public:
    // The pixel size the glyphs are rasterised at; larger text is scaled up from it.
    static constexpr float RasterSize = 56.0f;

    // Where DejaVu Sans is looked for; COMPANION_FONT overrides it.
    static std::filesystem::path DefaultPath();
    // The glyph ranges above, zero-terminated, for ImFontAtlas::AddFontFromFileTTF.
    static const unsigned short* GlyphRanges();
    // Adds the font to the atlas. Throws std::runtime_error naming the file when it cannot be read.
    static ImFont* Load(ImFontAtlas& atlas, const std::filesystem::path& file = DefaultPath());
    // The first code point of the text that the font has no glyph for; 0 when it has them all.
    static unsigned MissingGlyph(const ImFont& font, std::string_view utf8);
};

}  // namespace companion
