/*
 * Checks that a label shows the text for the profile's language, whether the profile was set
 * before the label started or changes later, and falls back to English when the profile names no
 * language.
 */
#include "conversation/LocalizedLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "tests/doubles/FakeHttpClient.h"

namespace companion {
namespace {

TEST(LocalizedLabelTest, FollowsTheProfilesLanguageFromTheStartAndOnEveryChange) {
    MainThread::BindCurrentThread();
    FakeHttpClient backend;
    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    auto& configuration = scene.CreateObject("Configuration").AddComponent<ConfigurationManager>(backend);
    const auto setLanguage = [&](std::optional<std::string> language) {
        auto profile = std::make_shared<PlayerBotConfiguration>();
        profile->Language = std::move(language);
        configuration.SetPlayerBotConfiguration(profile);
    };
    // Set before the first frame starts the label, so there is no later change to react to: the
    // label must read the current profile itself.
    setLanguage("Español");
    SceneObject& hint = scene.CreateObject("Hint");
    auto& label = hint.AddComponent<RichTextLabel>();
    auto& localized = hint.AddComponent<LocalizedLabel>();
    localized.ConfigurationManager = &configuration;
    localized.Label = &label;
    localized.Texts = {{"English", "Warm-up questions"}, {"Română", "Întrebări"}, {"Español", "Preguntas"}};
    loop.Step();
    EXPECT_EQ(label.text, "Preguntas") << "a profile loaded before the label started";

    // No frame runs from here on, so the text has to change within the call that sets the profile.
    setLanguage("Română");
    EXPECT_EQ(label.text, "Întrebări");
    setLanguage(std::nullopt);
    EXPECT_EQ(label.text, "Warm-up questions");
    // The main-thread queue is static and outlives this test; clearing it keeps leftover work out
    // of the next one.
    MainThread::Clear();
}

}  // namespace
}  // namespace companion
