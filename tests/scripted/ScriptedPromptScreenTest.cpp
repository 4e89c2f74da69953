/*
 * Drives the prompt panel through its two buttons in a small scene stepped by a manual clock. The
 * show button sits outside the panel while the close button and the text field are inside it, so
 * hiding the panel also makes its close button unclickable.
 */
#include "scripted/ScriptedPromptScreen.h"

#include <gtest/gtest.h>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"

namespace companion {
namespace {

TEST(ScriptedPromptScreenTest, TheShowButtonOpensThePanelAndItsCloseButtonClosesIt) {
    ManualClock clock;
    Scene scene;
    FrameLoop loop(scene, clock);
    SceneObject& holder = scene.CreateObject("ScriptedPromptScreen");
    auto& screen = holder.AddComponent<ScriptedPromptScreen>();
    auto& show = holder.CreateChild("ShowButton").AddComponent<Button>();
    SceneObject& root = holder.CreateChild("SceenRoot");
    auto& description = root.CreateChild("BotDescription").AddComponent<InputField>();
    auto& close = root.CreateChild("CloseButton").AddComponent<Button>();
    // The panel starts hidden, so the first click on the show button has a visible effect. The
    // screen's pointers are filled before the first step, when its frame code first runs.
    root.SetActive(false);
    screen.ShowButton = &show;
    screen.CloseButton = &close;
    screen.SceenRoot = &root;
    screen.BotDescription = &description;
    loop.Step();

    EXPECT_TRUE(show.Click());
    EXPECT_TRUE(root.ActiveSelf());
    description.SetTextFromUser("A cheerful friend.");
    EXPECT_TRUE(close.Click());
    EXPECT_FALSE(root.ActiveSelf());
    EXPECT_FALSE(close.Click()) << "the close button hides with its panel";
    EXPECT_TRUE(show.Click());
    EXPECT_TRUE(root.ActiveSelf());
    EXPECT_EQ(description.text, "A cheerful friend.") << "what the user typed stays";
}

}  // namespace
}  // namespace companion
