/*
 * Turns one AvatarPose into ImGui draw calls and keeps nothing between calls. Draw takes colours
 * and hair style from LookOf and joint angles and face values from PoseFor, then sizes the parts
 * as fractions of the height and adds them from back to front: shadow, long hair, legs, torso,
 * arms, neck, head, face, front hair. Later calls cover earlier ones, so their order is part of
 * the picture. Screen y grows downwards, so subtracting moves a part up, and the signs in Rotate
 * and Limb depend on that.
 */
#include "desktop/AvatarPainter.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace companion {
namespace {

constexpr float kPi = 3.14159265f;

// LookOf casts hash % 4 to this type, so the styles have to stay numbered 0 to 3. A fifth style
// would not be reached by unknown names, and with fewer the cast could give a value that the
// switch in Draw has no case for.
enum class Hair { Long, Ponytail, Short, Curly };

// The brace lists in LookOf fill these fields by position, so adding or moving a field means
// changing each of those lists.
struct Look {
    ImU32 skin;
    ImU32 hair;
    Hair style;
    ImU32 top;
    ImU32 bottom;
    bool skirt;
    bool glasses;
};

ImU32 Rgb(int r, int g, int b) { return IM_COL32(r, g, b, 255); }

// Names are compared whole and with case, so "ava" does not get the look of "Ava" but one made
// from its hash.
Look LookOf(std::string_view character) {
    if (character == "Ava")
        return {Rgb(241, 200, 170), Rgb(74, 44, 28), Hair::Long, Rgb(142, 68, 173), Rgb(91, 44, 111), true, false};
    if (character == "Emma")
        return {Rgb(250, 214, 190), Rgb(226, 184, 84), Hair::Ponytail, Rgb(22, 160, 133), Rgb(44, 62, 80), true, false};
    if (character == "Andrew")
        return {Rgb(205, 150, 110), Rgb(30, 24, 20), Hair::Short, Rgb(41, 128, 185), Rgb(52, 60, 70), false, false};
    if (character == "Brian")
        return {Rgb(245, 205, 180), Rgb(190, 90, 40), Hair::Curly, Rgb(39, 174, 96), Rgb(70, 70, 90), false, true};
    // Characters the look table does not know get a stable look from their name.
    std::uint32_t hash = 2166136261u;
    // FNV-1a over the bytes of the name, which gives the same value on each run; std::hash does
    // not promise that. The cast to unsigned char stops bytes above 127 from being sign-extended
    // where char is signed, and the unsigned product wraps by definition.
    for (char c : character) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // Seven bits of the hash plus 60 give 60 to 187, which keeps the colours away from near black
    // and near white.
    const auto channel = [&](int shift) { return 60 + static_cast<int>((hash >> shift) & 0x7f); };
    // The style uses the two lowest bits and the skirt the lowest, so they go together: a
    // remainder of 1 or 3 gives a ponytail or curls with a skirt, 0 or 2 gives long or short hair
    // without one.
    return {Rgb(230, 190, 160),
            Rgb(channel(0), channel(3), channel(6)),
            static_cast<Hair>(hash % 4),
            Rgb(channel(9), channel(13), channel(17)),
            Rgb(60, 60, 70),
            (hash & 1u) != 0,
            false};
}

// The match is case-sensitive and may lie anywhere in the name. An empty state contains none of
// the words, so PoseFor falls through to the idle pose.
bool Has(std::string_view state, std::string_view word) { return state.find(word) != std::string_view::npos; }

// The pose parameters a state gives at a time; angles in radians, 0 = arm hanging down.
struct Limbs {
    float leftShoulder = 0.15f, leftElbow = 0.1f;
    float rightShoulder = 0.15f, rightElbow = 0.1f;
    // A positive angle moves the foot to the viewer's left for either leg, so opposite signs
    // spread or cross the legs.
    float leftLeg = 0.0f, rightLeg = 0.0f;
    float lean = 0.0f;       // whole body sideways, radians
    float bob = 0.0f;        // up, in fractions of the height
    float headTilt = 0.0f;   // radians
    float headDrop = 0.0f;   // nod, fractions of the head radius
    float lookAside = 0.0f;  // -1..1, eyes and face towards a side
    float smile = 0.3f;      // -1 frown .. 1 grin
    float brows = 0.0f;      // -1 worried .. 1 raised
};

// The base state picks one branch and the first match wins: a name holding both "Talk" and "Happy"
// moves as talking. Fields that a branch leaves alone keep their defaults from Limbs. The arms and
// hands layers are applied afterwards, so they can add to or replace what the branch chose.
Limbs PoseFor(const AvatarPose& pose) {
    Limbs p;
    const float t = pose.baseSeconds;
    const std::string_view s = pose.baseState;
    const float breathe = std::sin(static_cast<float>(pose.clockSeconds) * 2.0f * kPi / 4.0f);
    // Set before the branches, so that those with a bob of their own replace the breathing. At a
    // height of 600 pixels it moves the body 2.4 pixels either way.
    p.bob = 0.004f * breathe;
    if (Has(s, "Talk") || Has(s, "Preachy") || Has(s, "Articulating")) {
        // Explaining: both forearms up, hands moving with the words.
        p.leftShoulder = 0.5f + 0.25f * std::sin(t * 3.1f);
        p.leftElbow = 1.3f + 0.3f * std::sin(t * 4.3f);
        p.rightShoulder = 0.45f + 0.25f * std::sin(t * 2.7f + 1.0f);
        p.rightElbow = 1.2f + 0.3f * std::sin(t * 3.9f + 0.5f);
        p.headTilt = 0.06f * std::sin(t * 1.7f);
        p.smile = 0.2f;
    } else if (Has(s, "Happy") || Has(s, "Energetic") || Has(s, "Victory") || Has(s, "Laugh") || Has(s, "Brave") ||
               Has(s, "Confident") || Has(s, "Flirty")) {
        // Cutting off the negative half of the sine gives 0.4 s in the air and 0.4 s on the floor.
        // At t = 0.2 the jump is 1 and the body rises by 0.03 of its height.
        const float jump = std::max(0.0f, std::sin(t * 2.0f * kPi / 0.8f));
        p.bob = 0.03f * jump;
        p.leftShoulder = 2.6f + 0.2f * std::sin(t * 6.0f);
        p.rightShoulder = 2.6f + 0.2f * std::cos(t * 6.0f);
        p.leftElbow = p.rightElbow = 0.3f;
        p.smile = 1.0f;
        p.brows = 0.6f;
    } else if (Has(s, "Upset") || Has(s, "Pitiable") || Has(s, "Concern") || Has(s, "Angry") || Has(s, "Calm")) {
        p.leftShoulder = p.rightShoulder = 0.05f;
        p.leftElbow = p.rightElbow = 0.05f;
        p.headDrop = 0.35f;
        p.headTilt = 0.12f;
        p.smile = Has(s, "Calm") ? 0.1f : -0.8f;
        p.brows = Has(s, "Angry") ? -0.2f : -1.0f;
        p.bob = -0.01f;
    } else if (Has(s, "Dance")) {
        const float beat = t * 2.0f * kPi / 1.2f;
        p.lean = 0.12f * std::sin(beat);
        // The arms follow the beat with opposite signs: at its peak the left shoulder is at 2.7
        // and the right at 0.9, and half a cycle later they have swapped.
        p.leftShoulder = 1.8f + 0.9f * std::sin(beat);
        p.rightShoulder = 1.8f - 0.9f * std::sin(beat);
        p.leftElbow = 0.8f + 0.4f * std::cos(beat);
        p.rightElbow = 0.8f - 0.4f * std::cos(beat);
        p.leftLeg = 0.2f * std::sin(beat);
        p.rightLeg = -0.2f * std::sin(beat);
        p.bob = 0.015f * std::abs(std::sin(beat));
        p.smile = 0.9f;
    } else if (Has(s, "Walk")) {
        const float step = t * 2.0f * kPi / 1.2f;
        p.leftLeg = 0.35f * std::sin(step);
        p.rightLeg = -0.35f * std::sin(step);
        p.leftShoulder = 0.1f - 0.35f * std::sin(step);
        p.rightShoulder = 0.1f + 0.35f * std::sin(step);
        // The cosine peaks where the sine of the legs is zero, so the body is highest with the
        // legs upright and lowest with them spread, twice per 1.2 s cycle.
        p.bob = 0.01f * std::abs(std::cos(step));
    } else if (Has(s, "Greeting") || Has(s, "Waving")) {
        p.rightShoulder = 2.7f;
        p.rightElbow = 0.5f + 0.5f * std::sin(t * 10.0f);
        p.smile = 0.9f;
        p.brows = 0.4f;
    } else if (Has(s, "Surprised")) {
        p.leftShoulder = p.rightShoulder = 0.9f;
        // The elbow adds to the shoulder: 0.9 + 2.2 = 3.1 radians from hanging, so the forearms
        // point almost straight up, with the hands slightly above the shoulders.
        p.leftElbow = p.rightElbow = 2.2f;
        p.brows = 1.0f;
        p.smile = 0.0f;
        p.headDrop = Has(s, "Nodding") ? 0.2f * std::sin(t * 8.0f) : 0.0f;
    } else if (Has(s, "Stretching") || Has(s, "Bored")) {
        p.leftShoulder = p.rightShoulder = 2.9f;
        p.leftElbow = p.rightElbow = 0.4f;
        p.lean = 0.08f * std::sin(t * 1.5f);
        p.smile = 0.0f;
    } else {
        // Idles: breathing and an occasional shift of weight.
        p.lean = 0.03f * std::sin(t * 2.0f * kPi / 6.0f);
        p.leftShoulder = 0.15f + 0.03f * breathe;
        p.rightShoulder = 0.15f - 0.03f * breathe;
        // Replaces the slow sway set above with a steady lean.
        if (Has(s, "Leaning") || Has(s, "Waiting")) p.lean = 0.08f;
        if (Has(s, "Looking")) p.lookAside = std::sin(t * 1.2f);
    }
    // The gesture layers on top of the base pose.
    const std::string_view arms = pose.armsState;
    const float a = pose.armsSeconds;
    // The head dips for 0.3 s and rests for 0.3 s. Adding keeps a base pose that already hangs the
    // head from lifting it during a nod.
    if (Has(arms, "Nod")) p.headDrop += 0.3f * std::max(0.0f, std::sin(a * 2.0f * kPi / 0.6f));
    // Assigned rather than added, which keeps the value within -1 to 1 when the base state is
    // looking around as well.
    if (Has(arms, "Look") || Has(arms, "LookAway")) p.lookAside = std::sin(a * 1.6f);
    if (Has(arms, "Swing")) p.lean += 0.1f * std::sin(a * 2.0f * kPi / 1.5f);
    if (Has(arms, "IddleStange")) p.headTilt += 0.1f * std::sin(a * 1.3f);
    const std::string_view hands = pose.handsState;
    if (Has(hands, "Bow")) p.headDrop += 0.5f;
    if (Has(hands, "Concerned")) {
        p.brows = -1.0f;
        // Takes the sadder of the two: a grin of 1 becomes -0.3, while a frown of -0.8 stays.
        p.smile = std::min(p.smile, -0.3f);
    }
    return p;
}

// With y pointing down, a positive angle turns clockwise on the screen: (0, 1) turned by a quarter
// circle becomes (-1, 0), from down to left.
ImVec2 Rotate(ImVec2 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

void Limb(ImDrawList& list, ImVec2 from, float shoulder, float elbow, float side, float upper, float lower, float width,
          ImU32 sleeve, ImU32 skin) {
    // Angles turn the arm outwards (side = -1 left, +1 right) and up from hanging.
    const ImVec2 down{0.0f, 1.0f};
    // Negating by side mirrors the arms: for the right one a positive shoulder angle gives a
    // positive x, for the left one a negative x, so both move away from the body.
    const ImVec2 d1 = Rotate(down, -side * shoulder);
    const ImVec2 mid{from.x + d1.x * upper, from.y + d1.y * upper};
    // Turning d1 instead of down makes the elbow angle relative to the upper arm, so the forearm
    // follows when the shoulder moves.
    const ImVec2 d2 = Rotate(d1, -side * elbow);
    const ImVec2 end{mid.x + d2.x * lower, mid.y + d2.y * lower};
    list.AddLine(from, mid, sleeve, width);
    list.AddLine(mid, end, skin, width * 0.85f);
    // ImGui lines have flat ends; this disc fills the notch where the two lines meet at a bent
    // elbow.
    list.AddCircleFilled(mid, width * 0.42f, sleeve);
    list.AddCircleFilled(end, width * 0.55f, skin);
}

}  // namespace

void AvatarPainter::Draw(ImDrawList& list, float footX, float footY, float height, const AvatarPose& pose) {
    const Look look = LookOf(pose.character);
    const Limbs p = PoseFor(pose);
    const float h = height;
    // The view's turn: 0 faces us, 180 the back. The body narrows with the cosine, the face slides
    // with the sine.
    const float yaw = pose.yawDegrees * kPi / 180.0f;
    const float facing = std::cos(yaw);
    // The floor of 0.35 keeps a body seen from the side from shrinking to a line: at 60 degrees
    // the width is 0.5, at 80 the cosine of 0.17 is raised to 0.35.
    const float width = std::max(0.35f, std::abs(facing));
    const float slide = std::sin(yaw);
    const bool back = facing < 0.0f;

    // The bob lifts the body and the legs, while the shadow uses footY and stays on the floor,
    // which makes a jump readable.
    const float baseY = footY - p.bob * h;
    const float hipY = baseY - 0.47f * h;
    const float shoulderY = baseY - 0.74f * h;
    const float neckY = baseY - 0.78f * h;
    const float headR = 0.085f * h;
    const float lean = p.lean;
    // Takes a point of the upright figure in window pixels and returns where it lies after the
    // lean. Its results, such as head and hip, are already leaned, so passing them through again
    // would lean them twice.
    const auto at = [&](float x, float y) {
        // Leaning pivots the body around the feet.
        const ImVec2 r = Rotate({x - footX, y - footY}, lean);
        return ImVec2{footX + r.x, footY + r.y};
    };

    // Shadow on the floor.
    list.AddRectFilled({footX - 0.11f * h, footY - 0.008f * h}, {footX + 0.11f * h, footY + 0.018f * h},
                       IM_COL32(0, 0, 0, 40), 0.013f * h);
    // The tilt shifts the head sideways without rotating it, and the drop brings it nearer to the
    // neck. The face and hair below are placed from this centre, so they move with it.
    const ImVec2 head = at(footX + std::sin(p.headTilt) * headR * 0.4f, neckY - headR * (0.95f - 0.25f * p.headDrop));
    // Long hair falls behind the neck and shoulders.
    if (look.style == Hair::Long) {
        list.AddRectFilled({head.x - headR * 1.12f, head.y - headR * 0.2f},
                           {head.x + headR * 1.12f, head.y + headR * 1.75f}, look.hair, headR * 0.5f);
    }

    // Legs.
    const float legW = 0.05f * h * width;
    const float legLen = 0.45f * h;
    const float hipHalf = 0.045f * h * width;
    for (int side : {-1, 1}) {
        const float swing = side < 0 ? p.leftLeg : p.rightLeg;
        const ImVec2 hip = at(footX + side * hipHalf, hipY);
        const ImVec2 dir = Rotate({0.0f, 1.0f}, swing);
        const ImVec2 foot{hip.x + dir.x * legLen, hip.y + dir.y * legLen};
        list.AddLine(hip, foot, look.bottom, legW);
        list.AddRectFilled({foot.x - legW * 0.7f, foot.y - legW * 0.35f}, {foot.x + legW * 0.9f, foot.y + legW * 0.35f},
                           IM_COL32(40, 40, 45, 255), legW * 0.3f);
    }

    // Torso, with a skirt or a belt line.
    const float torsoHalf = 0.11f * h * width;
    // The corners run clockwise on the screen, the order ImGui expects for the smooth edges of
    // filled shapes. Leaning is a rotation and keeps that order.
    const ImVec2 torso[4] = {at(footX - torsoHalf, shoulderY), at(footX + torsoHalf, shoulderY),
                             at(footX + torsoHalf * 0.85f, hipY + 0.02f * h),
                             at(footX - torsoHalf * 0.85f, hipY + 0.02f * h)};
    list.AddConvexPolyFilled(torso, 4, look.top);
    if (look.skirt) {
        // Starts 0.02 of the height above the hip while the torso ends 0.02 below it, so the
        // overlap leaves no gap. Coming after the legs, it covers their upper part.
        const ImVec2 skirt[4] = {
            at(footX - torsoHalf * 0.85f, hipY - 0.02f * h), at(footX + torsoHalf * 0.85f, hipY - 0.02f * h),
            at(footX + torsoHalf * 1.4f, hipY + 0.16f * h), at(footX - torsoHalf * 1.4f, hipY + 0.16f * h)};
        list.AddConvexPolyFilled(skirt, 4, look.bottom);
    } else {
        list.AddLine(at(footX - torsoHalf * 0.85f, hipY), at(footX + torsoHalf * 0.85f, hipY),
                     IM_COL32(30, 30, 30, 255), 0.012f * h);
    }

    // Arms, from the shoulders.
    const float armW = 0.045f * h;
    Limb(list, at(footX - torsoHalf * 0.95f, shoulderY + 0.02f * h), p.leftShoulder, p.leftElbow, -1.0f, 0.15f * h,
         0.14f * h, armW, look.top, look.skin);
    Limb(list, at(footX + torsoHalf * 0.95f, shoulderY + 0.02f * h), p.rightShoulder, p.rightElbow, 1.0f, 0.15f * h,
         0.14f * h, armW, look.top, look.skin);

    // Neck and head.
    list.AddLine(at(footX, shoulderY), at(footX, neckY), look.skin, 0.05f * h);
    list.AddCircleFilled(head, headR, look.skin, 40);

    if (back) {
        // Slightly larger than the head, so no rim of skin shows around the hair.
        list.AddCircleFilled(head, headR * 1.05f, look.hair, 40);
    } else {
        // The turn moves the face much further than a glance does: at 30 degrees slide is 0.5 and
        // the shift 0.275 of the head radius, while a full look aside adds 0.15.
        const float faceX = head.x + slide * headR * 0.55f + p.lookAside * headR * 0.15f;
        const float faceY = head.y + p.headDrop * headR * 0.35f;
        const float eyeDx = headR * 0.38f * width;
        const float eyeY = faceY + headR * 0.05f;
        // Blinks: about every four seconds, staggered per character, 0.13 s long.
        const double phase = std::fmod(pose.clockSeconds + static_cast<double>(pose.character.size()) * 0.7, 4.1);
        const bool blinking = phase < 0.13;
        for (int side : {-1, 1}) {
            const ImVec2 eye{faceX + side * eyeDx, eyeY};
            if (blinking) {
                list.AddLine({eye.x - headR * 0.13f, eye.y}, {eye.x + headR * 0.13f, eye.y}, IM_COL32(40, 30, 30, 255),
                             headR * 0.06f);
            } else {
                list.AddCircleFilled(eye, headR * 0.17f, IM_COL32(255, 255, 255, 255), 16);
                list.AddCircleFilled({eye.x + p.lookAside * headR * 0.05f, eye.y}, headR * 0.1f,
                                     IM_COL32(50, 40, 35, 255), 12);
            }
            // Brows: raised for joy and surprise, slanted for worry.
            const float browY = eye.y - headR * (0.28f + 0.08f * p.brows);
            const float slant = p.brows < 0 ? -p.brows * headR * 0.08f : 0.0f;
            list.AddLine({eye.x - headR * 0.16f, browY + (side < 0 ? slant : -slant) * -1.0f},
                         {eye.x + headR * 0.16f, browY + (side < 0 ? -slant : slant) * -1.0f}, look.hair,
                         headR * 0.06f);
            if (look.glasses) list.AddCircle(eye, headR * 0.22f, IM_COL32(30, 30, 30, 255), 20, headR * 0.045f);
        }
        if (look.glasses) {
            list.AddLine({faceX - eyeDx + headR * 0.22f, eyeY}, {faceX + eyeDx - headR * 0.22f, eyeY},
                         IM_COL32(30, 30, 30, 255), headR * 0.04f);
        }
        // The mouth: a curve that smiles or frowns, opened by the voice.
        const float mouthY = faceY + headR * 0.45f;
        const float mouthW = headR * 0.42f * width;
        const float open = std::clamp(pose.mouthOpening, 0.0f, 1.0f);
        // Below this threshold the mouth counts as closed and shows the smile or frown; above it
        // the opening replaces the curve. At 0.5 the mouth is 0.21 of the head radius high.
        if (open > 0.02f) {
            const float mouthH = headR * (0.06f + 0.3f * open);
            list.AddRectFilled({faceX - mouthW * 0.6f, mouthY - mouthH * 0.5f},
                               {faceX + mouthW * 0.6f, mouthY + mouthH * 0.5f}, IM_COL32(120, 30, 40, 255),
                               mouthH * 0.5f);
        } else {
            // For a smile the inner control points go down and the corners slightly up; a negative
            // value swaps both and gives a frown.
            const float curve = p.smile * headR * 0.18f;
            list.AddBezierCubic({faceX - mouthW, mouthY - curve * 0.3f}, {faceX - mouthW * 0.4f, mouthY + curve},
                                {faceX + mouthW * 0.4f, mouthY + curve}, {faceX + mouthW, mouthY - curve * 0.3f},
                                IM_COL32(140, 50, 50, 255), headR * 0.07f, 12);
        }
        // Hair over the forehead.
        switch (look.style) {
            case Hair::Long:
            case Hair::Ponytail:
                // Angles start at the right and grow clockwise, so this arc runs from the left
                // over the top to the right. The fill closes it with a straight line just above
                // the centre of the head, and also clears the path for the next shape.
                list.PathArcTo(head, headR * 1.04f, kPi * 1.02f, kPi * 1.98f, 24);
                list.PathFillConvex(look.hair);
                if (look.style == Hair::Ponytail) {
                    list.AddCircleFilled({head.x + headR * 1.05f, head.y - headR * 0.2f}, headR * 0.35f, look.hair, 16);
                    list.AddLine({head.x + headR * 1.1f, head.y}, {head.x + headR * 1.25f, head.y + headR * 1.2f},
                                 look.hair, headR * 0.35f);
                }
                break;
            case Hair::Short:
                list.PathArcTo(head, headR * 1.03f, kPi * 1.05f, kPi * 1.95f, 24);
                list.PathFillConvex(look.hair);
                break;
            case Hair::Curly:
                for (int i = 0; i < 7; ++i) {
                    // Seven steps of 0.15 run from 1.05 to 1.95 times pi, a row of curls from the
                    // left side over the top to the right.
                    const float angle = kPi * (1.05f + 0.15f * static_cast<float>(i));
                    list.AddCircleFilled(
                        {head.x + std::cos(angle) * headR * 0.9f, head.y + std::sin(angle) * headR * 0.9f},
                        headR * 0.3f, look.hair, 12);
                }
                break;
        }
    }
}

}  // namespace companion
