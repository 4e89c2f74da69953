/*
 * Checks that a backdrop object is switched on and off together with the panel that carries
 * MaskControler, and that a destroyed backdrop causes no console output. The tests toggle or
 * destroy the two objects directly and look at the backdrop's state or at the log.
 */
#include "shell/MaskControler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/SceneObject.h"
#include "tests/shell/ShellScene.h"

namespace companion {
namespace {

using ::testing::IsEmpty;

class MaskControlerTest : public ::testing::Test {
protected:
    MaskControlerTest() {
        backdrop = &s.scene.CreateObject("MaskBackground");
        // Starts inactive, so the first frame has to switch it on for the follow test to pass.
        backdrop->SetActive(false);
        panel = &s.scene.CreateObject("Panel");
        mask = &panel->AddComponent<MaskControler>();
        mask->MaskBackground = backdrop;
    }

    test::ShellScene s;
    SceneObject* backdrop = nullptr;
    SceneObject* panel = nullptr;
    MaskControler* mask = nullptr;
};

TEST_F(MaskControlerTest, BackdropFollowsThePanel) {
    s.Frame();
    EXPECT_TRUE(backdrop->ActiveSelf());
    panel->SetActive(false);
    EXPECT_FALSE(backdrop->ActiveSelf());
    panel->SetActive(true);
    EXPECT_TRUE(backdrop->ActiveSelf());
}

TEST_F(MaskControlerTest, PanelDisabledAfterItsBackdropWasDestroyedFailsNothing) {
    s.Frame();
    s.scene.Destroy(*backdrop);
    // Destruction takes effect at the end of a frame, so this step is what really removes the
    // backdrop.
    s.Frame();
    ASSERT_EQ(s.scene.FindObject("MaskBackground"), nullptr) << "the backdrop is gone, nothing can draw it";

    // Disabling, enabling and destroying the panel each happen with the backdrop already gone.
    panel->SetActive(false);
    panel->SetActive(true);
    s.scene.Destroy(*panel);
    s.Frame();
    EXPECT_THAT(s.log.ConsoleLines(), IsEmpty());
}

TEST_F(MaskControlerTest, BackdropDestroyedInTheSameFrameIsLeftAlone) {
    s.Frame();
    s.scene.Destroy(*backdrop);
    panel->SetActive(false);  // the backdrop still exists until the end of the frame, but is going
    s.Frame();
    EXPECT_EQ(s.scene.FindObject("MaskBackground"), nullptr);
    EXPECT_THAT(s.log.ConsoleLines(), IsEmpty());
}

}  // namespace
}  // namespace companion
