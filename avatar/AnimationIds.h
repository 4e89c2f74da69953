#pragma once
// The animation ids of the avatar's animation state machine. Every base id goes into the parameter
// "BaseAnimations" (its hundreds digit names its group); NoArmsAnimations and NoHandsAnimations go
// into the layer parameters "NoArmsAnimations" and "NoHandsAnimations". An animation id travels as
// AnimationId: one value of any of these enumerations, tagged with its enumeration.
// Plain values and constant tables; safe from any thread.

#include <string_view>
#include <type_traits>
#include <variant>

namespace companion {

enum class BaseAnimations : int {
    Generic = 1,
    Angry = 2,
    Brave = 3,
    Calm = 4,
    ConcernNotUsed = 5,
    EnergeticA = 6,
    EnergeticB = 7,
    Pitiable = 8,
    Surprised = 9,
    Waving = 10,
    Walk = 999,
};

enum class BaseAnimationsIdle : int {
    Idle1 = 101,
    IdleSittingGettingUp = 102,
    Idle3ChangingPose = 103,
    Idle_Waiting_Leaning = 104,
    Idle_Stand_Looking = 105,
    Idle_SensualLongTimeNoInteraction = 106,
    Idle_AirDanceLongTimeNoInteraction = 107,
    Idle_GracefulDanceLongTimeNoInteraction = 108,
    Idle_AerobicDanceLongTimeNoInteraction = 109,
};

enum class BaseAnimationsEnergetic : int {
    EnergeticStandingHappy = 201,
    EnergeticHandInTheAir = 202,
    EnergeticVictorySign = 203,
};

enum class BaseAnimationsGreeting : int {
    GreetingSlow = 301,
    GreetingFast = 302,
    GreetingVeryFast = 303,
};

enum class BaseAnimationsFlirty : int {
    FlirtyAdmiringHerself = 401,
    FlirtyStandingHappy = 402,
    FlirtyHandsBehindHerBack = 403,
};

enum class BaseAnimationsHappy : int {
    HappyStandingHappy = 501,
};

enum class BaseAnimationsSurprised : int {
    SurprisedNodding = 601,
    SurprisedHandsToTheFace = 602,
    SurprisedOneHandToTheFace = 603,
    SurprisedHandsToTheChest = 604,
};

enum class BaseAnimationsUpset : int {
    Upset1 = 701,
    Upset2 = 702,
};

enum class BaseAnimationsPreachy : int {
    PreachyTalkInPlace = 801,
    PreachyTalkArticulating = 802,
};

enum class BaseAnimationsGeneral : int {
    BoredStandingStretching = 901,
    FunnyLaughing = 902,
    ConfidentAdmiringHerself = 903,
};

enum class NoArmsAnimations : int {
    None = 0,
    IddleStange1 = 1,
    IddleStange2 = 2,
    NodStraight = 3,
    NoddingOnce = 4,
    LookinArowndIdle1 = 5,
    LookinArowndIdle2 = 6,
    LookAway = 7,
    SwingBoddy = 8,
};

enum class NoHandsAnimations : int {
    None = 0,
    BowFoward = 1,
    Concerned = 2,
};

using AnimationId = std::variant<BaseAnimations, BaseAnimationsIdle, BaseAnimationsEnergetic, BaseAnimationsGreeting,
                                 BaseAnimationsFlirty, BaseAnimationsHappy, BaseAnimationsSurprised,
                                 BaseAnimationsUpset, BaseAnimationsPreachy, BaseAnimationsGeneral, NoArmsAnimations,
                                 NoHandsAnimations>;

// The number an id gives its parameter.
constexpr int AnimationIdValue(const AnimationId& id) noexcept {
    return std::visit([](auto value) { return static_cast<int>(value); }, id);
}

// The names of the three integer parameters of the avatar's animation state machine.
inline constexpr std::string_view BaseAnimationsParameter = "BaseAnimations";
inline constexpr std::string_view NoArmsAnimationsParameter = "NoArmsAnimations";
inline constexpr std::string_view NoHandsAnimationsParameter = "NoHandsAnimations";

}  // namespace companion
