/*
 * Turns a scene into ImGui draw commands in two passes: Layout gives the UI objects their
 * rectangles, and Draw then walks the object tree and paints each one in its place, so Layout has
 * to come first. Draw works from back to front: the sky, the characters without a rectangle, the
 * UI tree, and last the options of an open drop-down. Scene rectangles have y upwards and the
 * window has y downwards, and WindowBox converts between them. Kept from frame to frame are the
 * avatars' last postures and the labels' parsed runs, while drawn_ collects the texts of the
 * current frame with their places.
 */
#include "desktop/SceneDrawer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/AvatarPainter.h"
#include "desktop/AvatarStateMotion.h"
#include "desktop/DrawOrder.h"
#include "desktop/RichTextRuns.h"
#include "desktop/WidgetInput.h"
#include "platform/engine/Input.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/CharacterAppearance.h"
#include "platform/engine/audio/LipSync.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/engine/ui/GridLayout.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/engine/ui/UiLayout.h"

namespace companion {
namespace {

// Rich-text sprites: the smiling face and the microphone.
constexpr int kSmileSprite = 0;
constexpr int kMicrophoneSprite = 15;
constexpr float kPi = 3.14159265f;
// Corners of panels and keys, at most this round (reference pixels).
constexpr float kMaxRounding = 36.0f;
constexpr Color kDarkIcon{0.173f, 0.243f, 0.314f, 1.0f};
// The avatars' face parameters (scene data of their animator asset) and how long a change of
// animation state takes to blend.
constexpr const char* kFaceFeeling = "FaceFeeling";
constexpr const char* kFaceWeight = "FaceWeight";
constexpr const char* kFaceFeelingBefore = "FaceFeelingBefore";
constexpr const char* kFaceWeightBefore = "FaceWeightBefore";
constexpr const char* kMouthShape = "MouthShape";
constexpr double kStateBlendSeconds = 0.3;

// Weighted brightness, 0 to 1 for colours in range: pure green gives 0.59, pure blue 0.11. It
// decides between white and dark icons and whether a text gets a shadow.
float Luminance(const Color& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// Image sprites drawn as a round key with an icon on it, and the icon each shows.
enum class Icon {
    None,
    Gear,
    Star,
    SpeechBubble,
    Cross,
    ChevronLeft,
    ChevronRight,
    Microphone,
    Spinner,
    NoConnection,
    Send,
    ChatLog
};

// Whole names are compared, case included. An unlisted name gives None, and DrawImage then paints
// a plain shape without an icon.
Icon IconOf(const std::string& sprite) {
    if (sprite == "settings") return Icon::Gear;
    if (sprite == "celebrity") return Icon::Star;
    if (sprite == "prompt") return Icon::SpeechBubble;
    if (sprite == "close") return Icon::Cross;
    if (sprite == "arrow-back" || sprite == "arrow-left") return Icon::ChevronLeft;
    if (sprite == "arrow-right") return Icon::ChevronRight;
    if (sprite == "speak-button" || sprite == "microphone") return Icon::Microphone;
    if (sprite == "spinner") return Icon::Spinner;
    if (sprite == "no-connection") return Icon::NoConnection;
    if (sprite == "send") return Icon::Send;
    if (sprite == "chat-log") return Icon::ChatLog;
    return Icon::None;
}

// Icons are drawn in a square of `size` centred on (cx, cy), in `color`; `back` is the colour behind
// them, for cut-outs.
void DrawIcon(ImDrawList& list, Icon icon, float cx, float cy, float size, ImU32 color, ImU32 back, float angle) {
    // Offsets are fractions of the half side, so icons scale with `size`; several line widths have
    // a floor in pixels, to stay visible when small. `angle` is in radians and turns the gear and
    // the spinner, the other icons ignore it.
    const float r = size / 2;
    switch (icon) {
        case Icon::Gear: {
            constexpr int teeth = 8;
            for (int i = 0; i < teeth; ++i) {
                // Tooth i points 45 degrees further round than the one before. (ca, sa) runs
                // outwards along the tooth and (-sa, ca) across it, so the four corners make a bar
                // from 0.55 r to 0.95 r, 0.4 r wide.
                const float a = angle + 2 * kPi * static_cast<float>(i) / teeth;
                const float ca = std::cos(a), sa = std::sin(a);
                const float w = r * 0.2f, inner = r * 0.55f, outer = r * 0.95f;
                const ImVec2 p1{cx + ca * inner - sa * w, cy + sa * inner + ca * w};
                const ImVec2 p2{cx + ca * outer - sa * w, cy + sa * outer + ca * w};
                const ImVec2 p3{cx + ca * outer + sa * w, cy + sa * outer - ca * w};
                const ImVec2 p4{cx + ca * inner + sa * w, cy + sa * inner - ca * w};
                list.AddQuadFilled(p1, p2, p3, p4, color);
            }
            // The disc reaches 0.72 r and covers the inner ends of the teeth. The hub follows in
            // the back colour and so looks like a hole.
            list.AddCircleFilled({cx, cy}, r * 0.72f, color, 32);
            list.AddCircleFilled({cx, cy}, r * 0.3f, back, 24);
            break;
        }
        case Icon::Star: {
            ImVec2 points[10];
            for (int i = 0; i < 10; ++i) {
                // Tips at r and notches at 0.42 r alternate 36 degrees apart, starting at -90
                // degrees, which is straight up because y grows downwards. A star reaches r above
                // its centre but only 0.81 r below it; the shift of 0.06 r makes up for part of
                // that.
                const float a = -kPi / 2 + kPi * static_cast<float>(i) / 5;
                const float radius = (i % 2 == 0 ? 1.0f : 0.42f) * r;
                points[i] = {cx + std::cos(a) * radius, cy + 0.06f * r + std::sin(a) * radius};
            }
            // Without anti-aliasing the triangles meet with no seam between them.
            const ImDrawListFlags flags = list.Flags;
            list.Flags &= ~ImDrawListFlags_AntiAliasedFill;
            // The outline is not convex, so it is filled as a fan of ten triangles from the
            // centre; the modulo closes the last one on point 0.
            for (int i = 0; i < 10; ++i)
                list.AddTriangleFilled({cx, cy + 0.06f * r}, points[i], points[(i + 1) % 10], color);
            // Put back, so that shapes drawn later on this list keep their smooth edges.
            list.Flags = flags;
            break;
        }
        case Icon::SpeechBubble: {
            const ImVec2 min{cx - r * 0.9f, cy - r * 0.75f}, max{cx + r * 0.9f, cy + r * 0.4f};
            list.AddRectFilled(min, max, color, r * 0.3f);
            // The tail starts one pixel inside the body, so no gap shows between the two.
            list.AddTriangleFilled({cx - r * 0.45f, max.y - 1}, {cx - r * 0.05f, max.y - 1},
                                   {cx - r * 0.55f, cy + r * 0.85f}, color);
            // Three dots in the back colour, at -0.45 r, 0 and 0.45 r from the middle, look cut
            // out of the bubble.
            for (int i = -1; i <= 1; ++i) {
                list.AddCircleFilled({cx + static_cast<float>(i) * r * 0.45f, (min.y + max.y) / 2}, r * 0.12f, back,
                                     12);
            }
            break;
        }
        case Icon::Cross: {
            const float d = r * 0.55f, width = std::max(1.5f, size * 0.12f);
            list.AddLine({cx - d, cy - d}, {cx + d, cy + d}, color, width);
            list.AddLine({cx - d, cy + d}, {cx + d, cy - d}, color, width);
            break;
        }
        case Icon::ChevronLeft:
        case Icon::ChevronRight: {
            // Mirrors one shape: with 1 the tip lies 0.3 r left of the centre and the arms end
            // 0.25 r right of it, with -1 the other way round.
            const float side = icon == Icon::ChevronLeft ? 1.0f : -1.0f;
            const ImVec2 points[3] = {{cx + side * r * 0.25f, cy - r * 0.6f},
                                      {cx - side * r * 0.3f, cy},
                                      {cx + side * r * 0.25f, cy + r * 0.6f}};
            list.AddPolyline(points, 3, color, 0, std::max(1.5f, size * 0.13f));
            break;
        }
        case Icon::Spinner: {
            const float width = std::max(2.0f, size * 0.1f);
            // Three quarters of a circle; the gap is what makes the turning visible. The stroke
            // reaches half its width to either side of the path, so a radius of r - width keeps it
            // inside the square.
            list.PathArcTo({cx, cy}, r - width, angle, angle + 1.5f * kPi, 40);
            list.PathStroke(color, 0, width);
            break;
        }
        case Icon::NoConnection: {
            // A signal whose waves are cut through.
            const float width = std::max(2.0f, size * 0.07f);
            const ImVec2 base{cx, cy + r * 0.55f};
            for (float k : {1.0f, 0.68f, 0.36f}) {
                // The angles run from about -140 to -40 degrees, which is above the base as y
                // grows downwards. The radii come to 1.05 r, 0.714 r and 0.378 r, one wave inside
                // the other.
                list.PathArcTo(base, r * 1.05f * k, -kPi * 0.78f, -kPi * 0.22f, 24);
                list.PathStroke(color, 0, width);
            }
            list.AddCircleFilled(base, width * 1.1f, color, 12);
            // The slash is drawn twice: first 2.6 times as wide in the back colour, which cuts a
            // gap into the waves, then at its own width inside that gap. The other order would
            // wipe it out.
            list.AddLine({cx - r * 0.75f, cy - r * 0.75f}, {cx + r * 0.75f, cy + r * 0.75f}, back, width * 2.6f);
            list.AddLine({cx - r * 0.75f, cy - r * 0.75f}, {cx + r * 0.75f, cy + r * 0.75f}, color, width);
            break;
        }
        case Icon::Send: {
            // A paper plane pointing right: a dart with a notch at its tail.
            const ImVec2 tip{cx + r * 0.85f, cy}, top{cx - r * 0.75f, cy - r * 0.7f},
                bottom{cx - r * 0.75f, cy + r * 0.7f};
            // The notch makes the outline concave, so it is filled as two triangles that share the
            // edge from tip to notch.
            const ImVec2 notch{cx - r * 0.35f, cy};
            list.AddTriangleFilled(tip, top, notch, color);
            list.AddTriangleFilled(tip, notch, bottom, color);
            break;
        }
        case Icon::ChatLog: {
            // Lines of a conversation, alternating sides, on a sheet.
            const float width = std::max(2.0f, size * 0.11f);
            for (int i = 0; i < 3; ++i) {
                // The rows lie at -0.55 r, 0 and 0.55 r. The middle one is set to the right with
                // its dot after the line, the outer two to the left with the dot before it.
                const float y = cy + (static_cast<float>(i) - 1.0f) * r * 0.55f;
                const bool right = i == 1;
                const float left = right ? cx - r * 0.35f : cx - r * 0.8f;
                const float end = right ? cx + r * 0.8f : cx + r * 0.35f;
                list.AddLine({left, y}, {end, y}, color, width);
                list.AddCircleFilled({right ? end + width * 1.4f : left - width * 1.4f, y}, width * 0.7f, color, 8);
            }
            break;
        }
        // DrawImage paints a microphone through DrawSprite, in the shape rich text uses, and
        // returns before any drawing of an icon for None.
        case Icon::Microphone:
        case Icon::None:
            break;
    }
}

// `alpha` multiplies the colour's own: a colour at 0.5 on a key faded to 0.45 comes out at 0.225.
// ImGui clamps the channels to 0..1 as it converts.
ImU32 ToU32(const Color& c, float alpha = 1.0f) { return ImGui::ColorConvertFloat4ToU32({c.r, c.g, c.b, c.a * alpha}); }

Color Shade(const Color& c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

// A rectangle in window pixels with y downwards, so top is the smaller number.
struct Box {
    float left, top, right, bottom;
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    ImVec2 Min() const { return {left, top}; }
    ImVec2 Max() const { return {right, bottom}; }
};

// Flips y: the rectangle's YMax, its upper edge, becomes the top of the box, and its y, the lower
// edge, the bottom.
Box WindowBox(const PhoneView& view, const Rect& rect) {
    return {view.WindowX(rect.x), view.WindowY(rect.YMax()), view.WindowX(rect.XMax()), view.WindowY(rect.y)};
}

// Moves the descendants and not the object itself, whose rectangle the caller has already set.
// Rectangles are absolute rather than relative to the parent, so each one needs the same offset.
// Children without a rectangle are passed through, so that those below them move too.
void Shift(SceneObject& object, float dx, float dy) {
    for (SceneObject* child : object.Children()) {
        if (auto* rect = child->GetComponent<RectTransform>()) {
            rect->rect.x += dx;
            rect->rect.y += dy;
        }
        Shift(*child, dx, dy);
    }
}

// Replaces the rectangles of a grid's active children with cells, filled row by row from the upper
// left; `scale` turns the grid's reference pixels into view pixels. A parent is done before its
// children, so a grid inside a cell starts from the rectangle that cell has just been given.
void ArrangeGrids(SceneObject& object, float scale) {
    if (!object.ActiveSelf()) return;
    const auto* grid = object.GetComponent<GridLayout>();
    const auto* own = object.GetComponent<RectTransform>();
    if (grid != nullptr && own != nullptr) {
        const float cellW = grid->cellSize.x * scale, cellH = grid->cellSize.y * scale;
        const float gapX = grid->spacing.x * scale, gapY = grid->spacing.y * scale;
        int columns = grid->constraintCount;
        // Without a set count, as many columns as fit. n cells take n widths and n - 1 gaps, so
        // one gap is added to the width: 320 with cells of 100 and gaps of 10 gives 330 / 110 = 3.
        // The inner max prevents a division by zero, the outer one keeps at least one column for
        // the modulo below.
        if (columns <= 0)
            columns = std::max(1, static_cast<int>((own->rect.width + gapX) / std::max(1.0f, cellW + gapX)));
        int index = 0;
        for (SceneObject* child : object.Children()) {
            auto* rect = child->GetComponent<RectTransform>();
            // Skipped children do not advance the index, so the active ones close up without
            // holes.
            if (rect == nullptr || !child->ActiveSelf()) continue;
            const int column = index % columns, row = index / columns;
            const float x = own->rect.x + static_cast<float>(column) * (cellW + gapX);
            // Rows hang from the grid's upper edge, while y is a cell's lower edge, so the cell's
            // height comes off as well. With YMax at 500, cells 100 high and gaps of 10, row 1
            // gets y = 500 - 110 - 100 = 290.
            const float y = own->rect.YMax() - static_cast<float>(row) * (cellH + gapY) - cellH;
            // Taken before the rectangle is overwritten, as the descendants still lie where the
            // old one put them. They are moved along but keep their sizes.
            const float dx = x - rect->rect.x, dy = y - rect->rect.y;
            rect->rect = {x, y, cellW, cellH};
            Shift(*child, dx, dy);
            ++index;
        }
    }
    for (SceneObject* child : object.Children()) ArrangeGrids(*child, scale);
}

// The yaw in degrees as seen from the first camera found under one of the names, or the object's
// own yaw if there is none. A camera at 0 and a character at 180 give 360, a full turn, so the
// character faces the viewer. The result is not wrapped into a range.
float YawOf(const SceneObject& object) {
    const Scene& scene = object.GetScene();
    float yaw = object.GetTransform().EulerAngles().y;
    // The camera turning one way shows the character turned the other; a character that looks back
    // along the camera's view faces the viewer.
    for (const char* name : {"Main Camera", "MainCamera", "Camera"}) {
        if (const SceneObject* camera = scene.FindObject(name)) {
            return yaw - camera->GetTransform().EulerAngles().y + 180.0f;
        }
    }
    return yaw;
}

}  // namespace

// The colour at the middle of the band: if there were 10 bands, band 0 would mix in 0.05 of the
// bottom colour and band 9 0.95. Alpha is fixed at 1, whatever the two sky colours hold.
Color SceneDrawer::SkyColor(int band) const {
    const float t = (static_cast<float>(band) + 0.5f) / SkyBands;
    return {skyTop.r + (skyBottom.r - skyTop.r) * t, skyTop.g + (skyBottom.g - skyTop.g) * t,
            skyTop.b + (skyBottom.b - skyTop.b) * t, 1.0f};
}

// In window pixels, y being the upper edge. A band ends at the same floored value at which the
// next begins, so the bands neither overlap nor leave gaps, though their heights can differ by a
// pixel: bands of 12.5 from 0 start at 0, 12 and 25. The last one runs to the view's exact lower
// edge, so that rounding leaves no strip open.
Rect SceneDrawer::SkyBand(const PhoneView& view, int band) {
    const float height = static_cast<float>(view.height) / SkyBands;
    const float top = std::floor(view.top + height * static_cast<float>(band));
    const float bottom = band + 1 == SkyBands ? view.top + static_cast<float>(view.height)
                                              : std::floor(view.top + height * static_cast<float>(band + 1));
    return {view.left, top, static_cast<float>(view.width), bottom - top};
}

void SceneDrawer::Layout(Scene& scene, const PhoneView& view) {
    Screen& screen = scene.GetScreen();
    if (screen.Width() != view.width || screen.Height() != view.height) screen.SetSize(view.width, view.height);
    // Has to come before ArrangeGrids, which starts from the grids' own rectangles and overrides
    // those of their children.
    UiLayout::Apply(scene);
    const float scale = UiLayout::ScaleFor(view.width, view.height);
    for (SceneObject* root : scene.RootObjects()) ArrangeGrids(*root, scale);
}

// `input` may be null: no key is then drawn pressed, no field focused and no drop-down open.
void SceneDrawer::Draw(Scene& scene, const PhoneView& view, ImDrawList& list, const WidgetInput* input,
                       double clockSeconds) {
    drawn_.clear();
    view_ = view;
    // Every memory starts as unseen, DrawAvatar marks the ones it uses, and the sweep at the end
    // drops the rest. A character that was hidden for a frame thus comes back without an old
    // posture to blend from.
    for (auto& [object, memory] : avatars_) memory.seen = false;
    scale_ = UiLayout::ScaleFor(view.width, view.height);
    const ImVec2 min{view.left, view.top};
    const ImVec2 max{view.left + static_cast<float>(view.width), view.top + static_cast<float>(view.height)};
    list.PushClipRect(min, max, true);
    if (drawSky) {
        for (int band = 0; band < SkyBands; ++band) {
            const Rect r = SkyBand(view, band);
            list.AddRectFilled({r.x, r.y}, {r.x + r.width, r.y + r.height}, ToU32(SkyColor(band)));
        }
    }
    const auto roots = DrawOrder::Roots(scene);
    // Characters without a layout share the middle of the view: count them first.
    avatarCount_ = 0;
    // The pass without a list just counts. Starting from -1, the index ends one below the count:
    // two characters leave it at 1, which makes avatarCount_ 2. The spacing needs that number
    // before the first of them is drawn, so the drawing pass comes second, from 0.
    int avatarIndex = -1;
    for (SceneObject* root : roots) DrawAvatars(*root, view, nullptr, clockSeconds, avatarIndex);
    avatarCount_ = avatarIndex + 1;
    avatarIndex = 0;
    for (SceneObject* root : roots) DrawAvatars(*root, view, &list, clockSeconds, avatarIndex);
    for (SceneObject* root : roots) DrawObject(*root, view, list, input, clockSeconds);

    // The open drop-down's list lies over everything.
    if (const Dropdown* dropdown = input != nullptr ? input->OpenDropdown() : nullptr) {
        const auto& options = dropdown->Options();
        for (int i = 0; i < static_cast<int>(options.size()); ++i) {
            const Box box = WindowBox(view, input->OptionRect(i));
            const bool selected = i == dropdown->Value();
            list.AddRectFilled(box.Min(), box.Max(),
                               selected ? IM_COL32(210, 225, 245, 255) : IM_COL32(250, 250, 250, 255));
            list.AddRect(box.Min(), box.Max(), IM_COL32(150, 150, 160, 255));
            // One buffer serves all options. The layout's pieces point into it, which holds
            // because DrawRichText is done with them before the next option clears it.
            scratch_.clear();
            scratch_.push_back(
                {RichTextRunKind::Text, options[static_cast<std::size_t>(i)], 40.0f, {0.1f, 0.1f, 0.12f, 1.0f}, -1});
            DrawRichText(list, scratch_, scale_, box.left, box.top, box.right, box.bottom, true);
        }
    }
    list.PopClipRect();
    std::erase_if(avatars_, [](const auto& entry) { return !entry.second.seen; });
}

// Goes through the tree from parent to children. Both passes apply the same tests in the same
// order, so a character gets the same number in each. One with a RectTransform is neither counted
// nor drawn here, but its children are still visited.
void SceneDrawer::DrawAvatars(SceneObject& object, const PhoneView& view, ImDrawList* list, double clockSeconds,
                              int& index) {
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    const auto* animator = object.GetComponent<Animator>();
    // Characters with a layout are drawn with the UI, in its order (SceneDrawer::DrawObject).
    const bool free =
        animator != nullptr && animator->IsActiveAndEnabled() && object.GetComponent<RectTransform>() == nullptr;
    if (free && list == nullptr) {
        ++index;
    } else if (free) {
        // Places lie 0.6 / count of the width apart and are centred on its middle: one character
        // stands at 0.5, two at 0.35 and 0.65, three at 0.3, 0.5 and 0.7.
        const float spread = 0.6f / static_cast<float>(std::max(1, avatarCount_));
        // Characters without a layout stand in the middle of the phone, above the speak button.
        const float footX =
            view.left + static_cast<float>(view.width) *
                            (0.5f + spread * (static_cast<float>(index) - static_cast<float>(avatarCount_ - 1) / 2.0f));
        const float footY = view.top + static_cast<float>(view.height) * AvatarFoot;
        const float height = static_cast<float>(view.height) * AvatarHeight;
        DrawAvatar(object, *list, footX, footY, height, clockSeconds);
        ++index;
    }
    for (SceneObject* child : object.Children()) DrawAvatars(*child, view, list, clockSeconds, index);
}

// Collects the pose from the object's components, turns it into a posture, blends that with the
// one last drawn and paints the result, standing on (footX, footY) in window pixels. The object
// must have an Animator, which both callers test before the call.
void SceneDrawer::DrawAvatar(const SceneObject& object, ImDrawList& list, float footX, float footY, float height,
                             double clockSeconds) {
    const auto* animator = object.GetComponent<Animator>();
    AvatarPose pose;
    pose.character = object.Name();
    if (const auto* appearance = object.GetComponent<CharacterAppearance>()) pose.look = &appearance->look;
    // Views into the animator's state names, which live until the next animation step.
    AnimatorStateInfo layers[3];
    // An animator with fewer than three layers leaves the remaining entries as constructed, so the
    // reads below stay within the array in any case.
    for (int layer = 0; layer < std::min(3, animator->LayerCount()); ++layer) {
        layers[layer] = animator->GetCurrentAnimatorStateInfo(layer);
    }
    pose.baseState = layers[0].name;
    // normalizedTime counts in lengths of the state, so the product is in seconds: 0.5 of a state
    // 2 seconds long gives 1.
    pose.baseSeconds = layers[0].normalizedTime * layers[0].length;
    pose.armsState = layers[1].name;
    pose.armsSeconds = layers[1].normalizedTime * layers[1].length;
    pose.handsState = layers[2].name;
    pose.handsSeconds = layers[2].normalizedTime * layers[2].length;
    // The face's parameters, where the animator has them.
    if (animator->HasParameter(kFaceWeight)) {
        // The weight's presence stands for all four face parameters. Weights are whole
        // thousandths: 750 becomes 0.75.
        pose.feeling = animator->GetInteger(kFaceFeeling);
        pose.feelingWeight = static_cast<float>(animator->GetInteger(kFaceWeight)) / 1000.0f;
        pose.feelingBefore = animator->GetInteger(kFaceFeelingBefore);
        pose.feelingBeforeWeight = static_cast<float>(animator->GetInteger(kFaceWeightBefore)) / 1000.0f;
    }
    if (animator->HasParameter(kMouthShape)) pose.mouthShape = animator->GetInteger(kMouthShape);
    if (const auto* lipSync = object.GetComponent<LipSync>()) pose.mouthOpening = lipSync->MouthOpening();
    pose.yawDegrees = YawOf(object);
    pose.clockSeconds = clockSeconds;
    const Vector2 mouse = object.GetScene().GetInput().MousePosition();
    // A mouse at exactly (0, 0) counts as no pointer. Any other position is converted to window
    // pixels, the units of the foot point, through the view that Draw stored.
    if (mouse.x != 0.0f || mouse.y != 0.0f) {
        pose.pointerKnown = true;
        pose.pointerX = view_.WindowX(mouse.x);
        pose.pointerY = view_.WindowY(mouse.y);
    }

    // A change of state blends from the posture last drawn into the new state's over its first
    // moment, timed by the state's own time, so a later look (a screenshot) sees the blend done.
    const AvatarPosture target = AvatarStateMotion::Posture(pose);
    // Creates an entry with an empty state when the character is first seen.
    AvatarMemory& memory = avatars_[&object];
    memory.seen = true;
    const std::string_view state = pose.baseState;
    if (memory.state != state) {
        // Has to be read before the new name is assigned: an empty old state means a first sight,
        // with nothing to blend from, so the target shows at once. The blend starts from the
        // posture last drawn, which may itself be halfway through a blend, so a quick second
        // change does not jump. The name is copied because the pose holds just a view of it.
        memory.blending = !memory.state.empty();
        memory.from = memory.last;
        memory.state.assign(state.data(), state.size());
    }
    AvatarPosture posture = target;
    if (memory.blending) {
        const double x = pose.baseSeconds / kStateBlendSeconds;
        // Past the blend time the target is shown as it is; a negative state time ends the blend
        // as well.
        if (x >= 1.0 || x < 0.0) {
            memory.blending = false;
        } else {
            // Smoothstep, which starts and ends gently: 0.075 seconds into the state x is 0.25 and
            // t about 0.16, at 0.15 seconds both are 0.5.
            const auto t = static_cast<float>(x * x * (3.0 - 2.0 * x));
            posture = Blend(memory.from, target, t);
        }
    }
    // Keeps the blended posture rather than the target, since the next change has to start from
    // what was on screen.
    memory.last = posture;
    AvatarPainter::Draw(list, footX, footY, height, pose, posture);
}

// Speaks of the last Draw, which dropped the memories of characters it did not paint. While this
// is true the picture still changes, even if the scene's state names do not.
bool SceneDrawer::AvatarsBlending() const {
    for (const auto& [object, memory] : avatars_) {
        if (memory.blending) return true;
    }
    return false;
}

// Paints the object and then its children over it; an inactive or destroyed object hides its whole
// subtree. One without a rectangle paints nothing itself but still passes the walk on. Within an
// object the order is avatar, then image or plain key, then the first that applies of field,
// drop-down and label.
void SceneDrawer::DrawObject(SceneObject& object, const PhoneView& view, ImDrawList& list, const WidgetInput* input,
                             double clockSeconds) {
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    // A field's placeholder shows only while the field is empty.
    if (object.Name() == "Placeholder" && object.Parent() != nullptr) {
        const auto* field = object.Parent()->GetComponent<InputField>();
        if (field != nullptr && !field->text.empty()) return;
    }
    if (const auto* transform = object.GetComponent<RectTransform>()) {
        const Box box = WindowBox(view, transform->rect);
        const bool pressed = input != nullptr && input->Pressed() == &object;
        const auto* button = object.GetComponent<Button>();
        // A button that cannot be used fades its image or key; the text on it keeps its own
        // colour.
        const bool faded = button != nullptr && !button->IsInteractable();
        const float alpha = faded ? 0.45f : 1.0f;
        // What fills the whole view is a backdrop and has square corners.
        const bool fullView = box.Width() >= static_cast<float>(view.width) - 1.0f &&
                              box.Height() >= static_cast<float>(view.height) - 1.0f;
        // 18% of the shorter side, up to the cap: at scale 1 a key of 300 by 100 gets 18, a panel
        // of 400 by 400 gets 36 instead of 72. The full-view test allows one pixel for rounding in
        // the layout.
        const float rounding =
            fullView ? 0.0f : std::min(std::min(box.Width(), box.Height()) * 0.18f, kMaxRounding * scale_);

        if (const auto* animator = object.GetComponent<Animator>();
            animator != nullptr && animator->IsActiveAndEnabled()) {
            // The character stands on the middle of the box's lower edge and is as tall as the
            // box.
            DrawAvatar(object, list, (box.left + box.right) / 2, box.bottom, box.Height(), clockSeconds);
        }
        if (const auto* image = object.GetComponent<Image>(); image != nullptr && image->IsActiveAndEnabled()) {
            DrawImage(list, view, *image, box.left, box.top, box.right, box.bottom, rounding, pressed, alpha);
        } else if (button != nullptr) {
            // A button without an active image still has to show, so it gets a plain key with a
            // border.
            const ImU32 fill = pressed ? IM_COL32(200, 205, 215, 255) : IM_COL32(245, 246, 250, 255);
            // A packed ImGui colour has its alpha in the top byte: the mask keeps the other three
            // and the shift puts the new alpha in, 114 for a faded key.
            list.AddRectFilled(box.Min(), box.Max(), (fill & 0x00FFFFFF) | (static_cast<ImU32>(alpha * 255) << 24),
                               rounding);
            list.AddRect(box.Min(), box.Max(), IM_COL32(120, 130, 150, static_cast<int>(alpha * 255)), rounding, 0,
                         std::max(1.0f, 2.0f * scale_));
        }

        if (const auto* field = object.GetComponent<InputField>(); field != nullptr && field->IsActiveAndEnabled()) {
            const bool focused = input != nullptr && input->Focused() == field;
            list.AddRectFilled(box.Min(), box.Max(), IM_COL32(255, 255, 255, 255), 8.0f * scale_);
            list.AddRect(box.Min(), box.Max(), focused ? IM_COL32(41, 128, 185, 255) : IM_COL32(150, 150, 160, 255),
                         8.0f * scale_, 0, std::max(1.0f, (focused ? 4.0f : 2.0f) * scale_));
            // A label on the same object just lends its font size. The field paints its own text,
            // and the else branches keep the label from being painted as well.
            const auto* own = object.GetComponent<RichTextLabel>();
            const float size = own != nullptr ? own->fontSize : 40.0f;
            const float pixels = size * scale_;
            const float pad = 16.0f * scale_;
            const float textY = (box.top + box.bottom - pixels) / 2;
            // Measured without a width limit, so it is the full length even where the box cuts the
            // text off; both the slide and the caret depend on it.
            const float textWidth =
                font_.CalcTextSizeA(pixels, std::numeric_limits<float>::max(), 0.0f, field->text.c_str()).x;
            // Text longer than the field slides left, so that its end (where typing goes on) shows.
            const float textX = std::min(box.left + pad, box.right - pad - 4.0f * scale_ - textWidth);
            // Hides what slid out at the left. In a box from 0 to 200 at scale 1, a text 100 wide
            // starts at min(16, 80) = 16, one 300 wide at -120, so that it ends at 180 with room
            // for the caret.
            list.PushClipRect(box.Min(), box.Max(), true);
            list.AddText(&font_, pixels, {textX, textY}, IM_COL32(20, 20, 25, 255), field->text.c_str());
            if (!field->text.empty()) {
                // The entry's right edge is the box's and not the measured end of the text; its
                // left edge can lie outside the box when the text has slid.
                drawn_.push_back(
                    {field->text, textX, textY, box.right, textY + pixels, box.left, box.top, box.right, box.bottom});
            }
            // The caret shows for the first 0.6 of each second of the clock passed in.
            if (focused && std::fmod(clockSeconds, 1.0) < 0.6) {
                const float caretX = textX + textWidth + 2.0f;
                list.AddLine({caretX, textY}, {caretX, textY + pixels}, IM_COL32(20, 20, 25, 255),
                             std::max(1.0f, 3.0f * scale_));
            }
            list.PopClipRect();
        } else if (const auto* dropdown = object.GetComponent<Dropdown>();
                   dropdown != nullptr && dropdown->IsActiveAndEnabled()) {
            list.AddRectFilled(box.Min(), box.Max(), IM_COL32(255, 255, 255, 255), 8.0f * scale_);
            list.AddRect(box.Min(), box.Max(), IM_COL32(150, 150, 160, 255), 8.0f * scale_, 0,
                         std::max(1.0f, 2.0f * scale_));
            scratch_.clear();
            const auto& options = dropdown->Options();
            const int value = dropdown->Value();
            std::string shown =
                value >= 0 && value < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(value)] : "";
            // Added after the range check, so a drop-down whose value matches no option still
            // shows its arrow.
            shown += "  \u25BC";
            scratch_.push_back({RichTextRunKind::Text, std::move(shown), 40.0f, {0.1f, 0.1f, 0.12f, 1.0f}, -1});
            DrawRichText(list, scratch_, scale_, box.left, box.top, box.right, box.bottom, true);
        } else if (const auto* label = object.GetComponent<RichTextLabel>();
                   label != nullptr && label->IsActiveAndEnabled()) {
            DrawRichText(list, RunsOf(*label), scale_, box.left, box.top, box.right, box.bottom, true);
        }
    }
    for (SceneObject* child : object.Children()) DrawObject(*child, view, list, input, clockSeconds);
}

// The sprite's name picks the way to paint: "sky" as a backdrop, the spinner and the no-connection
// sign as bare icons, the rest as a filled shape in the image's colour with an icon on it if the
// name has one.
void SceneDrawer::DrawImage(ImDrawList& list, const PhoneView& view, const Image& image, float left, float top,
                            float right, float bottom, float rounding, bool pressed, float alpha) {
    const Box box{left, top, right, bottom};
    const Color color = pressed ? Shade(image.color, 0.8f) : image.color;
    const ImVec2 centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const float side = std::min(box.Width(), box.Height());
    const Icon icon = IconOf(image.sprite);
    if (image.sprite == "sky") {
        // A backdrop of the scene's own sky: what lies behind it is hidden, the look stays.
        list.PushClipRect(box.Min(), box.Max(), true);
        for (int band = 0; band < SkyBands; ++band) {
            // The bands are the view's and not the box's, so a small backdrop has the same colour
            // at each height as the sky around it.
            const Rect r = SkyBand(view, band);
            // Bands wholly outside the box are skipped; the clip trims those that cross its edge.
            if (r.y + r.height < box.top || r.y > box.bottom) continue;
            list.AddRectFilled({box.left, r.y}, {box.right, r.y + r.height}, ToU32(SkyColor(band), color.a * alpha));
        }
        list.PopClipRect();
        return;
    }
    if (icon == Icon::Spinner || icon == Icon::NoConnection) {
        // Bare icons, in the image's colour; the spinner turns with its object (a loading wheel).
        const float angle = image.GetObject().GetTransform().EulerAngles().z * kPi / 180.0f;
        // The angle changes sign because positive angles turn clockwise in the window, where y
        // grows downwards, and the other way in the scene. The middle band's colour stands in for
        // whatever lies behind the icon.
        DrawIcon(list, icon, centre.x, centre.y, side, ToU32(color, alpha), ToU32(SkyColor(SkyBands / 2), alpha),
                 -angle);
        return;
    }
    // Listed icons get a round key even where the name has no "circle" in it.
    const bool round = image.sprite.find("circle") != std::string::npos || icon != Icon::None;
    if (round) {
        list.AddCircleFilled(centre, side / 2, ToU32(color, alpha), 48);
    } else {
        list.AddRectFilled(box.Min(), box.Max(), ToU32(color, alpha), rounding);
    }
    if (icon == Icon::None) return;
    // The icon in white on dark keys, dark on light ones.
    const ImU32 ink =
        Luminance(color) < 0.6f ? IM_COL32(255, 255, 255, static_cast<int>(alpha * 255)) : ToU32(kDarkIcon, alpha);
    // DrawSprite takes the upper left corner of its square, so half the size comes off the centre;
    // DrawIcon takes the centre itself.
    if (icon == Icon::Microphone) {
        const float size = side * 0.5f;
        DrawSprite(list, kMicrophoneSprite, centre.x - size / 2, centre.y - size / 2, size, ink);
    } else {
        // Cut-outs get the key's own colour, so they look like holes through which the key shows.
        DrawIcon(list, icon, centre.x, centre.y, side * 0.56f, ink, ToU32(color, alpha), 0.0f);
    }
}

// Entries are found by the label's address and checked against its text, size and colour, so
// another label at the same address is parsed anew. Past 1024 entries the cache is emptied, which
// costs one parse per label still shown but keeps those of vanished labels from piling up. Use the
// reference before the next call, which may clear or rewrite the entry.
const std::vector<RichTextRun>& SceneDrawer::RunsOf(const RichTextLabel& label) {
    // Parsed once per text: labels keep their text for many frames.
    if (runs_.size() > 1024) runs_.clear();
    CachedRuns& cached = runs_[&label];
    if (cached.text != label.text || cached.size != label.fontSize || !(cached.color == label.color) ||
        (cached.runs.empty() && !label.text.empty())) {
        cached.text = label.text;
        cached.size = label.fontSize;
        cached.color = label.color;
        cached.runs = RichTextRuns::Parse(label.text, label.fontSize, label.color);
    }
    return cached.runs;
}

// Lays the runs out in the box and paints them line by line. The layout's pieces point into
// `runs`, which must therefore stay unchanged until the return. With `keepDrawn` each line's text
// is also recorded in drawn_.
void SceneDrawer::DrawRichText(ImDrawList& list, const std::vector<RichTextRun>& runs, float scale, float left,
                               float top, float right, float bottom, bool keepDrawn) {
    if (runs.empty()) return;
    layout_.Lay(runs, scale, left, top, right, bottom);
    const auto& pieces = layout_.Pieces();
    for (const RichTextLayout::Line& line : layout_.Lines()) {
        float x = line.left;
        for (std::size_t p = line.first; p < line.last; ++p) {
            const RichTextLayout::Piece& piece = pieces[p];
            // A line break has the width -1; adding it would pull the next piece to the left.
            if (piece.width < 0.0f) continue;
            // Pieces of one line share a baseline: smaller text sits lower.
            const float pieceY = line.top + (line.height - piece.size) * 0.8f;
            if (piece.run->kind == RichTextRunKind::Sprite) {
                DrawSprite(list, piece.run->sprite, x, pieceY, piece.size, ToU32(piece.run->color));
            } else {
                // Byte offsets into the run's text let ImGui draw just this part, without a copy.
                const char* begin = piece.run->text.data() + piece.begin;
                const char* end = piece.run->text.data() + piece.end;
                // A soft shadow keeps light text readable on the sky.
                const Color& c = piece.run->color;
                // Drawn before the text so that it lies under it, and faded with the text's alpha:
                // 0.5 gives 65 of 255.
                if (Luminance(c) > 0.75f) {
                    list.AddText(&font_, piece.size, {x + 1.5f * scale + 0.5f, pieceY + 1.5f * scale + 0.5f},
                                 IM_COL32(0, 0, 0, static_cast<int>(130.0f * std::clamp(c.a, 0.0f, 1.0f))), begin, end);
                }
                list.AddText(&font_, piece.size, {x, pieceY}, ToU32(piece.run->color), begin, end);
            }
            // The width includes the blanks after the word, so this also makes the gap to the next
            // one.
            x += piece.width;
        }
        if (keepDrawn) {
            std::string text;
            for (std::size_t p = line.first; p < line.last; ++p) {
                const RichTextLayout::Piece& piece = pieces[p];
                if (piece.width >= 0.0f && piece.run->kind == RichTextRunKind::Text) {
                    text.append(piece.run->text, piece.begin, piece.end - piece.begin);
                }
            }
            // One entry for each line with text. Sprites add nothing to it, although the recorded
            // rectangle spans them too; its height includes the line spacing.
            if (!text.empty()) {
                drawn_.push_back({std::move(text), line.left, line.top, line.left + line.width,
                                  line.top + line.height * RichTextLayout::LineSpacing, left, top, right, bottom});
            }
        }
    }
}

// (x, y) is the upper left corner of a square of `size`. `color` applies to the microphone and to
// the plain dot, the smile has its own colours.
void SceneDrawer::DrawSprite(ImDrawList& list, int sprite, float x, float y, float size, unsigned color) {
    if (sprite == kMicrophoneSprite) {
        // A microphone: capsule, cradle and stand.
        const float w = size * 0.34f;
        const float cx = x + size / 2;
        // Rounding by half the width turns both ends into half circles.
        list.AddRectFilled({cx - w / 2, y + size * 0.05f}, {cx + w / 2, y + size * 0.62f}, color, w / 2);
        // From 0 to pi is the lower half of the circle, as y grows downwards. It reaches down to
        // 0.45 + 0.3 = 0.75 of the size, where the stand begins.
        list.PathArcTo({cx, y + size * 0.45f}, size * 0.3f, 0.0f, kPi, 16);
        list.PathStroke(color, 0, size * 0.07f);
        list.AddLine({cx, y + size * 0.75f}, {cx, y + size * 0.9f}, color, size * 0.07f);
        list.AddLine({cx - size * 0.2f, y + size * 0.92f}, {cx + size * 0.2f, y + size * 0.92f}, color, size * 0.07f);
        return;
    }
    if (sprite == kSmileSprite) {
        // A smiling face, in its own colours.
        const float cx = x + size / 2, cy = y + size / 2, r = size * 0.42f;
        const ImU32 ink = IM_COL32(60, 45, 20, 255);
        list.AddCircleFilled({cx, cy}, r, IM_COL32(247, 201, 72, 255), 32);
        list.AddCircleFilled({cx - r * 0.35f, cy - r * 0.25f}, r * 0.12f, ink, 12);
        list.AddCircleFilled({cx + r * 0.35f, cy - r * 0.25f}, r * 0.12f, ink, 12);
        // From 36 to 144 degrees, the lower part of a circle, so the corners of the mouth point
        // up.
        list.PathArcTo({cx, cy + r * 0.05f}, r * 0.55f, kPi * 0.2f, kPi * 0.8f, 16);
        list.PathStroke(ink, 0, std::max(1.5f, r * 0.12f));
        return;
    }
    // A number without a picture of its own becomes a dot, so the place it takes up in the line is
    // not left blank.
    list.AddCircleFilled({x + size / 2, y + size / 2}, size * 0.35f, color, 16);
}

}  // namespace companion
