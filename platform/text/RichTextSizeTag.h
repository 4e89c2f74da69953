#pragma once
// One "<size=N>" tag of a rich text: where its number N stands (the index just after "<size="),
// how many bytes the number takes, and its value. A plain value.

#include <cstddef>
#include <cstdint>

namespace companion {

struct RichTextSizeTag {
    std::size_t position = 0;
    std::size_t length = 0;
    std::int32_t value = 0;

    friend constexpr bool operator==(const RichTextSizeTag&, const RichTextSizeTag&) = default;
};

}  // namespace companion
