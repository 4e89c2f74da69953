/*
 * Checks that an ObjectTemplate, made of a name and a builder function, produces complete objects
 * whose components wake only after the builder has finished. The fixture's template gives each
 * instance three recorders that write their lifecycle steps into one shared journal. The tests
 * instantiate it, step frames and count the journal entries for each step.
 */
#include "platform/engine/ObjectTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/engine/SceneObject.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace companion {
namespace {

using testing::EngineFixture;
using testing::Journal;
using testing::Only;
using testing::Recorder;

// Reads in Awake the label the builder set after adding it: proof the builder ran first.
class Labelled : public Recorder {
public:
    Labelled(Journal& journal, std::string name) : Recorder(journal, std::move(name)) {}
    std::string label;
    std::string labelSeenInAwake;

protected:
    void Awake() override {
        // An empty copy would mean that Awake ran inside AddComponent, before the builder could
        // set the label.
        labelSeenInAwake = label;
        Recorder::Awake();
    }
};

class ObjectTemplateTest : public ::testing::Test {
protected:
    EngineFixture fixture;
    Journal& journal = fixture.journal;
    int built = 0;
    // The builder captures this and uses journal and built, so the template is declared after them
    // and must not be used beyond the fixture's life.
    ObjectTemplate entry{"Entry", [this](SceneObject& root) {
                             const std::string id = "e" + std::to_string(built++);
                             // The running number keeps journal entries of different instances
                             // apart: e0.first, e0.icon and e0.third for the first one, e1.first
                             // and so on for the next.
                             auto& first = root.AddComponent<Labelled>(journal, id + ".first");
                             first.label = id;
                             root.AddComponent<Recorder>(journal, id + ".icon").recordFrameSteps = false;
                             root.AddComponent<Recorder>(journal, id + ".third").recordFrameSteps = false;
                             first.recordFrameSteps = false;
                         }};
};

TEST_F(ObjectTemplateTest, FortyTwoInstancesOfThreeComponentsRunTheirLifecycleOnceEach) {
    SceneObject& list = fixture.scene.CreateObject("List");
    fixture.Frame();  // loaded before: instances made later still get their whole lifecycle
    for (int i = 0; i < 42; ++i) entry.Instantiate(fixture.scene, &list);
    fixture.Frames(3);

    EXPECT_EQ(list.Children().size(), 42u);
    // 43 in all; an object left over from building the instances would raise the count.
    EXPECT_EQ(fixture.scene.ObjectCount(), 1u + 42u);  // the list and its entries
    for (const char* step : {"Awake", "OnEnable", "Start"}) {
        const Journal steps = Only(journal, step);
        EXPECT_EQ(steps.size(), 42u * 3u) << step;
        // The total of 126 alone could hide one component running a step twice while another
        // missed it. With every entry counted once, the 126 entries must come from 126 different
        // components.
        std::map<std::string, int> perComponent;
        for (const auto& e : steps) ++perComponent[e];
        EXPECT_TRUE(std::all_of(perComponent.begin(), perComponent.end(), [](const auto& p) { return p.second == 1; }))
            << step << " ran twice for some component";
    }
    for (SceneObject* child : list.Children()) {
        EXPECT_EQ(child->Name(), "Entry");
        EXPECT_TRUE(child->ActiveSelf());
        const auto* first = child->GetComponent<Labelled>();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->labelSeenInAwake, first->label);
    }
    // Holding back Awake must not be done by enabling the components and disabling them again,
    // which would leave entries here.
    EXPECT_TRUE(Only(journal, "OnDisable").empty());
}

TEST_F(ObjectTemplateTest, AnInactiveInstanceWakesWhenFirstActivated) {
    fixture.Frame();
    SceneObject& item = entry.Instantiate(fixture.scene, nullptr, false);
    fixture.Frame();
    // The builder has already run and added its components, but in an inactive object they stay
    // asleep even across a frame.
    EXPECT_TRUE(Only(journal, "Awake").empty());
    item.SetActive(true);
    fixture.Frame();
    EXPECT_EQ(Only(journal, "Awake").size(), 3u);
    EXPECT_EQ(Only(journal, "Start").size(), 3u);
}

TEST_F(ObjectTemplateTest, AFailingBuilderLeavesNoObjectAndAnEmptyTemplateIsRefused) {
    fixture.Frame();
    const ObjectTemplate failing{"Broken", [&](SceneObject& root) {
                                     // Added before the throw, so that a half-built object with a
                                     // component exists when the builder fails.
                                     root.AddComponent<Recorder>(journal, "broken");
                                     throw std::runtime_error("no icon");
                                 }};
    EXPECT_THROW(failing.Instantiate(fixture.scene), std::runtime_error);
    fixture.Frame();
    // The count is read after a frame has passed, so the test does not say whether the object is
    // already gone when the exception arrives.
    EXPECT_EQ(fixture.scene.ObjectCount(), 0u);
    EXPECT_TRUE(Only(journal, "Awake").empty());

    // A default-constructed template has no builder to run. Its logic_error is distinct from a
    // builder's own exception, which reaches the caller with its type kept, as above.
    EXPECT_THROW(ObjectTemplate().Instantiate(fixture.scene), std::logic_error);
}

}  // namespace
}  // namespace companion
