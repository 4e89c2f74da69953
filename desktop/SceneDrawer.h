#pragma once
// Draws a scene the way a phone would show it, into an ImGui draw list, knowing nothing of the app's
// own components: the sky behind everything, then every character with an Animator (posed by
// AvatarPainter from its states, its LipSync's mouth opening and its turn), then the UI, object by
// object in hierarchy order (parents under children) for every active object with a RectTransform:
// an Image as its sprite shape in its colour, a Button as a key that darkens while held and fades
// when not interactable, a RichTextLabel as wrapped, centred rich text with its size tags and
// sprites (shrunk to fit its rectangle where it would not, RichTextLayout), an InputField as a text box with a caret while it has the focus, a Dropdown as its
// selected option with an arrow and, while open, its option list on top. A child named
// "Placeholder" of an input field shows only while the field is empty.
//
// Layout first: Layout() sets the scene's Screen to the phone view, runs UiLayout::Apply and places
// the children of GridLayouts in their cells.
//
// Threads: main thread, with the ImGui context of the draw list current.

#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/AvatarPosture.h"
#include "desktop/PhoneView.h"
#include "desktop/RichTextLayout.h"
#include "desktop/RichTextRun.h"
#include "platform/engine/Rect.h"
#include "platform/engine/ui/Color.h"

struct ImDrawList;
struct ImFont;

namespace companion {

class Image;
class RichTextLabel;
class Scene;
class SceneObject;
class WidgetInput;

class SceneDrawer {
public:
    explicit SceneDrawer(ImFont& font) : font_(font), layout_(font) {}

    static void Layout(Scene& scene, const PhoneView& view);
    // `input` (may be null) shows what is held, focused and open; `clockSeconds` drives blinking and
    // the caret.
    void Draw(Scene& scene, const PhoneView& view, ImDrawList& list, const WidgetInput* input, double clockSeconds);

    // The sky colour (top and bottom) behind the scene, drawn in bands of one colour each: as smooth
    // to the eye as a gradient, and what software rasterisers fill fastest. A canvas may paint the
    // bands itself (SkyBand, SkyColor; window coordinates, y down) and turn drawSky off.
    static constexpr int SkyBands = 48;
    // Where a character without a layout stands: its feet and its height, in fractions of the view's
    // height from the top.
    static constexpr float AvatarFoot = 0.64f;
    static constexpr float AvatarHeight = 0.46f;
    Color skyTop{0.55f, 0.75f, 0.93f, 1.0f};
    Color skyBottom{0.93f, 0.88f, 0.80f, 1.0f};
    bool drawSky = true;
    Color SkyColor(int band) const;
    static Rect SkyBand(const PhoneView& view, int band);

    // The texts drawn in the last frame, line by line, with their window rectangles: what a reader
    // of the screen would see, for tests that check the screen without OCR. The box is the
    // rectangle the line was laid out in (its label's, field's or option's).
    struct DrawnText {
        std::string text;
        float left, top, right, bottom;
        float boxLeft, boxTop, boxRight, boxBottom;
    };
    const std::vector<DrawnText>& DrawnTexts() const { return drawn_; }
    // Whether a character is blending from one animation state into the next.
    bool AvatarsBlending() const;

private:
    struct CachedRuns {
        std::string text;
        float size = 0.0f;
        Color color;
        std::vector<RichTextRun> runs;
    };

    // Counts the characters without a layout when list is null, draws them otherwise.
    void DrawAvatars(SceneObject& object, const PhoneView& view, ImDrawList* list, double clockSeconds, int& index);
    void DrawAvatar(const SceneObject& object, ImDrawList& list, float footX, float footY, float height,
                    double clockSeconds);
    void DrawImage(ImDrawList& list, const PhoneView& view, const Image& image, float left, float top, float right,
                   float bottom, float rounding, bool pressed, float alpha);
    void DrawObject(SceneObject& object, const PhoneView& view, ImDrawList& list, const WidgetInput* input,
                    double clockSeconds);
    void DrawRichText(ImDrawList& list, const std::vector<RichTextRun>& runs, float scale, float left, float top,
                      float right, float bottom, bool keepDrawn);
    const std::vector<RichTextRun>& RunsOf(const RichTextLabel& label);
    void DrawSprite(ImDrawList& list, int sprite, float x, float y, float size, unsigned color);

    // What the drawer remembers of a character between frames: its state, and the posture it
    // blends from after a change.
    struct AvatarMemory {
        std::string state;
        AvatarPosture from;
        AvatarPosture last;
        bool blending = false;
        bool seen = false;
    };

    ImFont& font_;
    std::unordered_map<const SceneObject*, AvatarMemory> avatars_;
    PhoneView view_;
    std::unordered_map<const RichTextLabel*, CachedRuns> runs_;
    RichTextLayout layout_;
    std::vector<RichTextRun> scratch_;
    std::vector<DrawnText> drawn_;
    float scale_ = 1.0f;
    int avatarCount_ = 0;
};

}  // namespace companion
