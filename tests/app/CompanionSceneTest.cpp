/*
 * Builds the whole app scene on test doubles and checks how its parts hold together. Two tests
 * destroy objects while frames keep running and the speak button is pressed, to show that the
 * remaining parts cope with what is gone. The other two look objects up by path and check the
 * components and references placed on them. All of them share one fixture; only the destruction
 * test is repeated for each order.
 */
#include "app/CompanionScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/WizardSceneData.h"
#include "config/ConfigurationManager.h"
#include "conversation/ChatGenerator.h"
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
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"
#include "tests/app/AppSceneFixture.h"
#include "wizard/BotConfigurationMenuController.h"

namespace companion {
namespace {

enum class Order { AsBuilt, Reversed, AllAtOnce };

std::string OrderName(const ::testing::TestParamInfo<Order>& info) {
    // Indexed by the enum's value, so the names must stay in the order of Order. GoogleTest
    // appends them to the test names, which limits them to letters, digits and underscores.
    static const char* const names[] = {"AsBuilt", "Reversed", "AllAtOnce"};
    return names[static_cast<int>(info.param)];
}

class CompanionSceneTest : public ::testing::TestWithParam<Order> {
protected:
    // Declared before the app, so it captures the log while the scene is built and until it has
    // been torn down.
    LogCapture log;
    test::AppSceneFixture app;
};

// Every component of the app refers to others and subscribes to their events. Each root object in
// turn is destroyed while the rest of the app runs on: frames go on after each (the speak button is
// held and let go while it is there), what referred to the object finds it absent, and events still
// raised reach no one who is gone (AddressSanitizer watches the memory). AllAtOnce destroys every
// object in one frame, then runs frames.
TEST_P(CompanionSceneTest, ItsObjectsMayBeDestroyedInAnyOrderWhileTheSceneRunsOn) {
    Scene& scene = app.harness.GetScene();
    app.harness.Frames(3);
    // Weak references, so the list keeps no object alive and shows which ones have already gone
    // when their turn comes.
    std::vector<std::weak_ptr<SceneObject>> roots;
    for (SceneObject* root : scene.RootObjects()) roots.push_back(root->WeakSelf());
    // Guards against an almost empty scene, in which the loop below would pass without testing
    // much.
    ASSERT_GT(roots.size(), 10u);
    if (GetParam() == Order::Reversed) std::reverse(roots.begin(), roots.end());

    const auto holdSpeakButton = [&] {
        SceneObject* button = FindObjectByPath(scene, "Canvas/SpeakButton");
        auto* relay = button != nullptr ? button->GetComponent<PointerEventRelay>() : nullptr;
        // Once the canvas or the button has been destroyed there is nothing to press, and the
        // remaining rounds go on without it.
        if (relay == nullptr) return;
        relay->Raise(PointerEventType::PointerDown);
        app.harness.RunFor(0.3);
        // The button is looked up again because it could go during the 0.3 s of frames. The old
        // pointers are used only if the same object is still found at the path.
        if (FindObjectByPath(scene, "Canvas/SpeakButton") == button) relay->Raise(PointerEventType::PointerUp);
    };
    for (const auto& weak : roots) {
        // The lock keeps the object's memory valid for this round; objects that went along with an
        // earlier one are skipped.
        const auto root = weak.lock();
        if (!root || root->IsDestroyed()) continue;
        if (GetParam() != Order::AllAtOnce) holdSpeakButton();
        scene.Destroy(*root);
        // No frame runs between the destructions in this mode, so every root is destroyed before
        // any component gets another update.
        if (GetParam() == Order::AllAtOnce) continue;
        app.harness.RunFor(0.5);
    }
    // For AllAtOnce these are the first frames since the destruction began.
    app.harness.Frames(2);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

// One component that many others refer to goes mid-run: each of them reads it as absent at once
// and the app runs on without it.
TEST_F(CompanionSceneTest, AComponentDestroyedMidRunReadsAsAbsentToThoseThatReferToIt) {
    Scene& scene = app.harness.GetScene();
    app.harness.Frames(3);
    const CompanionScene& parts = *app.components;
    // Confirms that the references were set to begin with, so that the nulls below show a change.
    ASSERT_EQ(parts.SpeechToText->ConfigurationManager, parts.Configuration);
    ASSERT_EQ(parts.Wizard->ConfigurationManager, parts.Configuration);

    // Destroys the object that carries the component. The checks come before any further frame, so
    // the references must read as null immediately.
    scene.Destroy(parts.Configuration->GetObject());
    EXPECT_EQ(parts.SpeechToText->ConfigurationManager, nullptr);
    EXPECT_EQ(parts.TextToSpeech->ConfigurationManager, nullptr);
    EXPECT_EQ(parts.Wizard->ConfigurationManager, nullptr);
    EXPECT_EQ(parts.SpeechButton->ConfigurationManager, nullptr);
    EXPECT_EQ(parts.Chat->Configuration, nullptr);

    const double before = app.harness.GameTime();
    // The speak button itself is still there, so a press and release now runs its handlers without
    // a configuration.
    PointerEventRelay* relay = parts.SpeechButton->SpeakButtonEventTrigger();
    ASSERT_NE(relay, nullptr);
    relay->Raise(PointerEventType::PointerDown);
    app.harness.RunFor(0.5);
    relay->Raise(PointerEventType::PointerUp);
    app.harness.RunFor(1.0);
    // The two runs add up to 0.5 + 1.0 = 1.5 s, so game time must have moved on by at least that
    // much.
    EXPECT_GE(app.harness.GameTime(), before + 1.5);
    EXPECT_EQ(scene.FindObject("ConfigurationManager"), nullptr);
}

// The parameterized test runs once for each order. The TEST_F cases on the same fixture run once
// and must not call GetParam, which has a value only in TEST_P.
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

TEST_F(CompanionSceneTest, TheScreenUtilitiesSitOnTheObjectsTheyServe) {
    Scene& scene = app.harness.GetScene();
    // Throws instead of returning null, so a wrong path ends the test with that path in the
    // message rather than with a null dereference.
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
        // The one tinted image must be the button's own, not that of a child.
        EXPECT_EQ(tint->ColoredImages[0], find(path).GetComponent<Image>()) << path;
        EXPECT_TRUE(tint->ColoredTexts.empty()) << path << ": the key's label keeps its colour";
    }
    for (const char* path :
         {"BotConfigurationMenu/BotTraitsPage/Options", "BotConfigurationMenu/QuotedCelebrityPage/Options"}) {
        EXPECT_NE(find(path).GetComponent<GridLayoutAspectRationAdjuster>(), nullptr) << path;
    }

    // The prompt panel's mask comes and goes with the panel.
    SceneObject& mask = find("Canvas/ScriptedPromptScreen/Mask");
    // The controller sits on SceenRoot while the mask is its sibling, so the mask is reached
    // through a reference and not as a child.
    const auto* controler = find("Canvas/ScriptedPromptScreen/SceenRoot").GetComponent<MaskControler>();
    ASSERT_NE(controler, nullptr);
    EXPECT_EQ(controler->MaskBackground, &mask);
    // The mask's hidden starting state is checked after a frame has run; the clicks below must
    // switch it at once, with no frame in between.
    app.harness.Frame();
    EXPECT_FALSE(mask.ActiveSelf());
    ASSERT_TRUE(find("Canvas/ScriptedPromptScreen/ShowButton").GetComponent<Button>()->Click());
    EXPECT_TRUE(mask.ActiveSelf());
    ASSERT_TRUE(find("Canvas/ScriptedPromptScreen/SceenRoot/CloseButton").GetComponent<Button>()->Click());
    EXPECT_FALSE(mask.ActiveSelf());
}

}  // namespace
}  // namespace companion
