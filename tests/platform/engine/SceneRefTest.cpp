#include "platform/engine/SceneRef.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/engine/SceneObject.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace companion {
namespace {

using testing::EngineFixture;

// What another component sees of a target: an interface, as the wizard is seen through SetupMenu.
class Greeter {
public:
    virtual ~Greeter() = default;
    virtual int Greet() = 0;
};

class Target : public Component, public Greeter {
public:
    int Greet() override { return ++greetings; }
    int greetings = 0;
};

// A plain double behind the same interface, outside any scene.
class FakeGreeter : public Greeter {
public:
    int Greet() override { return 7; }
};

// Holds references as the app's components do, and uses them every frame.
class Holder : public Component {
public:
    SceneRef<Target> target;
    SceneRef<Greeter> greeter;
    SceneRef<SceneObject> panel;
    int greeted = 0;
    int panelSeen = 0;

protected:
    void Update() override {
        if (target != nullptr) target->Greet();
        if (greeter) greeted += greeter->Greet();
        if (panel != nullptr && panel->ActiveSelf()) ++panelSeen;
    }
};

struct SceneRefTest : ::testing::Test {
    SceneRefTest() {
        SceneObject& targets = fixture.scene.CreateObject("Targets");
        target = &targets.CreateChild("Target").AddComponent<Target>();
        panel = &targets.CreateChild("Panel");
        holder = &fixture.scene.CreateObject("Holder").AddComponent<Holder>();
        holder->target = target;
        holder->greeter = target;
        holder->panel = panel;
        fixture.Frame();
    }

    EngineFixture fixture;
    Target* target = nullptr;
    SceneObject* panel = nullptr;
    Holder* holder = nullptr;
};

TEST_F(SceneRefTest, ReadsAsAbsentFromTheDestroyRequestOnAndTheHolderRunsOn) {
    EXPECT_EQ(holder->target, target);
    EXPECT_EQ(holder->greeter.Get(), static_cast<Greeter*>(target));
    EXPECT_EQ(target->greetings, 2) << "both references reach it";
    const SceneRef<Target> copy = holder->target;

    fixture.scene.Destroy(*target);
    // Absent at once, though the component lives until the end of the frame.
    EXPECT_EQ(holder->target, nullptr);
    EXPECT_FALSE(holder->greeter);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_THROW(copy->Greet(), MissingSceneReferenceError);
    EXPECT_NE(holder->panel, nullptr) << "its sibling is untouched";

    fixture.Frames(3);
    EXPECT_EQ(holder->target, nullptr);
    EXPECT_EQ(holder->panelSeen, 4);

    // The object as a whole: its subtree goes, components and objects alike.
    SceneObject& targets = *fixture.scene.FindObject("Targets");
    Target& second = targets.CreateChild("Second").AddComponent<Target>();
    holder->target = &second;
    fixture.Frame();
    EXPECT_EQ(second.greetings, 1);
    fixture.scene.Destroy(targets);
    EXPECT_EQ(holder->target, nullptr);
    EXPECT_EQ(holder->panel, nullptr);
    fixture.Frames(3);
    EXPECT_EQ(holder->panelSeen, 5);
    EXPECT_EQ(fixture.scene.FindObject("Targets"), nullptr);
}

TEST_F(SceneRefTest, ATargetOutsideAnySceneIsThePointerItWasGiven) {
    FakeGreeter fake;
    holder->greeter = &fake;
    const int before = holder->greeted;
    fixture.Frame();
    EXPECT_EQ(holder->greeted, before + 7);
    EXPECT_EQ(holder->greeter, &fake);

    holder->greeter = nullptr;
    EXPECT_EQ(holder->greeter, nullptr);
    EXPECT_THROW((void)*holder->greeter, MissingSceneReferenceError);
    // A reference to a base reaches the same target as the derived one.
    const SceneRef<Component> asComponent = holder->target;
    EXPECT_EQ(asComponent.Get(), static_cast<Component*>(target));
}

// A worker thread's call through a reference keeps its target alive to the end of the call, even
// when the main thread destroys and frees the object meanwhile; later calls find it absent. The
// gate the call waits at belongs to the test, so nothing of the component is touched once it goes.
struct Gate {
    std::promise<void> entered;
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> calling{false};
    bool destroyedDuringCall = false;

    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

class Slow : public Component {
public:
    explicit Slow(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    ~Slow() override { gate_->destroyedDuringCall = gate_->calling.load(); }
    void Wait() {
        gate_->calling = true;
        gate_->entered.set_value();
        std::unique_lock lock(gate_->mutex);
        gate_->opened.wait_for(lock, std::chrono::seconds(10), [this] { return gate_->open; });
        gate_->calling = false;
    }

private:
    std::shared_ptr<Gate> gate_;
};

TEST_F(SceneRefTest, ACallFromAnotherThreadKeepsItsTargetToTheEndOfTheCall) {
    const auto gate = std::make_shared<Gate>();
    const SceneRef<Slow> ref = &fixture.scene.CreateObject("Slow").AddComponent<Slow>(gate);
    auto entered = gate->entered.get_future();
    std::thread worker([&ref] { ref->Wait(); });
    const bool began = entered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (began) {
        fixture.scene.Destroy(*fixture.scene.FindObject("Slow"));
        fixture.scene.FlushDestroyed();
        EXPECT_EQ(ref.Get(), nullptr);
    }
    gate->Open();
    worker.join();
    ASSERT_TRUE(began) << "the worker's call never began";
    EXPECT_FALSE(gate->destroyedDuringCall) << "the component was freed while its call ran";
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(fixture.scene.ObjectCount(), 4u);
}

}  // namespace
}  // namespace companion
