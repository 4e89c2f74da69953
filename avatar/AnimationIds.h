/*
 * Gives every animation a number for the animator and a name for display. The same number can
 * occur in several enumerations (3 is both Brave and NodStraight), so an AnimationId remembers
 * which one it came from. AnimationIdValue drops that tag and yields the number to write into a
 * parameter. AnimationIdName uses the tag to search the matching AnimationIdNames table, which it
 * reaches through AnimationIdEntries. The tables are written by hand, so a new value needs a
 * change to its enumeration, to its table and array size, and to the clip tables in
 * AvatarAnimatorAsset.cpp.
 */
#pragma once
// The animation ids of the avatar's animation state machine. Every base id goes into the parameter
// "BaseAnimations" (its hundreds digit names its group); NoArmsAnimations and NoHandsAnimations go
// into the layer parameters "NoArmsAnimations" and "NoHandsAnimations". An animation id travels as
// AnimationId: one value of any of these enumerations, tagged with its enumeration.
// AnimationIdEntries<E>() lists an enumeration's values with their names in ascending order (the
// labels of the animation test panel); AnimationIdName gives the name of one id.
// Plain values and constant tables; safe from any thread.

#include <array>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

namespace companion {

// These values share one integer parameter with the other Base enumerations, so a number may be
// used only once across all of them. A duplicate would make two base states answer to the same
// value.
enum class BaseAnimations : int {
    // Rest value of the base parameter. Its state is called "Overall_Generic 0", not "Generic", so
    // look the state up by AvatarAnimatorAsset::GenericStateName.
    Generic = 1,
    Angry = 2,
    Brave = 3,
    Calm = 4,
    // Has a clip and a state, but the ResetBackToGeneric hook sets the parameters back to idle as
    // soon as that state is entered.
    ConcernNotUsed = 5,
    EnergeticA = 6,
    EnergeticB = 7,
    Pitiable = 8,
    Surprised = 9,
    Waving = 10,
    // The clip loops and gets no hook that leaves it, so whatever starts the walk must also end
    // it. The number lies in the 900s, well clear of the BaseAnimationsGeneral ids, which end at
    // 903.
    Walk = 999,
};

// AvatarAnimatorAsset::StateHooks chooses hooks by these numbers: looping clips from 106 to 109
// count as dances, and other looping clips between 101 and 199 as idle variants.
enum class BaseAnimationsIdle : int {
    Idle1 = 101,
    // Its clip does not loop, unlike the other idles, so it gets the one-off hook, and BeNeutral
    // does not pick it.
    IdleSittingGettingUp = 102,
    Idle3ChangingPose = 103,
    Idle_Waiting_Leaning = 104,
    Idle_Stand_Looking = 105,
    // Lower end of the dance range in StateHooks; Idle_AerobicDanceLongTimeNoInteraction is the
    // upper end. A looping dance numbered 110 would be hooked as an ordinary idle variant and
    // leave after one pass instead of two.
    Idle_SensualLongTimeNoInteraction = 106,
    Idle_AirDanceLongTimeNoInteraction = 107,
    Idle_GracefulDanceLongTimeNoInteraction = 108,
    Idle_AerobicDanceLongTimeNoInteraction = 109,
};

// BeExcited picks among these through a list of plain numbers, so renumbering here does not reach
// it by itself.
enum class BaseAnimationsEnergetic : int {
    EnergeticStandingHappy = 201,
    EnergeticHandInTheAir = 202,
    EnergeticVictorySign = 203,
};

// The feeling Greetings starts none of these. They play when they arrive as an AnimationId without
// a feeling.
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

// Three groups have a "StandingHappy" value: 201, 402 and 501. Each is a state of its own, with
// its own clip row.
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

// These clips loop until the speech ends. CharacterAnimationController::OnPlayingSoundStopped
// tests for both values by name, so a further talking id must be added there too, or its loop
// would run on after the speech.
enum class BaseAnimationsPreachy : int {
    PreachyTalkInPlace = 801,
    PreachyTalkArticulating = 802,
};

// Each value belongs to one feeling: 901 to Bored, 902 to LOL and 903 to Confident.
enum class BaseAnimationsGeneral : int {
    BoredStandingStretching = 901,
    FunnyLaughing = 902,
    ConfidentAdmiringHerself = 903,
};

// Numbering starts again at 0 because this layer has its own parameter: 1 is IddleStange1 here but
// Generic on the base layer.
enum class NoArmsAnimations : int {
    // Selects the looping rest state "NoArms_None". The controller writes 0 to clear the layer
    // whenever a base animation starts.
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

using AnimationId =
    std::variant<BaseAnimations, BaseAnimationsIdle, BaseAnimationsEnergetic, BaseAnimationsGreeting,
                 BaseAnimationsFlirty, BaseAnimationsHappy, BaseAnimationsSurprised, BaseAnimationsUpset,
                 BaseAnimationsPreachy, BaseAnimationsGeneral, NoArmsAnimations, NoHandsAnimations>;

// The number an id gives its parameter.
constexpr int AnimationIdValue(const AnimationId& id) noexcept {
    // The lambda is instantiated once per enumeration, and the cast loses nothing because all of
    // them are based on int. The result alone cannot be turned back into an id, since numbers
    // repeat between enumerations.
    return std::visit([](auto value) { return static_cast<int>(value); }, id);
}

// One value of an animation id enumeration with its name as written in the enumeration.
template <class E>
struct AnimationIdEntry {
    E value;
    // Views a string literal in the tables below, so it stays valid for the whole run of the
    // program.
    std::string_view name;
};

// Declared without a body, so asking for the names of an enumeration that has no specialisation
// fails to compile.
template <class E>
struct AnimationIdNames;

template <>
struct AnimationIdNames<BaseAnimations> {
    // The size is counted by hand. Too many rows do not compile, but a size larger than the number
    // of rows fills the rest with value 0 and an empty name. Keep the rows in ascending order,
    // because AnimationIdEntries hands them out as they stand.
    static constexpr std::array<AnimationIdEntry<BaseAnimations>, 11> entries{{
        {BaseAnimations::Generic, "Generic"},
        {BaseAnimations::Angry, "Angry"},
        {BaseAnimations::Brave, "Brave"},
        {BaseAnimations::Calm, "Calm"},
        {BaseAnimations::ConcernNotUsed, "ConcernNotUsed"},
        {BaseAnimations::EnergeticA, "EnergeticA"},
        {BaseAnimations::EnergeticB, "EnergeticB"},
        {BaseAnimations::Pitiable, "Pitiable"},
        {BaseAnimations::Surprised, "Surprised"},
        {BaseAnimations::Waving, "Waving"},
        {BaseAnimations::Walk, "Walk"},
    }};
};

template <>
struct AnimationIdNames<BaseAnimationsIdle> {
    static constexpr std::array<AnimationIdEntry<BaseAnimationsIdle>, 9> entries{{
        {BaseAnimationsIdle::Idle1, "Idle1"},
        {BaseAnimationsIdle::IdleSittingGettingUp, "IdleSittingGettingUp"},
        {BaseAnimationsIdle::Idle3ChangingPose, "Idle3ChangingPose"},
        {BaseAnimationsIdle::Idle_Waiting_Leaning, "Idle_Waiting_Leaning"},
        {BaseAnimationsIdle::Idle_Stand_Looking, "Idle_Stand_Looking"},
        {BaseAnimationsIdle::Idle_SensualLongTimeNoInteraction, "Idle_SensualLongTimeNoInteraction"},
        {BaseAnimationsIdle::Idle_AirDanceLongTimeNoInteraction, "Idle_AirDanceLongTimeNoInteraction"},
        {BaseAnimationsIdle::Idle_GracefulDanceLongTimeNoInteraction, "Idle_GracefulDanceLongTimeNoInteraction"},
        {BaseAnimationsIdle::Idle_AerobicDanceLongTimeNoInteraction, "Idle_AerobicDanceLongTimeNoInteraction"},
    }};
};

template <>
struct AnimationIdNames<BaseAnimationsEnergetic> {
    static constexpr std::array<AnimationIdEntry<BaseAnimationsEnergetic>, 3> entries{{
        {BaseAnimationsEnergetic::EnergeticStandingHappy, "EnergeticStandingHappy"},
        {BaseAnimationsEnergetic::EnergeticHandInTheAir, "EnergeticHandInTheAir"},
        {BaseAnimationsEnergetic::EnergeticVictorySign, "EnergeticVictorySign"},
    }};
};

template <>
struct AnimationIdNames<BaseAnimationsGreeting> {
    static constexpr std::array<AnimationIdEntry<BaseAnimationsGreeting>, 3> entries{{
        {BaseAnimationsGreeting::GreetingSlow, "GreetingSlow"},
        {BaseAnimationsGreeting::GreetingFast, "GreetingFast"},
        {BaseAnimationsGreeting::GreetingVeryFast, "GreetingVeryFast"},
    }};
};

template <>
struct AnimationIdNames<BaseAnimationsFlirty> {
    static constexpr std::array<AnimationIdEntry<BaseAnimationsFlirty>, 3> entries{{
        {BaseAnimationsFlirty::FlirtyAdmiringHerself, "FlirtyAdmiringHerself"},
        {BaseAnimationsFlirty::FlirtyStandingHappy, "FlirtyStandingHappy"},
        {BaseAnimationsFlirty::FlirtyHandsBehindHerBack, "FlirtyHandsBehindHerBack"},
    }};
};

template <>
struct AnimationIdNames<BaseAnimationsHappy> {
    static constexpr std::array<AnimationIdEntry<BaseAnimationsHappy>, 1> entries{{
        {BaseAnimationsHappy::HappyStandingHappy, "HappyStandingHappy"},
    }};
};

template <>
struct AnimationIdNames<BaseAnimationsSurprised> {
    static constexpr std::array<AnimationIdEntry<BaseAnimationsSurprised>, 4> entries{{
        {BaseAnimationsSurprised::SurprisedNodding, "SurprisedNodding"},
        {BaseAnimationsSurprised::SurprisedHandsToTheFace, "SurprisedHandsToTheFace"},
        {BaseAnimationsSurprised::SurprisedOneHandToTheFace, "SurprisedOneHandToTheFace"},
        {BaseAnimationsSurprised::SurprisedHandsToTheChest, "SurprisedHandsToTheChest"},
    }};
};

template <>
struct AnimationIdNames<BaseAnimationsUpset> {
    static constexpr std::array<AnimationIdEntry<BaseAnimationsUpset>, 2> entries{{
        {BaseAnimationsUpset::Upset1, "Upset1"},
        {BaseAnimationsUpset::Upset2, "Upset2"},
    }};
};

template <>
struct AnimationIdNames<BaseAnimationsPreachy> {
    static constexpr std::array<AnimationIdEntry<BaseAnimationsPreachy>, 2> entries{{
        {BaseAnimationsPreachy::PreachyTalkInPlace, "PreachyTalkInPlace"},
        {BaseAnimationsPreachy::PreachyTalkArticulating, "PreachyTalkArticulating"},
    }};
};

template <>
struct AnimationIdNames<BaseAnimationsGeneral> {
    static constexpr std::array<AnimationIdEntry<BaseAnimationsGeneral>, 3> entries{{
        {BaseAnimationsGeneral::BoredStandingStretching, "BoredStandingStretching"},
        {BaseAnimationsGeneral::FunnyLaughing, "FunnyLaughing"},
        {BaseAnimationsGeneral::ConfidentAdmiringHerself, "ConfidentAdmiringHerself"},
    }};
};

template <>
struct AnimationIdNames<NoArmsAnimations> {
    // Zero is a real value in this table, so None is found by name like any other id.
    static constexpr std::array<AnimationIdEntry<NoArmsAnimations>, 9> entries{{
        {NoArmsAnimations::None, "None"},
        {NoArmsAnimations::IddleStange1, "IddleStange1"},
        {NoArmsAnimations::IddleStange2, "IddleStange2"},
        {NoArmsAnimations::NodStraight, "NodStraight"},
        {NoArmsAnimations::NoddingOnce, "NoddingOnce"},
        {NoArmsAnimations::LookinArowndIdle1, "LookinArowndIdle1"},
        {NoArmsAnimations::LookinArowndIdle2, "LookinArowndIdle2"},
        {NoArmsAnimations::LookAway, "LookAway"},
        {NoArmsAnimations::SwingBoddy, "SwingBoddy"},
    }};
};

template <>
struct AnimationIdNames<NoHandsAnimations> {
    static constexpr std::array<AnimationIdEntry<NoHandsAnimations>, 3> entries{{
        {NoHandsAnimations::None, "None"},
        {NoHandsAnimations::BowFoward, "BowFoward"},
        {NoHandsAnimations::Concerned, "Concerned"},
    }};
};

// The values of an enumeration with their names, in ascending order of value.
template <class E>
constexpr std::span<const AnimationIdEntry<E>> AnimationIdEntries() noexcept {
    // The span refers to the static table, so nothing is copied and the result may be kept.
    return AnimationIdNames<E>::entries;
}

// The name of an id ("NodStraight"); empty for a number that no value of its enumeration has.
constexpr std::string_view AnimationIdName(const AnimationId& id) noexcept {
    // std::visit needs the same return type for every alternative, so both returns in the lambda
    // give a std::string_view.
    return std::visit(
        [](auto value) {
            // A linear search is enough here, as the longest table has 11 rows.
            for (const auto& entry : AnimationIdEntries<decltype(value)>()) {
                if (entry.value == value) return entry.name;
            }
            // Reached for a number cast into the enumeration, such as
            // static_cast<BaseAnimations>(11), which the language allows because the underlying
            // type is fixed.
            return std::string_view{};
        },
        id);
}

// The names of the three integer parameters of the avatar's animation state machine.
inline constexpr std::string_view BaseAnimationsParameter = "BaseAnimations";
// Build registers the parameters under these constants and the controller writes through them, so
// a renamed parameter stays consistent between the two.
inline constexpr std::string_view NoArmsAnimationsParameter = "NoArmsAnimations";
inline constexpr std::string_view NoHandsAnimationsParameter = "NoHandsAnimations";

}  // namespace companion
