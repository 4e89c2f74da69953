/*
 * Checks that a Transform turns local position, rotation and scale into world values through its
 * parent, and world values back into local ones. The fixture gives the parent a position, a turn
 * and a scale at once, so a step left out or taken in the wrong order shows in the numbers. The
 * child is read and written through that parent, while several cases use a Transform of their own,
 * outside any scene, to look at rotation and movement alone.
 */
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include "platform/engine/Scene.h"
#include "tests/platform/engine/MathTestSupport.h"

namespace companion::testing {
namespace {

class TransformTest : public ::testing::Test {
protected:
    TransformTest() {
        Transform& p = parent.GetTransform();
        p.SetPosition({10, 0, 0});
        p.SetRotation(Quaternion::Euler(0, 90, 0));
        p.SetLocalScale({2, 2, 2});
    }
    // Members are built in this order, before the constructor body runs: the scene must exist
    // before it creates objects, and the child needs its parent. Both references point to objects
    // the scene holds.
    Scene scene;
    SceneObject& parent = scene.CreateObject("Parent");
    SceneObject& child = scene.CreateObject("Child", &parent);
};

TEST_F(TransformTest, WorldValuesComposeAlongTheParentChain) {
    Transform& t = child.GetTransform();
    t.SetLocalPosition({1, 0, 0});
    t.SetLocalRotation(Quaternion::Euler(0, 90, 0));
    // One unit along the parent's x, which its turn points along -z, doubled by its scale.
    EXPECT_TRUE(Near(t.Position(), {10, 0, -2}));
    EXPECT_TRUE(SameRotation(t.Rotation(), Quaternion::Euler(0, 180, 0)));
    EXPECT_TRUE(Near(t.LossyScale(), {2, 2, 2}));
    EXPECT_TRUE(Near(t.Forward(), Vector3::Back()));
    EXPECT_TRUE(Near(t.Right(), Vector3::Left()));
    EXPECT_TRUE(Near(t.Up(), Vector3::Up()));
    EXPECT_TRUE(Near(t.EulerAngles(), {0, 180, 0}, 1e-3f));

    // One more level: the unit along z is doubled to 2, the child's world turn of 180 points it
    // along -z, and it starts from the child at z = -2, which gives -4.
    SceneObject& grandchild = scene.CreateObject("Grandchild", &child);
    grandchild.GetTransform().SetLocalPosition({0, 0, 1});
    EXPECT_TRUE(Near(grandchild.GetTransform().Position(), {10, 0, -4}));
}

TEST_F(TransformTest, SettingWorldValuesSolvesForTheLocalOnes) {
    Transform& t = child.GetTransform();
    t.SetPosition({4, 6, 8});
    t.SetRotation(Quaternion::Euler(0, 30, 0));
    EXPECT_TRUE(Near(t.Position(), {4, 6, 8}, 1e-4f));
    EXPECT_TRUE(SameRotation(t.Rotation(), Quaternion::Euler(0, 30, 0)));
    // The parent already turns by 90, so the local turn that gives 30 in the world is 30 - 90 =
    // -60.
    EXPECT_TRUE(SameRotation(t.LocalRotation(), Quaternion::Euler(0, -60, 0)));
    // The offset from the parent is (-6, 6, 8). Turned back by 90 it becomes (-8, 6, -6), and
    // divided by the scale of 2 it is (-4, 3, -3).
    EXPECT_TRUE(Near(t.LocalPosition(), {-4, 3, -3}, 1e-4f)) << "(4-10, 6, 8) turned back by 90 and halved";
}

TEST_F(TransformTest, PointsAndDirectionsMapBothWays) {
    const Transform& p = parent.GetTransform();
    const Vector3 local{1, 2, 3};
    EXPECT_TRUE(Near(p.InverseTransformPoint(p.TransformPoint(local)), local, 1e-4f));
    EXPECT_TRUE(Near(p.TransformDirection(Vector3::Forward()), Vector3::Right())) << "directions ignore scale";
    EXPECT_TRUE(Near(p.InverseTransformDirection(Vector3::Right()), Vector3::Forward()));

    Transform flat;
    flat.SetLocalScale({1, 0, 1});
    const Vector3 back = flat.InverseTransformPoint({1, 5, 1});
    EXPECT_TRUE(Near(back, {1, 0, 1})) << "a flattened axis maps back to 0, not to infinity";
}

TEST_F(TransformTest, RotateAboutOwnAxesOrTheScenes) {
    Transform self;
    self.SetRotation(Quaternion::Euler(0, 90, 0));
    self.Rotate({90, 0, 0}, Space::Self);
    EXPECT_TRUE(Near(self.Forward(), Vector3::Down())) << "pitching about its own x, which faces -z";

    Transform world;
    world.SetRotation(Quaternion::Euler(0, 90, 0));
    world.Rotate({90, 0, 0}, Space::World);
    EXPECT_TRUE(Near(world.Forward(), Vector3::Right())) << "the scene's x is its forward: no change";

    Transform wheel;
    for (int i = 0; i < 4; ++i) wheel.Rotate({0, 0, 22.5f});
    EXPECT_TRUE(SameRotation(wheel.Rotation(), Quaternion::Euler(0, 0, 90)));
}

TEST_F(TransformTest, TranslateAndLookAt) {
    Transform t;
    t.SetRotation(Quaternion::Euler(0, 90, 0));
    t.Translate({0, 0, 2});
    EXPECT_TRUE(Near(t.Position(), {2, 0, 0})) << "forward in its own axes is the scene's right";
    t.Translate({0, 0, 2}, Space::World);
    EXPECT_TRUE(Near(t.Position(), {2, 0, 2}));

    t.LookAt({2, 0, -3});
    EXPECT_TRUE(Near(t.Forward(), Vector3::Back()));
    const Quaternion before = t.Rotation();
    // A point has no direction to itself, so the rotation must be kept as it was, which is why the
    // comparison is exact.
    t.LookAt(t.Position());
    EXPECT_EQ(t.Rotation(), before) << "looking at its own position changes nothing";
}

TEST_F(TransformTest, AStandaloneTransformHasNoParent) {
    Transform t;
    t.SetPosition({1, 2, 3});
    EXPECT_EQ(t.LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(t.Parent(), nullptr);
    EXPECT_EQ(t.Object(), nullptr);
    EXPECT_EQ(child.GetTransform().Parent(), &parent.GetTransform());
}

}  // namespace
}  // namespace companion::testing
