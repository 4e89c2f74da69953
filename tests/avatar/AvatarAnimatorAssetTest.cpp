#include "avatar/AvatarAnimatorAsset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"

namespace companion {
namespace {

class EnterCounter final : public StateMachineBehaviour {
public:
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { ++enters; }
    int enters = 0;
};

TEST(AvatarAnimatorAssetTest, EveryAnimationIdHasAStateOnItsLayer) {
    const std::vector<int> base = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  101, 102, 103, 104,
                                   105, 106, 107, 108, 109, 201, 202, 203, 301, 302, 303, 401, 402, 403,
                                   501, 601, 602, 603, 604, 701, 702, 801, 802, 901, 902, 903, 999};
    const std::vector<std::vector<int>> layers = {base, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2}};
    const char* parameters[] = {"BaseAnimations", "NoArmsAnimations", "NoHandsAnimations"};

    ManualClock clock;
    Scene scene;
    FrameLoop loop(scene, clock);
    auto& animator = scene.CreateObject("Avatar").AddComponent<Animator>();
    animator.runtimeAnimatorController = AvatarAnimatorAsset::Build();
    loop.Step();
    EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(0).name, "Overall_Generic 0");

    for (std::size_t layer = 0; layer < layers.size(); ++layer) {
        std::vector<std::string> names;
        for (const int id : layers[layer]) {
            animator.SetInteger(parameters[layer], id);
            clock.Advance(std::chrono::milliseconds(20));
            loop.Step();
            const auto info = animator.GetCurrentAnimatorStateInfo(static_cast<int>(layer));
            EXPECT_GT(info.length, 0.0f) << id;
            names.push_back(info.name);
        }
        // Each id reached a state of its own.
        std::vector<std::string> distinct = names;
        std::sort(distinct.begin(), distinct.end());
        EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "layer " << layer;
        animator.SetInteger(parameters[layer], layer == 0 ? 1 : 0);
    }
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
    EXPECT_THROW(AvatarAnimatorAsset::Build({{0, "NoSuchState", counter}}), std::invalid_argument);
    EXPECT_THROW(AvatarAnimatorAsset::Build({{5, "Walk", counter}}), std::invalid_argument);
}

}  // namespace
}  // namespace companion
