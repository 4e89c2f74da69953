/*
 * Checks that handlers made with Bind stop reaching a component once it is gone, whichever of two
 * mutually subscribed components goes first. Each Peer raises its event while being destroyed and
 * writes to a Journal when it is called and when it is destructed, so the order of entries shows
 * whether a call came too late. The parameterised test plays one destruction order per Order
 * value, and two plain tests cover a handler that outlives its component and a subscription that
 * outlives its event.
 */
#include "platform/engine/Bind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/async/Event.h"
#include "platform/async/MainThread.h"
#include "platform/async/Subscription.h"
#include "platform/engine/SceneObject.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace companion {
namespace {

using testing::EngineFixture;
using testing::Journal;

// Two of these subscribe to each other's event and raise their own when destroyed, the pattern
// that once freed an event before the peer's hand-written removal reached it.
class Peer : public Component {
public:
    // The journal is held by reference and written to in the destructor, so it must outlive the
    // scene that owns the peer.
    Peer(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    // Written before the members are destroyed, while fromOther_ still exists, so a call arriving
    // from here on would appear after this entry.
    ~Peer() override { journal_.push_back(name_ + ".gone"); }

    Event<> Ping;
    Peer* other = nullptr;

    void Heard() { journal_.push_back(name_ + ".heard"); }

protected:
    void Awake() override {
        // The link is read just once, here, so other must be set before the component wakes; left
        // null, the peer listens to nobody.
        if (other != nullptr) fromOther_ = other->Ping.Subscribe(Bind(this, &Peer::Heard));
    }
    void OnDestroy() override { Ping.Raise(); }

private:
    Journal& journal_;
    std::string name_;
    Subscription fromOther_;
};

// No handler of a peer runs once its destructor has run.
void ExpectNoCallAfterGone(const Journal& journal, const std::string& name) {
    // The search for a call starts at the "gone" entry, so earlier calls are allowed. A journal
    // without that entry passes unchecked, which is why the parameterised test also asserts that
    // both entries exist.
    const auto gone = std::find(journal.begin(), journal.end(), name + ".gone");
    if (gone == journal.end()) return;
    EXPECT_EQ(std::find(gone, journal.end(), name + ".heard"), journal.end())
        << name << " was called after it was gone";
}

enum class Order { FirstThenSecond, SecondThenFirst, SameFrame, ComponentsOnly, SceneTeardown };

std::string OrderName(const ::testing::TestParamInfo<Order>& info) {
    // Indexed by the enum's value, so the names must stay in the order of the enumerators:
    // SameFrame is 2 and gives names[2]. A new enumerator needs a name here and a place in the
    // instantiation's list.
    static const char* const names[] = {"FirstThenSecond", "SecondThenFirst", "SameFrame", "ComponentsOnly",
                                        "SceneTeardown"};
    return names[static_cast<int>(info.param)];
}

class BindTest : public ::testing::TestWithParam<Order> {};

TEST_P(BindTest, PeersSubscribedToEachOtherMayBeDestroyedInAnyOrder) {
    Journal journal;
    {
        // The fixture lives in an inner block so that the scene is destroyed while the outer
        // journal is still there to be checked.
        EngineFixture fixture;
        SceneObject& a = fixture.scene.CreateObject("A");
        SceneObject& b = fixture.scene.CreateObject("B");
        Peer& first = a.AddComponent<Peer>(journal, "A");
        Peer& second = b.AddComponent<Peer>(journal, "B");
        // Both links are set before the first frame, in which the peers wake and subscribe.
        first.other = &second;
        second.other = &first;
        fixture.Frame();
        first.Ping.Raise();
        second.Ping.Raise();
        // A's event is heard by B and the other way round, which proves both subscriptions work
        // before anything is destroyed.
        ASSERT_EQ(journal, (Journal{"B.heard", "A.heard"}));
        journal.clear();

        switch (GetParam()) {
            case Order::FirstThenSecond:
                fixture.scene.Destroy(a);
                fixture.Frame();
                EXPECT_EQ(second.Ping.SubscriberCount(), 0u);  // A's subscription ended with A
                second.Ping.Raise();
                fixture.scene.Destroy(b);
                fixture.Frame();
                // Destroying A raises its event, which B hears, and then A is gone. B's own
                // raises, by hand and in its destruction, find no subscriber, so only "B.gone"
                // follows.
                EXPECT_EQ(journal, (Journal{"B.heard", "A.gone", "B.gone"}));
                break;
            case Order::SecondThenFirst:
                fixture.scene.Destroy(b);
                fixture.Frame();
                EXPECT_EQ(first.Ping.SubscriberCount(), 0u);
                first.Ping.Raise();
                fixture.scene.Destroy(a);
                fixture.Frame();
                EXPECT_EQ(journal, (Journal{"A.heard", "B.gone", "A.gone"}));
                break;
            case Order::SameFrame:
                fixture.scene.Destroy(b);
                fixture.scene.Destroy(a);
                fixture.Frame();
                // The order of the journal entries is left open here; the checks after the block
                // still forbid a call after "gone".
                EXPECT_EQ(fixture.scene.ObjectCount(), 0u);
                break;
            case Order::ComponentsOnly:
                // Destroys the component and not its object, so both objects are still counted at
                // the end.
                fixture.scene.Destroy(second);
                fixture.Frame();
                first.Ping.Raise();
                fixture.scene.Destroy(first);
                fixture.Frame();
                EXPECT_EQ(fixture.scene.ObjectCount(), 2u);
                break;
            // Nothing is destroyed by hand: the end of the block takes down the scene with both
            // peers alive.
            case Order::SceneTeardown:
                break;
        }
    }
    ExpectNoCallAfterGone(journal, "A");
    ExpectNoCallAfterGone(journal, "B");
    EXPECT_NE(std::find(journal.begin(), journal.end(), "A.gone"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "B.gone"), journal.end());
}

INSTANTIATE_TEST_SUITE_P(Orders, BindTest,
                         ::testing::Values(Order::FirstThenSecond, Order::SecondThenFirst, Order::SameFrame,
                                           Order::ComponentsOnly, Order::SceneTeardown),
                         OrderName);

TEST(BindTest, AHandlerOutlivingItsComponentDoesNothing) {
    Journal journal;
    EngineFixture fixture;
    SceneObject& object = fixture.scene.CreateObject("A");
    Peer& peer = object.AddComponent<Peer>(journal, "A");
    fixture.Frame();
    auto handler = Bind(&peer, &Peer::Heard);
    MainThread::Post(Bind(&peer, &Peer::Heard));
    handler();
    fixture.scene.Destroy(object);
    fixture.Frame();  // the posted call runs after the destruction of that frame, or finds it gone
    // The posted call may or may not have been made by now, so the count so far is the baseline;
    // what matters is that later calls add nothing to it.
    const auto heardBefore = std::count(journal.begin(), journal.end(), "A.heard");
    handler();
    fixture.Frame();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "A.heard"), heardBefore);
    ExpectNoCallAfterGone(journal, "A");
}

TEST(BindTest, AnEventOutlivedByItsSubscriberAndTheReverseAreBothSafe) {
    Journal journal;
    Subscription outlives;
    {
        EngineFixture fixture;
        SceneObject& object = fixture.scene.CreateObject("A");
        Peer& peer = object.AddComponent<Peer>(journal, "A");
        fixture.Frame();
        // This peer has no other, so the outside handler is the event's one subscriber.
        outlives = peer.Ping.Subscribe([&] { journal.push_back("outside.heard"); });
    }  // the event dies with the scene, raising once from OnDestroy
    EXPECT_EQ(journal, (Journal{"outside.heard", "A.gone"}));
    // Ends a subscription whose event no longer exists, which must be harmless.
    outlives.Reset();
}

}  // namespace
}  // namespace companion
