/*
 * Exercises the object tree of a scene: active state passed down through parents, reparenting,
 * component lookup, and messages to named handlers. The tests build small trees, change them, and
 * then check either the state directly or the lifecycle steps that Recorder components leave in
 * the fixture's journal. Where components must be awake, a frame or a scene load comes before the
 * change. The journal is then cleared, so it holds only what the change caused.
 */
#include "platform/engine/SceneObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log/Log.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace companion::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SceneObjectTest : public ::testing::Test, public EngineFixture {};

TEST_F(SceneObjectTest, ActiveInHierarchyNeedsEveryAncestorActive) {
    SceneObject& root = scene.CreateObject("Root");
    SceneObject& middle = root.CreateChild("Middle");
    SceneObject& leaf = middle.CreateChild("Leaf");
    struct Case {
        bool root, middle, leaf, leafInHierarchy;
    };
    // One row with everything on, then each level switched off alone. Every row sets all three
    // flags, so nothing carries over from the row before.
    for (const Case c : {Case{true, true, true, true}, Case{false, true, true, false}, Case{true, false, true, false},
                         Case{true, true, false, false}}) {
        root.SetActive(c.root);
        middle.SetActive(c.middle);
        leaf.SetActive(c.leaf);
        EXPECT_EQ(leaf.ActiveInHierarchy(), c.leafInHierarchy) << c.root << c.middle << c.leaf;
        // The object's own flag ignores its ancestors.
        EXPECT_EQ(leaf.ActiveSelf(), c.leaf);
    }
}

TEST_F(SceneObjectTest, DeactivatingAParentDisablesTheSubtreeAndReactivatingDoesNotWakeAgain) {
    SceneObject& parent = scene.CreateObject("Parent");
    parent.AddComponent<Recorder>(journal, "parent").recordFrameSteps = false;
    SceneObject& child = parent.CreateChild("Child");
    child.AddComponent<Recorder>(journal, "child").recordFrameSteps = false;
    SceneObject& offChild = parent.CreateChild("OffChild");
    // Switched off before the first frame, so its component has not woken by the time the parent
    // is toggled.
    offChild.SetActive(false);
    offChild.AddComponent<Recorder>(journal, "off");
    Frame();
    journal.clear();

    parent.SetActive(false);
    // The steps run inside SetActive, parent before child, with no frame in between.
    EXPECT_THAT(journal, ElementsAre("parent.OnDisable", "child.OnDisable"));
    journal.clear();
    parent.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("parent.OnEnable", "child.OnEnable"))
        << "no second Awake, and a child that is itself inactive stays asleep";
    Frame();
    // Start is checked after a further frame, so a start put off until the next frame would be
    // caught too.
    EXPECT_THAT(Only(journal, "Start"), IsEmpty());
}

TEST_F(SceneObjectTest, SetParentKeepsTheWorldPlacementOrTheLocalOne) {
    SceneObject& parent = scene.CreateObject("Parent");
    parent.GetTransform().SetPosition({10, 0, 0});
    parent.GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    parent.GetTransform().SetLocalScale({2, 2, 2});

    SceneObject& kept = scene.CreateObject("KeepsWorld");
    kept.GetTransform().SetPosition({1, 2, 3});
    // To stay put, the local values must be recomputed against the parent's placement. Under a
    // scale of 2 the local scale has to become 0.5, which gives the overall 2 * 0.5 = 1 checked
    // below.
    kept.SetParent(&parent, ParentMode::KeepWorld);
    const Vector3 world = kept.GetTransform().Position();
    EXPECT_NEAR(world.x, 1, 1e-5);
    EXPECT_NEAR(world.y, 2, 1e-5);
    EXPECT_NEAR(world.z, 3, 1e-5);
    EXPECT_NEAR(kept.GetTransform().LossyScale().x, 1, 1e-6);
    EXPECT_NEAR(Quaternion::Angle(kept.GetTransform().Rotation(), Quaternion::Identity()), 0, 1e-3);

    SceneObject& local = scene.CreateObject("KeepsLocal");
    // As long as the object is a root, its world position is also its local one, so (1, 0, 0) is
    // what KeepLocal carries over.
    local.GetTransform().SetPosition({1, 0, 0});
    local.SetParent(&parent, ParentMode::KeepLocal);
    const Vector3 moved = local.GetTransform().Position();
    // One unit along the parent's x axis, which the parent's turn points along -z, doubled by its scale.
    EXPECT_NEAR(moved.x, 10, 1e-5);
    EXPECT_NEAR(moved.z, -2, 1e-5);
    EXPECT_EQ(parent.Children().size(), 2u);
}

TEST_F(SceneObjectTest, SetParentRefusesCyclesForeignScenesAndDyingObjects) {
    SceneObject& root = scene.CreateObject("Root");
    SceneObject& child = root.CreateChild("Child");
    SceneObject& grandchild = child.CreateChild("Grandchild");
    // Would make the root a descendant of itself; being its own parent, as in the next line, is
    // the shortest such cycle.
    EXPECT_THROW(root.SetParent(&grandchild), std::invalid_argument);
    EXPECT_THROW(root.SetParent(&root), std::invalid_argument);
    Scene other;
    EXPECT_THROW(child.SetParent(&other.CreateObject("Foreign")), std::invalid_argument);
    SceneObject& doomed = scene.CreateObject("Doomed");
    scene.Destroy(doomed);
    // The object can still be referred to after Destroy but takes no more children. Since
    // invalid_argument derives from logic_error, this check would accept either type.
    EXPECT_THROW(child.SetParent(&doomed), std::logic_error);
    EXPECT_EQ(child.Parent(), &root) << "a refused move changes nothing";
    EXPECT_EQ(root.Parent(), nullptr);
}

TEST_F(SceneObjectTest, MovingUnderAnInactiveParentDisablesAndBackEnables) {
    SceneObject& inactive = scene.CreateObject("Inactive");
    inactive.SetActive(false);
    SceneObject& mover = scene.CreateObject("Mover");
    mover.AddComponent<Recorder>(journal, "mover").recordFrameSteps = false;
    Frame();
    journal.clear();
    // The mover's own active flag stays on throughout; it is disabled and enabled purely by where
    // it hangs. A null parent makes it a root again.
    mover.SetParent(&inactive);
    mover.SetParent(nullptr);
    EXPECT_THAT(journal, ElementsAre("mover.OnDisable", "mover.OnEnable"));
    EXPECT_THAT(scene.RootObjects(), ElementsAre(&inactive, &mover));
}

class Marker : public Component {};
// Adds nothing but the inherited constructors, so only its type can tell it from a plain Recorder.
class SpecialRecorder : public Recorder {
    using Recorder::Recorder;
};

TEST_F(SceneObjectTest, ComponentLookupsFindByTypeIncludingDerivedOnes) {
    SceneObject& root = scene.CreateObject("Root");
    auto& plain = root.AddComponent<Recorder>(journal, "plain");
    auto& special = root.AddComponent<SpecialRecorder>(journal, "special");
    SceneObject& child = root.CreateChild("Child");
    child.SetActive(false);
    auto& marker = child.AddComponent<Marker>();

    // A derived component matches too, so with two candidates the one added first is returned.
    EXPECT_EQ(root.GetComponent<Recorder>(), &plain);
    EXPECT_EQ(root.GetComponent<SpecialRecorder>(), &special);
    EXPECT_THAT(root.GetComponents<Recorder>(), ElementsAre(&plain, &special));
    EXPECT_EQ(root.GetComponent<Marker>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), &marker) << "inactive children are searched too";
    EXPECT_EQ(root.FindChild("Child"), &child);
    EXPECT_EQ(root.FindChild("Nobody"), nullptr);
    // The search of the scene reaches below the root objects and finds the child although it is
    // inactive.
    EXPECT_EQ(scene.FindObject("Child"), &child);
}

// Receives "EnteredGeneric" and counts it.
class Receiver : public Component {
public:
    int received = 0;
    std::string lastArgument;

protected:
    // Handlers are registered on waking, so a component that has not yet woken has none.
    void Awake() override {
        OnMessage("EnteredGeneric", [this] { ++received; });
        OnMessage("Named", [this](const std::any& argument) {
            // The cast needs exactly a std::string inside and throws for other types, a string
            // literal's pointer included, so the sender must build the string itself.
            lastArgument = argument.has_value() ? std::any_cast<std::string>(argument) : "(none)";
        });
    }
};

class ThrowingReceiver : public Component {
protected:
    void Awake() override {
        OnMessage("EnteredGeneric", [] { throw std::runtime_error("receiver failed"); });
    }
};

TEST_F(SceneObjectTest, SendMessageRunsTheNamedHandlerOfEveryActiveComponent) {
    LogCapture capture;
    SceneObject& avatar = scene.CreateObject("Avatar");
    auto& first = avatar.AddComponent<Receiver>();
    // Placed between two working receivers, so that its exception comes before the second one's
    // turn.
    avatar.AddComponent<ThrowingReceiver>();
    auto& second = avatar.AddComponent<Receiver>();
    auto& disabled = avatar.AddComponent<Receiver>();
    scene.Load();
    // Disabled only after the load has registered its handlers, so it is passed over for being
    // disabled and not for lacking a handler.
    disabled.SetEnabled(false);

    // The count is first, the throwing one and second; a handler that throws still counts as
    // reached.
    EXPECT_EQ(avatar.SendMessage("EnteredGeneric"), 3u);
    EXPECT_EQ(first.received, 1);
    EXPECT_EQ(second.received, 1) << "a throwing handler does not stop the others";
    EXPECT_EQ(disabled.received, 0);
    EXPECT_THAT(capture.ConsoleLines(LogLevel::Exception), ElementsAre("Unhandled error: receiver failed"));

    EXPECT_EQ(avatar.SendMessage("NoSuchMessage"), 0u) << "a missing receiver is no error";
    avatar.SendMessage("Named", std::string("idle"));
    EXPECT_EQ(first.lastArgument, "idle");
    // Without an argument the handler gets an empty std::any, which replaces the earlier "idle".
    avatar.SendMessage("Named");
    EXPECT_EQ(first.lastArgument, "(none)");

    avatar.SetActive(false);
    EXPECT_EQ(avatar.SendMessage("EnteredGeneric"), 0u) << "an inactive object receives nothing";
}

}  // namespace
}  // namespace companion::testing
