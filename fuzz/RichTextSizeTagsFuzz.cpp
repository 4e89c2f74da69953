// The size tags of a label's rich text come from scene data and translations: whatever the text
// holds, reading its tags must neither fail nor read outside it, every tag found must be a
// well-formed "<size=N>", and writing the found numbers back must give the text unchanged.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/RichTextSizeTags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using companion::RichTextSizeTags;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tags = RichTextSizeTags::Find(text);

    std::vector<std::string> written;
    std::vector<std::string> scaled;
    std::size_t previousEnd = 0;
    for (const auto& tag : tags) {
        if (tag.position < 6 || tag.position < previousEnd || tag.length == 0) std::abort();
        if (tag.position + tag.length >= text.size()) std::abort();
        if (text.substr(tag.position - 6, 6) != "<size=" || text[tag.position + tag.length] != '>') std::abort();
        const std::string_view number = text.substr(tag.position, tag.length);
        std::int32_t value = -1;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error != std::errc() || end != number.data() + number.size() || value != tag.value) std::abort();
        written.emplace_back(number);
        scaled.push_back(RichTextSizeTags::FormatNumber(static_cast<float>(tag.value) * 1.1f));
        previousEnd = tag.position + tag.length;
    }
    if (RichTextSizeTags::Replace(text, tags, written) != text) std::abort();
    // The pulse's large text must be writable for any tags found.
    (void)RichTextSizeTags::Replace(text, tags, scaled);
    return 0;
}
