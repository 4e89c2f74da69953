#pragma once
// An RGBA colour with four 32-bit float channels in 0..1, as the scene authors them. A plain value.

namespace companion {

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace companion
