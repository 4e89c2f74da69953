/*
 * Checks the list of option buttons that the wizard's choice pages use, in a bare scene with a
 * small button template. MakeList fills in the list's settings, runs frames so that it builds its
 * options, and then records the labels reported by its selection event. Tests click options by
 * English value and compare the selection, labels, colours and validity. The rules that run
 * through them are that English values are lasting keys, that labels change with the language, and
 * that clicks respect a limit while SetSelectedValue does not.
 */
#include "wizard/OptionToggleList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "tests/wizard/FrameScene.h"
#include "wizard/OptionToggle.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Four different colours, so that swapping text with button or selected with default shows up in a
// comparison.
constexpr Color kSelectedText{1, 0, 0, 1};
constexpr Color kDefaultText{0, 1, 0, 1};
constexpr Color kSelectedButton{0, 0, 1, 1};
constexpr Color kDefaultButton{0.5f, 0.5f, 0.5f, 1};

ObjectTemplate Template() {
    return ObjectTemplate("Option", [](SceneObject& root) {
        root.AddComponent<Image>();
        root.AddComponent<Button>();
        root.AddComponent<OptionToggle>();
        auto& label = root.CreateChild("Label");
        label.AddComponent<RichTextLabel>();
        // The label starts hidden, so a test can tell that building an option switches it on.
        label.SetActive(false);
    });
}

class OptionToggleListTest : public ::testing::Test {
protected:
    // Returns a list that has already built its options. The reference points into the scene, so
    // it must not be used after world is gone.
    OptionToggleList& MakeList(int limit, bool enforceOne, std::vector<std::string> english,
                               std::vector<std::string> romanian = {}, std::vector<std::string> spanish = {}) {
        auto& list = world.scene.CreateObject("List").AddComponent<OptionToggleList>();
        // Everything up to InitializeAtStart is set before the first frame, because the list
        // builds its options from these fields when it starts.
        list.ToggleButtonTemplate = Template();
        list.ToggleButtonsNames = std::move(english);
        list.ToggleButtonsNames_Ro = std::move(romanian);
        list.ToggleButtonsNames_Es = std::move(spanish);
        list.MaxNumberOfSelectedButtons = limit;
        list.EnforceOneItemSelected = enforceOne;
        list.SelectedTextColor = kSelectedText;
        list.DefaultTextColor = kDefaultText;
        list.SelectedButtonColor = kSelectedButton;
        list.DefaultButtonColor = kDefaultButton;
        list.InitializeAtStart = true;
        world.Frame();
        world.Frame();
        // Subscribed after the frames, so picks holds nothing that might be raised while the list
        // is being built.
        subscriptions.push_back(
            list.OnGroupSelectionChangedEvent.Subscribe([this](const std::string& label) { picks.push_back(label); }));
        return list;
    }
    static OptionToggle& Option(OptionToggleList& list, const std::string& value) {
        // Looks options up by object name, which is the English value, so the same lookup works
        // after the labels have changed language.
        for (OptionToggle* toggle : list.Toggles()) {
            if (toggle->GetObject().Name() == value) return *toggle;
        }
        // Throws, so a mistyped value fails the test with its name instead of going on with a null
        // option.
        throw std::runtime_error("no option " + value);
    }
    static void Click(OptionToggleList& list, const std::string& value) {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(Option(list, value).Button()->Click());
    }
    // Texts in the order of Toggles(), which is display order and not the order of picking.
    static std::vector<std::string> Labels(OptionToggleList& list) {
        std::vector<std::string> labels;
        for (OptionToggle* toggle : list.Toggles()) {
            labels.push_back(toggle->GetObject().GetComponentInChildren<RichTextLabel>()->text);
        }
        return labels;
    }

    test::FrameScene world;
    std::vector<std::string> picks;
    // Declared last and so destroyed first, while picks and the list in the scene still exist.
    std::vector<Subscription> subscriptions;
};

TEST_F(OptionToggleListTest, BuildsOneOptionPerValueOnceAtStart) {
    auto& list = MakeList(1, false, {"A", "B", "C"});
    ASSERT_EQ(list.Toggles().size(), 3u);
    EXPECT_EQ(list.GetObject().Children().size(), 3u);
    OptionToggle& a = Option(list, "A");
    EXPECT_TRUE(a.GetObject().FindChild("Label")->ActiveSelf()) << "the label is shown";
    EXPECT_EQ(a.GetObject().GetComponent<Image>()->color, kDefaultButton);
    EXPECT_EQ(a.GetObject().GetComponentInChildren<RichTextLabel>()->color, kDefaultText);
    // The second English array holds new labels for existing options. B still finds its option
    // although it now shows Y.
    list.SetSelectedValue({"B"}, "English", std::vector<std::string>{"X", "Y", "Z"});
    EXPECT_EQ(list.Toggles().size(), 3u) << "never rebuilt";
    EXPECT_THAT(Labels(list), ElementsAre("X", "Y", "Z")) << "later arrays only relabel";
}

TEST_F(OptionToggleListTest, SingleChoiceWithEnforceOneKeepsItsOption) {
    auto& list = MakeList(1, true, {"A", "B", "C"});
    Click(list, "A");
    // With EnforceOneItemSelected, clicking the selected option again neither clears it nor raises
    // the event, which is why picks holds A once.
    Click(list, "A");
    EXPECT_THAT(list.GetSelectedValuesEn(), ElementsAre("A"));
    EXPECT_TRUE(Option(list, "A").IsSelected);
    Click(list, "B");
    EXPECT_THAT(list.GetSelectedValuesEn(), ElementsAre("B"));
    EXPECT_FALSE(Option(list, "A").IsSelected);
    EXPECT_EQ(Option(list, "A").GetObject().GetComponent<Image>()->color, kDefaultButton);
    EXPECT_EQ(Option(list, "B").GetObject().GetComponent<Image>()->color, kSelectedButton);
    EXPECT_EQ(Option(list, "B").GetObject().GetComponentInChildren<RichTextLabel>()->color, kSelectedText);
    EXPECT_TRUE(list.IsToggleValid());
    EXPECT_THAT(picks, ElementsAre("A", "B"));
}

TEST_F(OptionToggleListTest, SingleChoiceWithoutEnforceOneCanBeCleared) {
    auto& list = MakeList(1, false, {"A", "B"});
    Click(list, "A");
    // Without the enforcement the same second click clears the choice, and a list with nothing
    // selected is not valid.
    Click(list, "A");
    EXPECT_THAT(list.GetSelectedValuesEn(), IsEmpty());
    EXPECT_FALSE(list.IsToggleValid());
}

TEST_F(OptionToggleListTest, ASixthPickDropsTheOldestOfFive) {
    auto& list = MakeList(5, false, {"A", "B", "C", "D", "E", "F"});
    // Four of five is still incomplete; the list becomes valid when the count reaches the limit.
    for (const char* value : {"A", "B", "C", "D"}) Click(list, value);
    EXPECT_FALSE(list.IsToggleValid());
    Click(list, "E");
    EXPECT_TRUE(list.IsToggleValid());
    Click(list, "F");
    // The selection is kept in order of picking. F pushes out A, the first one picked, and the
    // count stays at five, so the list remains valid.
    EXPECT_THAT(list.GetSelectedValuesEn(), ElementsAre("B", "C", "D", "E", "F"));
    EXPECT_FALSE(Option(list, "A").IsSelected);
    EXPECT_EQ(Option(list, "A").GetObject().GetComponent<Image>()->color, kDefaultButton);
    EXPECT_TRUE(list.IsToggleValid());
}

TEST_F(OptionToggleListTest, DeselectingInTheMiddleKeepsTheOrderOfTheRest) {
    auto& list = MakeList(5, false, {"A", "B", "C", "D", "E", "F"});
    for (const char* value : {"A", "B", "C", "D", "E"}) Click(list, value);
    Click(list, "C");
    EXPECT_THAT(list.GetSelectedValuesEn(), ElementsAre("A", "B", "D", "E"));
    EXPECT_FALSE(list.IsToggleValid());
    // Removing C left four, so F fits without pushing anything out and goes to the end.
    Click(list, "F");
    EXPECT_THAT(list.GetSelectedValuesEn(), ElementsAre("A", "B", "D", "E", "F"));
    EXPECT_TRUE(list.IsToggleValid());
}

// A translated array is used only if it has exactly as many entries as there are options. Two or
// four entries for three options give English for the whole list, not a mixture.
TEST_F(OptionToggleListTest, LabelsFollowTheLanguageAndFallBackToEnglishForShortArrays) {
    struct Case {
        const char* language;
        std::vector<std::string> romanian;
        std::vector<std::string> spanish;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"Română", {"a", "b", "c"}, {"x", "y", "z"}, {"a", "b", "c"}},
        {"Español", {"a", "b", "c"}, {"x", "y", "z"}, {"x", "y", "z"}},
        {"English", {"a", "b", "c"}, {"x", "y", "z"}, {"A", "B", "C"}},
        {"Klingon", {"a", "b", "c"}, {"x", "y", "z"}, {"A", "B", "C"}},
        {"Español", {"a", "b", "c"}, {"x", "y"}, {"A", "B", "C"}},
        {"Română", {"a", "b", "c", "d"}, {"x", "y", "z"}, {"A", "B", "C"}},
    };
    // One list goes through all the cases, so each call must replace the labels of the case
    // before.
    auto& list = MakeList(1, false, {"A", "B", "C"});
    for (const Case& c : cases) {
        list.ToggleButtonsNames_Ro = c.romanian;
        list.ToggleButtonsNames_Es = c.spanish;
        list.SetLocalizedValues(c.language);
        EXPECT_EQ(Labels(list), c.expected) << c.language;
    }
}

TEST_F(OptionToggleListTest, LocalizedValuesAreTheShownLabelsAndEnglishValuesStayKeys) {
    auto& list = MakeList(5, false, {"Funny", "Kind", "Calm"}, {"Amuzant", "Amabil", "Calm"},
                          {"Divertido", "Amable", "Tranquilo"});
    Click(list, "Kind");
    Click(list, "Funny");
    list.SetLocalizedValues("Română");
    // Both getters follow the order of picking, Kind before Funny, and not the order of display.
    EXPECT_THAT(list.GetSelectedValuesLocalized(), ElementsAre("Amabil", "Amuzant"));
    EXPECT_THAT(list.GetSelectedValuesEn(), ElementsAre("Kind", "Funny"));
    Click(list, "Calm");
    list.SetLocalizedValues("Español");
    // Funny is already selected, so the first click clears it without an event. The second selects
    // it again and reports Divertido, the Spanish label on show.
    Click(list, "Funny");
    Click(list, "Funny");
    EXPECT_THAT(picks, ElementsAre("Kind", "Funny", "Calm", "Divertido")) << "a pick reports the label shown";
}

TEST_F(OptionToggleListTest, SetSelectedValueSelectsInDisplayOrderWithoutLimitOrEvent) {
    auto& list = MakeList(2, false, {"A", "B", "C"});
    // Given as C, A but selected as A, C, because the list goes by display order here.
    list.SetSelectedValue({"C", "A"}, "English");
    EXPECT_THAT(list.GetSelectedValuesEn(), ElementsAre("A", "C"));
    EXPECT_TRUE(list.IsToggleValid());
    // Three values exceed the limit of 2. None is dropped, as a click would do, but the list then
    // counts as not valid.
    list.SetSelectedValue({"C", "A", "B"}, "English");
    EXPECT_THAT(list.GetSelectedValuesEn(), ElementsAre("A", "B", "C"));
    EXPECT_FALSE(list.IsToggleValid()) << "more than the limit is not complete";
    // A value without an option selects nothing, and the earlier selection is still cleared.
    list.SetSelectedValue({"Q"}, "English");
    EXPECT_THAT(list.GetSelectedValuesEn(), IsEmpty());
    EXPECT_FALSE(list.IsToggleValid());
    EXPECT_FALSE(Option(list, "A").IsSelected);
    EXPECT_THAT(picks, IsEmpty());
}

// For English, a short array is used entry by entry: the first option becomes A2, while B and C
// show their own values. Translated arrays of the wrong length are ignored as a whole.
TEST_F(OptionToggleListTest, ALaterShorterEnglishArrayKeepsTheOptionsOwnValuesAsLabels) {
    auto& list = MakeList(1, false, {"A", "B", "C"});
    list.SetSelectedValue({"C"}, "English", std::vector<std::string>{"A2"}, std::vector<std::string>{},
                          std::vector<std::string>{});
    EXPECT_THAT(Labels(list), ElementsAre("A2", "B", "C"));
    EXPECT_THAT(list.GetSelectedValuesEn(), ElementsAre("C"));
}

TEST_F(OptionToggleListTest, TheFirstSetSelectedValueBuildsFromTheGivenArrays) {
    auto& list = world.scene.CreateObject("Late").AddComponent<OptionToggleList>();
    list.ToggleButtonTemplate = Template();
    world.Frame();
    // InitializeAtStart was not set, so the frame above loads the scene without building any
    // options.
    EXPECT_FALSE(list.IsInitialized());
    // The arrays come in the order English, Spanish, Romanian, whereas MakeList takes Romanian
    // before Spanish. Swapping the last two here would show Yoda Ro for Español.
    list.SetSelectedValue({"Yoda"}, "Español", std::vector<std::string>{"None", "Yoda"},
                          std::vector<std::string>{"Ninguno", "Yoda Es"},
                          std::vector<std::string>{"Niciunul", "Yoda Ro"});
    EXPECT_THAT(Labels(list), ElementsAre("Ninguno", "Yoda Es"));
    EXPECT_THAT(list.GetSelectedValuesLocalized(), ElementsAre("Yoda Es"));
    // Even when built with Spanish labels, the option keeps the English value as its key.
    EXPECT_THAT(list.GetSelectedValuesEn(), ElementsAre("Yoda"));
}

}  // namespace
}  // namespace companion
