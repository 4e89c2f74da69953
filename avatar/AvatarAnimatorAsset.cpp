/*
 * Builds the data of the avatar's animator from three clip tables, one for each layer. Each table
 * row becomes a state tied to a value of its layer's integer parameter, and the same rows decide
 * which hook the state gets. StateHooks turns the tables into a list of layer index, state name
 * and behaviour; Build creates the layers and attaches such a list to them. The two meet only
 * through the layer numbers 0, 1 and 2 and the state names, so the order of the layers and the
 * names must stay in step.
 */
#include "avatar/AvatarAnimatorAsset.h"

#include <stdexcept>
#include <string>

#include "avatar/AnimationIds.h"
#include "avatar/GoToIdleState.h"
#include "avatar/NotifyOnGenericEnter.h"
#include "avatar/ResetBackToGeneric.h"
#include "conversation/ResponseFeeling.h"

namespace companion {

namespace {

// One row for one state. The id is the parameter value that selects it, the name is what hooks are
// matched by, and loop also decides how the state is left: a clip that does not loop gets a hook
// that ends it.
struct Clip {
    int id;
    const char* name;
    float seconds;
    bool loop;
    // Root motion per second: the dances and a few lively gestures carry the body away from its
    // place and turn it, as the avatar models' clips do; walking back corrects it.
    Vector3 drift{};
    // Also per second: FunnyLaughing turns by 15 for 3 seconds, 45 in all.
    float turn = 0.0f;
};

// The base layer: every id of every base enumeration.
constexpr Clip BaseClips[] = {
    {1, AvatarAnimatorAsset::GenericStateName, 4.0f, true},
    {2, "Angry", 3.0f, false},
    {3, "Brave", 3.0f, false},
    {4, "Calm", 4.0f, false},
    {5, "ConcernNotUsed", 3.0f, false},
    {6, "EnergeticA", 3.0f, false},
    {7, "EnergeticB", 3.0f, false},
    {8, "Pitiable", 3.5f, false},
    {9, "Surprised", 2.5f, false},
    {10, "Waving", 2.5f, false},
    {101, "Idle1", 6.0f, true},
    {102, "IdleSittingGettingUp", 9.0f, false, {0.0f, 0.0f, 0.05f}, 0.0f},
    {103, "Idle3ChangingPose", 7.0f, true},
    {104, "Idle_Waiting_Leaning", 8.0f, true},
    {105, "Idle_Stand_Looking", 6.5f, true},
    {106, "Idle_SensualLongTimeNoInteraction", 12.0f, true, {0.05f, 0.0f, 0.1f}, -3.0f},
    {107, "Idle_AirDanceLongTimeNoInteraction", 10.0f, true, {0.15f, 0.0f, 0.1f}, 4.0f},
    {108, "Idle_GracefulDanceLongTimeNoInteraction", 14.0f, true, {-0.1f, 0.0f, 0.08f}, -2.5f},
    {109, "Idle_AerobicDanceLongTimeNoInteraction", 11.0f, true, {0.0f, 0.0f, 0.2f}, 3.5f},
    {201, "EnergeticStandingHappy", 3.0f, false},
    {202, "EnergeticHandInTheAir", 2.5f, false, {0.0f, 0.0f, 0.1f}, 0.0f},
    {203, "EnergeticVictorySign", 2.5f, false},
    {301, "GreetingSlow", 3.0f, false},
    {302, "GreetingFast", 2.0f, false},
    {303, "GreetingVeryFast", 1.5f, false},
    {401, "FlirtyAdmiringHerself", 4.0f, false},
    {402, "FlirtyStandingHappy", 3.5f, false},
    {403, "FlirtyHandsBehindHerBack", 4.0f, false},
    {501, "HappyStandingHappy", 3.0f, false},
    {601, "SurprisedNodding", 2.5f, false},
    {602, "SurprisedHandsToTheFace", 2.5f, false},
    {603, "SurprisedOneHandToTheFace", 2.5f, false},
    {604, "SurprisedHandsToTheChest", 2.5f, false},
    {701, "Upset1", 4.0f, false},
    {702, "Upset2", 4.0f, false},
    {801, "PreachyTalkInPlace", 5.0f, true},
    {802, "PreachyTalkArticulating", 6.0f, true},
    {901, "BoredStandingStretching", 5.0f, false},
    {902, "FunnyLaughing", 3.0f, false, {}, 15.0f},
    {903, "ConfidentAdmiringHerself", 4.0f, false},
    {999, "Walk", 1.2f, true},
};

// Row 0 is the resting state. It has to stay first, because LayerOf makes the first row the
// default, and it loops, so it gets no hook that would leave it.
constexpr Clip NoArmsClips[] = {
    {0, "NoArms_None", 1.0f, true},        {1, "IddleStange1", 4.0f, false}, {2, "IddleStange2", 4.0f, false},
    {3, "NodStraight", 1.5f, false},       {4, "NoddingOnce", 1.0f, false},  {5, "LookinArowndIdle1", 4.0f, false},
    {6, "LookinArowndIdle2", 4.0f, false}, {7, "LookAway", 2.5f, false},     {8, "SwingBoddy", 3.0f, false},
};

// Follows the same rule as the table above: the looping resting row comes first, the gestures
// after it.
constexpr Clip NoHandsClips[] = {
    {0, "NoHands_None", 1.0f, true},
    {1, "BowFoward", 2.0f, false},
    {2, "Concerned", 3.0f, false},
};

// Turns a table into a layer. The row with id 9, for instance, becomes the state "Surprised" with
// the condition that the layer's parameter equals 9. Behaviours are added later, by Build.
template <std::size_t N>
AnimatorController::Layer LayerOf(const char* name, std::string_view parameter, const Clip (&clips)[N]) {
    AnimatorController::Layer layer;
    layer.name = name;
    for (const Clip& clip : clips) {
        layer.states.push_back(
            {clip.name, clip.seconds, clip.loop, {{std::string(parameter), clip.id}}, {}, clip.drift, clip.turn});
    }
    // An index into the rows and not an id: the base table's first row has id 1, the other two
    // tables start at id 0.
    layer.defaultState = 0;
    return layer;
}

// How many passes of a looping idle variant or dance play before it hands back to the generic state.
constexpr float IdleVariantPasses = 1.0f;
// Counted in normalized time, where 1 is one full pass. At normal speed the 10 second clip with id
// 107 is left just after 20 seconds, and Idle1, with one pass of 6 seconds, just after 6.
constexpr float DancePasses = 2.0f;

// Gives the same behaviour object to each clip that does not loop, and so passes over the resting
// row.
template <std::size_t N>
void AddLayerHooks(std::vector<AvatarAnimatorAsset::Hook>& hooks, std::size_t layer, const Clip (&clips)[N],
                   const std::shared_ptr<StateMachineBehaviour>& oneOff) {
    for (const Clip& clip : clips) {
        if (!clip.loop) hooks.push_back({layer, clip.name, oneOff});
    }
}

}  // namespace

// Chooses a hook for each state by its row. One behaviour object serves many states, even across
// layers, so a behaviour must not keep data that belongs to a single state.
std::vector<AvatarAnimatorAsset::Hook> AvatarAnimatorAsset::StateHooks() {
    const auto notifyGeneric = std::make_shared<NotifyOnGenericEnter>();
    const auto oneOff = std::make_shared<GoToIdleState>();
    const auto idleVariant = std::make_shared<GoToIdleState>(IdleVariantPasses);
    const auto dance = std::make_shared<GoToIdleState>(DancePasses);
    const auto handBack = std::make_shared<ResetBackToGeneric>();

    // The generic state is entered by hand here; in the loop below its row loops and matches no
    // branch, so it is not hooked twice.
    std::vector<Hook> hooks{{0, GenericStateName, notifyGeneric}};
    for (const Clip& clip : BaseClips) {
        // Must come before the test for clips that do not loop, which this row would also pass.
        // Its hook goes back to idle on entry instead of after the clip has played.
        if (clip.id == static_cast<int>(BaseAnimations::ConcernNotUsed)) {
            hooks.push_back({0, clip.name, handBack});
        } else if (!clip.loop) {
            // This also takes id 102, which lies in the idle range but plays once.
            hooks.push_back({0, clip.name, oneOff});
        } else if (clip.id >= static_cast<int>(BaseAnimationsIdle::Idle_SensualLongTimeNoInteraction) &&
                   clip.id <= static_cast<int>(BaseAnimationsIdle::Idle_AerobicDanceLongTimeNoInteraction)) {
            // The long idle clips, ids 106 to 109, also lie between 100 and 200, so they have to
            // be picked out before the next branch or they would end after one pass.
            hooks.push_back({0, clip.name, dance});
        } else if (clip.id > 100 && clip.id < 200) {
            // What is left for this branch is 101, 103, 104 and 105.
            hooks.push_back({0, clip.name, idleVariant});
        }
        // The generic loop, the talking loops (ended when the speech ends) and the walk (ended by
        // the walker) carry no hook to leave them.
    }
    AddLayerHooks(hooks, 1, NoArmsClips, oneOff);
    AddLayerHooks(hooks, 2, NoHandsClips, oneOff);
    return hooks;
}

// Creates the parameters with their starting values, then the layers, then attaches the hooks. A
// hook that fits no state, or has no behaviour, throws, so a renamed clip shows up at once and not
// as a state that is never left.
std::shared_ptr<const AnimatorController> AvatarAnimatorAsset::Build(const std::vector<Hook>& hooks) {
    auto asset = std::make_shared<AnimatorController>();
    asset->parameters = {{std::string(BaseAnimationsParameter), static_cast<int>(BaseAnimations::Generic)},
                         {std::string(NoArmsAnimationsParameter), static_cast<int>(NoArmsAnimations::None)},
                         {std::string(NoHandsAnimationsParameter), static_cast<int>(NoHandsAnimations::None)},
                         {FaceFeelingParameter, static_cast<int>(ResponseFeeling::Neutral)},
                         {FaceWeightParameter, 0},
                         {FaceFeelingBeforeParameter, static_cast<int>(ResponseFeeling::Neutral)},
                         {FaceWeightBeforeParameter, 0},
                         {MouthShapeParameter, 0}};
    // The position in this list is the layer number that StateHooks writes into its hooks.
    asset->layers = {LayerOf("Base Layer", BaseAnimationsParameter, BaseClips),
                     LayerOf("NoArms", NoArmsAnimationsParameter, NoArmsClips),
                     LayerOf("NoHands", NoHandsAnimationsParameter, NoHandsClips)};
    for (const Hook& hook : hooks) {
        const int state = asset->FindState(hook.layer, hook.state);
        if (state < 0 || !hook.behaviour) {
            throw std::invalid_argument("The avatar animator has no state '" + hook.state + "' on layer " +
                                        std::to_string(hook.layer) + " to attach a hook to.");
        }
        // Appended, so several hooks on one state are kept in the order of the list.
        asset->layers[hook.layer].states[static_cast<std::size_t>(state)].behaviours.push_back(hook.behaviour);
    }
    return asset;
}

}  // namespace companion
