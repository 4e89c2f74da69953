/*
 * Checks that a frame is drawn when its picture changed and skipped when it did not, using a small
 * scene rendered into memory. Each test gets a fresh fixture, so counts from one never reach the
 * other. The tests pass in the clock themselves, so animation time moves only when they say so.
 */
#include "desktop/RedrawPolicy.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "avatar/AvatarAnimatorAsset.h"
#include "desktop/SceneCanvas.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"

namespace companion {
namespace {

// A canvas on SDL's software renderer, as the screenshots draw: the policy sees real frames.
class RedrawPolicyTest : public ::testing::Test {
protected:
    RedrawPolicyTest() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        canvas_.emplace(*renderer_);
        SceneObject& label = scene_.CreateObject("Label");
        RectTransform::Place(label, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 300.0f}, {800.0f, 120.0f});
        text_ = &label.AddComponent<RichTextLabel>();
        text_->text = "Hello";
        SceneObject& ava = scene_.CreateObject("Ava");
        ava.AddComponent<Animator>().runtimeAnimatorController = AvatarAnimatorAsset::Build();
        scene_.Load();
    }
    ~RedrawPolicyTest() override {
        // The canvas was built on the renderer, and the renderer draws into the surface, so they
        // go in that order.
        canvas_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    bool Frame(double clock) { return canvas_->RenderIfChanged(scene_, 540, 960, nullptr, clock, policy_); }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::optional<SceneCanvas> canvas_;
    Scene scene_;
    RichTextLabel* text_ = nullptr;
    RedrawPolicy policy_;
};

TEST_F(RedrawPolicyTest, OnlyAFrameThatShowsSomethingNewIsDrawn) {
    EXPECT_TRUE(Frame(10.0)) << "the first frame";
    EXPECT_FALSE(Frame(10.0)) << "the same picture again";
    // The clock stays at 10.0, so the new text is the only thing that can cause this redraw.
    text_->text = "Hello again";
    EXPECT_TRUE(Frame(10.0)) << "a label changed";
    EXPECT_FALSE(Frame(10.0));
    policy_.Invalidate();
    EXPECT_TRUE(Frame(10.0)) << "the window was uncovered";
    // Five frames in all: drawn, skipped, drawn, skipped, drawn.
    EXPECT_EQ(policy_.Drawn(), 3u);
    EXPECT_EQ(policy_.Skipped(), 2u);
}

TEST_F(RedrawPolicyTest, AnIdleMainScreenRedrawsAFewTimesASecond) {
    // Ten seconds at 60 frames a second: the avatar breathes and blinks, nothing else moves.
    for (int frame = 0; frame < 600; ++frame) Frame(20.0 + frame / 60.0);
    EXPECT_GT(policy_.Drawn(), 5u) << "it is alive";
    // A quarter of the 600 frames, or 15 a second on average over the ten seconds.
    EXPECT_LT(policy_.Drawn(), 150u) << "and mostly at rest";
}

}  // namespace
}  // namespace companion
