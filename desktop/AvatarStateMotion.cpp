/*
 * Turns the animator's state names and times into one set of body angles, computed afresh for each
 * call, so the same input gives the same posture. Posture starts from the default AvatarPosture
 * and lets NamedPose fill it by exact name; if that fails and the state isn't a resting one,
 * WordPose picks a substitute by words in the name. Breathing, the arms layer and the hands layer
 * then go on top in that order, so later layers can add to or override what the base set. Blend is
 * separate and mixes two finished postures.
 */
#include "desktop/AvatarStateMotion.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace companion {
namespace {

constexpr float kPi = 3.14159265f;

// Case-sensitive substring test. An empty state contains none of the words tested here, so an
// absent layer falls through every branch.
bool Has(std::string_view state, std::string_view word) { return state.find(word) != std::string_view::npos; }
// Sine between -1 and 1 that repeats every `period` seconds, which must not be zero; `phase` is in
// radians, so kPi makes one limb move opposite to another.
float Wave(float t, float period, float phase = 0.0f) { return std::sin(2.0f * kPi * t / period + phase); }
// Keeps only the positive half of the wave, so a movement is followed by an equally long rest.
// With a period of 2 it peaks at 0.5 s, is back to 0 at 1 s and stays there until 2 s.
float Pulse(float t, float period) { return std::max(0.0f, Wave(t, period)); }
// 0 -> 1 over `seconds` from the start of a state, eased.
float Ease(float t, float seconds) {
    const float x = std::clamp(t / seconds, 0.0f, 1.0f);
    // Smoothstep: the speed is zero at both ends, so the movement neither jerks into motion nor
    // stops hard. With 0.3 seconds, t = 0.075 gives x = 0.25 and a result of about 0.16; from 0.3
    // s on it stays at 1.
    return x * x * (3.0f - 2.0f * x);
}

// Both elbows get the same bend; a pose that needs them different must set them after this call.
void ArmsUp(AvatarPosture& p, float left, float right, float elbow = 0.3f) {
    p.leftShoulder = left;
    p.rightShoulder = right;
    p.leftElbow = p.rightElbow = elbow;
}

// Hands brought to a place in front of the body: shoulder angle and a strong elbow bend.
void HandsTo(AvatarPosture& p, float shoulder, float elbow, bool left = true, bool right = true) {
    // The comma joins both assignments under the one `if`, so an arm that is switched off keeps
    // its shoulder and its elbow as they were.
    if (left) p.leftShoulder = shoulder, p.leftElbow = elbow;
    if (right) p.rightShoulder = shoulder, p.rightElbow = elbow;
}

void Talking(AvatarPosture& p, float t, bool articulating) {
    // Shoulder and elbow run on different periods (2 s and 1.4 s), so the gesture as a whole
    // repeats only after 14 s and doesn't look like a short loop.
    p.rightShoulder = 0.5f + 0.25f * Wave(t, 2.0f);
    p.rightElbow = 1.3f + 0.35f * Wave(t, 1.4f, 0.5f);
    if (articulating) {
        p.leftShoulder = 0.6f + 0.35f * Wave(t, 1.7f, 1.0f);
        p.leftElbow = 1.1f + 0.4f * Wave(t, 1.2f, 2.0f);
        p.lean = 0.03f * Wave(t, 3.0f);
    } else {
        p.leftShoulder = 0.2f;
        p.leftElbow = 1.6f;  // resting on the hip
    }
    p.headTilt = 0.06f * Wave(t, 3.5f);
    p.brows = 0.2f;
    p.smile = 0.2f;
}

// Each style is driven by one `beat` wave, which keeps hips, arms and lean in step. Styles other
// than 0 to 2 get the aerobic dance.
void Dance(AvatarPosture& p, float t, int style) {
    switch (style) {
        case 0: {  // sensual: slow hips, arms over the head
            const float beat = Wave(t, 2.4f);
            p.lean = 0.1f * beat;
            ArmsUp(p, 2.7f + 0.15f * beat, 2.7f - 0.15f * beat, 0.9f);
            p.leftHip = 0.1f * beat;
            p.rightHip = -0.1f * beat;
            p.headTilt = -0.1f * beat;
            p.smile = 0.6f;
            p.eyesClosed = 0.4f;
            break;
        }
        case 1: {  // air dance: arms waving high in turn, bouncing
            const float beat = Wave(t, 0.9f);
            // The arms swing in opposition, one at 2.9 while the other is at 1.5. The elbows run
            // at twice the beat, so they bend and stretch once for each side.
            ArmsUp(p, 2.2f + 0.7f * beat, 2.2f - 0.7f * beat, 0.4f + 0.3f * Wave(t, 0.45f));
            // The absolute value peaks twice per period, giving one bounce to each side instead of
            // a rise followed by a sink below the ground.
            p.bob = 0.02f * std::abs(beat);
            p.lean = 0.05f * beat;
            p.smile = 0.9f;
            break;
        }
        case 2: {  // graceful: arms wide, slow turns and rises on the toes
            const float beat = Wave(t, 3.2f);
            ArmsUp(p, 1.5f + 0.5f * beat, 1.5f - 0.5f * beat, 0.2f);
            p.lean = 0.14f * beat;
            // Adding 1 keeps the rise between 0 and 0.024, so the body never drops below standing
            // height. Its period is half the beat's, which makes two rises per sway.
            p.bob = 0.012f * (1.0f + Wave(t, 1.6f));
            p.leftHip = 0.25f * std::max(0.0f, beat);
            p.leftKnee = 0.4f * std::max(0.0f, beat);
            p.headTilt = 0.15f * beat;
            p.smile = 0.7f;
            break;
        }
        default: {  // aerobic: knees up in turn, fists punching up
            const float beat = Wave(t, 0.8f);
            // Clamping the beat and its negation at zero gives each leg its own half of the
            // period: while one knee is up, the other leg hangs straight.
            p.leftHip = 0.9f * std::max(0.0f, beat);
            p.leftKnee = 1.5f * std::max(0.0f, beat);
            p.rightHip = 0.9f * std::max(0.0f, -beat);
            p.rightKnee = 1.5f * std::max(0.0f, -beat);
            // The arms switch on the sign of the beat and have only two positions, so each punch
            // is a snap, unlike the legs, which follow the wave.
            p.leftShoulder = beat > 0 ? 3.0f : 0.8f;
            p.rightShoulder = beat > 0 ? 0.8f : 3.0f;
            p.leftElbow = beat > 0 ? 0.1f : 2.0f;
            p.rightElbow = beat > 0 ? 2.0f : 0.1f;
            p.bob = 0.015f * std::abs(beat);
            p.smile = 0.8f;
            p.mouthOpen = 0.2f;
            break;
        }
    }
}

// The pose of a base state by its exact name in the avatars' asset; false when it is not one.
bool NamedPose(std::string_view s, float t, AvatarPosture& p) {
    // Drives the poses that are reached by a movement from the start of the state and then held.
    // Fields a branch doesn't set keep what the caller passed in, which from Posture are the
    // AvatarPosture defaults, such as a smile of 0.25.
    const float in = Ease(t, 0.3f);
    if (s == "Angry") {
        HandsTo(p, 0.55f, 2.3f);  // fists on the hips
        p.headDrop = -0.1f;
        p.lean = 0.02f * Wave(t, 0.5f);
        p.smile = -0.7f;
        p.brows = -0.3f;
    } else if (s == "Brave") {
        p.rightShoulder = 2.9f * in;
        p.rightElbow = 0.2f;
        p.leftShoulder = 0.5f;
        p.leftElbow = 2.2f;
        p.headDrop = -0.25f;
        p.smile = 0.5f;
    } else if (s == "Calm") {
        HandsTo(p, 0.35f, 1.2f);  // hands folded in front
        p.lean = 0.03f * Wave(t, 4.0f);
        p.eyesClosed = 0.5f;
        p.smile = 0.3f;
    } else if (s == "ConcernNotUsed") {
        p.rightShoulder = 0.6f;
        p.rightElbow = 2.6f;  // hand to the chin
        p.headTilt = 0.1f;
        p.brows = -0.6f;
        p.smile = -0.2f;
    } else if (s == "EnergeticA") {
        const float beat = Pulse(t, 0.7f);
        // Arms, legs and hop share one pulse: at its peak the arms reach 2.9 and the hips spread
        // by 0.25 each way, and for the second half of each 0.7 s everything stays at rest.
        ArmsUp(p, 0.3f + 2.6f * beat, 0.3f + 2.6f * beat, 0.2f);  // jumping jacks
        p.leftHip = -0.25f * beat;
        p.rightHip = 0.25f * beat;
        p.bob = 0.025f * beat;
        p.smile = 0.9f;
    } else if (s == "EnergeticB") {
        const float beat = Wave(t, 0.6f);
        p.leftShoulder = 1.6f + 0.6f * beat;  // punching the air in turn
        p.rightShoulder = 1.6f - 0.6f * beat;
        // The elbow straightens as its own shoulder rises: at beat 1 the left arm is at 2.2 with
        // an elbow of 0.1, while the right is at 1.0 with an elbow of 1.5.
        p.leftElbow = 0.8f - 0.7f * beat;
        p.rightElbow = 0.8f + 0.7f * beat;
        p.bob = 0.01f * std::abs(beat);
        p.smile = 0.8f;
    } else if (s == "Pitiable") {
        HandsTo(p, 0.4f, 2.4f);  // hugging itself
        p.headDrop = 0.45f;
        p.crouch = 0.08f;
        p.brows = -1.0f;
        p.smile = -0.6f;
    } else if (s == "Surprised") {
        ArmsUp(p, 1.9f * in, 1.9f * in, 1.2f);
        // A small start of surprise: the body is lifted by 0.02 at the first moment and settles as
        // the arms come up.
        p.bob = 0.02f * (1.0f - in);
        p.brows = 1.0f;
        p.mouthOpen = 0.5f;
        p.smile = 0.0f;
    } else if (s == "Waving") {
        p.rightShoulder = 2.6f;
        p.rightElbow = 0.5f + 0.45f * Wave(t, 0.5f);
        p.smile = 0.8f;
    } else if (s == "Idle1") {
        p.lean = 0.03f * Wave(t, 6.0f);
    } else if (s == "IdleSittingGettingUp") {
        // Down to sit on the heels in the first half, up again in the second.
        const float x = std::clamp(t / 9.0f, 0.0f, 1.0f);
        // Half a sine over nine seconds: 0 at the start, 0.9 at 4.5 s, 0 again at 9 s. The clamp
        // then keeps the character standing if the state lasts longer.
        p.crouch = 0.9f * std::sin(kPi * x);
        // Scaling by the crouch ties the arms to the squat, so they come forward and return with
        // it: at the lowest point the shoulders are at 0.54 and the elbows at 0.9.
        HandsTo(p, 0.6f * p.crouch, 1.0f * p.crouch);
    } else if (s == "Idle3ChangingPose") {
        // Weight from one leg to the other, then the arms cross.
        const float shift = Wave(t, 7.0f);
        p.lean = 0.06f * shift;
        p.leftKnee = 0.25f * std::max(0.0f, shift);
        p.rightKnee = 0.25f * std::max(0.0f, -shift);
        // Crossed only in the second half of each seven seconds; in the first half the arms keep
        // the angles they came with.
        if (shift < 0.0f) HandsTo(p, 0.55f, 2.0f);
    } else if (s == "Idle_Waiting_Leaning") {
        p.lean = 0.09f;
        HandsTo(p, 0.55f, 2.1f);  // arms crossed
        p.rightKnee = 0.3f;
        p.lookAside = 0.3f * Wave(t, 8.0f);
        p.smile = 0.1f;
    } else if (s == "Idle_Stand_Looking") {
        p.rightShoulder = 2.2f;
        p.rightElbow = 2.2f;  // a hand over the eyes, looking about
        p.lookAside = Wave(t, 3.2f);
        p.lookUp = 0.2f;
    } else if (s == "Idle_SensualLongTimeNoInteraction") {
        Dance(p, t, 0);
    } else if (s == "Idle_AirDanceLongTimeNoInteraction") {
        Dance(p, t, 1);
    } else if (s == "Idle_GracefulDanceLongTimeNoInteraction") {
        Dance(p, t, 2);
    } else if (s == "Idle_AerobicDanceLongTimeNoInteraction") {
        Dance(p, t, 3);
    } else if (s == "EnergeticStandingHappy") {
        // The half-turn phase puts the arms in opposition: when one is at 2.7 the other is at 2.3.
        ArmsUp(p, 2.5f + 0.2f * Wave(t, 0.5f), 2.5f + 0.2f * Wave(t, 0.5f, kPi), 0.3f);
        p.bob = 0.03f * Pulse(t, 0.8f);
        p.smile = 1.0f;
        p.mouthOpen = 0.3f;
    } else if (s == "EnergeticHandInTheAir") {
        p.rightShoulder = 2.9f;
        p.rightElbow = 0.3f + 0.5f * Pulse(t, 0.5f);  // pumping one fist
        p.leftShoulder = 0.3f;
        p.leftElbow = 1.4f;
        p.bob = 0.012f * Pulse(t, 0.5f);
        p.smile = 0.9f;
    } else if (s == "EnergeticVictorySign") {
        p.rightShoulder = 2.4f * in;
        p.rightElbow = 0.6f;
        p.victory = 1;
        p.headTilt = 0.12f;
        p.smile = 1.0f;
    } else if (s == "GreetingSlow") {
        p.rightShoulder = 2.4f;
        p.rightElbow = 0.4f + 0.6f * Wave(t, 1.2f);  // a wide, slow wave
        p.lean = -0.03f;
        p.smile = 0.7f;
    } else if (s == "GreetingFast") {
        p.rightShoulder = 2.7f;
        p.rightElbow = 0.5f + 0.35f * Wave(t, 0.35f);
        p.smile = 0.8f;
    } else if (s == "GreetingVeryFast") {
        ArmsUp(p, 2.7f, 2.7f, 0.5f);  // both hands waving
        // Replaces the elbow bend ArmsUp has just set, so these two lines must follow it.
        p.leftElbow = 0.5f + 0.4f * Wave(t, 0.22f);
        p.rightElbow = 0.5f + 0.4f * Wave(t, 0.22f, kPi);
        p.bob = 0.01f * Pulse(t, 0.44f);
        p.smile = 1.0f;
    } else if (s == "FlirtyAdmiringHerself") {
        p.rightShoulder = 2.6f;
        p.rightElbow = 1.5f;  // hand in the hair
        p.leftShoulder = 0.5f;
        p.leftElbow = 1.8f;  // hand on the hip
        p.lean = 0.07f;
        p.headTilt = -0.15f;
        p.smile = 0.6f;
    } else if (s == "FlirtyStandingHappy") {
        HandsTo(p, 0.25f, 0.9f);  // hands clasped at one side, swaying
        p.lean = 0.06f * Wave(t, 1.8f);
        p.headTilt = 0.1f * Wave(t, 1.8f);
        p.leftKnee = 0.2f;
        p.smile = 0.8f;
    } else if (s == "FlirtyHandsBehindHerBack") {
        // A negative shoulder angle turns the arm inwards past hanging straight down.
        HandsTo(p, -0.35f, 0.6f);  // hands behind the back, rocking on the toes
        p.bob = 0.008f * (1.0f + Wave(t, 1.3f));
        p.headTilt = 0.1f;
        p.smile = 0.6f;
    } else if (s == "HappyStandingHappy") {
        ArmsUp(p, 2.0f, 2.0f, 0.6f + 0.3f * Wave(t, 0.6f));  // a cheer, arms wide
        p.bob = 0.02f * Pulse(t, 0.6f);
        p.smile = 1.0f;
    } else if (s == "SurprisedNodding") {
        HandsTo(p, 0.7f, 0.9f);
        p.headDrop = 0.25f * Pulse(t, 0.5f);
        p.brows = 0.9f;
        p.mouthOpen = 0.25f;
    } else if (s == "SurprisedHandsToTheFace") {
        // The 0.15 is the default shoulder angle, so the hands start from a hanging arm and reach
        // 1.05 after 0.3 s.
        HandsTo(p, 0.9f * in + 0.15f, 2.5f * in);  // both hands to the cheeks
        p.brows = 1.0f;
        p.mouthOpen = 0.6f;
    } else if (s == "SurprisedOneHandToTheFace") {
        p.rightShoulder = 0.8f * in + 0.15f;
        p.rightElbow = 2.6f * in;  // a hand over the mouth
        p.lean = -0.03f;
        p.brows = 0.9f;
    } else if (s == "SurprisedHandsToTheChest") {
        HandsTo(p, 0.5f * in + 0.15f, 2.2f * in);  // hands on the chest
        p.headDrop = -0.15f;
        p.brows = 0.8f;
        p.mouthOpen = 0.35f;
    } else if (s == "Upset1") {
        p.leftShoulder = p.rightShoulder = 0.05f;
        p.leftElbow = p.rightElbow = 0.05f;
        p.headDrop = 0.4f;
        p.headTilt = 0.1f * Wave(t, 1.6f);  // a slow shake of the head
        p.brows = -1.0f;
        p.smile = -0.8f;
        p.bob = -0.008f;
    } else if (s == "Upset2") {
        HandsTo(p, 0.55f, 2.1f);  // arms crossed, turned away, a stamp
        p.lookAside = -0.6f;
        p.rightHip = 0.3f * Pulse(t, 1.3f);
        p.brows = -0.4f;
        p.smile = -0.6f;
    } else if (s == "PreachyTalkInPlace") {
        Talking(p, t, false);
    } else if (s == "PreachyTalkArticulating") {
        Talking(p, t, true);
    } else if (s == "BoredStandingStretching") {
        // One factor drives arms, lean, mouth and eyes, so the yawn peaks with the stretch at 1.25
        // s; from 2.5 s to 5 s the body stands relaxed.
        const float up = Pulse(t, 5.0f);
        ArmsUp(p, 0.2f + 2.8f * up, 0.2f + 2.8f * up, 0.4f);
        p.lean = 0.08f * up;
        p.mouthOpen = 0.4f * up;  // a yawn
        p.eyesClosed = 0.6f * up;
        p.smile = 0.0f;
    } else if (s == "FunnyLaughing") {
        HandsTo(p, 0.3f, 1.6f);  // holding the belly, rocking
        p.lean = 0.04f * Wave(t, 0.35f);
        p.headDrop = -0.2f + 0.15f * Wave(t, 0.35f);
        p.crouch = 0.08f;
        p.smile = 1.0f;
        p.mouthOpen = 0.6f;
        p.eyesClosed = 0.9f;
    } else if (s == "ConfidentAdmiringHerself") {
        HandsTo(p, 0.55f, 1.9f);  // hands on the hips, chin up
        p.headDrop = -0.2f;
        p.lean = 0.02f * Wave(t, 4.0f);
        p.smile = 0.6f;
    } else if (s == "Walk") {
        const float step = Wave(t, 1.2f);
        // A leg swings forward in its half of the step while the other leg's knee bends. Each arm
        // goes against the leg of its own side: at step 1 the left hip is at 0.25 and the left
        // shoulder at -0.25.
        p.leftHip = 0.25f * std::max(0.0f, step);
        p.rightHip = 0.25f * std::max(0.0f, -step);
        p.leftKnee = 0.3f * std::max(0.0f, -step);
        p.rightKnee = 0.3f * std::max(0.0f, step);
        p.leftShoulder = 0.1f - 0.35f * step;
        p.rightShoulder = 0.1f + 0.35f * step;
        // Shifted by a quarter period, so the body is highest when the legs pass each other and
        // lowest at full stride.
        p.bob = 0.01f * std::abs(Wave(t, 1.2f, kPi / 2));
    } else {
        // Nothing has been written to `p` at this point, so the caller can go on with the posture
        // it passed in.
        return false;
    }
    return true;
}

// States of another asset, by the words in their names.
void WordPose(std::string_view s, float t, AvatarPosture& p) {
    // The first match wins, so the order matters: a name with both Happy and Dance in it dances.
    // The names handed to NamedPose below must be ones it knows, as its result isn't looked at.
    if (Has(s, "Talk") || Has(s, "Preachy")) {
        Talking(p, t, true);
    } else if (Has(s, "Dance")) {
        Dance(p, t, 1);
    } else if (Has(s, "Walk")) {
        NamedPose("Walk", t, p);
    } else if (Has(s, "Happy") || Has(s, "Energetic")) {
        NamedPose("HappyStandingHappy", t, p);
    } else if (Has(s, "Greeting") || Has(s, "Wav")) {
        NamedPose("Waving", t, p);
    } else if (Has(s, "Upset") || Has(s, "Sad")) {
        NamedPose("Upset1", t, p);
    } else if (Has(s, "Surprise")) {
        NamedPose("Surprised", t, p);
    } else {
        p.lean = 0.03f * Wave(t, 6.0f);
    }
}

}  // namespace

// Linear in every angle and not clamped: t = 0 gives `a`, 1 gives `b`, and values outside that
// range overshoot. A shoulder going from 0.15 to 2.6 is at 1.375 halfway. A field added to
// AvatarPosture needs a line here too, or blended postures show its default.
AvatarPosture Blend(const AvatarPosture& a, const AvatarPosture& b, float t) {
    const auto mix = [t](float x, float y) { return x + (y - x) * t; };
    AvatarPosture p;
    p.leftShoulder = mix(a.leftShoulder, b.leftShoulder);
    p.leftElbow = mix(a.leftElbow, b.leftElbow);
    p.rightShoulder = mix(a.rightShoulder, b.rightShoulder);
    p.rightElbow = mix(a.rightElbow, b.rightElbow);
    p.leftHip = mix(a.leftHip, b.leftHip);
    p.leftKnee = mix(a.leftKnee, b.leftKnee);
    p.rightHip = mix(a.rightHip, b.rightHip);
    p.rightKnee = mix(a.rightKnee, b.rightKnee);
    p.lean = mix(a.lean, b.lean);
    p.bob = mix(a.bob, b.bob);
    p.crouch = mix(a.crouch, b.crouch);
    p.headTilt = mix(a.headTilt, b.headTilt);
    p.headDrop = mix(a.headDrop, b.headDrop);
    p.lookAside = mix(a.lookAside, b.lookAside);
    p.lookUp = mix(a.lookUp, b.lookUp);
    p.smile = mix(a.smile, b.smile);
    p.brows = mix(a.brows, b.brows);
    p.mouthOpen = mix(a.mouthOpen, b.mouthOpen);
    p.eyesClosed = mix(a.eyesClosed, b.eyesClosed);
    // A count of fingers can't be mixed, so it switches over at the halfway point.
    p.victory = t < 0.5f ? a.victory : b.victory;
    return p;
}

bool AvatarStateMotion::Resting(const AvatarPose& pose) {
    // rfind from position 0 can only match at the start of the name, which makes it a prefix test.
    return pose.baseState.empty() || pose.baseState.rfind("Overall_Generic", 0) == 0 || pose.baseState == "Idle1";
}

AvatarPosture AvatarStateMotion::Posture(const AvatarPose& pose) {
    AvatarPosture p;
    const float t = pose.baseSeconds;
    // The order of the tests matters: NamedPose runs first and fills `p`, so Idle1 gets its sway
    // although it counts as resting. The other resting states are kept away from the word search,
    // which could otherwise match a word later in the name, and stay at the default posture.
    if (!NamedPose(pose.baseState, t, p) && !Resting(pose)) WordPose(pose.baseState, t, p);
    // Breathing, under everything: the chest and shoulders rise every four seconds.
    const float breathe = std::sin(static_cast<float>(pose.clockSeconds) * 2.0f * kPi / 4.0f);
    // Added to the pose, not assigned, so raised arms breathe as well as hanging ones. It runs on
    // the clock and not on the state's time, so a change of state doesn't restart the breath.
    p.bob += 0.004f * breathe;
    p.leftShoulder += 0.02f * breathe;
    p.rightShoulder += 0.02f * breathe;

    // The gesture layer over the base pose.
    const std::string_view arms = pose.armsState;
    const float a = pose.armsSeconds;
    // The exact names come before the word tests at the end, because NodStraight and LookAway
    // would match those too. An empty or unknown layer leaves the base pose as it is.
    if (arms == "IddleStange1") {
        p.headTilt += 0.14f * Wave(a, 2.0f);
    } else if (arms == "IddleStange2") {
        // A shrug: shoulders up, forearms out with open hands.
        const float shrug = Pulse(a, 2.0f);
        p.leftShoulder += 0.35f * shrug;
        p.rightShoulder += 0.35f * shrug;
        p.leftElbow += 0.9f * shrug;
        p.rightElbow += 0.9f * shrug;
        p.headTilt += 0.12f * shrug;
        p.bob += 0.004f * shrug;
    } else if (arms == "NodStraight") {
        // Three quick nods, chin down and up.
        p.headDrop += 0.35f * Wave(a, 0.5f);
        p.lean += 0.01f;
    } else if (arms == "NoddingOnce") {
        // One slow, deep nod with the head on one side.
        const float x = std::sin(kPi * std::clamp(a / 1.0f, 0.0f, 1.0f));
        // One nod in the first second, deepest at 0.5 s; the clamp keeps the head up afterwards,
        // however long the state stays.
        p.headDrop += 0.6f * x;
        p.headTilt += 0.2f * x;
    } else if (arms == "LookinArowndIdle1") {
        // Assigned, not added: the gesture takes over the gaze from a base pose that looks about
        // itself, and the value stays within -1..1.
        p.lookAside = Wave(a, 4.0f);
    } else if (arms == "LookinArowndIdle2") {
        p.lookAside = 0.7f * Wave(a, 2.0f);
        // The absolute value keeps the gaze from dropping below level; it rises once during each
        // two-second sweep from side to side.
        p.lookUp = 0.5f * std::abs(Wave(a, 4.0f));
    } else if (arms == "LookAway") {
        // One glance aside, furthest at 1.25 s and back to the front by 2.5 s.
        p.lookAside = -0.9f * std::sin(kPi * std::clamp(a / 2.5f, 0.0f, 1.0f));
    } else if (arms == "SwingBoddy") {
        p.lean += 0.1f * Wave(a, 1.5f);
    } else if (Has(arms, "Nod")) {
        p.headDrop += 0.3f * Pulse(a, 0.6f);
    } else if (Has(arms, "Look")) {
        p.lookAside = Wave(a, 3.0f);
    }
    const std::string_view hands = pose.handsState;
    if (hands == "BowFoward" || Has(hands, "Bow")) {
        // Down and up once over two seconds, added to any nod from the arms layer. The slight
        // crouch on the next line doesn't follow the bow but holds for as long as the state is
        // set.
        p.headDrop += 0.6f * std::sin(kPi * std::clamp(pose.handsSeconds / 2.0f, 0.0f, 1.0f));
        p.crouch += 0.05f;
    } else if (Has(hands, "Concerned")) {
        p.brows = -1.0f;
        // Takes the lower value, so a grin becomes a frown of -0.3 while a base pose that is
        // already sadder, such as Upset1 at -0.8, keeps its own. This needs the base pose to be in
        // place first.
        p.smile = std::min(p.smile, -0.3f);
        p.headTilt += 0.12f;
    }
    return p;
}

}  // namespace companion
