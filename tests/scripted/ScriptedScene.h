#pragma once
// The spoken-turn scene (real conversation controller, speak button, recognition and voice over
// the engine doubles) with the scripted conversation controller wired into it as the app wires it,
// the wizard double in front, and a settings store of its own. Every scripted line handed to
// synthesis is kept with its game time, and so is every end of the companion's speech.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/async/MainThread.h"
#include "platform/engine/Settings.h"
#include "scripted/ScriptedConversationsController.h"
#include "scripted/ScriptedUtterance.h"
#include "tests/conversation/TurnScene.h"
#include "tests/support/FakeSetupMenu.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::scripted_test {

// Built before the scene and destroyed after it, as the components hold them.
struct ScriptedDoubles {
    // The settings store belongs to the main thread, so the test's thread is made it first.
    struct MainThreadBinding {
        MainThreadBinding() { MainThread::BindCurrentThread(); }
    } binding;
    TemporaryDirectory directory;
    Settings settings{directory.Path()};
    test::FakeSetupMenu menu;
};

class ScriptedScene : protected ScriptedDoubles, public turn_test::TurnScene {
public:
    using ScriptedDoubles::menu;
    using ScriptedDoubles::settings;

    ScriptedScene() {
        scripted = &scene.CreateObject("ScriptedConversationsController")
                        .AddComponent<ScriptedConversationsController>(settings);
        scripted->ConversationController = controller;
        scripted->ConfigurationManager = configuration;
        scripted->TextToSpeech = textToSpeech;
        scripted->SpeakButton = speakButton;
        scripted->StartAppMenuController = &menu;
        scripted->SeedRandom(20240715);
        lineSubscription =
            scripted->OnScriptedLine.Subscribe([this](const ScriptedUtterance& line) { lines.push_back(line); });
        stopSubscription =
            textToSpeech->OnPlayingSoundStopped.Subscribe([this] { speechEnds.push_back(scene.GetTime().GameTime()); });
    }

    double Now() { return scene.GetTime().GameTime(); }
    // Frames of `step` seconds until the condition holds or `limit` seconds have passed.
    bool RunUntil(const std::function<bool()>& condition, double limit, double step = 0.02) {
        for (double passed = 0.0; passed < limit; passed += step) {
            if (condition()) return true;
            Frame(step);
        }
        return condition();
    }
    // Runs until the companion has finished speaking the last line, and returns when it ended.
    double RunUntilSilent(double limit = 10.0) {
        const std::size_t ends = speechEnds.size();
        EXPECT_TRUE(RunUntil(
            [&] {
                return speechEnds.size() > ends && textToSpeech->TextToSpeachState() == TextToSpeachState::NotStarted;
            },
            limit))
            << "the companion did not stop speaking";
        return speechEnds.empty() ? 0.0 : speechEnds.back();
    }
    // Runs until one more scripted line went to synthesis.
    bool RunUntilNextLine(double limit, double step = 0.02) {
        const std::size_t count = lines.size();
        return RunUntil([&] { return lines.size() > count; }, limit, step);
    }

    ScriptedConversationsController* scripted = nullptr;
    std::vector<ScriptedUtterance> lines;
    std::vector<double> speechEnds;
    Subscription lineSubscription;
    Subscription stopSubscription;
};

}  // namespace companion::scripted_test
