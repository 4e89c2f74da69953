/*
 * Checks that the buffer covers the picture, then lets libpng's simplified API write it in one
 * call.
 */
#include "desktop/PngFile.h"

#include <png.h>

#include <cstring>
#include <string>

#include "platform/log/Log.h"

namespace companion {

bool PngFile::Write(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba,
                    int stride) {
    // The last row needs no padding: width 2, height 3 and stride 12 take 12 * 2 + 8 = 32 bytes.
    if (width <= 0 || height <= 0 || stride < width * 4 ||
        rgba.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) +
                          static_cast<std::size_t>(width) * 4) {
        Log::Error("Screenshot: no pixels to write to " + path.string());
        return false;
    }
    png_image image;
    // The API requires a zeroed structure with its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), stride, nullptr) == 0) {
        Log::Error("Screenshot: cannot write " + path.string() + ": " + image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace companion
