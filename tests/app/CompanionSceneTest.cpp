#include "app/CompanionScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/WizardSceneData.h"
#include "conversation/SpeechButton.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/log/Log.h"
#include "shell/ColorButtonChildren.h"
#include "shell/GridLayoutAspectRationAdjuster.h"
#include "shell/InputfieldSlideScreen.h"
#include "shell/MaskControler.h"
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
    for (const char* path : {"Canvas/SpeakButton", "Canvas/RecordingLabel", "Canvas/SpeechButtonNotification",
                             "Characters/Ava/CameraTarget", "LoginScreen/LoginButton",
                             "NoInternetConnectionScreen/RetryButton", "BotConfigurationMenuController"}) {
        EXPECT_NE(FindObjectByPath(scene, path), nullptr) << path;
    }
}

TEST_F(CompanionSceneTest, TheScreenUtilitiesSitOnTheObjectsTheyServe) {
    Scene& scene = app.harness.GetScene();
    const auto find = [&scene](const char* path) -> SceneObject& {
        SceneObject* object = FindObjectByPath(scene, path);
        if (object == nullptr) throw std::runtime_error(std::string("no object at ") + path);
        return *object;
    };
    for (const char* path : {"BotConfigurationMenu/PlayerNamePage/Input", "BotConfigurationMenu/BotNamePage/Input"}) {
        const auto* slide = find(path).GetComponent<InputfieldSlideScreen>();
        ASSERT_NE(slide, nullptr) << path;
        EXPECT_EQ(slide->MoveYAmount, WizardSceneData::NameFieldLift) << path;
    }
    for (const char* path : {"BotConfigurationMenu/NextButton", "MainScreen/EditSavedConfiguration",
                             "MainScreen/OpenMenuAtSelectQuotedCharacter"}) {
        const auto* tint = find(path).GetComponent<ColorButtonChildren>();
        ASSERT_NE(tint, nullptr) << path;
        ASSERT_EQ(tint->ColoredImages.size(), 1u) << path;
        EXPECT_EQ(tint->ColoredImages[0], find(path).GetComponent<Image>()) << path;
        EXPECT_TRUE(tint->ColoredTexts.empty()) << path << ": the key's label keeps its colour";
    }
    for (const char* path :
         {"BotConfigurationMenu/BotTraitsPage/Options", "BotConfigurationMenu/QuotedCelebrityPage/Options"}) {
        EXPECT_NE(find(path).GetComponent<GridLayoutAspectRationAdjuster>(), nullptr) << path;
    }

    // The prompt panel's mask comes and goes with the panel.
    SceneObject& mask = find("Canvas/ScriptedPromptScreen/Mask");
    const auto* controler = find("Canvas/ScriptedPromptScreen/SceenRoot").GetComponent<MaskControler>();
    ASSERT_NE(controler, nullptr);
    EXPECT_EQ(controler->MaskBackground, &mask);
    app.harness.Frame();
    EXPECT_FALSE(mask.ActiveSelf());
    ASSERT_TRUE(find("Canvas/ScriptedPromptScreen/ShowButton").GetComponent<Button>()->Click());
    EXPECT_TRUE(mask.ActiveSelf());
    ASSERT_TRUE(find("Canvas/ScriptedPromptScreen/SceenRoot/CloseButton").GetComponent<Button>()->Click());
    EXPECT_FALSE(mask.ActiveSelf());
}

}  // namespace
}  // namespace companion
