#include "desktop/AvatarPainter.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace companion {
namespace {

class AvatarPainterTest : public ::testing::Test {
protected:
    // A frame of a context of its own: the draw lists' shared data (circle tessellation) is set up
    // by NewFrame.
    AvatarPainterTest() : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.Fonts->AddFontDefault();
        io.Fonts->Build();
        io.DisplaySize = {540.0f, 960.0f};
        ImGui::NewFrame();
    }
    ~AvatarPainterTest() override {
        ImGui::EndFrame();
        ImGui::DestroyContext(context_);
    }

    // The draw list's vertices of one picture, as bytes.
    std::string Picture(const AvatarPose& pose) {
        ImDrawList list(ImGui::GetDrawListSharedData());
        list._ResetForNewFrame();
        list.PushClipRect({0, 0}, {540, 960});
        AvatarPainter::Draw(list, 270.0f, 610.0f, 440.0f, pose);
        return std::string(reinterpret_cast<const char*>(list.VtxBuffer.Data),
                           static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    }

    static AvatarPose Resting(double clock) {
        AvatarPose pose;
        pose.character = "Ava";
        pose.baseState = "Overall_Generic 0";
        pose.baseSeconds = static_cast<float>(clock);
        pose.clockSeconds = clock;
        return pose;
    }

private:
    ImGuiContext* context_;
};

TEST_F(AvatarPainterTest, EachFeelingDrawsADifferentFace) {
    // A moment without a blink, so that only the feeling differs.
    double calm = 0.0;
    while (AvatarPainter::Blink(calm, "Ava") > 0.0f) calm += 0.05;
    std::set<std::string> pictures;
    for (int feeling = 0; feeling <= 12; ++feeling) {
        AvatarPose pose = Resting(calm);
        pose.feeling = feeling;
        pose.feelingWeight = 1.0f;
        pictures.insert(Picture(pose));
    }
    EXPECT_EQ(pictures.size(), 13u);
    // With no weight the feeling does not show.
    AvatarPose none = Resting(calm);
    none.feeling = 0;
    EXPECT_EQ(Picture(none), Picture(Resting(calm)));
}

TEST_F(AvatarPainterTest, TheMouthTakesEachLipSyncShape) {
    std::set<std::string> pictures;
    for (int shape = 0; shape <= 3; ++shape) {
        AvatarPose pose = Resting(0.5);
        pose.mouthShape = shape;
        pictures.insert(Picture(pose));
    }
    EXPECT_EQ(pictures.size(), 4u);
}

TEST_F(AvatarPainterTest, AtRestMostFramesDrawTheSamePicture) {
    // Ten seconds at 60 frames a second: breathing moves by whole pixels, so the picture changes
    // only now and then (and for the blinks), which is when the window redraws.
    int changes = 0;
    std::string last = Picture(Resting(100.0));
    for (int frame = 1; frame <= 600; ++frame) {
        std::string now = Picture(Resting(100.0 + frame / 60.0));
        if (now != last) ++changes;
        last = std::move(now);
    }
    EXPECT_GT(changes, 0) << "it breathes and blinks";
    EXPECT_LT(changes, 150) << "a quarter of the frames at most";
}

TEST_F(AvatarPainterTest, BlinksComeAtIrregularIntervals) {
    std::vector<double> starts;
    bool closed = false;
    for (double t = 0.0; t < 120.0; t += 0.01) {
        const bool now = AvatarPainter::Blink(t, "Emma") > 0.0f;
        if (now && !closed) starts.push_back(t);
        closed = now;
    }
    ASSERT_GT(starts.size(), 20u);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < starts.size(); ++i) gaps.push_back(starts[i] - starts[i - 1]);
    const auto [shortest, longest] = std::minmax_element(gaps.begin(), gaps.end());
    EXPECT_LT(*shortest, 1.0) << "now and then a double blink";
    EXPECT_GT(*longest, 5.0);
    // Two characters do not blink in step.
    int together = 0;
    for (double t = 0.0; t < 120.0; t += 0.01)
        together += AvatarPainter::Blink(t, "Emma") > 0.0f && AvatarPainter::Blink(t, "Brian") > 0.0f;
    EXPECT_LT(together, 30);
}

TEST_F(AvatarPainterTest, TheEyesFollowThePointerNowAndThen) {
    int attentive = 0;
    for (double t = 0.0; t < 120.0; t += 0.1) attentive += AvatarPainter::Attention(t, "Ava") > 0.5f;
    EXPECT_GT(attentive, 100) << "some of the time";
    EXPECT_LT(attentive, 900) << "not all of the time";
    double watching = 0.0;
    while (AvatarPainter::Attention(watching, "Ava") < 1.0f || AvatarPainter::Blink(watching, "Ava") > 0.0f)
        watching += 0.05;
    AvatarPose left = Resting(watching), right = Resting(watching);
    left.pointerKnown = right.pointerKnown = true;
    left.pointerX = 0.0f, right.pointerX = 540.0f;
    left.pointerY = right.pointerY = 300.0f;
    EXPECT_NE(Picture(left), Picture(right));
}

}  // namespace
}  // namespace companion
