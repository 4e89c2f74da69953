#pragma once
// Writes 8-bit RGBA pixels (rows top to bottom) as a PNG file with libpng. Stateless; any thread.

#include <cstdint>
#include <filesystem>
#include <span>

namespace companion {

class PngFile {
public:
    // False (with the reason logged) when the file cannot be written.
    static bool Write(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba,
                      int stride);
};

}  // namespace companion
