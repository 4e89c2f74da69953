/*
 * Checks that the manager fills seven dropdowns with fixed options and preselects an entry in
 * each, once, when it is first enabled. The fixture creates the dropdowns and hands them to the
 * manager; one frame then starts it, and the test compares every list with a table. A second test
 * ties the language names to their enum values, since the names are looked up by position.
 */
#include "shell/UIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Dropdown.h"

namespace companion {
namespace {

using Options = std::vector<std::string>;

class UIManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject& panel = scene.CreateObject("SpeechOptions");
        // The order matters: the wiring below takes the lists by index, and the table in the first
        // test is matched to them by the same index.
        for (const char* name : {"LanguageList1", "LanguageList2", "LanguageList3", "SpeachPitchList",
                                 "SpeachRangeList", "SpeachRanteList", "SpeachVolumeList"}) {
            lists.push_back(&panel.CreateChild(name).AddComponent<Dropdown>());
        }
        panel.SetActive(false);  // nothing shows them; they are filled all the same
        // Added after the lists exist and wired before the first frame, which is when the manager
        // fills them.
        manager = &scene.CreateObject("UIManager").AddComponent<UIManager>();
        manager->LanguageList1 = lists[0];
        manager->LanguageList2 = lists[1];
        manager->LanguageList3 = lists[2];
        manager->SpeachPitchList = lists[3];
        manager->SpeachRangeList = lists[4];
        manager->SpeachRanteList = lists[5];
        manager->SpeachVolumeList = lists[6];
    }

    ManualClock clock;
    Scene scene;
    FrameLoop loop{scene, clock};
    std::vector<Dropdown*> lists;
    UIManager* manager = nullptr;
};

TEST_F(UIManagerTest, FillsTheSevenListsWithTheirOptionsAndSelectionsWhenFirstEnabled) {
    const Options languages{"ar_Arabic",  "zh_Chinese_Mandarin", "nl_Dutch",    "en_English", "fr_French",
                            "de_German",  "it_Italian",          "ja_Japanese", "ko_Korean",  "pt_Portuguese_Brazilian",
                            "ru_Russian", "es_Spanish",          "sv_Swedish",  "tlh_Klingon"};
    // Shared by the pitch and range lists, which offer the same options but start on different
    // ones.
    const Options levels{"default", "x-low", "low", "medium", "high", "x-high"};
    // The selection is stated both as an index and as a name, so an option inserted or moved in
    // the list cannot silently change what is selected.
    struct Case {
        const char* list;
        Options options;
        int selected;
        const char* selectedName;
    };
    // Indexes count from 0: in the language list ar_Arabic is 0, so fr_French is 4, de_German 5
    // and es_Spanish 11.
    const std::vector<Case> cases{
        {"LanguageList1", languages, 4, "fr_French"},
        {"LanguageList2", languages, 11, "es_Spanish"},
        {"LanguageList3", languages, 5, "de_German"},
        {"SpeachPitchList", levels, 4, "high"},
        {"SpeachRangeList", levels, 0, "default"},
        {"SpeachRanteList", {"default", "x-slow", "slow", "medium", "fast", "x-fast"}, 3, "medium"},
        {"SpeachVolumeList", {"default", "silent", "x-soft", "soft", "medium", "loud", "x-loud"}, 0, "default"},
    };
    loop.Step();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].list);
        EXPECT_EQ(lists[i]->Options(), cases[i].options);
        EXPECT_EQ(lists[i]->Value(), cases[i].selected);
        // The bounds-checked at() turns a selection outside the list into a test failure instead
        // of an invalid read.
        EXPECT_EQ(lists[i]->Options().at(static_cast<std::size_t>(lists[i]->Value())), cases[i].selectedName);
    }

    // Enabled again later: nothing is added twice.
    manager->SetEnabled(false);
    // Options are appended to a list, so filling again on this second enabling would double the 14
    // languages and the 7 volume levels.
    manager->SetEnabled(true);
    EXPECT_EQ(lists[0]->Options().size(), languages.size());
    EXPECT_EQ(lists[6]->Options().size(), 7u);
}

// The enum value is used directly as the index into the names, so both must keep the same order.
// The checks sample the first, some middle and the last entries.
TEST_F(UIManagerTest, TranslationLanguagesNamesFollowTheirValues) {
    using Language = UIManager::TranslationLanguages;
    EXPECT_EQ(UIManager::TranslationLanguagesNames[static_cast<int>(Language::ar_Arabic)], "ar_Arabic");
    EXPECT_EQ(UIManager::TranslationLanguagesNames[static_cast<int>(Language::fr_French)], "fr_French");
    EXPECT_EQ(UIManager::TranslationLanguagesNames[static_cast<int>(Language::es_Spanish)], "es_Spanish");
    EXPECT_EQ(UIManager::TranslationLanguagesNames[static_cast<int>(Language::tlh_Klingon)], "tlh_Klingon");
    // Values run from 0, so a last value of 13 agrees with the 14 languages expected in the lists
    // above.
    EXPECT_EQ(static_cast<int>(Language::tlh_Klingon), 13);
}

}  // namespace
}  // namespace companion
