#include "desktop/DesktopFont.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace companion {

std::filesystem::path DesktopFont::DefaultPath() {
    if (const char* path = std::getenv("COMPANION_FONT"); path != nullptr && *path != '\0') return path;
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

const unsigned short* DesktopFont::GlyphRanges() {
    static const unsigned short ranges[] = {
        0x0020, 0x00FF,  // Basic Latin, Latin-1 (no-break space, ¡ ¿, Spanish and French letters)
        0x0100, 0x017F,  // Latin Extended-A (ă, ş ţ with cedilla)
        0x0218, 0x021B,  // ș ț with comma below
        0x2000, 0x206F,  // general punctuation (narrow no-break space, dashes, quotes, ellipsis)
        0x20AC, 0x20AC,  // euro sign
        0x25A0, 0x25FF,  // geometric shapes, for the drop-down's arrow
        0,
    };
    return ranges;
}

ImFont* DesktopFont::Load(ImFontAtlas& atlas, const std::filesystem::path& file) {
    // ImGui reports a missing file only by an assertion, so the file is checked first.
    if (!std::ifstream(file, std::ios::binary).good()) {
        throw std::runtime_error("cannot read the font " + file.string() + " (install fonts-dejavu-core)");
    }
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    ImFont* font = atlas.AddFontFromFileTTF(file.c_str(), RasterSize, &config, GlyphRanges());
    if (font == nullptr) throw std::runtime_error("cannot load the font " + file.string());
    return font;
}

unsigned DesktopFont::MissingGlyph(const ImFont& font, std::string_view utf8) {
    const char* at = utf8.data();
    const char* end = at + utf8.size();
    while (at < end) {
        unsigned int codepoint = 0;
        const int length = ImTextCharFromUtf8(&codepoint, at, end);
        if (length <= 0) break;
        at += length;
        if (codepoint == '\n' || codepoint == '\r' || codepoint == '\t') continue;
        if (font.FindGlyphNoFallback(static_cast<ImWchar>(codepoint)) == nullptr) return codepoint;
    }
    return 0;
}

}  // namespace companion
