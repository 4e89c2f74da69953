/*
 * Checks MoveTowardsTarget, which walks an avatar back to its place and turns it to face a viewer.
 * The scene set-up leaves the avatar at rest in the pose a walk should end in, and each test then
 * disturbs position, facing or animation and steps frames. Results are read from IsMoving and from
 * BaseAnimations, which is 999 during a walk and 1 at rest. Setting a speed to zero or to a full
 * turn per frame isolates one rule at a time, before one test runs a whole walk.
 */
#include "avatar/MoveTowardsTarget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "avatar/AvatarAnimatorAsset.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"

namespace companion {
namespace {

// Seconds per step, unless a test passes its own.
constexpr double Frame = 0.05;

// An avatar with the real animator asset, its place at the origin and the viewer straight ahead of
// the place along -z, so the direction to the viewer is (0, 0, -1) anywhere on the z axis.
struct Rig {
    Rig() {
        place = &scene.CreateObject("Place").GetTransform();
        viewer = &scene.CreateObject("Viewer").GetTransform();
        viewer->SetPosition({0.0f, 0.0f, -10.0f});
        avatar = &scene.CreateObject("Avatar");
        animator = &avatar->AddComponent<Animator>();
        animator->runtimeAnimatorController = AvatarAnimatorAsset::Build();
        walker = &scene.CreateObject("Walker").AddComponent<MoveTowardsTarget>();
        walker->MoveTarget = place;
        walker->LookTarget = viewer;
        walker->MoveSpeed = 1.0f;
        walker->RotationSpeed = 2.0f;
        walker->Setup(*animator, *avatar);
        Place({0.0f, 0.0f, 0.0f}, 0.0f);  // standing on its place, facing the viewer
        // Lets the animator enter its generic state, without which no walk starts.
        Step();
    }
    void Step(double seconds = Frame) {
        clock.Advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
        loop.Step();
    }
    // Stands the avatar at `position`, turned `degreesOff` away from facing -z.
    void Place(Vector3 position, float degreesOff) {
        avatar->GetTransform().SetPosition(position);
        // A yaw of 0 faces +z, so 180 faces the viewer on the -z side.
        avatar->GetTransform().SetEulerAngles({0.0f, 180.0f + degreesOff, 0.0f});
    }
    // Starts a walk from 6 units away, then puts the avatar where the case needs it.
    void WalkThenPlace(Vector3 position, float degreesOff) {
        // Facing the viewer, the avatar walks here because of distance alone: 6 units starts a
        // walk, while 4.9 does not.
        Place({0.0f, 0.0f, 6.0f}, 0.0f);
        Step();
        ASSERT_TRUE(walker->IsMoving());
        // Moving the avatar by hand doesn't end the walk; the caller's next step is the first to
        // judge the new pose.
        Place(position, degreesOff);
    }
    int Base() const { return animator->GetInteger("BaseAnimations"); }

    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    Transform* place = nullptr;
    Transform* viewer = nullptr;
    SceneObject* avatar = nullptr;
    Animator* animator = nullptr;
    MoveTowardsTarget* walker = nullptr;
};

// Rig is a base class rather than part of the fixture, so that a test can also build extra ones of
// its own.
class MoveTowardsTargetTest : public ::testing::Test, public Rig {};

TEST_F(MoveTowardsTargetTest, WalksBackWhenTurnedAwayOrFarFromItsPlace) {
    struct Case {
        Vector3 position;
        float degreesOff;
        bool walks;
    };
    // Here f is the cosine of the angle away from the viewer, so the limit lies between cos 30 and
    // cos 40 degrees, to either side. The last two cases face the viewer and differ only in
    // distance.
    const std::vector<Case> cases = {
        {{0.0f, 0.0f, 2.0f}, 30.0f, false},  // f = 0.866
        {{0.0f, 0.0f, 2.0f}, 40.0f, true},   // f = 0.766
        {{0.0f, 0.0f, 2.0f}, -40.0f, true}, {{0.0f, 0.0f, 4.9f}, 0.0f, false}, {{0.0f, 0.0f, 6.0f}, 0.0f, true},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, because a walk started by one case would still be running in
        // the next.
        Rig rig;
        rig.Place(c.position, c.degreesOff);
        rig.Step();
        EXPECT_EQ(rig.walker->IsMoving(), c.walks) << c.position << " " << c.degreesOff;
        EXPECT_EQ(rig.Base(), c.walks ? 999 : 1) << c.position << " " << c.degreesOff;
    }
}

TEST_F(MoveTowardsTargetTest, WaitsForTheGenericStateBeforeWalking) {
    // Being turned by 90 degrees would start a walk by itself, so only the running animation can
    // hold it back.
    Place({0.0f, 0.0f, 2.0f}, 90.0f);
    animator->SetInteger("BaseAnimations", 501);
    Step();
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_FALSE(walker->IsMoving()) << "a feeling animation finishes first";
    EXPECT_EQ(Base(), 501);
    animator->SetInteger("BaseAnimations", 1);
    Step();  // the animator enters the generic state; the walk starts in this frame's late step
    EXPECT_TRUE(walker->IsMoving());
    EXPECT_EQ(Base(), 999);
}

TEST_F(MoveTowardsTargetTest, TurnsToTheViewerWithinOneUnitAndToItsPlaceBeyond) {
    // A turning factor of one frame's worth lands the turn on its aim at once.
    walker->RotationSpeed = static_cast<float>(1.0 / Frame);
    // The factor is 20 * 0.05 = 1. Without forward speed the avatar also keeps the distance it was
    // given.
    walker->MoveSpeed = 0.0f;
    viewer->SetPosition({10.0f, 0.0f, 0.0f});  // off the line to the place, so the two aims differ
    for (const float distance : {0.99f, 1.01f}) {
        WalkThenPlace({0.0f, 0.0f, distance}, 0.0f);
        Step();
        const Vector3 here = avatar->GetTransform().Position();
        // The two aims are nearly at right angles, with a dot product of about 0.1, so turning to
        // the wrong one can't pass.
        const Vector3 aim =
            distance < 1.0f ? (viewer->Position() - here).Normalized() : (place->Position() - here).Normalized();
        EXPECT_GT(Vector3::Dot(avatar->GetTransform().Forward(), aim), 0.9999f) << distance;
        EXPECT_TRUE(walker->IsMoving()) << distance;
    }
}

TEST_F(MoveTowardsTargetTest, StopsOnlyWithinATenthAndFacingTheViewer) {
    walker->RotationSpeed = 0.0f;  // the facing stays as placed
    // Keeps the distance as placed too, so each case is judged on exactly its own numbers.
    walker->MoveSpeed = 0.0f;
    struct Case {
        float distance;
        float degreesOff;
        bool stops;
    };
    // The limits are a distance of 0.1 and a dot product of 0.99, and both must hold: each failing
    // case breaks just one of them.
    const std::vector<Case> cases = {
        {0.09f, 0.0f, true},  {0.11f, 0.0f, false}, {0.0f, 8.0f, true},  // dot 0.9903
        {0.0f, 8.2f, false},                                             // dot 0.9898
        {0.0f, -8.2f, false},
    };
    for (const Case& c : cases) {
        WalkThenPlace({0.0f, 0.0f, c.distance}, c.degreesOff);
        Step();
        EXPECT_EQ(walker->IsMoving(), !c.stops) << c.distance << " " << c.degreesOff;
        EXPECT_EQ(Base(), c.stops ? 1 : 999) << c.distance << " " << c.degreesOff;
        EXPECT_EQ(animator->GetInteger("NoArmsAnimations"), 0);
        EXPECT_EQ(animator->GetInteger("NoHandsAnimations"), 0);
    }
}

TEST_F(MoveTowardsTargetTest, AWalkBringsItBackToItsPlaceFacingTheViewer) {
    // The distance is about 3.6, too short to start a walk, so it is the facing that does.
    Place({2.0f, 0.0f, 3.0f}, 120.0f);
    const auto facing = [&] {
        const Vector3 here = avatar->GetTransform().Position();
        return Vector3::Dot(avatar->GetTransform().Forward(), (viewer->Position() - here).Normalized());
    };
    bool turnedToTheViewerNear = false;
    float previousFacing = facing();
    int frames = 0;
    // The walk begins inside the first step, so the condition can only be tested afterwards. A
    // count of 0 means that it never lasted beyond one step, and 400 that it had not ended after
    // 20 seconds.
    do {
        Step();
        const float distance = Vector3::Distance(avatar->GetTransform().Position(), place->Position());
        // Looks for a gain in facing outside the stopping distance but within the range where the
        // viewer is the aim.
        if (walker->IsMoving() && distance > 0.1f && distance < 1.0f && facing() > previousFacing) {
            turnedToTheViewerNear = true;
        }
        previousFacing = facing();
    } while (walker->IsMoving() && ++frames < 400);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 400);
    EXPECT_TRUE(turnedToTheViewerNear) << "it turns to the viewer while still on its way";
    EXPECT_LT(Vector3::Distance(avatar->GetTransform().Position(), place->Position()), 0.1f);
    EXPECT_GT(facing(), 0.99f);
    EXPECT_EQ(Base(), 1);
    // The walk ends after the animator's turn in the frame, so the state changes one frame later.
    Step();
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Overall_Generic 0");
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_FALSE(walker->IsMoving()) << "standing, it stays";
}

TEST_F(MoveTowardsTargetTest, SetupFindsOrMakesTheLookAtHelper) {
    EXPECT_NE(avatar->FindChild("TransformCopy"), nullptr);
    walker->Setup(*animator, *avatar);
    // Counts the children, since a lookup by name would not reveal a duplicate.
    std::size_t copies = 0;
    for (const SceneObject* child : avatar->Children()) copies += child->Name() == "TransformCopy" ? 1 : 0;
    EXPECT_EQ(copies, 1u) << "a second set-up reuses the child";
}

TEST_F(MoveTowardsTargetTest, ANewAvatarKeepsTheWalkGoing) {
    Place({0.0f, 0.0f, 6.0f}, 0.0f);
    Step();
    ASSERT_TRUE(walker->IsMoving());
    SceneObject& other = scene.CreateObject("Other");
    auto& otherAnimator = other.AddComponent<Animator>();
    otherAnimator.runtimeAnimatorController = AvatarAnimatorAsset::Build();
    walker->Setup(otherAnimator, other);
    // No frame has run since the second Setup, so this shows that the call itself leaves the walk
    // on.
    EXPECT_TRUE(walker->IsMoving());
}

}  // namespace
}  // namespace companion
