#pragma once
// Shared pieces of the engine tests: a scene driven by a manual clock, and a component that writes
// every lifecycle step it receives to a shared journal ("name.Step").

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/MainThread.h"
#include "platform/engine/Component.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "tests/support/SceneHarness.h"

namespace companion::testing {

using Journal = std::vector<std::string>;

class Recorder : public Component {
public:
    Recorder(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}

    bool recordFrameSteps = true;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override {
        if (recordFrameSteps) Note("FixedUpdate");
    }
    void Update() override {
        if (recordFrameSteps) Note("Update");
    }
    void LateUpdate() override {
        if (recordFrameSteps) Note("LateUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnApplicationFocus(bool focused) override { Note(focused ? "Focus" : "Blur"); }
    void OnApplicationQuit() override { Note("Quit"); }

    void Note(const std::string& step) { journal_.push_back(name_ + "." + step); }

private:
    Journal& journal_;
    std::string name_;
};

// The shared scene harness, with the journal of the recorders; Frame(delta) advances the clock and
// runs one frame.
struct EngineFixture {
    void Frame(std::chrono::nanoseconds delta = std::chrono::milliseconds(10)) {
        clock.Advance(delta);
        loop.Step();
    }
    void Frames(int count, std::chrono::nanoseconds delta = std::chrono::milliseconds(10)) {
        for (int i = 0; i < count; ++i) Frame(delta);
    }

    // Declared first so it outlives the scene, whose destruction still writes to it.
    Journal journal;
    test::SceneHarness harness;
    ManualClock& clock = harness.Clock();
    Scene& scene = harness.GetScene();
    FrameLoop& loop = harness.Loop();
};

// Only the journal entries of one kind of step, in order.
inline Journal Only(const Journal& journal, const std::string& step) {
    Journal matching;
    for (const std::string& entry : journal) {
        if (entry.ends_with("." + step)) matching.push_back(entry);
    }
    return matching;
}

}  // namespace companion::testing
