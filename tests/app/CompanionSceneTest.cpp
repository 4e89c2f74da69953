#include "app/CompanionScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversation/SpeechButton.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/log/Log.h"
#include "tests/app/AppSceneFixture.h"

namespace companion {
namespace {

enum class Order { AsBuilt, Reversed, AllAtOnce };

std::string OrderName(const ::testing::TestParamInfo<Order>& info) {
    static const char* const names[] = {"AsBuilt", "Reversed", "AllAtOnce"};
    return names[static_cast<int>(info.param)];
}

class CompanionSceneTest : public ::testing::TestWithParam<Order> {
protected:
    LogCapture log;
    test::AppSceneFixture app;
};

// Every component of the app subscribes to others; whichever goes first, the rest are disabled and
// destroyed after it and the events they still raise reach no one who is gone (AddressSanitizer
// watches the memory). Each object is torn down on its own, in the order given; frames run only
// once all are gone: a scene reference (a plain pointer, as a scene's references are) to a
// destroyed object is not cleared, so the app never runs frames with half of its scene destroyed.
TEST_P(CompanionSceneTest, ItsObjectsMayBeDestroyedInAnyOrderWhileTheSceneRuns) {
    Scene& scene = app.harness.GetScene();
    app.harness.Frames(3);
    std::vector<SceneObject*> roots = scene.RootObjects();
    ASSERT_GT(roots.size(), 10u);
    if (GetParam() == Order::Reversed) std::reverse(roots.begin(), roots.end());

    PointerEventRelay* relay = app.components->SpeechButton->SpeakButtonEventTrigger();
    ASSERT_NE(relay, nullptr);
    relay->Raise(PointerEventType::PointerDown);
    app.harness.RunFor(0.5);
    relay->Raise(PointerEventType::PointerUp);
    app.harness.RunFor(0.5);
    for (SceneObject* root : roots) {
        scene.Destroy(*root);
        if (GetParam() == Order::AllAtOnce) continue;
        scene.FlushDestroyed();
    }
    app.harness.Frames(2);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Orders, CompanionSceneTest,
                         ::testing::Values(Order::AsBuilt, Order::Reversed, Order::AllAtOnce), OrderName);

TEST_F(CompanionSceneTest, ItsObjectsAreFoundByTheirPaths) {
    const Scene& scene = app.harness.GetScene();
    for (const char* path :
         {"Canvas/SpeakButton", "Canvas/RecordingLabel", "Canvas/SpeechButtonNotification",
          "Characters/Ava/CameraTarget", "LoginScreen/LoginButton", "NoInternetConnectionScreen/RetryButton",
          "BotConfigurationMenuController", "Canvas/Conversation/Heard", "Canvas/Conversation/Answer",
          "Canvas/Conversation/Thinking", "Canvas/Conversation/Input", "Canvas/Conversation/Send",
          "Canvas/ChatLogButton", "Canvas/ChatLog/Back", "BotConfigurationMenu/LanguagePage/SpeechInputNotice"}) {
        EXPECT_NE(FindObjectByPath(scene, path), nullptr) << path;
    }
    // The chat log lies over every other panel of the main screen: it is the canvas's last child.
    const SceneObject* canvas = FindObjectByPath(scene, "Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->Children().back()->Name(), "ChatLog");
}

}  // namespace
}  // namespace companion
