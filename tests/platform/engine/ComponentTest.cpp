/*
 * Pins down which lifecycle steps a component receives as it is enabled and disabled, what it can
 * reach once attached to a scene, and how weak references to it behave. Recorders write their
 * steps to the fixture's journal, which is cleared between phases so that an exact list covers
 * only what came after. Frames are run by hand on the test thread, 10 ms each by default.
 */
#include "platform/engine/Component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/log/Log.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace companion::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ComponentTest : public ::testing::Test, public EngineFixture {};

TEST_F(ComponentTest, EnabledFlagSwitchesTheComponentOnAndOff) {
    auto& recorder = scene.CreateObject("Object").AddComponent<Recorder>(journal, "c");
    recorder.recordFrameSteps = true;
    Frame();
    journal.clear();

    recorder.SetEnabled(false);
    EXPECT_FALSE(recorder.IsActiveAndEnabled());
    Frame();
    recorder.SetEnabled(true);
    // Enabling twice checks that a call which changes nothing gives no second OnEnable.
    recorder.SetEnabled(true);
    EXPECT_THAT(journal, ElementsAre("c.OnDisable", "c.OnEnable")) << "no steps while disabled, no repeats";
    journal.clear();
    Frame();
    EXPECT_THAT(Only(journal, "Start"), IsEmpty()) << "Start happens once in a component's life";
    // Filtered by step, so a fixed step that happens to fall due in this frame does not matter.
    EXPECT_THAT(Only(journal, "Update"), ElementsAre("c.Update"));
}

TEST_F(ComponentTest, DisabledBeforeItsFirstFrameStartsWhenFirstEnabled) {
    auto& recorder = scene.CreateObject("Object").AddComponent<Recorder>(journal, "c");
    recorder.SetEnabled(false);
    Frames(2);
    EXPECT_THAT(journal, ElementsAre("c.Awake")) << "a disabled component wakes but is not enabled or started";
    journal.clear();
    recorder.SetEnabled(true);
    Frame();
    // No FixedUpdate is expected: the 20 ms step fell due in the second 10 ms frame, while the
    // component was disabled, so this third frame has only 10 ms owed.
    EXPECT_THAT(journal, ElementsAre("c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"));
}

TEST_F(ComponentTest, SceneAccessIsRefusedBeforeTheComponentIsAttached) {
    // Built directly, not through AddComponent, so it belongs to no object or scene.
    Recorder loose(journal, "loose");
    EXPECT_THROW(loose.GetObject(), std::logic_error);
    EXPECT_THROW(loose.GetTime(), std::logic_error);
    auto& attached = scene.CreateObject("Home").AddComponent<Recorder>(journal, "home");
    EXPECT_EQ(attached.GetObject().Name(), "Home");
    // Addresses are compared to show that the component hands out the very objects of its scene
    // object and scene, not copies.
    EXPECT_EQ(&attached.GetTransform(), &attached.GetObject().GetTransform());
    EXPECT_EQ(&attached.GetTime(), &scene.GetTime());
    EXPECT_EQ(&attached.GetInput(), &scene.GetInput());
    EXPECT_EQ(&attached.GetScreen(), &scene.GetScreen());
}

// Posts work from a worker thread back to the main thread the way components are meant to: with a
// weak reference that the main thread checks.
class Poster : public Component {
public:
    int applied = 0;
    void PostFromWorker() {
        // The weak reference is taken on the calling thread, before the worker exists; the worker
        // only passes it on, and it is locked when the main thread runs the posted call.
        std::weak_ptr<Poster> weak = WeakSelf<Poster>();
        std::thread worker([weak] {
            MainThread::Post([weak] {
                if (auto self = weak.lock()) ++self->applied;
            });
        });
        // Joining ensures the call is already queued on return, so the next frame is sure to find
        // it.
        worker.join();
    }
};

TEST_F(ComponentTest, WorkPostedWithAWeakReferenceDoesNothingOnceTheComponentIsGone) {
    SceneObject& object = scene.CreateObject("Object");
    auto& poster = object.AddComponent<Poster>();
    Frame();
    poster.PostFromWorker();
    Frame();
    EXPECT_EQ(poster.applied, 1);

    poster.PostFromWorker();
    // Taken before the destruction, because the poster reference must not be used afterwards.
    std::weak_ptr<Poster> watch = poster.WeakSelf<Poster>();
    scene.Destroy(object);
    // Destroys the component without running a frame, so the posted call is still queued when its
    // target is gone.
    scene.FlushDestroyed();
    EXPECT_TRUE(watch.expired());
    Frame();  // drains the work posted for the destroyed component
    EXPECT_EQ(MainThread::Pending(), 0u);
}

TEST_F(ComponentTest, WeakSelfOfTheWrongTypeIsEmpty) {
    auto& poster = scene.CreateObject("Object").AddComponent<Poster>();
    // A type that does not match gives an empty reference instead of an error, while a base type
    // still works.
    EXPECT_TRUE(poster.WeakSelf<Recorder>().expired());
    EXPECT_FALSE(poster.WeakSelf<Component>().expired());
}

}  // namespace
}  // namespace companion::testing
