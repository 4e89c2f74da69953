/*
 * Tests the animator asset on its own data and on a running Animator. One test sets each listed id
 * on its layer's parameter and looks at the state reached; the others inspect the states and hooks
 * directly. The hooks decide how a state is left, so they are compared with the states of the
 * asset: a state must either have a hook that ends it or be one that something else ends.
 */
#include "avatar/AvatarAnimatorAsset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "avatar/GoToIdleState.h"
#include "avatar/NotifyOnGenericEnter.h"
#include "avatar/ResetBackToGeneric.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"

namespace companion {
namespace {

// A minimal behaviour for attaching to a state by name.
class EnterCounter final : public StateMachineBehaviour {
public:
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { ++enters; }
    int enters = 0;
};

TEST(AvatarAnimatorAssetTest, EveryAnimationIdHasAStateOnItsLayer) {
    // The ids are written out instead of taken from the enumerations, so the asset is checked
    // against an independent list. A new animation has to be added here.
    const std::vector<int> base = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  101, 102, 103, 104,
                                   105, 106, 107, 108, 109, 201, 202, 203, 301, 302, 303, 401, 402, 403,
                                   501, 601, 602, 603, 604, 701, 702, 801, 802, 901, 902, 903, 999};
    // Indexed by layer, in step with the parameter names below.
    const std::vector<std::vector<int>> layers = {base, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2}};
    const char* parameters[] = {"BaseAnimations", "NoArmsAnimations", "NoHandsAnimations"};

    ManualClock clock;
    Scene scene;
    FrameLoop loop(scene, clock);
    auto& animator = scene.CreateObject("Avatar").AddComponent<Animator>();
    animator.runtimeAnimatorController = AvatarAnimatorAsset::Build();
    // The first step puts the animator into its start state before any parameter is changed.
    loop.Step();
    EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(0).name, "Overall_Generic 0");

    for (std::size_t layer = 0; layer < layers.size(); ++layer) {
        std::vector<std::string> names;
        for (const int id : layers[layer]) {
            animator.SetInteger(parameters[layer], id);
            clock.Advance(std::chrono::milliseconds(20));
            loop.Step();
            const auto info = animator.GetCurrentAnimatorStateInfo(static_cast<int>(layer));
            // A state without a length could never reach a threshold in normalized time.
            EXPECT_GT(info.length, 0.0f) << id;
            names.push_back(info.name);
        }
        // Each id reached a state of its own.
        std::vector<std::string> distinct = names;
        // std::unique finds only neighbouring duplicates, hence the sort. Two ids leading to the
        // same state would make it return an earlier end.
        std::sort(distinct.begin(), distinct.end());
        EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "layer " << layer;
        // Puts the layer back to its resting value, 1 on the base layer and 0 on the others,
        // before the next layer is tried.
        animator.SetInteger(parameters[layer], layer == 0 ? 1 : 0);
    }
    // The base layer has rested while the other two were tried, so this shows that Walk can be
    // reached again.
    animator.SetInteger("BaseAnimations", 999);
    clock.Advance(std::chrono::milliseconds(20));
    loop.Step();
    EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(0).name, "Walk");
}

TEST(AvatarAnimatorAssetTest, HooksAttachByStateName) {
    auto counter = std::make_shared<EnterCounter>();
    const auto asset = AvatarAnimatorAsset::Build({{0, AvatarAnimatorAsset::GenericStateName, counter}});
    const int generic = asset->FindState(0, "Overall_Generic 0");
    ASSERT_GE(generic, 0);
    EXPECT_EQ(asset->layers[0].states[static_cast<std::size_t>(generic)].behaviours.size(), 1u);
    // A hook that fits nowhere is refused while building: here an unknown state name, then a layer
    // number beyond the asset's three.
    EXPECT_THROW(AvatarAnimatorAsset::Build({{0, "NoSuchState", counter}}), std::invalid_argument);
    EXPECT_THROW(AvatarAnimatorAsset::Build({{5, "Walk", counter}}), std::invalid_argument);
}

TEST(AvatarAnimatorAssetTest, TheAvatarsHooksEndEveryAnimationThatEndsByItself) {
    const auto hooks = AvatarAnimatorAsset::StateHooks();
    EXPECT_NO_THROW(AvatarAnimatorAsset::Build(hooks)) << "every hook names a state of the asset";
    const auto asset = AvatarAnimatorAsset::Build();
    // What leaves each state: a threshold, "enter" for the immediate hand-back, "notify" for the
    // generic state's message, nothing for the states that others end.
    std::map<std::pair<std::size_t, std::string>, std::vector<std::string>> placed;
    for (const auto& hook : hooks) {
        std::string kind;
        if (auto* idle = dynamic_cast<GoToIdleState*>(hook.behaviour.get())) {
            // std::to_string writes six decimals, so a threshold of 0.9 becomes "0.900000", the
            // form the expectations below use.
            kind = std::to_string(idle->NormalizedTimeToGoTOIdle);
        } else if (dynamic_cast<ResetBackToGeneric*>(hook.behaviour.get()) != nullptr) {
            kind = "enter";
        } else if (dynamic_cast<NotifyOnGenericEnter*>(hook.behaviour.get()) != nullptr) {
            kind = "notify";
        }
        placed[{hook.layer, hook.state}].push_back(kind);
    }
    // Uses find because operator[] would insert an entry for a state without hooks.
    const auto on = [&](std::size_t layer, const std::string& state) {
        const auto found = placed.find({layer, state});
        return found == placed.end() ? std::vector<std::string>{} : found->second;
    };
    using Kinds = std::vector<std::string>;
    EXPECT_EQ(on(0, "Overall_Generic 0"), Kinds{"notify"});
    EXPECT_EQ(on(0, "HappyStandingHappy"), Kinds{"0.900000"});
    EXPECT_EQ(on(0, "FunnyLaughing"), Kinds{"0.900000"});
    EXPECT_EQ(on(0, "Idle_Stand_Looking"), Kinds{"1.000000"});
    // Normalized time counts passes, so 2 lets the dance play twice, while 1 is a single full pass
    // and 0.9 ends shortly before it.
    EXPECT_EQ(on(0, "Idle_AirDanceLongTimeNoInteraction"), Kinds{"2.000000"});
    EXPECT_EQ(on(0, "ConcernNotUsed"), Kinds{"enter"});
    EXPECT_EQ(on(0, "PreachyTalkInPlace"), Kinds{}) << "the end of speech ends it";
    EXPECT_EQ(on(0, "Walk"), Kinds{}) << "the walker ends it";
    EXPECT_EQ(on(1, "NodStraight"), Kinds{"0.900000"});
    EXPECT_EQ(on(1, "NoArms_None"), Kinds{});
    EXPECT_EQ(on(2, "BowFoward"), Kinds{"0.900000"});
    // Every state but the generic, talking, walking and empty-layer ones has a way back.
    for (std::size_t layer = 0; layer < asset->layers.size(); ++layer) {
        for (const auto& state : asset->layers[layer].states) {
            // The exceptions are recognised by name, so a new state that something else ends must
            // follow these name patterns or be added here.
            const bool leftByOthers = state.name == "Overall_Generic 0" || state.name == "Walk" ||
                                      state.name.starts_with("PreachyTalk") || state.name.ends_with("_None");
            const auto kinds = on(layer, state.name);
            const bool hasWayBack =
                std::any_of(kinds.begin(), kinds.end(), [](const std::string& kind) { return kind != "notify"; });
            // Unequal means exactly one of the two holds. A state with neither would never end,
            // and one with both would be cut short by its own hook. The generic state passes
            // because "notify" does not count as a way back.
            EXPECT_NE(hasWayBack, leftByOthers) << state.name;
        }
    }
}

TEST(AvatarAnimatorAssetTest, DancesCarryTheAvatarAwayAndTheGenericStateKeepsItStill) {
    const auto asset = AvatarAnimatorAsset::Build();
    const auto state = [&](const std::string& name) {
        return asset->layers[0].states[static_cast<std::size_t>(asset->FindState(0, name))];
    };
    // Degrees per second times length gives the turn of one pass, doubled for two. A dance of 8 s
    // at 3 degrees per second would turn 48 and pass. The absolute value allows either direction.
    for (const char* dance : {"Idle_SensualLongTimeNoInteraction", "Idle_AirDanceLongTimeNoInteraction",
                              "Idle_GracefulDanceLongTimeNoInteraction", "Idle_AerobicDanceLongTimeNoInteraction"}) {
        // Over its two passes a dance turns the avatar well past the walker's limit.
        EXPECT_GT(std::abs(state(dance).turnDegreesPerSecond) * 2.0f * state(dance).length, 40.0f) << dance;
    }
    // Exact comparison is right here, since these states must not move the avatar at all.
    for (const char* still : {"Overall_Generic 0", "Walk", "HappyStandingHappy"}) {
        EXPECT_EQ(state(still).driftPerSecond, Vector3{}) << still;
        EXPECT_EQ(state(still).turnDegreesPerSecond, 0.0f) << still;
    }
}

}  // namespace
}  // namespace companion
