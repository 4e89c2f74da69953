/*
 * Flattens a frame's draw data into bytes and compares them with the last frame accepted for
 * drawing, counting both outcomes. Two buffers trade places, so their storage is reused.
 */
#include "desktop/RedrawPolicy.h"

#include <imgui.h>

#include <cstring>

namespace companion {

namespace {

template <typename T>
void Append(std::vector<std::uint8_t>& out, const T* items, std::size_t count) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(items);
    out.insert(out.end(), bytes, bytes + count * sizeof(T));
}

}  // namespace

// A true result records the frame as shown, so the caller has to draw it.
bool RedrawPolicy::Changed(const ImDrawData& data, std::span<const std::uint8_t> extra) {
    // The frame as bytes, in storage kept between frames.
    frame_.clear();
    frame_.insert(frame_.end(), extra.begin(), extra.end());
    const float display[4] = {data.DisplayPos.x, data.DisplayPos.y, data.DisplaySize.x, data.DisplaySize.y};
    Append(frame_, display, 4);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        Append(frame_, list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size));
        Append(frame_, list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size));
        for (const ImDrawCmd& command : list.CmdBuffer) {
            const float clip[4] = {command.ClipRect.x, command.ClipRect.y, command.ClipRect.z, command.ClipRect.w};
            Append(frame_, clip, 4);
            const std::uintptr_t texture = reinterpret_cast<std::uintptr_t>(command.TextureId);
            const unsigned counts[3] = {command.VtxOffset, command.IdxOffset, command.ElemCount};
            // Fields are copied singly because padding inside the whole struct could differ
            // between equal frames. Textures compare by id, not by content.
            Append(frame_, &texture, 1);
            Append(frame_, counts, 3);
        }
    }
    // The size test comes before memcmp, which would otherwise read past the shorter buffer.
    const bool same =
        valid_ && frame_.size() == last_.size() && std::memcmp(frame_.data(), last_.data(), frame_.size()) == 0;
    if (same) {
        ++skipped_;
        return false;
    }
    last_.swap(frame_);
    valid_ = true;
    ++drawn_;
    return true;
}

}  // namespace companion
