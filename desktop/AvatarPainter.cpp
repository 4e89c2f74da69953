/*
 * Draws a whole character into an ImGui draw list from simple shapes, sized as fractions of its
 * height. Draw snaps the posture to a pixel-sized grid, asks AvatarExpression for the face, then
 * paints from back to front: shadow, rear hair, legs, torso, head, face, front hair, arms. Later
 * shapes cover earlier ones, so the order of the calls is what puts a sleeve over the body or a
 * fringe over the forehead. Blinks and glances come from hashing the character's name with a time
 * slot, which needs no stored state: the same clock and name give the same result.
 */
#include "desktop/AvatarPainter.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "desktop/AvatarExpression.h"
#include "desktop/AvatarStateMotion.h"

namespace companion {
namespace {

constexpr float kPi = 3.14159265f;

// This is 32-bit FNV-1a. The cast to unsigned char keeps bytes above 127 from being sign-extended,
// which would change the upper bits of the hash on platforms where char is signed.
std::uint32_t Hash(std::string_view text, std::uint32_t seed = 2166136261u) {
    std::uint32_t hash = seed;
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// A number in [0, 1) fixed for a character and a slot of time.
float Chance(std::string_view character, long long slot, std::uint32_t salt) {
    // The salt alters the seed, so one slot can give several unrelated draws, such as when to
    // blink and whether to blink twice.
    std::uint32_t h = Hash(character, 2166136261u ^ salt);
    // Feeds the slot number in a byte at a time, lowest first, so that all 64 bits count. The
    // shifts and the multiplication after it spread the difference between neighbouring slots over
    // the bits that are kept.
    for (int i = 0; i < 8; ++i) h = (h ^ static_cast<std::uint32_t>((slot >> (8 * i)) & 0xff)) * 16777619u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    // 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and 1 is not
    // reached.
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

// Clamping comes before the conversion, because a channel outside 0..255 would spill into its
// neighbours when packed. The conversion truncates: 0.5 becomes 127.
ImU32 ToU32(const Color& c, float alpha = 1.0f) {
    return IM_COL32(static_cast<int>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f),
                    static_cast<int>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f),
                    static_cast<int>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f),
                    static_cast<int>(std::clamp(c.a * alpha, 0.0f, 1.0f) * 255.0f));
}
Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color Shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

CharacterAppearance::Look LookFromName(std::string_view character) {
    const std::uint32_t hash = Hash(character);
    // Takes seven bits, 0 to 127, and shifts them to 60..187 of 255, which keeps the colours away
    // from both black and white.
    const auto channel = [&](int shift) { return (60.0f + static_cast<float>((hash >> shift) & 0x7f)) / 255.0f; };
    static constexpr const char* Styles[] = {"long", "ponytail", "short", "curly"};
    CharacterAppearance::Look look;
    look.hair = {channel(0), channel(3), channel(6), 1.0f};
    look.hairStyle = Styles[hash % 4];
    look.top = {channel(9), channel(13), channel(17), 1.0f};
    // The lowest bit also takes part in choosing the style, so the two go together: ponytail and
    // curly come with a skirt, long and short without.
    look.skirt = (hash & 1u) != 0;
    return look;
}

// Screen y grows downwards, so a positive angle turns clockwise as seen: straight down (0, 1)
// swings towards the left.
ImVec2 Rotate(ImVec2 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A step of zero or less leaves the value as it is, which also avoids dividing by zero.
float Snap(float value, float step) { return step > 0.0f ? std::round(value / step) * step : value; }

// ImGui 1.86 has circles only.
void PathEllipse(ImDrawList& list, ImVec2 c, ImVec2 radii, int segments) {
    // The first point isn't repeated at the end; the fill or the closed stroke joins the ring. The
    // points stay in the list's path until one of those calls uses them up, so a caller must
    // follow with one.
    for (int i = 0; i < segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        list.PathLineTo({c.x + std::cos(a) * radii.x, c.y + std::sin(a) * radii.y});
    }
}
void EllipseFilled(ImDrawList& list, ImVec2 c, ImVec2 radii, ImU32 color, int segments = 20) {
    PathEllipse(list, c, radii, segments);
    list.PathFillConvex(color);
}
void Ellipse(ImDrawList& list, ImVec2 c, ImVec2 radii, ImU32 color, float thickness, int segments = 20) {
    PathEllipse(list, c, radii, segments);
    list.PathStroke(color, ImDrawFlags_Closed, thickness);
}

// Slow motions move in whole pixels (or their angular equivalent at a limb's end).
AvatarPosture Snapped(AvatarPosture p, float h) {
    // bob is a fraction of the height, so 1 / h is one pixel of it. The height must be above zero.
    const float px = 1.0f / h;
    // The arm is 0.15 + 0.14 = 0.29 of the height long, so this angle moves the hand by about one
    // pixel. At a height of 200 that is 1 / 58, about 0.017 radians.
    const float limb = 1.0f / (0.29f * h);
    p.bob = Snap(p.bob, px);
    p.lean = Snap(p.lean, 1.0f / (0.9f * h));
    p.crouch = Snap(p.crouch, 2.0f * px);
    for (float* angle : {&p.leftShoulder, &p.rightShoulder, &p.leftElbow, &p.rightElbow, &p.leftHip, &p.rightHip,
                         &p.leftKnee, &p.rightKnee, &p.headTilt}) {
        *angle = Snap(*angle, limb);
    }
    p.headDrop = Snap(p.headDrop, 0.02f);
    p.lookAside = Snap(p.lookAside, 0.02f);
    p.lookUp = Snap(p.lookUp, 0.02f);
    return p;
}

void Arm(ImDrawList& list, ImVec2 from, float shoulder, float elbow, float side, float upper, float lower, float width,
         ImU32 sleeve, ImU32 skin, bool victory) {
    // Angles turn the arm outwards (side = -1 left, +1 right) and up from hanging.
    const ImVec2 d1 = Rotate({0.0f, 1.0f}, -side * shoulder);
    // The elbow angle adds to the shoulder's, since the forearm's direction is turned from the
    // upper arm's. A shoulder of 90 degrees points the arm straight out, and an elbow of 90 more
    // points the forearm up.
    const ImVec2 mid{from.x + d1.x * upper, from.y + d1.y * upper};
    const ImVec2 d2 = Rotate(d1, -side * elbow);
    const ImVec2 end{mid.x + d2.x * lower, mid.y + d2.y * lower};
    list.AddLine(from, mid, sleeve, width);
    // Lines end in flat cuts, so discs round off the shoulder and the elbow; the elbow's radius of
    // 0.4 matches half the forearm's 0.8 width.
    list.AddCircleFilled(from, width * 0.5f, sleeve, 12);
    list.AddLine(mid, end, skin, width * 0.8f);
    list.AddCircleFilled(mid, width * 0.4f, skin, 10);
    list.AddCircleFilled(end, width * 0.55f, skin, 12);
    if (victory) {
        for (float spread : {-0.3f, 0.3f}) {
            // Two fingers, 0.3 radians to either side of the forearm's direction, so they turn
            // along with the arm.
            const ImVec2 f = Rotate(d2, spread);
            list.AddLine(end, {end.x + f.x * width * 1.5f, end.y + f.y * width * 1.5f}, skin, width * 0.3f);
        }
    }
}

void Leg(ImDrawList& list, ImVec2 hip, float side, float swing, float knee, float crouch, float length, float width,
         ImU32 trouser, ImU32 shoe) {
    // Seen from the front: a swing turns the leg sideways, a bent knee lifts the foot, a crouch
    // spreads the knees and keeps the feet under the body.
    const float out = side * (0.8f * crouch);
    // A swing turns the leg outwards, so a step to either side never crosses the legs.
    const ImVec2 thighDir = Rotate({0.0f, 1.0f}, -side * (swing * 0.5f + 0.8f * crouch));
    // Bending towards the viewer can't be seen from the front, so it is shown by shortening. A
    // knee of 1 leaves 79% of the thigh and 73% of the shin; the inner min stops the shrinking at
    // 65% and 55%.
    const float thigh = length * 0.5f * (1.0f - 0.35f * std::min(1.0f, std::abs(knee) * 0.6f));
    const ImVec2 kneeAt{hip.x + thighDir.x * thigh, hip.y + thighDir.y * thigh};
    // Turns the shin back by twice the crouch's spread. At a crouch of 0.5 the thigh leans 0.4
    // outwards and the shin 0.4 inwards, so with straight knees and no swing the foot ends right
    // below the hip.
    const ImVec2 shinDir = Rotate(thighDir, 2.0f * out);
    const float shin = length * 0.5f * (1.0f - 0.45f * std::min(1.0f, std::abs(knee) * 0.6f));
    const ImVec2 foot{kneeAt.x + shinDir.x * shin, kneeAt.y + shinDir.y * shin};
    list.AddLine(hip, kneeAt, trouser, width);
    list.AddCircleFilled(kneeAt, width * 0.5f, trouser, 10);
    list.AddLine(kneeAt, foot, trouser, width * 0.9f);
    list.AddRectFilled({foot.x - width * 0.7f, foot.y - width * 0.35f}, {foot.x + width * 0.9f, foot.y + width * 0.4f},
                       shoe, width * 0.3f);
}

// The eye: white, iris and pupil following the gaze, lids closing it from above (and a little
// from below when it smiles); shut or smiling eyes become arcs.
void Eye(ImDrawList& list, ImVec2 at, float r, float open, float smile, ImVec2 gaze, const Color& iris, ImU32 skin,
         ImU32 lash, bool lashes) {
    const float w = r * 0.2f;
    const float fullH = r * 0.17f;
    // Below this opening the white and iris would be a sliver, so the arc takes over and the rest
    // is skipped. A blink of 0.8 on a normal eye leaves 0.2 and gets here.
    if (open < 0.22f || smile > 0.6f) {
        // Closed or laughing: an arc, upturned for a smile, flat for a blink.
        const float lift = smile > 0.5f ? fullH * 0.9f : fullH * 0.1f;
        list.AddBezierQuadratic({at.x - w, at.y + lift * 0.3f}, {at.x, at.y - lift}, {at.x + w, at.y + lift * 0.3f},
                                lash, r * 0.05f, 10);
        return;
    }
    const float h = fullH * std::min(open, 1.45f);
    EllipseFilled(list, at, {w, h}, IM_COL32(255, 255, 255, 255), 20);
    const ImVec2 iAt{at.x + gaze.x * w * 0.45f, at.y + gaze.y * h * 0.35f};
    // The iris shrinks with a narrowing eye but is capped at 0.7 of the half-width, so wide-open
    // eyes show more white instead of a larger iris. At opening 1 the formula gives about 0.148 r
    // and the cap holds it to 0.14 r.
    const float ir = std::min(w, h) * 0.75f + r * 0.02f;
    list.AddCircleFilled(iAt, std::min(ir, w * 0.7f), ToU32(iris), 16);
    list.AddCircleFilled(iAt, std::min(ir, w * 0.7f) * 0.45f, IM_COL32(20, 16, 14, 255), 12);
    list.AddCircleFilled({iAt.x + ir * 0.25f, iAt.y - ir * 0.3f}, ir * 0.18f, IM_COL32(255, 255, 255, 220), 8);
    Ellipse(list, at, {w, h}, IM_COL32(60, 45, 40, 140), r * 0.015f);
    // A smiling eye is pushed up from below by the cheek.
    if (smile > 0.05f) {
        // The lid is a skin-coloured patch over the lower part of the finished eye, so it has to
        // follow the white, the iris and the outline. A smile of 0.45 puts its edge at 0.46 h
        // below the centre.
        const float lid = at.y + h * (1.0f - smile * 1.2f);
        list.AddRectFilled({at.x - w * 1.15f, lid}, {at.x + w * 1.15f, at.y + h * 1.3f}, skin);
        list.AddBezierQuadratic({at.x - w, lid + h * 0.1f}, {at.x, lid - h * 0.25f}, {at.x + w, lid + h * 0.1f},
                                IM_COL32(60, 45, 40, 140), r * 0.015f, 8);
    }
    // A quadratic curve reaches half the height of its control point, so placing that at 2 h makes
    // the lash line touch the top of the eye. It comes last to stay above the other layers.
    list.AddBezierQuadratic({at.x - w * 1.05f, at.y}, {at.x, at.y - h * 2.0f}, {at.x + w * 1.05f, at.y}, lash,
                            r * (lashes ? 0.045f : 0.03f), 10);
}

void Mouth(ImDrawList& list, ImVec2 at, float r, const FaceShape& face, float lipOpen, float lipRound,
           const Color& lips) {
    // Taking the larger value lets speech open the mouth further but not close it below what the
    // feeling asks for: a laugh at 0.8 stays at 0.8 through a closed lip shape.
    const float open = std::clamp(std::max(face.mouthOpen, lipOpen), 0.0f, 1.0f);
    const float round = std::clamp(std::max(face.mouthRound, lipRound), 0.0f, 1.0f);
    const float width = r * 0.36f * face.mouthWidth * (1.0f - 0.45f * round);
    // Positive curve lifts the corners, as y grows downwards. Rounding flattens it, so a fully
    // rounded mouth shows no smile.
    const float curve = face.smile * r * 0.13f * (1.0f - round);
    const float leftY = at.y - curve * 0.6f + face.smirk * r * 0.02f;
    // A smirk raises the right corner by five times as much as it lowers the left one.
    const float rightY = at.y - curve * 0.6f - face.smirk * r * 0.1f;
    const Color lip =
        Mix(Mix(lips, {0.85f, 0.12f, 0.2f, 1.0f}, face.lipRed * 0.6f), {0.8f, 0.65f, 0.62f, 1.0f}, face.lipPale * 0.6f);
    if (open < 0.06f && round < 0.3f) {
        list.AddBezierCubic({at.x - width, leftY}, {at.x - width * 0.35f, at.y + curve * 0.7f},
                            {at.x + width * 0.35f, at.y + curve * 0.7f}, {at.x + width, rightY}, ToU32(lip), r * 0.06f,
                            16);
        return;
    }
    if (round >= 0.3f) {
        // Rounded lips: an O, its size from the opening.
        const float ow = width * (0.45f + 0.35f * open), oh = r * (0.07f + 0.2f * std::max(open, 0.25f));
        EllipseFilled(list, at, {ow + r * 0.035f, oh + r * 0.035f}, ToU32(lip), 20);
        EllipseFilled(list, at, {ow, oh}, IM_COL32(90, 25, 35, 255), 20);
        return;
    }
    // Open: corners follow the smile, the lower lip drops with the opening.
    const float drop = r * (0.05f + 0.3f * open);
    constexpr int N = 10;
    // The outline runs once around: indices 0..10 go left to right along the top, and 21 down to
    // 11 hold the bottom points for the same positions. Read in order, the bottom therefore runs
    // right to left, as the polygon fill and the closed line need.
    ImVec2 points[2 * N + 2];
    for (int i = 0; i <= N; ++i) {
        const float u = static_cast<float>(i) / N;  // left to right along the top
        const float x = at.x - width + 2.0f * width * u;
        const float edgeY = leftY + (rightY - leftY) * u;
        // Zero at both ends, so the upper and lower edges meet in the corners, and largest in the
        // middle. A smile deepens the lower edge, a frown arches the upper one.
        const float bow = std::sin(kPi * u);
        points[i] = {x, edgeY - bow * (r * 0.015f + std::max(0.0f, -curve) * 0.3f)};
        points[2 * N + 1 - i] = {x, edgeY + bow * (drop + std::max(0.0f, curve) * 0.8f)};
    }
    list.AddConvexPolyFilled(points, 2 * N + 2, IM_COL32(90, 25, 35, 255));
    if (face.smile > 0.3f && open > 0.15f) {
        // Upper teeth.
        const float teeth = std::min(drop * 0.35f, r * 0.06f);
        list.AddRectFilled({at.x - width * 0.6f, (leftY + rightY) * 0.5f},
                           {at.x + width * 0.6f, (leftY + rightY) * 0.5f + teeth}, IM_COL32(250, 250, 245, 255),
                           teeth * 0.4f);
    }
    if (open > 0.35f) {
        EllipseFilled(list, {at.x, (leftY + rightY) * 0.5f + drop * 0.8f}, {width * 0.45f, drop * 0.25f},
                      IM_COL32(205, 95, 105, 255), 14);
    }
    // The lip line comes after teeth and tongue to cover their edges.
    list.AddPolyline(points, 2 * N + 2, ToU32(lip), ImDrawFlags_Closed, r * 0.045f);
}

// Called twice for each front view: with front false before the body is drawn, and with front true
// after the face. Styles with nothing behind the head, such as short and curly, draw nothing in
// the first call.
void Hair(ImDrawList& list, ImVec2 head, float r, const CharacterAppearance::Look& look, bool front) {
    const ImU32 hair = ToU32(look.hair);
    const std::string_view style = look.hairStyle;
    if (!front) {
        // Behind the head and shoulders.
        if (style == "long") {
            list.AddRectFilled({head.x - r * 1.12f, head.y - r * 0.2f}, {head.x + r * 1.12f, head.y + r * 1.8f}, hair,
                               r * 0.5f);
        } else if (style == "ponytail") {
            list.AddCircleFilled({head.x + r * 0.95f, head.y - r * 0.35f}, r * 0.35f, hair, 16);
            list.AddLine({head.x + r * 1.05f, head.y - r * 0.2f}, {head.x + r * 1.2f, head.y + r * 1.25f}, hair,
                         r * 0.36f);
        } else if (style == "bun") {
            list.AddCircleFilled({head.x, head.y - r * 1.05f}, r * 0.42f, hair, 18);
        }
        return;
    }
    if (style == "curly") {
        for (int i = 0; i < 9; ++i) {
            // Nine curls from pi to 2 pi in steps of 22.5 degrees, which is the upper half of the
            // circle because y grows downwards.
            const float angle = kPi * (1.0f + 0.125f * static_cast<float>(i));
            list.AddCircleFilled({head.x + std::cos(angle) * r * 0.92f, head.y + std::sin(angle) * r * 0.92f}, r * 0.3f,
                                 hair, 12);
        }
        return;
    }
    const bool longish = style == "long" || style == "ponytail" || style == "bun";
    // The cap: the part of the head above the forehead line.
    const float forehead = longish ? 0.4f : 0.5f;
    // The arc stops where it meets the forehead line, and the fill closes it with a straight edge
    // there. For 0.5 the angle is 30 degrees, so the cap spans 210 to 330 degrees and ends 0.525 r
    // above the centre.
    const float a = std::asin(forehead);
    list.PathArcTo(head, r * 1.05f, kPi + a, 2.0f * kPi - a, 24);
    list.PathFillConvex(hair);
    if (longish) {
        // A fringe swept to one side, above the brows.
        const ImVec2 fringe[4] = {{head.x - r * 0.93f, head.y - r * 0.3f},
                                  {head.x - r * 0.75f, head.y - r * 0.75f},
                                  {head.x + r * 0.35f, head.y - r * 0.97f},
                                  {head.x + r * 0.1f, head.y - r * 0.52f}};
        list.AddConvexPolyFilled(fringe, 4, hair);
        // Locks down the sides of the face.
        for (int side : {-1, 1}) {
            const ImVec2 lock[4] = {{head.x + side * r * 1.06f, head.y - r * 0.35f},
                                    {head.x + side * r * 0.84f, head.y - r * 0.45f},
                                    {head.x + side * r * 0.9f, head.y + r * (style == "long" ? 0.95f : 0.3f)},
                                    {head.x + side * r * 1.1f, head.y + r * (style == "long" ? 1.05f : 0.35f)}};
            list.AddConvexPolyFilled(lock, 4, hair);
        }
    } else {
        // Sideburns down to the tops of the ears.
        for (int side : {-1, 1}) {
            list.AddRectFilled({head.x + side * r * 0.9f - r * 0.07f, head.y - r * 0.55f},
                               {head.x + side * r * 0.9f + r * 0.07f, head.y - r * 0.2f}, hair, r * 0.05f);
        }
    }
}

}  // namespace

float AvatarPainter::Blink(double clockSeconds, std::string_view character) {
    // One blink in each 4.5 s slot at a place of its own, so the gaps run from a blink's length to
    // about eight seconds; one slot in four blinks twice.
    constexpr double slotSeconds = 4.5;
    constexpr double blinkSeconds = 0.16;
    // Rounding down instead of towards zero keeps the time within the slot from going negative,
    // even for a negative clock.
    const auto slot = static_cast<long long>(std::floor(clockSeconds / slotSeconds));
    const double into = clockSeconds - static_cast<double>(slot) * slotSeconds;
    // The start falls between 0.2 and 3.9 s. A second blink begins 0.35 s later and lasts 0.16 s,
    // so it ends by 4.41 s, inside the slot; one that crossed the border would be cut off.
    const double at = 0.2 + Chance(character, slot, 0x51u) * (slotSeconds - 0.8);
    const bool twice = Chance(character, slot, 0x77u) < 0.25f;
    // Without a second blink, -10 puts the start so far back that x is above 60 and fails the
    // range test.
    for (double start : {at, twice ? at + 0.35 : -10.0}) {
        const double x = (into - start) / blinkSeconds;
        // A triangle over the blink: 0 at the start, 0.5 after a quarter of it, 1 halfway, then
        // back down.
        if (x >= 0.0 && x < 1.0) return static_cast<float>(1.0 - std::abs(2.0 * x - 1.0)) * 1.0f;
    }
    return 0.0f;
}

float AvatarPainter::Attention(double clockSeconds, std::string_view character) {
    // In some 6 s slots the eyes follow the pointer for three seconds, turning to it and back in
    // a quarter of a second.
    constexpr double slotSeconds = 6.0;
    const auto slot = static_cast<long long>(std::floor(clockSeconds / slotSeconds));
    // About 45% of the slots get past this test; in the others the pointer is ignored.
    if (Chance(character, slot, 0x9au) > 0.45f) return 0.0f;
    const double into = clockSeconds - static_cast<double>(slot) * slotSeconds;
    const double start = 0.5 + Chance(character, slot, 0x3cu) * 2.0;
    // The smaller of the time since the start and the time left, so one clamp makes both ramps:
    // 0.125 s after the start gives 0.5. The latest end is 2.5 + 3 = 5.5 s, so the eyes are back
    // before the next slot draws anew.
    const double x = std::min(into - start, start + 3.0 - into);
    return static_cast<float>(std::clamp(x / 0.25, 0.0, 1.0));
}

void AvatarPainter::Draw(ImDrawList& list, float footX, float footY, float height, const AvatarPose& pose) {
    Draw(list, footX, footY, height, pose, AvatarStateMotion::Posture(pose));
}

void AvatarPainter::Draw(ImDrawList& list, float footX, float footY, float height, const AvatarPose& pose,
                         const AvatarPosture& posture) {
    // A character without a look gets one hashed from its name on every call, and the hash keeps
    // it the same from frame to frame.
    const CharacterAppearance::Look look = pose.look != nullptr ? *pose.look : LookFromName(pose.character);
    const float h = height;
    const AvatarPosture p = Snapped(posture, h);
    // The face is built from the snapped posture as well, so small changes in where the head looks
    // don't alter the picture.
    const FaceShape face = AvatarExpression::Of(pose, p);
    const ImU32 skin = ToU32(look.skin);
    const ImU32 skinShade = ToU32(Shade(look.skin, 0.88f));
    // The view's turn: 0 faces us, 180 the back. The body narrows with the cosine, the face slides
    // with the sine.
    const float yaw = pose.yawDegrees * kPi / 180.0f;
    const float facing = std::cos(yaw);
    // Seen from the side the cosine nears 0, so the floor of 0.35 keeps the body from thinning to
    // a line. At 60 degrees the width is 0.5.
    const float width = std::max(0.35f, std::abs(facing));
    const float slide = std::sin(yaw);
    const bool back = facing < 0.0f;

    const float legLen = 0.45f * h;
    const float drop = p.crouch * 0.2f * h;
    // Hips, shoulders and neck are measured from this rounded line, so they rise with a bob and
    // sink with a crouch together: a crouch of 0.5 at height 200 lowers them 20 pixels. footY
    // itself stays put for the shadow and the pivot.
    const float baseY = std::round(footY - p.bob * h + drop);
    const float hipY = baseY - 0.47f * h;
    const float shoulderY = baseY - 0.74f * h;
    const float neckY = baseY - 0.78f * h;
    const float headR = 0.085f * h;
    const auto at = [&](float x, float y) {
        // Leaning pivots the body around the feet.
        const ImVec2 r = Rotate({x - footX, y - footY}, p.lean);
        return ImVec2{footX + r.x, footY + r.y};
    };

    // Shadow on the floor.
    EllipseFilled(list, {footX, footY + 0.004f * h}, {0.12f * h, 0.016f * h}, IM_COL32(0, 0, 0, 40), 24);
    // A tilt only shifts the head sideways, by up to 0.4 of its radius; the features aren't
    // rotated. A full headDrop brings the centre from 0.95 to 0.7 radii above the neck.
    const ImVec2 head = at(footX + std::sin(p.headTilt) * headR * 0.4f, neckY - headR * (0.95f - 0.25f * p.headDrop));
    Hair(list, head, headR, look, false);

    // Legs.
    const float legW = 0.05f * h * width;
    const float hipHalf = 0.045f * h * width;
    for (int side : {-1, 1}) {
        Leg(list, at(footX + side * hipHalf, hipY), static_cast<float>(side), side < 0 ? p.leftHip : p.rightHip,
            side < 0 ? p.leftKnee : p.rightKnee, p.crouch, legLen, legW, ToU32(look.bottom), IM_COL32(40, 40, 45, 255));
    }

    // Torso, with a skirt or a belt line.
    const float torsoHalf = 0.11f * h * width;
    // The torso narrows to 85% at the hips and reaches slightly below them, over the tops of the
    // legs already drawn.
    const ImVec2 torso[4] = {at(footX - torsoHalf, shoulderY), at(footX + torsoHalf, shoulderY),
                             at(footX + torsoHalf * 0.85f, hipY + 0.02f * h),
                             at(footX - torsoHalf * 0.85f, hipY + 0.02f * h)};
    list.AddConvexPolyFilled(torso, 4, ToU32(look.top));
    list.AddLine(at(footX - torsoHalf * 0.3f, shoulderY), at(footX + torsoHalf * 0.3f, shoulderY),
                 ToU32(Shade(look.top, 0.8f)), 0.012f * h);
    if (look.skirt) {
        const ImVec2 skirt[4] = {
            at(footX - torsoHalf * 0.85f, hipY - 0.02f * h), at(footX + torsoHalf * 0.85f, hipY - 0.02f * h),
            at(footX + torsoHalf * 1.4f, hipY + 0.16f * h), at(footX - torsoHalf * 1.4f, hipY + 0.16f * h)};
        list.AddConvexPolyFilled(skirt, 4, ToU32(look.bottom));
    } else {
        list.AddLine(at(footX - torsoHalf * 0.85f, hipY), at(footX + torsoHalf * 0.85f, hipY),
                     IM_COL32(30, 30, 30, 255), 0.012f * h);
    }

    // Neck and head.
    list.AddLine(at(footX, shoulderY), at(footX, neckY), skinShade, 0.05f * h);
    // The ears precede the head so that its disc hides their inner halves.
    for (int side : {-1, 1})
        list.AddCircleFilled({head.x + side * headR * 0.98f, head.y + headR * 0.1f}, headR * 0.2f, skinShade, 12);
    list.AddCircleFilled(head, headR, skin, 40);

    // Arms, from the shoulders: over the body, under nothing.
    const float armW = 0.045f * h;
    // Kept as a lambda because the back view and the front view both end with the arms. Only the
    // right hand can show the victory sign.
    const auto drawArms = [&] {
        Arm(list, at(footX - torsoHalf * 0.95f, shoulderY + 0.02f * h), p.leftShoulder, p.leftElbow, -1.0f, 0.15f * h,
            0.14f * h, armW, ToU32(look.top), skin, false);
        Arm(list, at(footX + torsoHalf * 0.95f, shoulderY + 0.02f * h), p.rightShoulder, p.rightElbow, 1.0f, 0.15f * h,
            0.14f * h, armW, ToU32(look.top), skin, p.victory != 0);
    };

    if (back) {
        // From behind, a hair-coloured disc slightly larger than the head covers it, and the face
        // and front hair are skipped.
        list.AddCircleFilled(head, headR * 1.05f, ToU32(look.hair), 40);
        drawArms();
        return;
    }

    // The whole face moves with the turn: 30 degrees shifts it by 0.275 of the head's radius. The
    // gaze adds a slight nudge on top.
    const float faceX = head.x + slide * headR * 0.55f + face.gazeX * headR * 0.1f;
    const float faceY = head.y + p.headDrop * headR * 0.35f + face.gazeY * headR * 0.05f;
    const float eyeDx = headR * 0.38f * width;
    const float eyeY = faceY - headR * 0.02f;

    // Where the eyes look: the face's own direction, or the pointer while it has their attention.
    ImVec2 gaze{std::clamp(face.gazeX, -1.0f, 1.0f), std::clamp(face.gazeY, -1.0f, 1.0f)};
    if (pose.pointerKnown) {
        const float attention = Attention(pose.clockSeconds, pose.character);
        if (attention > 0.0f) {
            // Full deflection is reached four head radii away; a pointer two radii to the right
            // gives 0.5. The attention then blends from the feeling's own gaze to this one.
            const float dx = std::clamp((pose.pointerX - faceX) / (headR * 4.0f), -1.0f, 1.0f);
            const float dy = std::clamp((pose.pointerY - eyeY) / (headR * 4.0f), -1.0f, 1.0f);
            gaze = {gaze.x + (dx - gaze.x) * attention, gaze.y + (dy - gaze.y) * attention};
        }
    }
    // Steps of 0.1 keep the picture unchanged while the pointer moves only a little.
    gaze = {Snap(gaze.x, 0.1f), Snap(gaze.y, 0.1f)};

    // Blush under the eyes.
    if (face.blush > 0.02f) {
        for (int side : {-1, 1}) {
            EllipseFilled(list, {faceX + side * eyeDx * 1.15f, eyeY + headR * 0.3f}, {headR * 0.2f, headR * 0.11f},
                          IM_COL32(240, 90, 110, static_cast<int>(150 * std::min(1.0f, face.blush))), 16);
        }
    }
    const float blink = Blink(pose.clockSeconds, pose.character);
    const bool lashes = look.hairStyle == "long" || look.hairStyle == "ponytail" || look.hairStyle == "bun";
    const ImU32 lash = IM_COL32(45, 32, 28, 255);
    for (int side : {-1, 1}) {
        const ImVec2 eye{faceX + side * eyeDx, eyeY};
        // The blink scales the feeling's opening, so narrowed eyes close from where they are. The
        // wink then acts on the eye at the right of the picture alone: 0.55 leaves it at 45%.
        float open = face.eyeOpen * (1.0f - blink);
        if (side > 0) open *= 1.0f - face.wink;
        Eye(list, eye, headR, open, face.eyeSmile, gaze, look.eyes, skin, lash, lashes);
        // Brows: raised, lowered, worried (inner ends up) or cross (inner ends down).
        const float raise = face.browRaise + (side > 0 ? face.browAsym : 0.0f);
        const float browY = eye.y - headR * (0.27f + 0.1f * raise);
        // Positive worry lifts the brow's inner end by this much and lowers the outer end by 0.4
        // of it; a negative value reverses both.
        const float inner = face.browWorry * headR * 0.08f;
        const ImVec2 outerEnd{eye.x + side * headR * 0.19f, browY + inner * 0.4f};
        const ImVec2 innerEnd{eye.x - side * headR * 0.14f, browY - inner};
        list.AddBezierQuadratic(innerEnd, {eye.x, browY - headR * 0.04f}, outerEnd, ToU32(Shade(look.hair, 0.8f)),
                                headR * 0.065f, 8);
        if (look.glasses) list.AddCircle(eye, headR * 0.24f, IM_COL32(30, 30, 30, 255), 20, headR * 0.045f);
    }
    if (look.glasses) {
        list.AddLine({faceX - eyeDx + headR * 0.24f, eyeY}, {faceX + eyeDx - headR * 0.24f, eyeY},
                     IM_COL32(30, 30, 30, 255), headR * 0.04f);
    }
    // The nose.
    list.AddBezierQuadratic({faceX - headR * 0.05f, eyeY + headR * 0.22f}, {faceX, eyeY + headR * 0.3f},
                            {faceX + headR * 0.05f, eyeY + headR * 0.22f}, skinShade, headR * 0.04f, 6);

    // The mouth: the feeling's shape, opened by the voice in the lip-sync's shape.
    float lipOpen = 0.0f, lipRound = 0.0f;
    // Shapes 0 to 3 set fixed openings. Any other value falls back to mouthOpening, clamped and
    // scaled to at most 0.7.
    switch (pose.mouthShape) {
        case 1:
            lipOpen = 0.3f;
            break;
        case 2:
            lipOpen = 0.65f;
            break;
        case 3:
            lipOpen = 0.3f, lipRound = 1.0f;
            break;
        case 0:
            break;
        default:
            lipOpen = std::clamp(pose.mouthOpening, 0.0f, 1.0f) * 0.7f;
            break;
    }
    Mouth(list, {faceX, faceY + headR * 0.5f}, headR, face, lipOpen, lipRound, look.lips);

    // Front hair follows the face so the fringe lies over it, and the arms come last so a raised
    // hand passes in front of both.
    Hair(list, head, headR, look, true);
    drawArms();
}

}  // namespace companion
